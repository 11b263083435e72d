#include "support/termination.h"

#include <gtest/gtest.h>

#include "testing/memory_files.h"
#include "testing/memory_screen.h"

namespace actrep {
namespace {

TEST(Termination, ErrorMessageText) {
  EXPECT_EQ(error_message({53, 167}), "Error 53  at pgm-ctr: 167 ");
  EXPECT_EQ(error_message({61, 976}), "Error 61  at pgm-ctr: 976 ");
  EXPECT_EQ(error_message({256, 5}), "Error 256 ");  // no location for a number above 255
}

TEST(Termination, MessageGoesBelowTheCursorAndTheScreenIsHandedBack) {
  MemoryFiles files;
  ChannelTable channels(files);
  MemoryScreen screen({80, 25}, ScreenPosition{3, 8}, {"", "", "", "C:\\BBS> actrep"});
  Console console(&screen, Switch::unset);
  std::string errors;
  const int status = run_to_end(
      channels, console,
      [] {
        throw RunError{53, 167};
      },
      [&](std::string_view text) { errors += text; });
  EXPECT_EQ(status, 53);
  EXPECT_EQ(screen.line(3), "C:\\BBS> actrep");
  EXPECT_EQ(screen.line(4), "Error 53  at pgm-ctr: 167");
  EXPECT_EQ(console.row_text(1).substr(0, 27), "Error 53  at pgm-ctr: 167  ");  // the page's
  EXPECT_EQ(console.state().cursor.column, 26);  // no line end after the message
  EXPECT_TRUE(screen.finished());
  EXPECT_EQ(errors, "");  // with a display, the error output stays untouched
}

TEST(Termination, WithoutADisplayTheMessageGoesToTheErrorOutput) {
  MemoryFiles files;
  ChannelTable channels(files);
  Console console(nullptr, Switch::unset);
  std::string errors;
  EXPECT_EQ(run_to_end(
                channels, console,
                [] {
                  throw RunError{76, 192};
                },
                [&](std::string_view text) { errors += text; }),
            76);
  EXPECT_EQ(errors, "Error 76  at pgm-ctr: 192 \n");
  errors.clear();
  EXPECT_EQ(run_to_end(
                channels, console, [] {}, [&](std::string_view text) { errors += text; }),
            0);
  EXPECT_EQ(errors, "");
}

// Each switch is read from its own variable: setting one leaves the other unset.
TEST(Termination, StartUpReadsEachSwitchFromItsOwnVariable) {
  const struct {
    std::vector<std::string_view> environment;
    Switch coprocessor;
    Switch snow_check;
  } cases[] = {
      {{}, Switch::unset, Switch::unset},
      {{"87=T"}, Switch::on, Switch::unset},
      {{"87=f"}, Switch::off, Switch::unset},
      {{"CGASNOWCHK=Yes"}, Switch::unset, Switch::on},
      {{"CGASNOWCHK=F"}, Switch::unset, Switch::off},
      {{"CGASNOWCHK=y", "87=F"}, Switch::off, Switch::on},
      {{"87=Y", "CGASNOWCHK=no"}, Switch::on, Switch::unset},
  };
  for (const auto& c : cases) {
    const StartSettings settings = start_up(c.environment);
    EXPECT_EQ(settings.coprocessor, c.coprocessor) << c.environment.size();
    EXPECT_EQ(settings.snow_check, c.snow_check) << c.environment.size();
  }
}

}  // namespace
}  // namespace actrep
