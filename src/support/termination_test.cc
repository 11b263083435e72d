#include "support/termination.h"

#include <gtest/gtest.h>

#include "testing/allocation_faults.h"
#include "testing/memory_files.h"
#include "testing/memory_screen.h"

namespace actrep {
namespace {

// What a run that raises `error`, with no channel open, leaves: its exit status and what it
// wrote on standard error.
struct RunEnd {
  int status;
  std::string errors;
};
RunEnd end_of_run_raising(Console& console, const RunError& error) {
  MemoryFiles files;
  ChannelTable channels(files);
  RunEnd end{0, {}};
  end.status = run_with_error_exit(
      channels, console, [&] { throw error; }, [&](std::string_view text) { end.errors += text; });
  return end;
}

TEST(Termination, ErrorMessageText) {
  EXPECT_EQ(error_message({53, 167}), "Error 53  at pgm-ctr: 167 ");
  EXPECT_EQ(error_message({61, 976}), "Error 61  at pgm-ctr: 976 ");
  EXPECT_EQ(error_message({256, 5}), "Error 256 ");  // no location for a number above 255
}

TEST(Termination, MessageGoesBelowTheCursorAndTheScreenIsHandedBack) {
  MemoryScreen screen({80, 25}, ScreenPosition{3, 8}, {"", "", "", "C:\\BBS> actrep"});
  Console console(&screen, Switch::unset);
  const RunEnd end = end_of_run_raising(
      console, {53, 167, "cannot open the log C:\\WC30\\ACTIVITY.001: no such file"});
  EXPECT_EQ(end.status, 53);
  EXPECT_EQ(screen.line(3), "C:\\BBS> actrep");
  EXPECT_EQ(screen.line(4), "Error 53  at pgm-ctr: 167");
  EXPECT_EQ(console.row_text(1).substr(0, 27), "Error 53  at pgm-ctr: 167  ");  // the page's
  EXPECT_EQ(screen.line(5), "actrep: cannot open the log C:\\WC30\\ACTIVITY.001: no such file");
  // The shell's prompt comes at the start of the line after the explanation.
  EXPECT_EQ(screen.cursor().row, 6);
  EXPECT_EQ(screen.cursor().column, 0);
  EXPECT_TRUE(screen.finished());
  EXPECT_EQ(end.errors, "");  // with a display, the error output stays untouched
}

// An explanation longer than the row wraps; one that fills its last row exactly leaves the
// cursor at the start of the next line, with no blank line after it.
TEST(Termination, LongExplanationWrapsAndTheCursorEndsAtALineStart) {
  for (const std::size_t length : {100, 160}) {
    MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
    Console console(&screen, Switch::unset);
    const std::string words(length - 8, 'w');  // "actrep: " makes up the rest
    end_of_run_raising(console, {75, 192, words});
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
  EXPECT_EQ(run_with_error_exit(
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
  EXPECT_EQ(run_with_error_exit(
                channels, console, [] {}, error_output),
            0);
  EXPECT_TRUE(errors.empty());
}

// With no memory left at the end, the error output still gets both lines in one piece: a short
// explanation whole, a long one cut short; the message is never lost.
TEST(Termination, WithoutMemoryBothLinesStillGoToTheErrorOutput) {
  if (!allocation_faults::kReplacesOperatorNew) {
    GTEST_SKIP() << "this build's operator new cannot be replaced";
  }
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
    const int status = run_with_error_exit(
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

// Cut short without memory, the explanation ends between two pieces of what it shows: never
// within an escape, which would read as another, nor within a character of UTF-8.
TEST(Termination, WithoutMemoryTheCutLeavesEscapesAndCharactersWhole) {
  if (!allocation_faults::kReplacesOperatorNew) {
    GTEST_SKIP() << "this build's operator new cannot be replaced";
  }
  const auto told_without_memory = [](const std::string& explanation) {
    MemoryFiles files;
    ChannelTable channels(files);
    Console console(nullptr, Switch::unset);
    std::string lines;
    RunError error{61, 877, explanation};
    allocation_faults::arm(0, false);
    run_with_error_exit(
        channels, console, [&] { throw std::move(error); },
        [&](std::string_view text) {
          const allocation_faults::Pause pause;
          lines = text;
        });
    allocation_faults::disarm();
    const std::string start = "Error 61  at pgm-ctr: 877 \nactrep: ";
    EXPECT_TRUE(lines.starts_with(start) && lines.ends_with("\n")) << lines;
    return lines.substr(start.size(), lines.size() - start.size() - 1);
  };
  // How many bytes of an explanation the line holds.
  const std::size_t room = told_without_memory(std::string(5000, 'w')).size();
  ASSERT_GE(room, 200u);
  const struct {
    std::size_t before;  // bytes of 'w' up to the piece at the cut
    const char* piece;
    const char* told_after;  // what of the piece is told
  } cases[] = {
      {room - 1, "\x1b[2J", ""},  // "\033" would be cut to "\"
      {room - 3, "\x1b[2J", ""},
      {room - 4, "\x1b[2J", "\\033"},
      {room - 1, "\xc3\xa9tude", ""},  // é is two bytes, one fits
      {room - 2, "\xe2\x82\xac", ""},  // € is three, two fit
      {room - 2, "\xc3\xa9tude", "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    const std::string told = told_without_memory(std::string(c.before, 'w') + c.piece);
    EXPECT_EQ(told, std::string(c.before, 'w') + c.told_after) << c.before << " + " << c.piece;
  }
}

// Where an error goes, by what the host says of the display: standard error gets the two lines
// unless they were shown on the display and standard error writes on that same display.
TEST(Termination, TheLinesGoToStandardErrorUnlessShownWhereItWrites) {
  const std::string lines = "Error 53  at pgm-ctr: 167 \nactrep: no log\n";
  const struct {
    const char* name;
    bool takes_page;
    bool own;           // the terminal's foreground is the run's
    bool error_output;  // standard error is the display
    bool on_page;
    bool plain;
    bool on_error_output;
  } cases[] = {
      {"standard error is the terminal", true, true, true, true, false, false},
      {"standard error redirected", true, true, false, true, false, true},
      {"in the background", true, false, true, false, false, true},
      {"no page, standard error is the terminal", false, true, true, false, true, false},
      {"no page, standard error redirected", false, true, false, false, true, true},
      {"no page, in the background", false, false, true, false, false, true},
  };
  for (const auto& c : cases) {
    MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
    screen.set_takes_page(c.takes_page);
    screen.set_own(c.own);
    screen.set_error_output(c.error_output);
    Console console(&screen, Switch::unset);
    const RunEnd end = end_of_run_raising(console, {53, 167, "no log"});
    EXPECT_EQ(end.status, 53) << c.name;
    EXPECT_EQ(screen.line(1) == "Error 53  at pgm-ctr: 167", c.on_page) << c.name;
    EXPECT_EQ(screen.plain_lines(), c.plain ? lines : "") << c.name;
    EXPECT_EQ(end.errors, c.on_error_output ? lines : "") << c.name;
  }
}

// Host text never reaches a terminal raw: escaped on the page, where the PC's characters have
// no UTF-8, and on standard error, where valid UTF-8 stays.
TEST(Termination, TheExplanationsHostTextIsWrittenEscaped) {
  MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
  screen.set_error_output(false);
  Console console(&screen, Switch::unset);
  const RunEnd end = end_of_run_raising(
      console, {76, 192, "no folder /x\x1b]0;PWNED\a\x1b[2J/Jos\xc3\xa9\xe2\x80\xae"});
  EXPECT_EQ(screen.line(2),
            "actrep: no folder /x\\033]0;PWNED\\a\\033[2J/Jos\\xc3\\xa9\\xe2\\x80\\xae");
  EXPECT_EQ(end.errors,
            "Error 76  at pgm-ctr: 192 \nactrep: no folder "
            "/x\\033]0;PWNED\\a\\033[2J/Jos\xc3\xa9\\xe2\\x80\\xae\n");
}

// UTF-8 from outside reaches a terminal whole only where its locale shows UTF-8: the plain
// lines of a display that takes no page follow that display, standard error follows what it
// writes to (a file or a pipe takes the bytes whole).
TEST(Termination, TheLinesKeepUtf8OnlyWhereTheyAreShownAsSuch) {
  const std::string kept = "Error 76  at pgm-ctr: 192 \nactrep: no folder /jos\xc3\xa9\n";
  const std::string escaped = "Error 76  at pgm-ctr: 192 \nactrep: no folder /jos\\xc3\\xa9\n";
  const struct {
    const char* name;
    bool takes_page;
    bool display_utf8;
    bool error_output_utf8;  // a file, a pipe or a UTF-8 terminal
    std::string plain;
    std::string errors;
  } cases[] = {
      {"no page, C locale, standard error a file", false, false, true, escaped, kept},
      {"no page, UTF-8 locale, standard error a file", false, true, true, kept, kept},
      {"no page, C locale, standard error another C terminal", false, false, false, escaped,
       escaped},
      {"page, standard error another C terminal", true, true, false, "", escaped},
      {"page, standard error another UTF-8 terminal", true, false, true, "", kept},
  };
  for (const auto& c : cases) {
    MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
    screen.set_takes_page(c.takes_page);
    screen.set_utf8(c.display_utf8);
    screen.set_error_output(false);
    screen.set_error_output_utf8(c.error_output_utf8);
    Console console(&screen, Switch::unset);
    const RunEnd end = end_of_run_raising(console, {76, 192, "no folder /jos\xc3\xa9"});
    EXPECT_EQ(screen.plain_lines(), c.plain) << c.name;
    EXPECT_EQ(end.errors, c.errors) << c.name;
  }
}

// Resized since the page was drawn, the display gets the message wrapped at its new width.
TEST(Termination, TheMessageFollowsADisplayResizedMidRun) {
  MemoryFiles files;
  ChannelTable channels(files);
  MemoryScreen screen({80, 25}, ScreenPosition{0, 0});
  Console console(&screen, Switch::unset);
  const std::string words(60, 'w');
  run_with_error_exit(
      channels, console,
      [&] {
        console.clear_screen();
        screen.resize({40, 12});
        throw RunError{75, 192, words};
      },
      [](std::string_view) {});
  const std::string line = "actrep: " + words;
  EXPECT_EQ(console.state().columns, 40);
  EXPECT_EQ(screen.line(1), "Error 75  at pgm-ctr: 192");
  EXPECT_EQ(screen.line(2), line.substr(0, 40));
  EXPECT_EQ(screen.line(3), line.substr(40));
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
