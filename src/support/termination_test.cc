#include "support/termination.h"

#include <gtest/gtest.h>

#include "testing/allocation_faults.h"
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
        throw RunError{53, 167, "cannot open the log C:\\WC30\\ACTIVITY.001: no such file"};
      },
      [&](std::string_view text) { errors += text; });
  EXPECT_EQ(status, 53);
  EXPECT_EQ(screen.line(3), "C:\\BBS> actrep");
  EXPECT_EQ(screen.line(4), "Error 53  at pgm-ctr: 167");
  EXPECT_EQ(console.row_text(1).substr(0, 27), "Error 53  at pgm-ctr: 167  ");  // the page's
  EXPECT_EQ(screen.line(5), "actrep: cannot open the log C:\\WC30\\ACTIVITY.001: no such file");
  // The shell's prompt comes at the start of the line after the explanation.
  EXPECT_EQ(screen.cursor().row, 6);
  EXPECT_EQ(screen.cursor().column, 0);
  EXPECT_TRUE(screen.finished());
  EXPECT_EQ(errors, "");  // with a display, the error output stays untouched
}

// An explanation longer than the row wraps; one that fills its last row exactly leaves the
// cursor at the start of the next line, with no blank line after it.
TEST(Termination, LongExplanationWrapsAndTheCursorEndsAtALineStart) {
  for (const std::size_t length : {100, 160}) {
    MemoryFiles files;
    ChannelTable channels(files);
    MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
    Console console(&screen, Switch::unset);
    const std::string words(length - 8, 'w');  // "actrep: " makes up the rest
    run_to_end(
        channels, console,
        [&] {
          throw RunError{75, 192, words};
        },
        [](std::string_view) {});
    const std::string line = "actrep: " + words;
    EXPECT_EQ(screen.line(2), line.substr(0, 80)) << length;
    EXPECT_EQ(screen.line(3), line.substr(80)) << length;
    EXPECT_EQ(screen.cursor().row, 4) << length;
    EXPECT_EQ(screen.cursor().column, 0) << length;
  }
}

TEST(Termination, WithoutADisplayBothLinesGoToTheErrorOutput) {
  MemoryFiles files;
  ChannelTable channels(files);
  Console console(nullptr, Switch::unset);
  std::vector<std::string> errors;
  const auto error_output = [&](std::string_view text) { errors.emplace_back(text); };
  EXPECT_EQ(run_to_end(
                channels, console,
                [] {
                  throw RunError{76, 192, "cannot create the report"};
                },
                error_output),
            76);
  // In one piece, so that no other output comes between them.
  EXPECT_EQ(errors, std::vector<std::string>{
                        "Error 76  at pgm-ctr: 192 \nactrep: cannot create the report\n"});
  errors.clear();
  EXPECT_EQ(run_to_end(
                channels, console, [] {}, error_output),
            0);
  EXPECT_TRUE(errors.empty());
}

// With no memory left at the end, the error output still gets both lines in one piece: a short
// explanation whole, a long one cut short; the message is never lost.
TEST(Termination, WithoutMemoryBothLinesStillGoToTheErrorOutput) {
  for (const std::size_t length : {40, 5000}) {
    MemoryFiles files;
    ChannelTable channels(files);
    Console console(nullptr, Switch::unset);
    std::vector<std::string> errors;
    const auto error_output = [&](std::string_view text) {
      const allocation_faults::Pause pause;
      errors.emplace_back(text);
    };
    const std::string words(length, 'w');
    RunError error{61, 877, words};
    allocation_faults::arm(0, false);  // every allocation fails from here on
    const int status = run_to_end(
        channels, console, [&] { throw std::move(error); }, error_output);
    allocation_faults::disarm();
    EXPECT_EQ(status, 61) << length;
    ASSERT_EQ(errors.size(), 1u) << length;
    const std::string start = "Error 61  at pgm-ctr: 877 \nactrep: ";
    const std::string& lines = errors[0];
    ASSERT_TRUE(lines.starts_with(start)) << lines;
    ASSERT_TRUE(lines.ends_with("\n")) << length;
    const std::string_view told(lines.data() + start.size(), lines.size() - start.size() - 1);
    if (length == 40) {
      EXPECT_EQ(told, words);
    } else {
      EXPECT_GE(told.size(), 200u);
      EXPECT_LT(told.size(), words.size());
      EXPECT_EQ(told, std::string_view(words).substr(0, told.size()));
    }
  }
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
