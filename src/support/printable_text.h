// Text from outside (a host path, the host's own reason, a display file's bytes) made safe to
// write to a terminal.
//
// A terminal takes some bytes as commands: ESC begins a sequence that can clear the screen,
// retitle the window or answer back; BEL, BS and the C1 controls act as well. Every such byte
// is written escaped, in the forms the shell's `printf %q` and `ls -b` use: "\a", "\b", "\t",
// "\n", "\v", "\f", "\r", "\033" for ESC, and "\xNN" for any other. Valid UTF-8 may be kept, so
// that a folder named "José" reads as such on standard error; a byte of invalid UTF-8, or of a
// C1 control or a mark that reverses or isolates the direction of text (U+200E, U+202E,
// U+2066 ...) written in UTF-8, is escaped byte by byte. A backslash stays as it is: DOS and
// Windows paths are full of them, and the escapes only need to keep the terminal safe, not to
// be read back.
//
// Nothing here takes memory: the error exit writes host text when memory has run out.
#ifndef ACTREP_SUPPORT_PRINTABLE_TEXT_H_
#define ACTREP_SUPPORT_PRINTABLE_TEXT_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace actrep {

// Whether valid UTF-8 beyond ASCII is written as it is (standard error, a UTF-8 terminal), or
// escaped like any other byte above 0x7E (the PC's text page, which has no UTF-8).
enum class KeepUtf8 : bool { no, yes };

// The length of the UTF-8 sequence at the start of `bytes` when it is well formed and encodes
// a character that a terminal shows (U+00A0 up, no mark of direction), else 0.
std::size_t utf8_sequence(std::string_view bytes);

// The length of the longest start of `bytes` that a terminal shows as it is.
std::size_t shown_as_is(std::string_view bytes, KeepUtf8 keep);

// The escaped form of one byte that shown_as_is does not keep, in `buffer`.
using ByteEscape = std::array<char, 4>;
std::string_view escaped_byte(unsigned char byte, ByteEscape& buffer);

// Calls sink(std::string_view) with the pieces of `bytes` in turn, each either a run of bytes
// shown as they are or the escape of one byte.
template <typename Sink>
void for_each_printable_piece(std::string_view bytes, KeepUtf8 keep, Sink&& sink) {
  while (!bytes.empty()) {
    const std::size_t kept = shown_as_is(bytes, keep);
    if (kept != 0) {
      sink(bytes.substr(0, kept));
      bytes.remove_prefix(kept);
      continue;
    }
    ByteEscape buffer;
    sink(escaped_byte(static_cast<unsigned char>(bytes.front()), buffer));
    bytes.remove_prefix(1);
  }
}

// Calls sink(std::string_view) with each unit of the escaped form of `bytes` in turn: each
// character shown as it is (one byte of ASCII, or one UTF-8 sequence), and each escape whole.
// A line of text from outside is cut between units, never inside one.
template <typename Sink>
void for_each_printable_unit(std::string_view bytes, KeepUtf8 keep, Sink&& sink) {
  while (!bytes.empty()) {
    const auto lead = static_cast<unsigned char>(bytes.front());
    const std::size_t kept = lead >= 0x20 && lead < 0x7F             ? 1
                             : lead >= 0x80 && keep == KeepUtf8::yes ? utf8_sequence(bytes)
                                                                     : 0;
    if (kept != 0) {
      sink(bytes.substr(0, kept));
      bytes.remove_prefix(kept);
      continue;
    }
    ByteEscape buffer;
    sink(escaped_byte(lead, buffer));
    bytes.remove_prefix(1);
  }
}

// How many cells one unit of for_each_printable_unit takes: a character one, an escape one for
// each of its bytes.
inline std::size_t unit_width(std::string_view unit) {
  return unit.size() == 1 || static_cast<unsigned char>(unit.front()) >= 0x80 ? 1 : unit.size();
}

// How many cells of a display the escaped form of `bytes` takes: one for each character shown
// as it is, one for each byte of an escape.
std::size_t printable_width(std::string_view bytes, KeepUtf8 keep);

// The whole escaped text at once, where memory may be taken.
std::string printable_text(std::string_view bytes, KeepUtf8 keep);

}  // namespace actrep

#endif  // ACTREP_SUPPORT_PRINTABLE_TEXT_H_
