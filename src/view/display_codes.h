// The board's display codes, rendered for a terminal: how actrep-view shows a display file
// such as the Daily Activity Report the way the board shows it to its callers.
//
// A code is a word between two "@" signs. "@CLS@" clears the screen. "@XY@", two hexadecimal
// digits in capitals, sets the PC text attribute 0xXY: background X, foreground Y, the sixteen
// PC colours in their PC order (black, blue, green, cyan, red, magenta, brown, light grey,
// then the bright ones). A background of 8 to F is its colour 0 to 7 blinking, as on the PC's
// text screen in its usual mode. "@BBS@" and "@SYSOP@" stand for the board's name and its
// sysop's name. Anything else, lower-case digits and an "@" without a closing "@" included,
// is text and shown as it stands. A CR LF pair is one line end. The file is only read.
//
// The file's own bytes and the names given are text from outside: of the control bytes only
// CR, LF and TAB reach the terminal as they are; any other (ESC, BEL, the C1 controls) and any
// byte that is not valid UTF-8 are shown escaped ("\033", "\a", "\x9b"), so that a file cannot
// retitle, clear or answer back through the terminal. The colours and the clear are the only
// sequences written, and only those that the codes ask for.
#ifndef ACTREP_VIEW_DISPLAY_CODES_H_
#define ACTREP_VIEW_DISPLAY_CODES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace actrep {

struct ViewSettings {
  // Terminal colours and the clear of "@CLS@"; false gives the plain text.
  bool colour = true;
  // What "@BBS@" and "@SYSOP@" show; a code without a value is shown as it stands.
  std::optional<std::string> bbs_name;
  std::optional<std::string> sysop_name;
};

// Whether the output gets colours and the clear, or the plain text: colours only on a
// terminal, and not where NO_COLOR is set to anything but "" (no-color.org), nor where TERM
// is unset, "" or "dumb" when `term_names_terminal` (a terminal that tells nothing of itself
// or takes no sequences). `no_color` and `term` are the variables' values, null when unset.
bool shows_colour(bool output_is_terminal, const char* no_color, const char* term,
                  bool term_names_terminal);

// The ANSI select-graphic-rendition sequence that shows PC text attribute `attribute`. It
// starts from the terminal's defaults, so no setting of an earlier attribute lingers.
std::string attribute_sequence(std::uint8_t attribute);

// Renders a display file that comes in blocks, in order, and hands the output on in pieces as
// it goes: the memory taken is a few bytes held back between two blocks (a CR that an LF may
// follow, an "@" with the longest code's length after it, the start of a UTF-8 character),
// whatever the length of the file. After any colour code the output ends by setting the
// terminal back to its defaults.
class DisplayRenderer {
 public:
  using Sink = std::function<void(std::string_view)>;
  DisplayRenderer(const ViewSettings& settings, Sink sink);

  // The next block of the file.
  void feed(std::string_view block);
  // The end of the file: what was held back, and the defaults after a colour code.
  void finish();

 private:
  // Renders what can be decided of `bytes` and returns how many of them that took; with
  // `at_end` all of them.
  std::size_t render(std::string_view bytes, bool at_end);
  // Text of the file or of a name, with its control bytes and invalid UTF-8 escaped.
  void text(std::string_view bytes);

  const ViewSettings& settings_;
  Sink sink_;
  std::string held_;
  std::string joined_;  // held_ and the next block, reused
  bool coloured_ = false;
};

// The whole terminal output that shows `display_file`, at once.
std::string render_display_file(std::string_view display_file, const ViewSettings& settings);

}  // namespace actrep

#endif  // ACTREP_VIEW_DISPLAY_CODES_H_
