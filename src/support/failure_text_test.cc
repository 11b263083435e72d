/*
 * Pins the explanation line word for word. The cases build HostFailure values by hand, so no file
 * is touched, pass them to channel_failure_text and compare whole sentences; a reworded or
 * reordered phrase in failure_text.cc therefore fails here until the expected text is changed with
 * it. The first four tests cover the facts a host can report, the advice about ACTREP_ROOT and the
 * wording that depends on the host. The last three cover the way an error gets its explanation and
 * the fixed texts used when it has none.
 */
#include "support/failure_text.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "support/system_call.h"

namespace actrep {
namespace {

using Kind = HostFailure::Kind;

// `failure` with a folder on its way, `taken`, beside another whose name differs only in case.
HostFailure with_case(HostFailure failure, std::string taken, std::string other) {
  // The two names are set together because case_words tests case_taken alone: with case_other left
  // empty the sentence would still be written, with a gap after "and". The parameter is a copy, so
  // a braced value in a table can be passed straight in.
  failure.case_taken = std::move(taken);
  failure.case_other = std::move(other);
  return failure;
}

// The host argument is left to its default here, so the sentences must read the same on POSIX and
// on Windows. Only read-only files, a root that ends with a space and a bare drive letter are
// worded by host; a case with one of these belongs in the tests below that pass the host
// explicitly.
TEST(FailureText, ChannelFailureForEachKindOfHostFailure) {
  // Builds a link failure. A non-empty `folder` means that a folder of the name is the link, and
  // the sentence then names that folder in place of the file; an empty one means that the file
  // itself is the link. `folder_owner` may be left out because only the foreign_link wording
  // prints it.
  const auto linked = [](Kind kind, const char* folder, const char* path, HostAccount owner,
                         HostAccount folder_owner = {}) {
    // The braces are positional: kind, folder, path, then the reason and the root setting in the
    // longer cases below. Folder and path are both text, so exchanging those two members would
    // still compile and only show as wrong sentences.
    HostFailure failure{kind, folder, path};
    // An account is printed by its name when it has one, so an id such as 1000 beside "bbs" does
    // not appear in the expected text.
    failure.owner = std::move(owner);
    failure.folder_owner = std::move(folder_owner);
    return failure;
  };
  // The file type is not among the leading members that the braces fill, so it is assigned on its
  // own. With another type only the words "a socket" in the sentence would change.
  HostFailure socket{Kind::not_a_file, "", "/b/WC30/ACTIVITY.001"};
  socket.file_type = HostFailure::FileType::socket;
  struct Case {
    const char* operation;
    const char* label;
    const char* dos_name;
    // What the host found. Its kind picks the sentence, and also whether the file's name follows
    // the label: "cannot open the log C:\WC30\ACTIVITY.001" for a failed call, but just "cannot
    // open the log" when a folder is at fault.
    HostFailure failure;
    // Reaches the text only where the host gave no reason of its own. The first case has 53 and a
    // reason, so the reason is printed; the second has 72 and an empty reason, so the fixed text
    // of 72 is printed. For a folder at fault the number leaves no trace in the sentence.
    ErrorNumber number;
    const char* expected;
  };
  // The advice after a missing folder depends on where it lies. For \WC30\DISP the last backslash
  // is at index 5, so the name is DISP; taking it and one separator off /srv/bbs/c/WC30/DISP
  // leaves /srv/bbs/c/WC30 as the place to create it. For \WC30 or \A the backslash is at index 0
  // and no such advice is given. Where a root setting is told, its advice replaces this one. The
  // settings with three fields rely on the fourth, unset_root, being "/" by default.
  const Case cases[] = {
      // The call failed: the file, the host path and the host's reason.
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::call_failed, "", "/srv/bbs/c/WC30/ACTIVITY.001", "No such file or directory"},
       53,
       "cannot open the log C:\\WC30\\ACTIVITY.001 (/srv/bbs/c/WC30/ACTIVITY.001): No such file "
       "or directory"},
      // No words from the host: the number's own; no path: no parentheses.
      {"read",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::call_failed, "", "/b/a", ""},
       72,
       "cannot read the log C:\\WC30\\ACTIVITY.001 (/b/a): an input/output error of the disk"},
      {"write",
       "the report",
       "\\WC30\\DISP\\HELLO9.BBS",
       {Kind::call_failed, "", "", ""},
       61,
       "cannot write the report C:\\WC30\\DISP\\HELLO9.BBS: the disk is full"},
      {"close",
       "the report",
       "\\WC30\\DISP\\HELLO9.BBS",
       {},
       70,
       "cannot close the report C:\\WC30\\DISP\\HELLO9.BBS: the disk is read-only"},
      // A folder of the path is at fault: it is named instead of the file.
      {"create",
       "the report",
       "\\WC30\\DISP\\HELLO9.BBS",
       {Kind::missing_folder, "\\WC30\\DISP", "/srv/bbs/c/WC30/DISP", "No such file or directory"},
       76,
       "cannot create the report: the folder C:\\WC30\\DISP (/srv/bbs/c/WC30/DISP) does not "
       "exist: create DISP in /srv/bbs/c/WC30"},
      // Folders on the way whose names differ only in case: the one looked in is named.
      {"create", "the report", "\\WC30\\DISP\\HELLO9.BBS",
       with_case(
           {Kind::missing_folder, "\\WC30\\DISP", "/b/wc30/DISP", "No such file or directory"},
           "/b/wc30", "/b/Wc30"),
       76,
       "cannot create the report: the folder C:\\WC30\\DISP (/b/wc30/DISP) does not exist; of "
       "/b/wc30 and /b/Wc30, whose names differ only in case, it looked in /b/wc30: create DISP "
       "in /b/wc30"},
      {"open", "the log", "\\WC30\\ACTIVITY.001",
       with_case({Kind::call_failed, "", "/b/WC30/ACTIVITY.001", "No such file or directory"},
                 "/b/WC30", "/b/wc30"),
       53,
       "cannot open the log C:\\WC30\\ACTIVITY.001 (/b/WC30/ACTIVITY.001): No such file or "
       "directory; of /b/WC30 and /b/wc30, whose names differ only in case, it looked in /b/WC30"},
      // On Windows the folder that holds it is named with its own separators.
      {"create",
       "the report",
       "\\WC30\\DISP\\HELLO9.BBS",
       {Kind::missing_folder, "\\WC30\\DISP", "D:\\c\\wc30\\DISP", ""},
       76,
       "cannot create the report: the folder C:\\WC30\\DISP (D:\\c\\wc30\\DISP) does not exist: "
       "create DISP in D:\\c\\wc30"},
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::not_a_folder, "\\WC30", "/x/WC30", ""},
       76,
       "cannot open the log: C:\\WC30 (/x/WC30) is not a folder"},
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::not_a_folder, "\\", "/x/c", ""},
       76,
       "cannot open the log: C:\\ (/x/c) is not a folder: check ACTREP_ROOT"},
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::missing_root, "\\", "/srv/bbz/c", ""},
       76,
       "cannot open the log: the root of drive C: (/srv/bbz/c) does not exist: check "
       "ACTREP_ROOT"},
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::broken_link, "\\WC30", "/x/WC30", "No such file or directory"},
       53,
       "cannot open the log: the folder C:\\WC30 (/x/WC30) is a link that leads nowhere"},
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::unlisted_folder, "\\WC30", "/x/WC30", "Permission denied"},
       75,
       "cannot open the log: the folder C:\\WC30 (/x/WC30) cannot be listed, so no name in "
       "another case can be found in it: Permission denied"},
      // Links that are not followed, named with their owners: a folder of the name, or the
      // file itself.
      {"create", "the report", "\\WC30\\DISP\\HELLO9.BBS",
       linked(Kind::symbolic_link, "\\WC30\\DISP", "/b/WC30/DISP", {"bbs", 1000}), 75,
       "cannot create the report: the folder C:\\WC30\\DISP (/b/WC30/DISP) is a symbolic link of "
       "bbs's, which a run as root does not follow (whoever may write beside it could lead root "
       "to any file): run actrep as the board's own account"},
      {"create", "the report", "\\WC30\\DISP\\HELLO9.BBS",
       linked(Kind::foreign_link, "", "/b/WC30/DISP/HELLO9.BBS", {"eve", 1001}, {"bbs", 1000}), 75,
       "cannot create the report C:\\WC30\\DISP\\HELLO9.BBS (/b/WC30/DISP/HELLO9.BBS): it is a "
       "symbolic link of eve's in a folder of bbs's that everyone may write, and a link there "
       "that neither this run's account nor the folder's owner made is not followed: remove the "
       "link"},
      {"open", "the log", "\\WC30\\ACTIVITY.001", socket, 75,
       "cannot open the log C:\\WC30\\ACTIVITY.001 (/b/WC30/ACTIVITY.001): it is a socket, not a "
       "file, and could be read without end: the log must be a file (or a FIFO)"},
      {"create",
       "the report",
       "\\WC30\\DISP\\HELLO9.BBS",
       {Kind::no_lock, "", "/run/lock/actrep-fe00-1a.lock", "Permission denied"},
       51,
       "cannot create the report C:\\WC30\\DISP\\HELLO9.BBS: its disk keeps no locks, and the lock "
       "file /run/lock/actrep-fe00-1a.lock that stands in for them on this machine could not be "
       "taken: Permission denied"},
      // How the root was chosen, where a wrong root explains the failure.
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::missing_folder, "\\WC30", "/WC30", "", {DriveRootSetting::Kind::unset, "", ""}},
       76,
       "cannot open the log: the folder C:\\WC30 (/WC30) does not exist: ACTREP_ROOT is unset, "
       "so drive C: is /: check ACTREP_ROOT"},
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::missing_folder,
        "\\WC30",
        "/WC30",
        "",
        {DriveRootSetting::Kind::unset, "", "/home/bbs/dosbox/c"}},
       76,
       "cannot open the log: the folder C:\\WC30 (/WC30) does not exist: ACTREP_ROOT is unset, "
       "so drive C: is /; arguments are ignored (/home/bbs/dosbox/c is not taken as the drive): "
       "ACTREP_ROOT names the drive"},
      // On Windows drive C: is then the current drive's root.
      {"create",
       "the report",
       "\\WC30\\DISP\\HELLO9.BBS",
       {Kind::missing_folder,
        "\\WC30",
        "D:\\WC30",
        "",
        {DriveRootSetting::Kind::unset, "", "", "D:\\"}},
       76,
       "cannot create the report: the folder C:\\WC30 (D:\\WC30) does not exist: ACTREP_ROOT is "
       "unset, so drive C: is D:\\: check ACTREP_ROOT"},
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::missing_root, "\\", "/h/~/c", "", {DriveRootSetting::Kind::set, "~/c", ""}},
       76,
       "cannot open the log: the root of drive C: (/h/~/c) does not exist: ACTREP_ROOT is ~/c, "
       "which begins with ~ that no shell expanded: give the folder in full"},
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::missing_root, "\\", "/h/'/c'", "", {DriveRootSetting::Kind::set, "'/c'", ""}},
       76,
       "cannot open the log: the root of drive C: (/h/'/c') does not exist: ACTREP_ROOT is "
       "'/c', which holds quotation marks, taken as part of the name: remove them"},
      {"open",
       "the log",
       "\\WC30\\ACTIVITY.001",
       {Kind::not_a_folder, "\\", "/x/c", "", {DriveRootSetting::Kind::set, "/x/c", ""}},
       76,
       "cannot open the log: C:\\ (/x/c) is not a folder: ACTREP_ROOT is /x/c: check "
       "ACTREP_ROOT"},
      // A channel with no label is named by its file alone.
      {"open",
       "",
       "\\A\\B",
       {Kind::missing_folder, "\\A", "/r/A", ""},
       76,
       "cannot open C:\\A\\B: the folder C:\\A (/r/A) does not exist"},
      {"create",
       "",
       "\\X",
       {Kind::call_failed, "", "/r/X", "Permission denied"},
       75,
       "cannot create C:\\X (/r/X): Permission denied"},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, so one run shows
    // every sentence that a change of wording has touched.
    EXPECT_EQ(channel_failure_text(c.operation, c.label, c.dos_name, c.failure, c.number),
              c.expected)
        << c.operation << " " << c.dos_name << ", error " << c.number;
  }
}

// How the root was chosen, told after a missing root: each slip a value that no shell read
// can hold, and a folder given as the argument whatever ACTREP_ROOT is.
TEST(FailureText, TheRootsAdviceNamesHowItWasChosen) {
  using Root = DriveRootSetting::Kind;
  // The slips are tested in a fixed order and the first one found ends the sentence. Only a
  // leading ~ counts, so /srv/a~b gets the general advice, while a $ counts anywhere in the value.
  // The ignored argument is mentioned only when the value shows no slip, as with /srv/bbz/c.
  const struct {
    // Filled as kind, value and ignored argument. The value is printed exactly as given, which is
    // why " /srv/c" yields two spaces after "is" and "/srv/c " one before the comma.
    DriveRootSetting setting;
    // Only the part after "does not exist: ", as the loop supplies the same beginning for each
    // case.
    const char* advice;
  } cases[] = {
      {{Root::set, "/srv/a~b", ""}, "ACTREP_ROOT is /srv/a~b: check ACTREP_ROOT"},
      {{Root::set, "$HOME/dosbox/c", ""},
       "ACTREP_ROOT is $HOME/dosbox/c, which holds a $ that no shell expanded (cron and systemd "
       "do not): give the folder in full"},
      {{Root::set, "/srv/${BOARD}", ""},
       "ACTREP_ROOT is /srv/${BOARD}, which holds a $ that no shell expanded (cron and systemd "
       "do not): give the folder in full"},
      {{Root::set, "/srv/c ", ""},
       "ACTREP_ROOT is /srv/c , which ends with a space, taken as part of the name: remove it"},
      {{Root::set, " /srv/c", ""},
       "ACTREP_ROOT is  /srv/c, which begins with a space, taken as part of the name: remove it"},
      {{Root::set, "/srv/bbz/c", "/srv/bbs/c"},
       "ACTREP_ROOT is /srv/bbz/c; arguments are ignored (/srv/bbs/c is not taken as the "
       "drive): ACTREP_ROOT names the drive"},
      {{Root::empty, "", ""},
       "ACTREP_ROOT is empty, which is taken as unset, so drive C: is /: check ACTREP_ROOT"},
      {{Root::empty, "", "/srv/bbs/c"},
       "ACTREP_ROOT is empty, which is taken as unset, so drive C: is /; arguments are ignored "
       "(/srv/bbs/c is not taken as the drive): ACTREP_ROOT names the drive"},
  };
  for (const auto& c : cases) {
    // A missing root takes the root's advice whatever the setting's kind, so this one kind reaches
    // every branch under test. The path /x need not agree with the setting: the text prints both
    // without comparing them.
    const HostFailure failure{Kind::missing_root, "\\", "/x", "", c.setting};
    // The words of a POSIX host, whose remedies these are, wherever the test runs.
    EXPECT_EQ(
        channel_failure_text("open", "the log", "\\WC30\\ACTIVITY.001", failure, 76,
                             HostKind::posix),
        std::string("cannot open the log: the root of drive C: (/x) does not exist: ") + c.advice)
        << c.setting.value;
  }
}

// Each refusal of a create has one wording for both hosts, but where the sysop's remedy is the
// host's own.
TEST(FailureText, EachRefusalIsWordedOnceForBothHosts) {
  // Leaves the folder empty, so each sentence names the file itself. For a symbolic link this also
  // selects ": it is a symbolic link" over the wording for a folder.
  const auto failure = [](Kind kind, const char* path) { return HostFailure{kind, "", path}; };
  HostFailure same = failure(Kind::same_as_read, "/b/DISP/HELLO9.BBS");
  same.other = "/b/ACTIVITY.001";
  // The path is in lower case on purpose. The sentence starts with the DOS name HELLO9.BBS, but
  // the owner's part takes what follows the last slash of the host path, so it must say
  // hello9.bbs.
  HostFailure owned = failure(Kind::other_owner, "/b/DISP/hello9.bbs");
  owned.reason = "Permission denied";
  owned.owner = {"root", 0};
  // An empty name makes the text fall back on the id, giving "the account 1234". The owner above
  // has both, and its name wins over the id 0.
  owned.runner = {"", 1234};
  HostFailure linked = failure(Kind::symbolic_link, "/b/DISP/HELLO9.BBS");
  linked.owner = {"bbs", 1000};
  // Copied only after the owner and the runner are set, so that the two cases differ in the reason
  // alone. With the reason cleared, the fixed text of 75, "access is denied", takes the place of
  // "Permission denied".
  HostFailure owned_unnamed = owned;
  owned_unnamed.reason.clear();
  struct Case {
    HostFailure failure;
    ErrorNumber number;
    const char* posix;
    const char* windows;  // nullptr: the same as on POSIX
  };
  // These texts are only the part after the path in parentheses. Where the Windows column is
  // nullptr the case still runs for Windows, and so proves that the wording does not change there.
  const Case cases[] = {
      {failure(Kind::a_folder, "/b/DISP/HELLO9.BBS"), 75, "it is a folder, not a file", nullptr},
      {failure(Kind::read_only, "/b/DISP/HELLO9.BBS"), 75, "it is read-only: no one may write it",
       "it has the read-only attribute: clear it with attrib -r"},
      {failure(Kind::locked, "/b/DISP/HELLO9.BBS"), 51,
       "it is locked: another program holds it, such as another run that is writing it", nullptr},
      {same, 75, "it is the same file as /b/ACTIVITY.001, which is being read", nullptr},
      {linked, 75,
       "it is a symbolic link of bbs's, which a run as root does not follow (whoever may write "
       "beside it could lead root to any file): run actrep as the board's own account",
       nullptr},
      {failure(Kind::hard_links, "/b/DISP/HELLO9.BBS"), 75,
       "it has more than one hard link, which root does not write through", nullptr},
      // The file's own spelling, and an account the host has no name for by its number.
      {owned, 75,
       "Permission denied: hello9.bbs belongs to root, and this run is the account 1234's",
       nullptr},
      {owned_unnamed, 75,
       "access is denied: hello9.bbs belongs to root, and this run is the account 1234's", nullptr},
  };
  for (const Case& c : cases) {
    // The path comes from the case, since the ownership cases spell the file in lower case and the
    // others in upper case.
    const std::string start =
        "cannot create the report C:\\WC30\\DISP\\HELLO9.BBS (" + c.failure.path + "): ";
    // Both hosts are passed explicitly, so the Windows words are checked on a POSIX machine as
    // well and the other way round.
    for (const HostKind host : {HostKind::posix, HostKind::windows}) {
      const char* words = host == HostKind::windows && c.windows != nullptr ? c.windows : c.posix;
      EXPECT_EQ(channel_failure_text("create", "the report", "\\WC30\\DISP\\HELLO9.BBS", c.failure,
                                     c.number, host),
                start + words)
          << "kind " << static_cast<int>(c.failure.kind) << " on host " << static_cast<int>(host);
    }
  }
}

// The slips in ACTREP_ROOT that only Windows' own forms make, and their remedies there.
TEST(FailureText, RootSlipsOfWindowsForms) {
  // The ignored argument stays empty, as a folder there would add its own sentence to the cases
  // whose value shows no slip, such as R:\.
  const auto set = [](const char* value) {
    return DriveRootSetting{DriveRootSetting::Kind::set, value, ""};
  };
  struct Case {
    HostFailure failure;
    HostKind host;
    // Without the common beginning "cannot open the log: ". The file's name is absent from it
    // because every kind used here puts a folder, the root or the drive at fault.
    const char* expected;
  };
  // The same value is judged by the host it came from. "D:" is a bare drive letter on Windows but
  // an ordinary folder name on POSIX, where "D::" in the text is the value followed by the colon
  // of the advice. "R:\" has three characters, so it is no bare drive letter and gets the general
  // advice. A missing drive is named by the first two characters of the path, in the case they
  // were written: "r:" stays "r:".
  const Case cases[] = {
      // A drive letter alone is that drive's current folder.
      {{Kind::missing_folder, "\\WC30", "D:\\BBS\\WORK\\WC30", "", set("D:")},
       HostKind::windows,
       "the folder C:\\WC30 (D:\\BBS\\WORK\\WC30) does not exist: ACTREP_ROOT is D:, which names "
       "the current folder of drive D:, not its root: write D:\\ for the root of D:"},
      {{Kind::missing_folder, "\\WC30", "/r/D:/WC30", "", set("D:")},
       HostKind::posix,
       "the folder C:\\WC30 (/r/D:/WC30) does not exist: ACTREP_ROOT is D:: check ACTREP_ROOT"},
      {{Kind::missing_drive, "\\", "R:\\", "", set("R:\\")},
       HostKind::windows,
       "the root of drive C: (R:\\) is on drive R:, which does not exist: ACTREP_ROOT is R:\\: "
       "check ACTREP_ROOT"},
      {{Kind::missing_drive, "\\", "r:\\BBS\\C", "", set("r:\\BBS\\C")},
       HostKind::windows,
       "the root of drive C: (r:\\BBS\\C) is on drive r:, which does not exist: ACTREP_ROOT is "
       "r:\\BBS\\C: check ACTREP_ROOT"},
      // What cmd.exe's set keeps of a name with an &: up to the space before it.
      {{Kind::missing_root, "\\", "C:\\BBS\\Tom ", "", set("C:\\BBS\\Tom ")},
       HostKind::windows,
       "the root of drive C: (C:\\BBS\\Tom ) does not exist: ACTREP_ROOT is C:\\BBS\\Tom , which "
       "ends with a space, taken as part of the name: remove it; a name that goes on after an & "
       "is set whole as set \"ACTREP_ROOT=...\", in quotation marks from before ACTREP_ROOT to "
       "the name's end"},
      {{Kind::missing_root, "\\", "/srv/c ", "", set("/srv/c ")},
       HostKind::posix,
       "the root of drive C: (/srv/c ) does not exist: ACTREP_ROOT is /srv/c , which ends with a "
       "space, taken as part of the name: remove it"},
  };
  for (const Case& c : cases) {
    // All cases share the number 76, which none of these kinds prints; the sentences come from the
    // kind, the path and the root setting.
    EXPECT_EQ(
        channel_failure_text("open", "the log", "\\WC30\\ACTIVITY.001", c.failure, 76, c.host),
        "cannot open the log: " + std::string(c.expected))
        << c.failure.root_setting.value << " on host " << static_cast<int>(c.host);
  }
}

// An error carries the host's facts until the file's channel words them, once.
TEST(FailureText, AnErrorIsExplainedFromTheFactsItCarries) {
  // The third member, the explanation, must be empty here: explained returns an error that already
  // has one unchanged, and no words would be made from the facts.
  RunError error{51, 192, {}, HostFailure{Kind::locked, "", "/b/HELLO9.BBS"}};
  // The error is passed by value, so `error` itself stays unexplained and can serve below as the
  // record of the original facts.
  const RunError worded = explained(error, "create", "the report", "\\HELLO9.BBS");
  EXPECT_EQ(worded.explanation,
            "cannot create the report C:\\HELLO9.BBS (/b/HELLO9.BBS): it is locked: another "
            "program holds it, such as another run that is writing it");
  // Wording the error adds the explanation and leaves the facts in place, so a later reader of the
  // error can still tell what kind of failure it was.
  EXPECT_EQ(worded.failure, error.failure);
  // Already explained, it is left as it is.
  EXPECT_EQ(explained(worded, "read", "the log", "\\X").explanation, worded.explanation);
}

// Each number's text as the sysop reads it, written out here rather than taken from the table,
// so that two texts exchanged or one reworded is seen.
TEST(FailureText, AnErrorWithoutExplanationGetsItsNumbersText) {
  struct Case {
    ErrorNumber number;
    const char* expected;
  };
  // A number added to the table in failure_text.cc needs its line here too, as this list is not
  // derived from that table. The last case, 5, is not in the table, so the search reaches its end
  // and gives the general text.
  const Case cases[] = {
      {6,
       "a count had no text, as it was no finite number; this is a fault of actrep: please "
       "report it, with the log"},
      {7, "the host had no memory left for its part: free memory and run again"},
      {14, "no memory was left for the run's files, items or text: free memory and run again"},
      {27, "the printer is out of paper"},
      {51, "the host refused it (a lock, a sharing conflict or another failure)"},
      {53, "the file does not exist"},
      {54,
       "a channel was used that is not open in that direction; this is a fault of actrep: "
       "please report it"},
      {55,
       "a channel was opened that was open already; this is a fault of actrep: please report "
       "it"},
      {57, "the device failed"},
      {61, "the disk is full"},
      {62,
       "a read went past the end of a file's data; this is a fault of actrep: please report it, "
       "with the log"},
      {64, "a file was to be opened by an empty name; this is a fault of actrep: please report it"},
      {67, "too many files are open"},
      {70, "the disk is read-only"},
      {71, "the drive is not ready"},
      {72, "an input/output error of the disk"},
      {74, "it is not on the same device"},
      {75, "access is denied"},
      {76, "a folder of its path does not exist"},
      // A number the run never gives.
      {5, "the run failed"},
  };
  for (const Case& c : cases) {
    // The braces give no explanation, which sends explanation_of to the number's text. The second
    // value plays no part in the result.
    EXPECT_EQ(explanation_of({c.number, 220}), c.expected) << "error " << c.number;
  }
  // An explanation wins over the number's text, so "the file does not exist" for 53 must not
  // appear. The result is a view into the temporary error, which lives until the comparison is
  // done; kept in a variable for a later line, it would refer to a destroyed string.
  EXPECT_EQ(explanation_of({53, 167, "cannot open the log C:\\WC30\\ACTIVITY.001: no such file"}),
            "cannot open the log C:\\WC30\\ACTIVITY.001: no such file");
}

// Each number that a host call can give and each that the support raises has a text of its
// own, not the general one for a number the run never gives.
TEST(FailureText, EveryErrorNumberOfTheRunHasItsOwnText) {
  // A set, so that a number found in more than one of these lists is checked once. Met twice, it
  // would find its own text already recorded below and be reported as sharing it.
  std::set<ErrorNumber> numbers(system_error_numbers.begin(), system_error_numbers.end());
  numbers.insert(disk_error_numbers.begin(), disk_error_numbers.end());
  // The numbers that the support raises itself are listed by hand, so a new one must be added here
  // to be covered.
  numbers.insert({error_number::kOverflow, error_number::kOutOfMemory, error_number::kBadChannel,
                  error_number::kChannelInUse, error_number::kDiskFull, error_number::kReadPastEnd,
                  error_number::kBadFileName});
  // Zero is not in the table, so this is the text that every unlisted number gets.
  const std::string_view general = error_reason(0);
  // Views are enough, as the table's texts are string literals that last as long as the program.
  std::set<std::string_view> texts;
  for (const ErrorNumber number : numbers) {
    // Catches a number with no line in the table. Two such numbers would also fail the check
    // below, since both would give the general text.
    EXPECT_NE(error_reason(number), general) << "error " << number;
    // insert reports false in `second` when the text is already in the set, which means that an
    // earlier number has the same words and the sysop could not tell the two apart.
    EXPECT_TRUE(texts.insert(error_reason(number)).second)
        << "error " << number << " shares " << error_reason(number);
  }
}

}  // namespace
}  // namespace actrep
