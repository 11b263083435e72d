/*
 * Sorts the bytes of outside text into those a terminal may show unchanged and those that must be
 * escaped. utf8_sequence judges one multi-byte character, shown_as_is joins such characters and
 * plain ASCII into a run, and escaped_byte spells a byte that neither accepts. The header's loop
 * templates drive these three, and the last two functions add up or join what the loops deliver.
 */
#include "support/printable_text.h"

namespace actrep {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The marks and embeddings that make a terminal lay out what follows in another direction:
// a path or a reason holding one would read in an order it does not have.
bool reorders_text(char32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::size_t utf8_sequence(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  char32_t code = 0;
  // C0 and C1 are no lead bytes here, since they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(at(i))) return 0;
    code = (code << 6) | (at(i) & 0x3F);
  }
  // Indexed by length, the least code that needs that many bytes: E0 80 AF decodes to 0x2F, below
  // 0x800, so it is refused as overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF) return 0;
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  if (code < 0xA0 || reorders_text(code)) return 0;
  return length;
}

std::size_t shown_as_is(std::string_view bytes, KeepUtf8 keep) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++i;
      continue;
    }
    // DEL (0x7F) ends the run here too, as it is below 0x80 but not printable.
    if (byte < 0x80 || keep == KeepUtf8::no) break;
    const std::size_t length = utf8_sequence(bytes.substr(i));
    if (length == 0) break;
    i += length;
  }
  return i;
}

std::string_view escaped_byte(unsigned char byte, ByteEscape& buffer) {
  switch (byte) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    case 0x1B:
      return "\\033";
    default:
      break;
  }
  constexpr char kDigits[] = "0123456789abcdef";
  // The returned view points into `buffer`, so it holds only until the buffer is reused or gone;
  // 0x9B gives "\x9b".
  buffer = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0x0F]};
  return {buffer.data(), buffer.size()};
}

std::size_t printable_width(std::string_view bytes, KeepUtf8 keep) {
  std::size_t width = 0;
  // Units, not pieces: unit_width looks only at the first byte, so a whole run "José" would count
  // its 5 bytes instead of 4 cells.
  for_each_printable_unit(bytes, keep, [&](std::string_view unit) { width += unit_width(unit); });
  return width;
}

std::string printable_text(std::string_view bytes, KeepUtf8 keep) {
  std::string text;
  for_each_printable_piece(bytes, keep, [&](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace actrep
