#include "support/console.h"

#include <gtest/gtest.h>

#include "testing/memory_screen.h"

namespace actrep {
namespace {

std::string repeat(char c, int n) { return std::string(n, c); }

TEST(Console, ModeFollowsTheDisplayWidth) {
  struct Case {
    int width;
    int columns;
  };
  for (const Case c : {Case{132, 80}, Case{80, 80}, Case{79, 40}, Case{40, 40}}) {
    MemoryScreen screen({c.width, 30}, ScreenPosition{0, 0});
    EXPECT_EQ(Console(&screen, Switch::unset).state().columns, c.columns) << c.width;
  }
  EXPECT_EQ(Console(nullptr, Switch::unset).state().columns, 80);
}

TEST(Console, BeforeTheFirstClearTheMessageLandsBelowTheDisplaysCursor) {
  struct Case {
    ScreenSize size;
    ScreenPosition start;  // the display's cursor
    int prompt_row;        // where the line of the cursor is shown afterwards
  };
  const Case cases[] = {
      {{80, 25}, {12, 30}, 12},
      {{132, 50}, {40, 7}, 40},  // below the page's 25 rows
      {{80, 5}, {4, 7}, 3},      // on the last row: the display scrolls
      {{40, 25}, {24, 0}, 23},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    for (int row = 0; row < c.size.rows; ++row) rows.push_back("row " + std::to_string(row));
    MemoryScreen screen(c.size, c.start, rows);
    Console console(&screen, Switch::unset);
    EXPECT_EQ(console.state().cursor.row, 0);
    EXPECT_EQ(console.state().cursor.column, 0);
    console.end_screen_line();
    console.write_screen_chars("Error 53  at pgm-ctr: 167 ");
    const std::string where = std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows);
    EXPECT_EQ(screen.line(c.prompt_row), "row " + std::to_string(c.start.row)) << where;
    EXPECT_EQ(screen.line(c.prompt_row + 1), "Error 53  at pgm-ctr: 167") << where;
    EXPECT_EQ(screen.cursor().row, c.prompt_row + 1) << where;
    EXPECT_EQ(screen.cursor().column, 26) << where;
    EXPECT_EQ(console.row_text(1).substr(0, 26), "Error 53  at pgm-ctr: 167 ") << where;
  }
}

// Text from outside wraps between words or after a path's separator; a word longer than a row
// is cut between characters, never inside an escape. On a display that shows UTF-8 a
// character from outside is one cell, and is never cut.
TEST(Console, HostTextWrapsBetweenWordsAndKeepsEachCharacterWhole) {
  const std::string x38(38, 'x');
  const struct {
    const char* name;
    bool utf8;
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"after a space or a separator",
       false,
       "actrep: the folder C:\\WC30\\DISP (/srv/bbs/c/wc30/DISP) does not exist",
       {"actrep: the folder C:\\WC30\\DISP (/srv/", "bbs/c/wc30/DISP) does not exist"}},
      {"a space at a row's start left out",
       false,
       std::string(40, 'w') + " next",
       {std::string(40, 'w'), "next"}},
      {"an escape whole", false, x38 + "\x1b" + "yy", {x38, "\\033yy"}},
      {"UTF-8 escaped on the PC's page",
       false,
       std::string(34, 'a') + " Jos\xc3\xa9!",
       {std::string(34, 'a'), "Jos\\xc3\\xa9!"}},
      {"UTF-8 a cell each",
       true,
       std::string(34, 'a') + " Jos\xc3\xa9!",
       {std::string(34, 'a') + " Jos\xc3\xa9!"}},
      {"a UTF-8 character whole", true, x38 + "a\xc3\xa9\xc3\xa9", {x38 + "a\xc3\xa9", "\xc3\xa9"}},
      {"Cyrillic",
       true,
       "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb \xd0\xbd\xd0\xb5\xd1\x82",
       {"\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb \xd0\xbd\xd0\xb5\xd1\x82"}},
      {"controls escaped all the same", true, "a\x1b]0;t\a\xc2\x9b", {"a\\033]0;t\\a\\xc2\\x9b"}},
  };
  for (const auto& c : cases) {
    MemoryScreen screen({40, 25}, ScreenPosition{0, 0});
    screen.set_utf8(c.utf8);
    Console console(&screen, Switch::unset);
    console.clear_screen();
    EXPECT_TRUE(console.write_host_text(c.text)) << c.name;
    for (std::size_t row = 0; row <= c.rows.size(); ++row) {
      const std::string expected = row < c.rows.size() ? c.rows[row] : "";
      EXPECT_EQ(screen.line(static_cast<int>(row)), expected) << c.name << ", row " << row;
      EXPECT_EQ(console.row_text(static_cast<int>(row)).substr(0, expected.size()), expected)
          << c.name << ", the page's row " << row;
    }
  }
}

TEST(Console, TextItemThatDoesNotFitStartsANewLineAndWraps) {
  MemoryScreen screen({40, 25}, ScreenPosition{0, 0});
  Console console(&screen, Switch::unset);
  console.clear_screen();
  const std::string item = repeat('a', 40) + "bc";  // 42 characters
  console.write_screen_text(item);
  EXPECT_EQ(console.row_text(0), repeat(' ', 40));  // ended first, though empty
  EXPECT_EQ(console.row_text(1), repeat('a', 40));
  EXPECT_EQ(console.row_text(2).substr(0, 3), "bc ");
  EXPECT_EQ(console.state().cursor.row, 2);
  EXPECT_EQ(console.state().cursor.column, 2);
  EXPECT_EQ(screen.line(1), repeat('a', 40));
  EXPECT_EQ(screen.line(2), "bc");
}

TEST(Console, TextEndingInTheLastColumnMovesToTheNextLine) {
  MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
  Console console(&screen, Switch::unset);
  console.clear_screen();
  console.write_screen_chars(repeat('x', 70));
  console.write_screen_text(repeat('y', 10));  // exactly fills the rest: no new line first
  EXPECT_EQ(console.row_text(0), repeat('x', 70) + repeat('y', 10));
  EXPECT_EQ(console.state().cursor.row, 1);
  EXPECT_EQ(console.state().cursor.column, 0);
  console.end_screen_line();  // leaves an empty line
  EXPECT_EQ(console.state().cursor.row, 2);
  EXPECT_EQ(console.row_text(1), repeat(' ', 80));
}

TEST(Console, LineEndOnLine24ScrollsTheWindowAndLeavesLine25) {
  struct Case {
    int rows;         // of the display
    int first_shown;  // the page row on the display's first row afterwards
  };
  for (const Case c : {Case{30, 0}, Case{25, 0}, Case{24, 0}, Case{10, 14}}) {
    MemoryScreen screen({80, c.rows}, {0, 0}, std::vector<std::string>(c.rows, "old"));
    Console console(&screen, Switch::unset);
    console.clear_screen();
    for (int row = 0; row < 24; ++row) {
      console.write_screen_chars("r" + std::to_string(row));
      console.end_screen_line();  // the last one scrolls
    }
    console.write_screen_chars("");  // nothing: the cursor does not move
    EXPECT_EQ(console.state().cursor.row, 23);
    EXPECT_EQ(console.state().cursor.column, 0);
    EXPECT_EQ(console.row_text(0).substr(0, 3), "r1 ");
    EXPECT_EQ(console.row_text(22).substr(0, 4), "r23 ");
    EXPECT_EQ(console.cell(23, 0), (Cell{' ', 0x07}));
    EXPECT_EQ(console.row_text(24), repeat(' ', 80));
    for (int row = 0; row < c.rows; ++row) {
      const int page_row = row + c.first_shown;
      const std::string expected = page_row < 23 ? "r" + std::to_string(page_row + 1) : "";
      EXPECT_EQ(screen.line(row), expected) << c.rows << " rows, row " << row;
    }
    EXPECT_EQ(screen.cursor().row, 23 - c.first_shown) << c.rows;
    EXPECT_EQ(screen.cursor().column, 0);
  }
}

TEST(Console, ClearBlanksThePageAndTheWholeDisplay) {
  MemoryScreen screen({80, 30}, ScreenPosition{10, 10}, std::vector<std::string>(30, "x"));
  Console console(&screen, Switch::unset);
  console.write_screen_chars("text");
  console.clear_screen();
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(console.row_text(row), repeat(' ', 80)) << row;
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(console.cell(row, column), (Cell{' ', 0x07})) << row << "," << column;
    }
  }
  for (int row = 0; row < 30; ++row) EXPECT_EQ(screen.line(row), "") << row;
  EXPECT_EQ(console.state().cursor.row, 0);
  EXPECT_EQ(console.state().cursor.column, 0);
  EXPECT_EQ(screen.cursor().row, 0);
  EXPECT_EQ(screen.cursor().column, 0);
}

// The display's cursor is hidden while the characters go out, so that it does not flicker
// along a line, and stands visible after the write, where the next character goes.
TEST(Console, CursorIsHiddenOnlyDuringAWrite) {
  MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
  Console console(&screen, Switch::unset);
  console.clear_screen();
  console.write_screen_chars(std::string(100, 'a') +
                             "\r\nbc");  // three puts: a wrapped line, then bc
  EXPECT_EQ(screen.puts_with_cursor_shown(), 0);
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.cursor().row, 3);
  EXPECT_EQ(screen.cursor().column, 2);
}

// Snow avoidance on or off, the same writes give the same page and the same display.
TEST(Console, SnowCheckChangesNothingShown) {
  MemoryScreen plain({80, 25}, ScreenPosition{2, 5});
  MemoryScreen snowy({80, 25}, ScreenPosition{2, 5});
  Console off(&plain, Switch::off);
  Console on(&snowy, Switch::on);
  for (Console* console : {&off, &on}) {
    console->write_screen_text("Reading through ACTIVITY.001 - Please wait");
    console->end_screen_line();
    console->write_screen_chars(std::string(90, 'x'));
    console->clear_screen();
    console->write_screen_chars("Error 53  at pgm-ctr: 167 ");
  }
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(snowy.line(row), plain.line(row)) << row;
    EXPECT_EQ(on.row_text(row), off.row_text(row)) << row;
  }
  EXPECT_EQ(snowy.cursor().row, plain.cursor().row);
  EXPECT_EQ(snowy.cursor().column, plain.cursor().column);
  EXPECT_TRUE(on.state().snow_avoidance);
  EXPECT_FALSE(off.state().snow_avoidance);
}

// While the display is not the run's (a terminal whose foreground is another job), changes are
// kept on the page and left off the display; the first change that finds it the run's again
// draws the whole page anew first, so that the display shows the page and nothing else, each
// cell as it was shown (a UTF-8 character whole, on a display that shows UTF-8).
TEST(Console, ADisplayThatMissedChangesGetsThePageAnewWhole) {
  MemoryScreen screen({80, 25}, ScreenPosition{5, 0}, {"", "", "", "", "", "$ shell text"});
  screen.set_utf8(true);
  Console console(&screen, Switch::unset);
  console.clear_screen();
  console.write_screen_chars("first");
  screen.set_own(false);
  console.end_screen_line();
  console.write_screen_chars(
      "s\xc3\xa9"
      "cond");
  EXPECT_FALSE(console.last_change_shown());
  EXPECT_EQ(screen.line(0), "first");
  EXPECT_EQ(screen.line(1), "");
  // Text another job wrote meanwhile.
  screen.put({3, 0}, "another job");
  screen.set_own(true);
  console.write_screen_chars("!");
  EXPECT_TRUE(console.last_change_shown());
  EXPECT_EQ(screen.line(0), "first");
  EXPECT_EQ(screen.line(1),
            "s\xc3\xa9"
            "cond!");
  EXPECT_EQ(screen.line(3), "");
  EXPECT_EQ(screen.cursor().row, 1);
  EXPECT_EQ(screen.cursor().column, 7);
  // The page as it stands goes to the display to keep after every change, shown or not.
  const auto& kept_row = screen.kept_page().characters[1];
  EXPECT_EQ(character_bytes(kept_row[0]), "s");
  EXPECT_EQ(character_bytes(kept_row[1]), "\xc3\xa9");
  EXPECT_EQ(character_bytes(kept_row[6]), "!");
  EXPECT_EQ(screen.kept_page().cursor.column, 7);
}

// Before the first clear the page is not on the display: what was missed is not drawn anew.
TEST(Console, NothingIsDrawnAnewBeforeTheFirstClear) {
  MemoryScreen screen({80, 25}, ScreenPosition{1, 12}, {"", "$ shell text"});
  Console console(&screen, Switch::unset);
  screen.set_own(false);
  console.write_screen_chars("lost");
  screen.set_own(true);
  console.write_screen_chars("x");
  EXPECT_EQ(screen.line(1), "$ shell textx");
}

// On a display that takes no page and says its width, plain lines break as host text does on
// the page, one column short of that width: after a space (left out) or a path's separator,
// a word longer than a row between characters, an escape or a UTF-8 character never cut. A
// display that says no width wraps the lines itself.
TEST(Console, PlainLinesBreakBetweenWordsAtTheDisplaysWidth) {
  const struct {
    int width;
    const char* lines;
    const char* shown;
  } cases[] = {
      {0, "Error 53  at pgm-ctr: 167 \nno such file or directory\n",
       "Error 53  at pgm-ctr: 167 \nno such file or directory\n"},
      {11, "no such file or directory\n", "no such\nfile or\ndirectory\n"},
      {11, "short\nlines\n", "short\nlines\n"},
      {12, "(/home/jos\xc3\xa9/WC30/DISP): x\n", "(/home/\njos\xc3\xa9/WC30/\nDISP): x\n"},
      {12, "C:\\WC30\\ACTIVITY.001\n", "C:\\WC30\\\nACTIVITY.00\n1\n"},
      {9, "ab\\x1b\\033cd\n", "ab\\x1b\n\\033cd\n"},
      {7, "abcd\\x1b\n", "abcd\n\\x1b\n"},
      {3, "\\x1b\n", "\\x1b\n"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
    screen.set_takes_page(false);
    screen.set_plain_line_width(c.width);
    Console console(&screen, Switch::unset);
    EXPECT_TRUE(console.write_plain_lines(c.lines));
    EXPECT_EQ(screen.plain_lines(), c.shown) << c.width << " " << c.lines;
  }
}

// The mode follows the display's width at each clear: 40 columns once it is narrower than 80.
TEST(Console, AClearTakesTheModeOfTheDisplaysWidthNow) {
  MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
  Console console(&screen, Switch::unset);
  screen.resize({50, 12});
  EXPECT_EQ(console.state().columns, 80);
  console.clear_screen();
  EXPECT_EQ(console.state().columns, 40);
  screen.resize({100, 30});
  console.clear_screen();
  EXPECT_EQ(console.state().columns, 80);
}

}  // namespace
}  // namespace actrep
