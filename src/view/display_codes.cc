#include "view/display_codes.h"

#include <array>

namespace actrep {
namespace {

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";  // cursor home, then erase all
constexpr std::string_view kDefaults = "\x1b[0m";

// PC colour 0 to 7 -> ANSI colour 0 to 7. The PC counts blue, green, red as bits 0, 1, 2;
// ANSI counts them the other way round.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// 0 to 15 for the capital hexadecimal digits the board writes, -1 for anything else.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The output for the code `word` (the text between two "@"), or nothing when `word` is no
// code that `settings` replaces: the "@" is then text. Sets `*coloured` for a colour code.
std::optional<std::string> render_code(std::string_view word, const ViewSettings& settings,
                                       bool* coloured) {
  if (word == "CLS") return std::string(settings.colour ? kClearScreen : "");
  if (word == "BBS") return settings.bbs_name;
  if (word == "SYSOP") return settings.sysop_name;
  if (word.size() == 2) {
    const int background = hex_digit(word[0]);
    const int foreground = hex_digit(word[1]);
    if (background >= 0 && foreground >= 0) {
      if (!settings.colour) return std::string();
      *coloured = true;
      return attribute_sequence(static_cast<std::uint8_t>(background << 4 | foreground));
    }
  }
  return std::nullopt;
}

}  // namespace

std::string attribute_sequence(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = attribute >> 4;
  std::string sequence = "\x1b[0;";
  if (background & 8) sequence += "5;";
  sequence += std::to_string((foreground & 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
  sequence += ';';
  sequence += std::to_string(40 + kAnsiColour[background & 7]);
  sequence += 'm';
  return sequence;
}

std::string render_display_file(std::string_view display_file, const ViewSettings& settings) {
  std::string out;
  out.reserve(display_file.size() + display_file.size() / 4);
  bool coloured = false;
  std::size_t i = 0;
  while (i < display_file.size()) {
    const char c = display_file[i];
    if (c == '\r' && i + 1 < display_file.size() && display_file[i + 1] == '\n') {
      out += '\n';
      i += 2;
      continue;
    }
    if (c == '@') {
      const std::size_t close = display_file.find('@', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view word = display_file.substr(i + 1, close - i - 1);
        if (std::optional<std::string> shown = render_code(word, settings, &coloured)) {
          out += *shown;
          i = close + 1;
          continue;
        }
      }
      // No code starts here; the closing "@" looked at may still open the next one, as in
      // "@0E@@BBS@" or "user@@0F@".
    }
    out += c;
    ++i;
  }
  if (coloured) out += kDefaults;
  return out;
}

}  // namespace actrep
