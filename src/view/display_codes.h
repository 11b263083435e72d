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
#ifndef ACTREP_VIEW_DISPLAY_CODES_H_
#define ACTREP_VIEW_DISPLAY_CODES_H_

#include <cstdint>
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

// The ANSI select-graphic-rendition sequence that shows PC text attribute `attribute`. It
// starts from the terminal's defaults, so no setting of an earlier attribute lingers.
std::string attribute_sequence(std::uint8_t attribute);

// The terminal output that shows `display_file`. After any colour code the output ends by
// setting the terminal back to its defaults.
std::string render_display_file(std::string_view display_file, const ViewSettings& settings);

}  // namespace actrep

#endif  // ACTREP_VIEW_DISPLAY_CODES_H_
