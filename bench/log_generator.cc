/*
 * Builds a synthetic board log by drawing from one pseudo-random stream. append_session writes a
 * separator and a call line and, for a caller's session, has append_activity fill in the lines
 * before the logoff; generate_log gathers sessions into pieces of at least 64 KiB, the last one
 * cut to fit, and hands each to the caller's write. The random state, the clock and the call
 * number run on from session to session, so adding, removing or reordering a draw changes the log
 * from there on.
 */
#include "log_generator.h"

#include <array>
#include <cstdio>

namespace actrep::bench {
namespace {

// The draws below index these tables with literal sizes, such as below(16) for this one. A table
// and its draws must change together: too large a number reads past the end, too small a one
// leaves entries unused.
constexpr std::array<const char*, 16> kLastNames = {
    "BAKER", "CARTER", "DOE",   "EVANS",  "FISHER", "GARCIA", "HUGHES", "IVERSON",
    "JONES", "KLEIN",  "LOPEZ", "MILLER", "NOLAN",  "OWENS",  "PATEL",  "QUINN"};
constexpr std::array<const char*, 12> kFirstNames = {"ANNE", "TOM", "JOHN", "MARY", "DAN", "LUIS",
                                                     "SUE",  "BOB", "KIM",  "RAY",  "EVA", "NED"};
constexpr std::array<const char*, 8> kCities = {"Springfield", "Decatur",     "Peoria", "Champaign",
                                                "Normal",      "Bloomington", "Urbana", "Joliet"};
constexpr std::array<const char*, 10> kFiles = {
    "PKZ204G.EXE", "SPACEWAR.ZIP", "QEDIT3.ZIP", "TAXES94.TXT",  "FONTS.ZIP",
    "DEMO.ARJ",    "MODEM.DOC",    "CHESS.ZIP",  "TELIX322.ZIP", "DOOM1_9.ZIP"};
constexpr std::array<const char*, 5> kProtocols = {"Zmodem", "Ymodem", "Ymodem-G", "Xmodem",
                                                   "Xmodem/CRC"};
constexpr std::array<const char*, 4> kConferences = {"0 (Main Board)", "3 (Programming)",
                                                     "5 (For Sale)", "7 (Games)"};
constexpr std::array<int, 5> kBauds = {2400, 9600, 14400, 19200, 28800};
constexpr char kSeparatorLine[] =
    "------------------------------------------------------------------------------\r\n";

}  // namespace

// Moves state_ on by the addition alone and mixes a copy of it, so a seed of 0 does not stick at
// 0. The arithmetic relies on unsigned 64-bit wraparound.
std::uint64_t LogGenerator::next() {
  // splitmix64: fast, and the same sequence on every machine.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void LogGenerator::append_time(std::string& out) {
  // Each stamp is 5 to 404 seconds after the one before and wraps at midnight: 86390 plus a step
  // of 25 is 86415, which becomes 15 and prints as 00:00:15.
  seconds_ = (seconds_ + 5 + static_cast<int>(below(400))) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d ", seconds_ / 3600, seconds_ / 60 % 60,
                seconds_ % 60);
  out += text;
}

// The number of case labels sets how often a line occurs: downloads hold four of the twenty
// values, so about one line in five is a download. A new kind of line must take labels from others
// or raise the 20, or it falls to the default.
void LogGenerator::append_activity(std::string& out) {
  char text[160];
  append_time(out);
  switch (below(20)) {
    case 0:
    case 1:
    case 2:
      std::snprintf(text, sizeof text, "Read Bulletin #%zu", 1 + below(9));
      out += text;
      // Half of the bulletin lines carry a second bulletin after a comma. Its number is drawn
      // separately and may repeat the first.
      if (below(2) == 0) {
        std::snprintf(text, sizeof text, ", Read Bulletin #%zu", 1 + below(9));
        out += text;
      }
      break;
    case 3:
    case 4:
      out += "Read Newsletter";
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      std::snprintf(text, sizeof text, "\"%s\" downloaded, %s, %zu bytes", kFiles[below(10)],
                    kProtocols[below(5)], 1000 + below(400000));
      out += text;
      break;
    case 9:
      std::snprintf(text, sizeof text, "\"%s\" UPLOADED, %s, %zu bytes", kFiles[below(10)],
                    kProtocols[below(5)], 1000 + below(400000));
      out += text;
      break;
    case 10:
    case 11:
      std::snprintf(text, sizeof text, "%zu message left in conference %s", 1 + below(3),
                    kConferences[below(4)]);
      out += text;
      break;
    case 12:
      out += below(2) == 0 ? "Comment to the sysop left" : "Comments to the sysop left";
      break;
    case 13:
      out += "New user questionnaire completed";
      break;
    case 14:
      out += "Viewed Statistics";
      break;
    case 15:
      std::snprintf(text, sizeof text, "Searched file areas for \"%s\", %zu found",
                    kFiles[below(10)], below(5));
      out += text;
      break;
    case 16:
      std::snprintf(text, sizeof text, "Joined conference %s", kConferences[below(4)]);
      out += text;
      break;
    case 17:
      out += "Paged the sysop, no answer";
      break;
    case 18:
      out += "Listed new files since last call";
      break;
    default:
      // One value in twenty reaches this case and one in fifty of those gets the long subject,
      // about one activity line in 1000. Its 260 to 339 letters go straight into out because text
      // holds only 160 bytes.
      if (below(50) == 0) {
        // A message subject longer than an item may be.
        out += "Message subject: ";
        for (std::size_t i = 0, n = 260 + below(80); i < n; ++i) {
          out += static_cast<char>('a' + below(26));
        }
      } else {
        out += "Read mail, no new messages";
      }
      break;
  }
  out += "\r\n";
}

void LogGenerator::append_session(std::string& out) {
  char text[160];
  out += kSeparatorLine;
  // About one session in twelve is local and ends here, without activity lines or a logoff. It
  // takes its number from the same call_ counter, so call numbers stay consecutive.
  if (below(12) == 0) {
    append_time(out);
    std::snprintf(text, sizeof text, "Call #%d, \"SYSOP\", local session\r\n", call_++);
    out += text;
    append_time(out);
    out += below(3) == 0 ? "Nightly maintenance complete, Wildcat! 3.0 SYSTEM READY\r\n"
                         : "SYSTEM READY\r\n";
    return;
  }
  append_time(out);
  std::snprintf(text, sizeof text, "Call #%d, \"%s, %s\", from %s, IL, %d baud\r\n", call_++,
                kLastNames[below(16)], kFirstNames[below(12)], kCities[below(8)], kBauds[below(5)]);
  out += text;
  // Two to eight activity lines; n is drawn once, before the loop, not again at each test.
  for (std::size_t i = 0, n = 2 + below(7); i < n; ++i) append_activity(out);
  append_time(out);
  switch (below(6)) {
    case 0:
      out += "CARRIER LOST - DROPPING TO WAITING FOR CALLER\r\n";
      break;
    case 1:
      out += "TIME LIMIT EXCEEDED, caller disconnected\r\n";
      break;
    default:
      std::snprintf(text, sizeof text, "Logoff, %zu minutes used\r\n", 2 + below(50));
      out += text;
      break;
  }
}

void generate_log(std::size_t size, std::uint64_t seed,
                  const std::function<void(std::string_view)>& write) {
  LogGenerator generator(seed);
  std::string piece;
  std::size_t written = 0;
  for (;;) {
    piece.clear();
    while (piece.size() < 64 * 1024) generator.append_session(piece);
    // A piece that exactly fills the size is still written here. The one that would pass it stays
    // in piece, unwritten, for the cut below.
    if (written + piece.size() > size) break;
    write(piece);
    written += piece.size();
  }
  // The last piece, cut after its last whole line that fits.
  std::size_t keep = 0;
  // With 133 bytes left and line ends after 80 and 130 bytes, keep becomes 130, one CR LF brings
  // the piece to 132 and a lone LF to 133. If no line end fits, keep stays 0 and the piece is
  // padding alone.
  for (std::size_t i = 0; i < piece.size() && written + i + 1 <= size; ++i) {
    if (piece[i] == '\n') keep = i + 1;
  }
  piece.resize(keep);
  while (written + piece.size() + 2 <= size) piece += "\r\n";
  if (written + piece.size() < size) piece += '\n';
  // This call is made even when nothing is left to add, so write must accept an empty piece.
  write(piece);
}

std::string generate_log(std::size_t size, std::uint64_t seed) {
  std::string log;
  log.reserve(size);
  generate_log(size, seed, [&log](std::string_view piece) { log += piece; });
  return log;
}

}  // namespace actrep::bench
