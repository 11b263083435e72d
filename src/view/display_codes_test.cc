/*
 * Checks the display-code renderer against exact literal outputs, against itself with the input
 * cut into blocks, and against a golden report. Small helpers build the ViewSettings and the
 * expected sequences, so that a case states only its colour numbers. render_display_file() feeds
 * its whole input as one block and then finishes: the case table pins that result to literal text,
 * and the block test then uses it as the yardstick for split input. The choice of colour and the
 * attribute mapping are called directly, with no renderer. The golden report comes through
 * test_data(), which exists only where ACTREP_TESTDATA is defined.
 */
#include "view/display_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "testing/test_data.h"

namespace actrep {
namespace {

// A name left out stays nullopt, which render_code() returns as it is, so "@BBS@" or "@SYSOP@"
// then remains in the output as text.
ViewSettings settings(bool colour, std::optional<std::string> bbs = std::nullopt,
                      std::optional<std::string> sysop = std::nullopt) {
  ViewSettings s;
  s.colour = colour;
  s.bbs_name = std::move(bbs);
  s.sysop_name = std::move(sysop);
  return s;
}
ViewSettings colour() { return settings(true); }
ViewSettings plain() { return settings(false); }
ViewSettings named(bool with_colour) { return settings(with_colour, "Night Owl", "Ann"); }

// The SGR for a colour code in the tests: "\x1b[0;" then `rest`.
std::string sgr(const std::string& rest) { return "\x1b[0;" + rest + "m"; }
// finish() writes this once at the end if any colour code was rendered, however many there were;
// "@CLS@" alone does not bring it on, so the "clear" case expects none.
const std::string kReset = "\x1b[0m";

// `name` only labels a failure; it plays no part in the rendering.
struct Case {
  const char* name;
  std::string input;
  ViewSettings settings;
  std::string expected;
};

TEST(RenderDisplayFile, TurnsCodesLineEndsAndNamesIntoWhatTheCallerSees) {
  // Worked example, "@CB@": background 12 has bit 3 set, which gives "5;", and its low bits 4 (PC
  // red) map to ANSI 1, so 41; foreground 11 is bright 3 (PC cyan), ANSI 6, so 96. In "user@@0F@x"
  // the first "@" closes at once on an empty word, which is no code, so the scan moves on by one
  // byte and the second "@" opens "0F". The NUL case passes its length because a plain literal
  // would end at the first byte, and "\x9b" stands apart from "2J" because the hex escape would
  // otherwise take in the 2.
  const Case cases[] = {
      {"plain text is unchanged", "Hello, caller", colour(), "Hello, caller"},
      {"CR LF is a line end", "one\r\ntwo\r\n", colour(), "one\ntwo\n"},
      {"a lone CR or LF stays", "a\rb\nc", colour(), "a\rb\nc"},
      {"colour code", "@0F@x", colour(), sgr("97;40") + "x" + kReset},
      {"background and foreground", "@1E@x", colour(), sgr("93;44") + "x" + kReset},
      {"high background bit blinks", "@CB@x", colour(), sgr("5;96;41") + "x" + kReset},
      {"later codes replace earlier", "@09@a@0F@b", colour(),
       sgr("94;40") + "a" + sgr("97;40") + "b" + kReset},
      {"colours dropped in plain", "@09@a@0F@b", plain(), "ab"},
      {"clear", " @CLS@x", colour(), " \x1b[H\x1b[2Jx"},
      {"clear dropped in plain", " @CLS@x", plain(), " x"},
      {"names given", "@BBS@ by @SYSOP@", named(false), "Night Owl by Ann"},
      {"names not given", "@BBS@ by @SYSOP@", plain(), "@BBS@ by @SYSOP@"},
      {"a name is shown as given", "@BBS@", settings(true, "@0F@"), "@0F@"},
      {"code after a code", "@0E@@BBS@!", named(true), sgr("93;40") + "Night Owl!" + kReset},
      {"code after a bare @", "user@@0F@x", colour(), "user@" + sgr("97;40") + "x" + kReset},
      {"bare @", "a @ b", colour(), "a @ b"},
      {"no closing @", "x@0F", colour(), "x@0F"},
      {"no closing @ at the end", "x@", colour(), "x@"},
      {"non-hex digit", "@0G@x", colour(), "@0G@x"},
      {"lower-case hex", "@0f@x", colour(), "@0f@x"},
      {"one digit", "@F@x", colour(), "@F@x"},
      {"three digits", "@0F0@x", colour(), "@0F0@x"},
      {"empty code", "@@x", colour(), "@@x"},
      {"lower-case word", "@cls@@bbs@", named(true), "@cls@@bbs@"},
      {"unknown word then a code", "@NAME@0F@x", colour(), "@NAME" + sgr("97;40") + "x" + kReset},
      {"a code does not span a line end", "@0\r\nF@", colour(), "@0\nF@"},
      // A file's own control bytes: only CR, LF and TAB pass, with colours or without.
      {"the retitle and clear of a hostile file", "@0E@Hi\x1b]0;PWNED\a\x1b[2J\r\n", colour(),
       sgr("93;40") + "Hi\\033]0;PWNED\\a\\033[2J\n" + kReset},
      {"the same in plain", "@0E@Hi\x1b]0;PWNED\a\x1b[2J\r\n", plain(),
       "Hi\\033]0;PWNED\\a\\033[2J\n"},
      {"tab, lone CR and LF pass", "a\tb\rc\nd", plain(), "a\tb\rc\nd"},
      {"NUL, BS, DEL and a C1 control", std::string("\0\b\x7f\xc2\x9b", 5), plain(),
       "\\x00\\b\\x7f\\xc2\\x9b"},
      {"a lone CSI byte",
       "\x9b"
       "2J",
       plain(),
       "\\x9b"
       "2J"},
      {"UTF-8 text stays", "Jos\xc3\xa9 \xe2\x94\x80", plain(), "Jos\xc3\xa9 \xe2\x94\x80"},
      {"a name's control bytes", "@BBS@!", settings(false, "\x1b[2JEvil"), "\\033[2JEvil!"},
      // A right-to-left override and an isolate would make the lines after them read reversed.
      {"marks of direction", "abc\xe2\x80\xae.txt\xe2\x81\xa6x", plain(),
       "abc\\xe2\\x80\\xae.txt\\xe2\\x81\\xa6x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_display_file(c.input, c.settings), c.expected) << c.name;
  }
}

// Files whose codes, line ends and UTF-8 characters a split between two blocks may cut.
const std::string kSplitInputs[] = {
    "@0E@Hi\x1b]0;PWNED\a\x1b[2J\r\n",
    "@CLS@@0F@@BBS@@@SYSOP@x@0G@@NAME@0F@ \r\r\n\r",
    "user@@0F@ a@b@c Jos\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80 \xe2\x94 \xc3",
    "x@0F",
    "@SYSO",
};

// Two cuts give three blocks, so a code, a CR LF or a character may be spread over all three and
// what is held back must survive more than one feed().
TEST(DisplayRenderer, GivesTheSameOutputWhereverTheBlocksEnd) {
  for (const ViewSettings& s : {named(true), plain()}) {
    for (const std::string& input : kSplitInputs) {
      const std::string whole = render_display_file(input, s);
      // Both bounds include the input's size and the second cut may equal the first, so empty
      // blocks occur at the start, in the middle and at the end. A 4-byte input such as "x@0F"
      // gives 15 pairs of cuts.
      for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        for (std::size_t second = cut; second <= input.size(); ++second) {
          std::string out;
          // The renderer keeps a reference to the settings, not a copy, so `s` has to outlive it.
          DisplayRenderer renderer(s, [&out](std::string_view piece) { out += piece; });
          renderer.feed(std::string_view(input).substr(0, cut));
          renderer.feed(std::string_view(input).substr(cut, second - cut));
          renderer.feed(std::string_view(input).substr(second));
          renderer.finish();
          EXPECT_EQ(out, whole) << "blocks cut at " << cut << " and " << second << " of "
                                << testing::PrintToString(input);
        }
      }
    }
  }
}

TEST(DisplayRenderer, HoldsBackOnlyAFewBytes) {
  // A megabyte of zero bytes: each shown escaped as it comes, nothing kept but the sink's.
  std::size_t shown = 0;
  // Tracks the longest single call of the sink: a total alone would not show whether output had
  // been gathered up before being handed on.
  std::size_t largest_piece = 0;
  DisplayRenderer renderer(plain(), [&](std::string_view piece) {
    shown += piece.size();
    largest_piece = std::max(largest_piece, piece.size());
  });
  const std::string block(1 << 16, '\0');
  for (int i = 0; i < 16; ++i) {
    renderer.feed(block);
    // Checked after each block and before finish(): a zero byte can begin no code, line end or
    // UTF-8 character, so none may be held back. Each becomes the four characters "\x00", so the
    // first block of 65536 bytes gives 262144.
    EXPECT_EQ(shown, (i + 1) * block.size() * 4);
  }
  renderer.finish();
  EXPECT_EQ(largest_piece, 4u);
}

TEST(ShowsColour, OnlyOnATerminalThatTakesColours) {
  // Local to this test, where it hides the Case of the rendering table.
  struct Case {
    bool terminal;
    const char* no_color;
    const char* term;
    bool term_names_terminal;
    bool expected;
  };
  const Case cases[] = {
      {true, nullptr, "xterm-256color", true, true},
      {false, nullptr, "xterm-256color", true, false},
      {true, "1", "xterm-256color", true, false},
      {true, "", "xterm-256color", true, true},  // NO_COLOR set empty is no request
      {true, nullptr, nullptr, true, false},
      {true, nullptr, "", true, false},
      {true, nullptr, "dumb", true, false},
      {true, nullptr, "dumbo", true, true},
      {true, nullptr, nullptr, false, true},  // a Windows console, which names no TERM
      {true, "yes", nullptr, false, false},
  };
  for (const Case& c : cases) {
    // The null checks are needed because streaming a null char pointer is undefined.
    EXPECT_EQ(shows_colour(c.terminal, c.no_color, c.term, c.term_names_terminal), c.expected)
        << "terminal " << c.terminal << ", NO_COLOR " << (c.no_color ? c.no_color : "unset")
        << ", TERM " << (c.term ? c.term : "unset") << ", TERM names it " << c.term_names_terminal;
  }
}

// Goes through all 256 attributes against tables written out by hand, not derived from the
// renderer's own mapping. For 0x1E, foreground[14] is 93 and background[1] is 44, giving "93;44".
TEST(AttributeSequence, MapsThePcColoursToAnsi) {
  // PC order: black, blue, green, cyan, red, magenta, brown, light grey, then bright ones.
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int bg = 0; bg < 16; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      // Backgrounds 8 to 15 reuse the eight entries through `bg & 7` and differ only by the blink
      // "5;".
      const std::string expected = std::string("\x1b[0;") + (bg >= 8 ? "5;" : "") +
                                   std::to_string(foreground[fg]) + ";" +
                                   std::to_string(background[bg & 7]) + "m";
      EXPECT_EQ(attribute_sequence(static_cast<std::uint8_t>(bg << 4 | fg)), expected)
          << "attribute " << std::hex << (bg << 4 | fg);
    }
  }
}

// A final line end adds no empty line, so "a\nb" and "a\nb\n" both give two lines; an empty line
// between two others is kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Where no line end was left, this steps past the size and so ends the loop.
    start = end + 1;
  }
  return lines;
}

// Every escape sequence taken out, so that the coloured output can be compared to the plain.
std::string without_sequences(const std::string& text) {
  std::string out;
  // A sequence runs from ESC to the first 'm', 'H' or 'J', the final letters of those the renderer
  // writes; the inner loop stops on that letter and the outer ++i steps over it. One without such
  // a letter would swallow the rest of the text.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      out += text[i];
      continue;
    }
    while (i < text.size() && text[i] != 'm' && text[i] != 'H' && text[i] != 'J') ++i;
  }
  return out;
}

TEST(RenderDisplayFile, ShowsTheReportAsCallersSeeIt) {
  const std::string report = test_data("report_golden.bbs");
  // file_bytes() gives an empty string for an unreadable file, so this stops the test here instead
  // of at a puzzling mismatch below.
  ASSERT_FALSE(report.empty());

  const std::string text = render_display_file(report, named(false));
  // With both names given and colours off, no "@" may remain from a code, no CR from a line end
  // and no ESC from a sequence.
  EXPECT_EQ(text.find_first_of("@\r\x1b"), std::string::npos) << text;
  const std::vector<std::string> lines = lines_of(text);
  // An ASSERT, since the indexing below would read out of range on a shorter result.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], std::string(27, ' ') + "Daily Activity Report ");
  EXPECT_EQ(lines[1], std::string(73, '*'));
  EXPECT_EQ(lines[2], "BBS Name : Night Owl           SYSOP : Ann   ");
  EXPECT_EQ(lines[5], "   Number of calls " + std::string(46, '-') + ">  7 ");
  EXPECT_EQ(lines[15], "   Number of files uploaded " + std::string(37, '-') + ">  16777217 ");

  const std::string shown = render_display_file(report, named(true));
  // 18 bytes: the leading space, 3 for cursor home, 4 for the erase and 10 for the colour
  // sequence.
  EXPECT_EQ(shown.substr(0, 18), " \x1b[H\x1b[2J" + sgr("95;40"));
  EXPECT_EQ(shown.substr(shown.size() - kReset.size()), kReset);
  // Colours may add sequences but must leave the text itself the same as in plain output.
  EXPECT_EQ(without_sequences(shown), text);
  // One sequence for each of the report's colour codes, all of them "@0X@".
  std::size_t codes = 0, sequences = 0;
  for (std::size_t at = report.find("@0"); at != std::string::npos; at = report.find("@0", at + 1))
    ++codes;
  // The search text ends in ';', so the closing reset "\x1b[0m" is not counted as a colour code's
  // sequence.
  for (std::size_t at = shown.find("\x1b[0;"); at != std::string::npos;
       at = shown.find("\x1b[0;", at + 1))
    ++sequences;
  EXPECT_EQ(codes, 39u);
  EXPECT_EQ(sequences, codes);
}

TEST(RenderDisplayFile, LeavesTheReportsMacrosWithoutNames) {
  const std::vector<std::string> lines =
      lines_of(render_display_file(test_data("report_golden.bbs"), plain()));
  ASSERT_EQ(lines.size(), 22u);
  // The two codes stay while the colour codes around them are dropped, since plain output removes
  // a colour code but a name without a value is text.
  EXPECT_EQ(lines[2], "BBS Name : @BBS@           SYSOP : @SYSOP@   ");
}

}  // namespace
}  // namespace actrep
