/*
 * Checks which command lines get the usage, the version or the run, and that the usage is complete
 * and fits its width. The helper asked sorts an answer into one of the three outcomes, so the
 * table of cases need not repeat the texts.
 */
#include "report/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "version.h"

namespace actrep {
namespace {

enum class Asked { kRun, kHelp, kVersion };

// What "/?" and "-?" ask for: the usage where the host's own programs take them so.
#ifdef _WIN32
constexpr Asked kHostHelp = Asked::kHelp;
#else
constexpr Asked kHostHelp = Asked::kRun;
#endif

// Passes exactly the listed arguments, with no null after the last one, so command_line_answer
// must go by argc before it reads argv[1].
Asked asked(const std::vector<const char*>& argv) {
  const std::optional<std::string> answer =
      command_line_answer(static_cast<int>(argv.size()), argv.data());
  if (!answer) return Asked::kRun;
  if (answer->starts_with("usage: actrep")) return Asked::kHelp;
  if (*answer == "actrep " + std::string(kVersion) + "\n") return Asked::kVersion;
  // ADD_FAILURE marks the test as failed but does not leave the function, so a value must still be
  // returned.
  ADD_FAILURE() << "an answer that is neither the usage nor the version: " << *answer;
  return Asked::kRun;
}

TEST(CommandLine, OnlyAnExactFirstArgumentAsksForATextInsteadOfTheRun) {
  struct Case {
    std::vector<const char*> argv;
    Asked expected;
  };
  // Where two switches are given, the first one decides: --help before --version gives the usage.
  const Case cases[] = {
      {{"actrep"}, Asked::kRun},
      {{"actrep", "--help"}, Asked::kHelp},
      {{"actrep", "-h"}, Asked::kHelp},
      {{"actrep", "--version"}, Asked::kVersion},
      {{"actrep", "-V"}, Asked::kVersion},
      {{"actrep", "--help", "--version"}, Asked::kHelp},
      {{"actrep", "-V", "ignored"}, Asked::kVersion},
      // A batch file's own arguments, and near misses, are ignored: the report is written.
      {{"actrep", "NIGHTLY", "--help"}, Asked::kRun},
      {{"actrep", ""}, Asked::kRun},
      {{"actrep", "--HELP"}, Asked::kRun},
      {{"actrep", "-H"}, Asked::kRun},
      {{"actrep", "-v"}, Asked::kRun},
      {{"actrep", "--help=all"}, Asked::kRun},
      {{"actrep", "-hV"}, Asked::kRun},
      {{"actrep", "--vers"}, Asked::kRun},
      {{"actrep", "/?"}, kHostHelp},
      {{"actrep", "-?"}, kHostHelp},
      {{"actrep", "/?", "--version"}, kHostHelp},
      {{"actrep", "NIGHTLY", "/?"}, Asked::kRun},
      {{"actrep", "/?x"}, Asked::kRun},
      {{"actrep", "/"}, Asked::kRun},
      {{"actrep", "/h"}, Asked::kRun},
      {{"actrep", "/V"}, Asked::kRun},
      {{"actrep", "-"}, Asked::kRun},
      {{"actrep", "--"}, Asked::kRun},
  };
  for (const Case& c : cases) {
    std::string line;
    // The quotes make an empty argument visible in a failure message, as ''.
    for (const char* arg : c.argv) line += std::string(" '") + arg + "'";
    EXPECT_EQ(asked(c.argv), c.expected) << "command line" << line;
  }
}

TEST(CommandLine, NoArgumentVectorAtAllIsTheRun) {
  // With a count of 0 the answer must come from argc alone; the second vector has a count of 2 but
  // a null where the argument should be.
  const char* const no_name[] = {nullptr};
  EXPECT_FALSE(command_line_answer(0, no_name));
  const char* const null_first[] = {"actrep", nullptr};
  EXPECT_FALSE(command_line_answer(2, null_first));
}

TEST(CommandLine, TheUsageNamesTheFilesTheSettingTheStatusAndTheManualPage) {
  const char* const argv[] = {"actrep", "--help"};
  // value() throws when there is no answer, which fails the test before the text is searched.
  const std::string usage = command_line_answer(2, argv).value();
#ifdef _WIN32
  const char* const reference = "README.md";  // beside actrep.exe, which has no manual page
#else
  const char* const reference = "man actrep";
#endif
  for (const char* needed :
       {"ACTIVITY.001", "HELLO9.BBS", "ACTREP_ROOT", "Exit status", reference, "ignored"}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << "the usage does not name " << needed;
  }
  // A usage for a terminal of 80 columns, ending in a line end.
  std::size_t start = 0;
  // Each pass measures one line without its line end and moves start just past it. For "ab\ncd\n"
  // start goes 0, 3, 6 and ends equal to the size; without the last line end it would stay at 3,
  // which the check after the loop reports.
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
  }
  EXPECT_EQ(start, usage.size()) << "no line end after the last line";
}

}  // namespace
}  // namespace actrep
