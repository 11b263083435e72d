/*
 * Works out from the bytes of a log which report a run must write, and checks the program against
 * it. items() cuts the log, counts() searches each item for the keywords, and report() has
 * write_report set the counts down in a MemoryFiles of its own. check_whole_run() runs the program
 * on the same log in another MemoryFiles, compares the two texts and describes the first thing
 * that is wrong.
 */
#include "testing/reference_scan.h"

#include <memory>

#include "host/threads.h"
#include "report/program_run.h"
#include "report/report_layout.h"
#include "testing/memory_files.h"

namespace actrep::reference {

std::vector<std::string> items(std::string_view log) {
  // The data ends at the first Ctrl-Z.
  std::size_t end = 0;
  while (end < log.size() && log[end] != '\x1A') ++end;

  // Each round delivers at most one item, and the end is tested only after it: "a,,b" gives a, an
  // empty item and b, while "a," gives just a, as its comma is consumed with it.
  std::vector<std::string> result;
  std::size_t pos = 0;
  for (;;) {
    // One read: leading spaces, then the item, then its separator.
    while (pos < end && log[pos] == ' ') ++pos;
    if (pos < end) {
      // Only a quote that comes first, after any spaces, opens a quoted item; commas and line ends
      // within it are then data. A quote further on in an unquoted item is an ordinary byte.
      const bool quoted = log[pos] == '"';
      if (quoted) ++pos;
      // The item is the bytes from `first` to where it ends, taken as they stand.
      const std::size_t first = pos;
      std::size_t last = pos;
      bool separator_follows = false;
      for (;;) {
        last = pos;
        // No separator is consumed here, so 255 bytes and then a comma give that item and, on the
        // next read, an empty one.
        if (pos - first == 255) break;  // the next byte begins the next item
        if (pos == end) break;          // the data ends the item
        const char c = log[pos];
        if (quoted && c == '"') {
          ++pos;
          while (pos < end && (log[pos] == ' ' || log[pos] == '\t')) ++pos;
          // Set even when something else follows the quote; the tests below then consume nothing,
          // so "a"b gives a and then b.
          separator_follows = true;
          break;
        }
        if (!quoted && (c == ',' || c == '\r' || c == '\n')) {
          separator_follows = true;
          break;
        }
        ++pos;
      }
      // A comma takes one byte, and CR takes the LFs after it. LF takes one CR or LF and then
      // further LFs, so LF CR LF is one separator, but CR CR is two with an empty item between.
      if (separator_follows && pos < end) {
        if (log[pos] == ',') {
          ++pos;
        } else if (log[pos] == '\r') {
          ++pos;
          while (pos < end && log[pos] == '\n') ++pos;
        } else if (log[pos] == '\n') {
          ++pos;
          if (pos < end && (log[pos] == '\r' || log[pos] == '\n')) ++pos;
          while (pos < end && log[pos] == '\n') ++pos;
        }
      }
      result.emplace_back(log.substr(first, last - first));
    }
    // The end test.
    if (pos == end) return result;
  }
}

EventCounts counts(std::string_view log) { return counts(items(log)); }

EventCounts counts(const std::vector<std::string>& items) {
  EventCounts c;
  for (const std::string& item : items) {
    auto has = [&](const char* keyword) { return item.find(keyword) != std::string::npos; };
    if (has("--------------")) ++c.calls;
    // Must come after the hyphens' rule: with calls at 1, an item holding both goes to 2 and back
    // to 1. READY alone leaves a 1 or a 0 as it is.
    if (has("READY") && c.calls > 1) --c.calls;
    if (has("downloaded")) ++c.files_downloaded;
    if (has("New user")) ++c.new_users;
    if (has("message left")) ++c.messages_left;
    if (has("Zmodem")) ++c.zmodem_transfers;
    if (has("Newsletter")) ++c.newsletter_reads;
    if (has("EXCEEDED")) ++c.time_exceeded;
    if (has("DROPPING")) ++c.carrier_drops;
    if (has("Bulletin")) ++c.bulletins_read;
    if (has("Ymodem")) ++c.ymodem_transfers;
    if (has("Statistics")) ++c.statistics_reads;
    if (has("UPLOADED")) ++c.files_uploaded;
    if (has("Comment")) ++c.comments_left;
    if (has("Xmodem")) ++c.xmodem_transfers;
  }
  return c;
}

std::string report(const EventCounts& counts) {
  MemoryFiles host;
  ChannelTable channels(host);
  channels.open_for_writing(kReportChannel, kReportName, 0);
  write_report(channels, kReportChannel, counts);
  channels.close_channel(kReportChannel, 0);
  // MemoryFiles keeps files under their DOS names, so the lookup converts the name first.
  return host.file(dos_file_name(kReportName)).value();
}

namespace {

// The first line in which two reports differ, with its number.
std::string first_difference(std::string_view got, std::string_view expected) {
  std::size_t start = 0;
  for (int line = 1;; ++line) {
    const std::size_t got_end = got.find("\r\n", start);
    const std::size_t expected_end = expected.find("\r\n", start);
    const std::string_view got_line = got.substr(start, got_end - start);
    const std::string_view expected_line = expected.substr(start, expected_end - start);
    // `start` serves both texts because the earlier lines were equal, hence equally long. A text
    // without a further CRLF ends the search even if the lines match.
    if (got_line != expected_line || got_end == std::string_view::npos ||
        expected_end == std::string_view::npos) {
      return "line " + std::to_string(line) + " is ‹" + std::string(got_line) + "›, expected ‹" +
             std::string(expected_line) + "›";
    }
    start = got_end + 2;
  }
}

// The host's own threads, counted: a check on several threads that started none would check
// the scan on one thread only.
class CountedThreads final : public HostThreads {
 public:
  bool start(Work work, void* context) override {
    const bool started = host_->start(work, context);
    started_ += started ? 1 : 0;
    return started;
  }
  void join_all() override { host_->join_all(); }
  std::size_t started() const { return started_; }

 private:
  std::unique_ptr<HostThreads> host_ = make_host_threads();
  std::size_t started_ = 0;
};

}  // namespace

std::string settings_text(const ScanSettings& s) {
  return std::to_string(s.threads) + " threads, parts of " + std::to_string(s.part_size) +
         ", blocks of " + std::to_string(s.block_size) + ", " +
         std::string(simd_level_name(s.level)) +
         (s.kind == ScanKind::by_items ? ", item by item" : "");
}

std::string check_whole_run(std::string_view log, std::size_t block_size, ScanKind scan,
                            std::size_t threads, std::uint64_t part_size, SimdLevel level,
                            std::size_t* threads_started) {
  CountedThreads host_threads;
  MemoryFiles host;
  host.add_file(dos_file_name(kLogName), std::string(log));
  std::string messages;
  // With no display, the program's errors arrive as text in `messages`. The size threshold of 0
  // keeps a small log from being held to one thread for its size.
  const int status = run_program({
      .files = host,
      .display = nullptr,
      .environment = {},
      .errors_without_display = [&](std::string_view text) { messages += text; },
      .processors = threads,
      .threads = &host_threads,
      .block_size = block_size,
      .min_size_for_threads = 0,
      .part_size = part_size,
      .level = level,
      .scan_kind = scan,
  });
  const std::string in_blocks = " (" +
                                settings_text({.threads = threads,
                                               .part_size = part_size,
                                               .block_size = block_size,
                                               .level = level,
                                               .kind = scan}) +
                                ")";
  // Stored before the checks, so the caller has the number even when the run fails.
  if (threads_started != nullptr) *threads_started = host_threads.started();
  // A message fails the check even when the status is 0.
  if (status != 0 || !messages.empty()) {
    return "the run ended with status " + std::to_string(status) + " and message ‹" + messages +
           "›" + in_blocks;
  }
  if (host.open_handles() != 0) return "a file was left open" + in_blocks;
  const std::optional<std::string> written = host.file(dos_file_name(kReportName));
  if (!written) return "no report was written" + in_blocks;
  const std::string expected = report(counts(log));
  if (*written != expected) {
    return "the report differs from the reference's: " + first_difference(*written, expected) +
           in_blocks;
  }
  return {};
}

}  // namespace actrep::reference
