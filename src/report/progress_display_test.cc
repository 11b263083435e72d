#include "report/progress_display.h"

#include <gtest/gtest.h>

#include "testing/memory_screen.h"

namespace actrep {
namespace {

TEST(ProgressDisplay, MessageStandsOnItsOwnLine) {
  struct Case {
    int width;
    std::vector<std::string> lines;  // rows 0 to 6 afterwards
    ScreenPosition cursor;
  };
  const Case cases[] = {
      {80, {"", "", "Reading through ACTIVITY.001 - Please wait", "", "", "", ""}, {4, 0}},
      {40, {"", "", "", "Reading through ACTIVITY.001 - Please wa", "it", "", ""}, {6, 0}},
  };
  for (const Case& c : cases) {
    MemoryScreen screen({c.width, 25}, ScreenPosition{9, 9}, std::vector<std::string>(25, "old"));
    Console console(&screen, Switch::unset);
    show_progress(console);
    for (int row = 0; row < 25; ++row) {
      const std::string expected = row < 7 ? c.lines[row] : "";
      EXPECT_EQ(screen.line(row), expected) << "width " << c.width << ", row " << row;
    }
    EXPECT_EQ(console.state().cursor.row, c.cursor.row) << c.width;
    EXPECT_EQ(console.state().cursor.column, c.cursor.column) << c.width;

    end_progress(console);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(screen.line(row), "") << row;
    EXPECT_EQ(screen.cursor().row, 0);
    EXPECT_EQ(screen.cursor().column, 0);
  }
}

}  // namespace
}  // namespace actrep
