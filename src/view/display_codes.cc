#include "view/display_codes.h"

#include <array>
#include <utility>

#include "support/printable_text.h"

namespace actrep {
namespace {

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";  // cursor home, then erase all
constexpr std::string_view kDefaults = "\x1b[0m";

// PC colour 0 to 7 -> ANSI colour 0 to 7. The PC counts blue, green, red as bits 0, 1, 2;
// ANSI counts them the other way round.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The longest word between two "@" that is a code: "SYSOP".
constexpr std::size_t kLongestCode = 5;

// How many bytes at the end of `text` are the start of a UTF-8 character that the next block
// may complete: a lead byte and fewer continuation bytes than it announces.
std::size_t utf8_start_at_end(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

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

bool shows_colour(bool output_is_terminal, const char* no_color, const char* term,
                  bool term_names_terminal) {
  if (!output_is_terminal) return false;
  if (no_color != nullptr && *no_color != '\0') return false;
  if (!term_names_terminal) return true;
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

DisplayRenderer::DisplayRenderer(const ViewSettings& settings, Sink sink)
    : settings_(settings), sink_(std::move(sink)) {}

void DisplayRenderer::feed(std::string_view block) {
  if (held_.empty()) {
    held_.assign(block.substr(render(block, false)));
    return;
  }
  joined_.assign(held_);
  joined_.append(block);
  held_.assign(std::string_view(joined_).substr(render(joined_, false)));
}

void DisplayRenderer::finish() {
  render(held_, true);
  held_.clear();
  if (coloured_) sink_(kDefaults);
  coloured_ = false;
}

void DisplayRenderer::text(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t control = bytes.find_first_of("\r\n\t");
    for_each_printable_piece(bytes.substr(0, control), KeepUtf8::yes, sink_);
    if (control == std::string_view::npos) return;
    sink_(bytes.substr(control, 1));
    bytes.remove_prefix(control + 1);
  }
}

std::size_t DisplayRenderer::render(std::string_view bytes, bool at_end) {
  std::size_t text_start = 0;
  std::size_t i = 0;
  // Text up to i, then `shown` in place of the bytes up to `next`.
  const auto replace = [&](std::string_view shown, std::size_t next) {
    text(bytes.substr(text_start, i - text_start));
    if (!shown.empty()) sink_(shown);
    i = text_start = next;
  };
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '\r') {
      if (i + 1 == bytes.size() && !at_end) break;  // an LF may begin the next block
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        replace("\n", i + 2);
        continue;
      }
    } else if (c == '@') {
      const std::size_t close = bytes.substr(i + 1, kLongestCode + 1).find('@');
      if (close == std::string_view::npos && bytes.size() - i <= kLongestCode + 1 && !at_end) {
        break;  // the closing "@" of a code may be in the next block
      }
      if (close != std::string_view::npos) {
        const std::string_view word = bytes.substr(i + 1, close);
        if (std::optional<std::string> shown = render_code(word, settings_, &coloured_)) {
          if (word == "BBS" || word == "SYSOP") {
            replace("", i + close + 2);
            text(*shown);
          } else {
            replace(*shown, i + close + 2);
          }
          continue;
        }
      }
      // No code starts here; the closing "@" looked at may still open the next one, as in
      // "@0E@@BBS@" or "user@@0F@".
    }
    ++i;
  }
  std::size_t end = i;
  if (i == bytes.size() && !at_end) end -= utf8_start_at_end(bytes.substr(text_start));
  text(bytes.substr(text_start, end - text_start));
  return end;
}

std::string render_display_file(std::string_view display_file, const ViewSettings& settings) {
  std::string out;
  out.reserve(display_file.size() + display_file.size() / 4);
  DisplayRenderer renderer(settings, [&out](std::string_view piece) { out += piece; });
  renderer.feed(display_file);
  renderer.finish();
  return out;
}

}  // namespace actrep
