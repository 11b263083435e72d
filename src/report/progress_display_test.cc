#include "report/progress_display.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/memory_screen.h"

namespace actrep {
namespace {

TEST(ProgressDisplay, MessageStandsOnItsOwnLine) {
  struct Case {
    ScreenSize size;
    std::vector<std::string> lines;  // the display's rows 0 to 6 afterwards, as far as it has them
    ScreenPosition cursor;           // the page's
  };
  const std::string wa = "Reading through ACTIVITY.001 - Please wa";
  const Case cases[] = {
      {{80, 25}, {"", "", "Reading through ACTIVITY.001 - Please wait", "", "", "", ""}, {4, 0}},
      {{132, 50}, {"", "", "Reading through ACTIVITY.001 - Please wait", "", "", "", ""}, {4, 0}},
      // 40 columns: the message does not fit line 3 and stands on lines 4 and 5.
      {{40, 25}, {"", "", "", wa, "it", "", ""}, {6, 0}},
      {{79, 25}, {"", "", "", wa, "it", "", ""}, {6, 0}},
      // 5 rows: the display follows the cursor down to line 7, and shows lines 3 to 7.
      {{40, 5}, {"", wa, "it", "", ""}, {6, 0}},
      {{80, 3}, {"Reading through ACTIVITY.001 - Please wait", "", ""}, {4, 0}},
  };
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows);
    MemoryScreen screen(c.size, ScreenPosition{2, 9}, std::vector<std::string>(c.size.rows, "old"));
    Console console(&screen, Switch::unset);
    show_progress(console);
    for (int row = 0; row < c.size.rows; ++row) {
      const std::string expected = row < static_cast<int>(c.lines.size()) ? c.lines[row] : "";
      EXPECT_EQ(screen.line(row), expected) << where << ", row " << row;
    }
    EXPECT_EQ(console.state().cursor.row, c.cursor.row) << where;
    EXPECT_EQ(console.state().cursor.column, c.cursor.column) << where;
    EXPECT_EQ(screen.cursor().row, std::min(c.cursor.row, c.size.rows - 1)) << where;

    end_progress(console);
    for (int row = 0; row < c.size.rows; ++row) EXPECT_EQ(screen.line(row), "") << where << row;
    EXPECT_EQ(screen.cursor().row, 0);
    EXPECT_EQ(screen.cursor().column, 0);
  }
}

}  // namespace
}  // namespace actrep
