/*
 * Tests which command lines bring a text instead of the run, and what the usage holds. Most tests
 * pass one of two made-up hosts, so that their results do not hang on the system the tests run on;
 * the last one takes the real host's parts. The table test sorts each answer into a kind through
 * asked(), while the usage tests search the text itself.
 */
#include "report/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "version.h"

namespace actrep {
namespace {

enum class Asked { kRun, kHelp, kVersion };

// Hosts as the command line sees them: one whose programs take "/?" and "-?" for the usage, as
// Windows' do, and one that takes none but --help and -h, as POSIX's. The host's own answer is
// tested with the host (posix_usage_text_test.cc, windows_usage_text_test.cc).
constexpr std::string_view kSlashHelp[] = {"/?", "-?"};
constexpr HostUsageText kSlashHost{
    .help_arguments = kSlashHelp,
    .drive_and_display = " (the slash host's drive).\n",
    .error_list = "the slash host's list.\n",
};
constexpr HostUsageText kPlainHost{
    .help_arguments = {},
    .drive_and_display = " (the plain host's drive).\n",
    .error_list = "the plain host's list.\n",
};

// Passes the vector's size as argc, so the array has no null after its last argument and the code
// under test must keep to the count.
Asked asked(const std::vector<const char*>& argv, const HostUsageText& host) {
  const std::optional<std::string> answer =
      command_line_answer(static_cast<int>(argv.size()), argv.data(), host);
  if (!answer) return Asked::kRun;
  // The start is enough for the usage, as the rest varies with the host; the version line has no
  // such parts and is compared whole.
  if (answer->starts_with("usage: actrep")) return Asked::kHelp;
  if (*answer == "actrep " + std::string(kVersion) + "\n") return Asked::kVersion;
  // ADD_FAILURE marks the test failed but does not leave the function, so a value must still be
  // returned.
  ADD_FAILURE() << "an answer that is neither the usage nor the version: " << *answer;
  return Asked::kRun;
}

TEST(CommandLine, OnlyAnExactFirstArgumentAsksForATextInsteadOfTheRun) {
  struct Case {
    std::vector<const char*> argv;
    Asked expected;
    // On the host that takes "/?" and "-?", when it differs.
    std::optional<Asked> on_slash_host = std::nullopt;
  };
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
      {{"actrep", "/?"}, Asked::kRun, Asked::kHelp},
      {{"actrep", "-?"}, Asked::kRun, Asked::kHelp},
      {{"actrep", "/?", "--version"}, Asked::kRun, Asked::kHelp},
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
    for (const char* arg : c.argv) line += std::string(" '") + arg + "'";
    EXPECT_EQ(asked(c.argv, kPlainHost), c.expected) << "command line" << line;
    // Rows without a third value expect the same on both hosts. For "/?" the plain host must give
    // kRun and this one kHelp; for "/h" both must give kRun.
    EXPECT_EQ(asked(c.argv, kSlashHost), c.on_slash_host.value_or(c.expected))
        << "command line" << line << ", on the host of /?";
  }
}

// With a count of 0 the answer must come before argv[1] is read, since no_name has only one
// element. The second case has a count that promises an argument, but the pointer is null.
TEST(CommandLine, NoArgumentVectorAtAllIsTheRun) {
  const char* const no_name[] = {nullptr};
  EXPECT_FALSE(command_line_answer(0, no_name));
  const char* const null_first[] = {"actrep", nullptr};
  EXPECT_FALSE(command_line_answer(2, null_first));
}

TEST(CommandLine, TheUsageHoldsTheHostsPartsInPlace) {
  const char* const argv[] = {"actrep", "--help"};
  const std::string usage = command_line_answer(2, argv, kSlashHost).value();
  // Searches across the joint: the shared text ends in "ACTREP_ROOT" and the host's part brings
  // the space, the full stop and the line end. The search for the list below spans its joint in
  // the same way.
  const std::size_t drive = usage.find("named by ACTREP_ROOT (the slash host's drive).\n");
  const std::size_t slash = usage.find("\n  /?             the same as --help\n");
  const std::size_t dash = usage.find("\n  -?             the same as --help\n");
  const std::size_t status = usage.find("Exit status");
  const std::size_t list = usage.find("\"). the slash host's list.\n");
  // These must stop the test, as npos is the largest value and would pass as the right-hand side
  // of the order checks below. A missing "Exit status" needs no check of its own: npos is never
  // less than the position of the list.
  ASSERT_NE(drive, std::string::npos) << usage;
  ASSERT_NE(slash, std::string::npos) << usage;
  ASSERT_NE(dash, std::string::npos) << usage;
  ASSERT_NE(list, std::string::npos) << usage;
  EXPECT_LT(drive, slash);
  EXPECT_LT(slash, dash);
  EXPECT_LT(dash, status);
  EXPECT_LT(status, list);
  // A host that takes no other help words lists none.
  const std::string plain = command_line_answer(2, argv, kPlainHost).value();
  EXPECT_EQ(plain.find("the same as --help"), std::string::npos) << plain;
}

TEST(CommandLine, TheUsageOnThisHostNamesTheFilesTheSettingAndTheStatusIn80Columns) {
  const char* const argv[] = {"actrep", "--help"};
  const std::string usage = command_line_answer(2, argv).value();
  // The shared pieces of the usage hold the first four words but not "ignored", which has to come
  // with the host's parts.
  for (const char* needed :
       {"ACTIVITY.001", "HELLO9.BBS", "ACTREP_ROOT", "Exit status", "ignored"}) {
    EXPECT_NE(usage.find(needed), std::string::npos) << "the usage does not name " << needed;
  }
  // A usage for a terminal of 80 columns, ending in a line end.
  std::size_t start = 0;
  // Each turn moves start past one line end. For "ab\ncd\n" it goes 0, 3, 6 and ends at the size;
  // without the last line end it would stop at 3, short of the size 5, and the check after the
  // loop would fail.
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    // The line end is not counted: 79 characters pass and 80 fail. The length is in bytes, which
    // equals columns for plain ASCII text.
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
  }
  EXPECT_EQ(start, usage.size()) << "no line end after the last line";
}

}  // namespace
}  // namespace actrep
