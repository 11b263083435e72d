#include "support/console.h"

#include <gtest/gtest.h>

#include "testing/memory_screen.h"

namespace actrep {
namespace {

std::string repeat(char c, int n) { return std::string(n, c); }

// A page whose rows hold "row 0" to "row 24", as the display showed them at the start.
std::vector<std::string> numbered_rows() {
  std::vector<std::string> rows;
  for (int row = 0; row < 25; ++row) rows.push_back("row " + std::to_string(row));
  return rows;
}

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

TEST(Console, StartsAtTheDisplaysCursor) {
  MemoryScreen screen({80, 25}, ScreenPosition{12, 30});
  Console console(&screen, Switch::unset);
  EXPECT_EQ(console.state().cursor.row, 12);
  EXPECT_EQ(console.state().cursor.column, 30);
  MemoryScreen tall({100, 50}, ScreenPosition{40, 90});
  Console clamped(&tall, Switch::unset);
  EXPECT_EQ(clamped.state().cursor.row, 24);
  EXPECT_EQ(clamped.state().cursor.column, 79);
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
  MemoryScreen screen({80, 25}, ScreenPosition{23, 5}, numbered_rows());
  Console console(&screen, Switch::unset);
  console.write_screen_chars("");  // nothing: the cursor does not move
  EXPECT_EQ(console.state().cursor.column, 5);
  console.end_screen_line();
  EXPECT_EQ(screen.line(0), "row 1");
  EXPECT_EQ(screen.line(22), "row 23");
  EXPECT_EQ(screen.line(23), "");
  EXPECT_EQ(screen.line(24), "row 24");
  EXPECT_EQ(console.state().cursor.row, 23);
  EXPECT_EQ(console.state().cursor.column, 0);
  EXPECT_EQ(console.cell(23, 0), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.cursor().row, 23);
}

TEST(Console, StartOnLine25ScrollsAndWritesOnLine24) {
  MemoryScreen screen({80, 25}, ScreenPosition{24, 7}, numbered_rows());
  Console console(&screen, Switch::unset);
  console.end_screen_line();
  console.write_screen_chars("Error 53  at pgm-ctr: 167 ");
  EXPECT_EQ(screen.line(22), "row 23");
  EXPECT_EQ(screen.line(23), "Error 53  at pgm-ctr: 167");
  EXPECT_EQ(screen.line(24), "row 24");  // line 25 unchanged
  EXPECT_EQ(console.state().cursor.row, 23);
  EXPECT_EQ(console.state().cursor.column, 26);
}

TEST(Console, ClearBlanksTwentyFiveRowsAndHomesTheCursor) {
  MemoryScreen screen({80, 30}, ScreenPosition{10, 10}, std::vector<std::string>(30, "x"));
  Console console(&screen, Switch::unset);
  console.write_screen_chars("text");
  console.clear_screen();
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(console.row_text(row), repeat(' ', 80)) << row;
    EXPECT_EQ(screen.line(row), "") << row;
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(console.cell(row, column), (Cell{' ', 0x07})) << row << "," << column;
    }
  }
  EXPECT_EQ(screen.line(25), "x");  // a taller display keeps its other rows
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

}  // namespace
}  // namespace actrep
