#include "report/program_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/report_layout.h"
#include "support/failure_text.h"
#include "support/text_channel.h"
#include "testing/allocation_faults.h"
#include "testing/event_counts_text.h"
#include "testing/fake_threads.h"
#include "testing/hostile_logs.h"
#include "testing/item_cases.h"
#include "testing/memory_files.h"
#include "testing/memory_screen.h"
#include "testing/reference_scan.h"
#include "testing/test_logs.h"

namespace actrep {
namespace {

using Call = MemoryFiles::Call;
constexpr char kLog[] = "\\WC30\\ACTIVITY.001";
constexpr char kReport[] = "\\WC30\\DISP\\HELLO9.BBS";

struct Outcome {
  int status;
  std::vector<std::string> messages;
};

// A run with no display: error messages go to the error output.
Outcome run(MemoryFiles& host, std::size_t block_size = 64) {
  Outcome outcome;
  outcome.status = run_program({
      .files = host,
      .display = nullptr,
      .environment = {},
      .errors_without_display = [&](std::string_view text) { outcome.messages.emplace_back(text); },
      .block_size = block_size,
  });
  return outcome;
}

int run_on_screen(MemoryFiles& host, MemoryScreen& screen) {
  return run_program({
      .files = host,
      .display = &screen,
      .environment = {},
      .errors_without_display = [](std::string_view) { ADD_FAILURE() << "error output used"; },
      .block_size = 64,
  });
}

// The counts that a report shows, read back from its count lines through the layout's own
// table: a report whose counters were exchanged in report_lines would read back as right here.
// WriteReport.MatchesTheGoldenReport (report_layout_test.cc) is the guard of the layout: each
// count there is a different number, compared with a report written out by hand.
EventCounts counts_shown(const std::string& report) {
  EventCounts counts;
  std::size_t start = 0;
  for (const ReportLine& row : report_lines) {
    const std::size_t end = report.find("\r\n", start);
    if (row.counter != nullptr) {
      counts.*row.counter = std::stoull(report.substr(start + row.text.size(), end));
    }
    start = end + 2;
  }
  return counts;
}

std::vector<MemoryFiles::CallRecord> closes(const MemoryFiles& host) {
  std::vector<MemoryFiles::CallRecord> result;
  for (const auto& call : host.calls()) {
    if (call.call == Call::close) result.push_back(call);
  }
  return result;
}

TEST(ProgramRun, CountsTheLogAndWritesTheReport) {
  MemoryFiles host;
  host.add_file(kLog,
                "--------------------------------------------\r\n"
                "Call #1, JOHN DOE, 2400 baud\r\n"
                "Read Bulletin #1, Read Bulletin #2\r\n"
                "\"PKZ204G.EXE\" downloaded, Zmodem\r\n"
                "New user questionnaire, Comment to sysop\r\n"
                "--------------------------------------------\r\n"
                "SYSTEM READY\r\n"
                "--------------------------------------------\r\n"
                "1 message left, Ymodem, Xmodem, Statistics, Newsletter\r\n"
                "\"GAME.ZIP\" UPLOADED\r\n"
                "TIME LIMIT EXCEEDED, CARRIER LOST - DROPPING\r\n"
                "\x1A");
  host.add_file(kReport, "yesterday's report that is longer than today's will be");
  const Outcome outcome = run(host);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.messages.empty());
  EventCounts expected;
  expected.calls = 2;
  expected.bulletins_read = 2;
  expected.files_downloaded = 1;
  expected.zmodem_transfers = 1;
  expected.new_users = 1;
  expected.comments_left = 1;
  expected.messages_left = 1;
  expected.ymodem_transfers = 1;
  expected.xmodem_transfers = 1;
  expected.statistics_reads = 1;
  expected.newsletter_reads = 1;
  expected.files_uploaded = 1;
  expected.time_exceeded = 1;
  expected.carrier_drops = 1;
  const std::string report = host.file(kReport).value();
  EXPECT_EQ(counts_shown(report), expected);
  EXPECT_EQ(report.size(), 1716u);
  const std::vector<MemoryFiles::CallRecord> expected_closes = {{Call::close, kLog},
                                                                {Call::close, kReport}};
  EXPECT_EQ(closes(host), expected_closes);
  EXPECT_EQ(host.open_handles(), 0u);
}

TEST(ProgramRun, LogsWithoutItemsGiveAReportOfZeros) {
  for (const char* log : {"", "\x1A", "    ", "\r\n", "  \r\n  "}) {
    MemoryFiles host;
    host.add_file(kLog, log);
    const Outcome outcome = run(host);
    EXPECT_EQ(outcome.status, 0) << "log ‹" << log << "›";
    EXPECT_EQ(counts_shown(host.file(kReport).value()), EventCounts{}) << "log ‹" << log << "›";
  }
}

TEST(ProgramRun, LastLineWithoutLineEndIsCounted) {
  MemoryFiles host;
  host.add_file(kLog, "Zmodem\r\n\"unclosed Zmodem, DROPPING");
  EXPECT_EQ(run(host).status, 0);
  EventCounts expected;
  expected.zmodem_transfers = 2;
  expected.carrier_drops = 1;
  EXPECT_EQ(counts_shown(host.file(kReport).value()), expected);
}

TEST(ProgramRun, MissingLogLeavesTheReportAlone) {
  MemoryFiles host;
  host.add_file(kReport, "old");
  const Outcome outcome = run(host);
  EXPECT_EQ(outcome.status, 53);
  EXPECT_EQ(outcome.messages,
            std::vector<std::string>{"Error 53  at pgm-ctr: 167 \n"
                                     "actrep: cannot open the log C:\\WC30\\ACTIVITY.001: no "
                                     "such file\n"});
  EXPECT_EQ(host.file(kReport), "old");
  EXPECT_EQ(host.calls().size(), 1u);  // the open of the log, nothing else
}

// What the host tells of a failure reaches the line below the message: the operation, the
// file, and the host path and reason, or the folder at fault.
TEST(ProgramRun, TheExplanationSaysWhatFailedAndWhy) {
  using Kind = HostFailure::Kind;
  const std::string log = "Zmodem\r\n";
  MemoryFiles clean;
  clean.add_file(kLog, log);
  ASSERT_EQ(run(clean).status, 0);
  std::size_t first_write = 0;
  while (clean.calls().at(first_write).call != Call::write) ++first_write;
  ASSERT_EQ(clean.calls().at(2).call, Call::create);  // after the open and its first block

  struct Case {
    std::optional<MemoryFiles::Fault> fault;
    bool read_only_report;
    const char* message;
    const char* explanation;
  };
  const Case cases[] = {
      {MemoryFiles::Fault{0, HostStatus::dos(3), 0, {Kind::missing_root, "\\", "/srv/bbz/c", ""}},
       false, "Error 76  at pgm-ctr: 167 ",
       "actrep: cannot open the log: the root of drive C: (/srv/bbz/c) does not exist: check "
       "ACTREP_ROOT"},
      {MemoryFiles::Fault{
           0, HostStatus::dos(3), 0, {Kind::missing_folder, "\\WC30", "/b/WC30", ""}},
       false, "Error 76  at pgm-ctr: 167 ",
       "actrep: cannot open the log: the folder C:\\WC30 (/b/WC30) does not exist"},
      {MemoryFiles::Fault{0, HostStatus::dos(3), 0, {Kind::not_a_folder, "\\WC30", "/b/WC30", ""}},
       false, "Error 76  at pgm-ctr: 167 ",
       "actrep: cannot open the log: C:\\WC30 (/b/WC30) is not a folder"},
      {MemoryFiles::Fault{1,
                          HostStatus::critical(11),
                          0,
                          {Kind::call_failed, "", "/b/WC30/ACTIVITY.001", "Input/output error"}},
       false, "Error 72  at pgm-ctr: 167 ",
       "actrep: cannot read the log C:\\WC30\\ACTIVITY.001 (/b/WC30/ACTIVITY.001): Input/output "
       "error"},
      {MemoryFiles::Fault{
           2, HostStatus::dos(3), 0, {Kind::missing_folder, "\\WC30\\DISP", "/b/WC30/DISP", ""}},
       false, "Error 76  at pgm-ctr: 192 ",
       "actrep: cannot create the report: the folder C:\\WC30\\DISP (/b/WC30/DISP) does not "
       "exist: create DISP in /b/WC30"},
      // In the host's words, as its remedy differs.
      {std::nullopt, true, "Error 75  at pgm-ctr: 192 ",
       kThisHost == HostKind::windows
           ? "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS: it has the read-only "
             "attribute: clear it with attrib -r"
           : "actrep: cannot create the report C:\\WC30\\DISP\\HELLO9.BBS: it is read-only: no one "
             "may write it"},
      {MemoryFiles::Fault{first_write,
                          HostStatus::success(),
                          0,
                          {Kind::call_failed, "", "/b/WC30/DISP/HELLO9.BBS", "the disk is full"}},
       false, "Error 61  at pgm-ctr: 877 ",
       "actrep: cannot write the report C:\\WC30\\DISP\\HELLO9.BBS (/b/WC30/DISP/HELLO9.BBS): the "
       "disk is full"},
  };
  for (const Case& c : cases) {
    MemoryFiles host;
    host.add_file(kLog, log);
    if (c.read_only_report) host.add_file(kReport, "old", true);
    if (c.fault) host.inject(*c.fault);
    const Outcome outcome = run(host);
    EXPECT_EQ(outcome.messages,
              std::vector<std::string>{std::string(c.message) + "\n" + c.explanation + "\n"});
  }
}

const char* call_name(Call call) {
  switch (call) {
    case Call::open_existing:
      return "open";
    case Call::create:
      return "create";
    case Call::read:
      return "read";
    case Call::write:
      return "write";
    case Call::close:
      return "close";
    case Call::read_at:
      return "read_at";
    case Call::size:
      return "size";
  }
  return "?";
}

// The locations of the report's 58 writes, in the order they are made: for each of the 22
// lines its text, its count (lines 6 to 19) and its line end.
constexpr Location kWriteLocations[58] = {
    877,  879,  892,  894,  907,  909,  922,  924,  937,  939,  952,  959,  961,  976,  983,
    985,  1000, 1007, 1009, 1024, 1031, 1033, 1048, 1055, 1057, 1072, 1079, 1081, 1096, 1103,
    1105, 1120, 1127, 1129, 1144, 1151, 1153, 1168, 1175, 1177, 1192, 1199, 1201, 1216, 1223,
    1225, 1240, 1247, 1249, 1264, 1271, 1273, 1288, 1290, 1303, 1305, 1318, 1320};

// What each host call of a clean run is: the location of its operation, how many bytes of the
// report the calls before it wrote, and how the explanation of its failure begins.
struct Step {
  Location location;
  std::size_t written_before;
  std::string failed;  // how the explanation names the failed operation
};
struct CleanRun {
  std::vector<Step> steps;
  std::size_t open_log = 0, create_report = 0, writes = 0, written = 0;
  int later_blocks = 0;  // blocks of the log read after its opening
};

CleanRun analyse(const std::vector<MemoryFiles::CallRecord>& calls) {
  CleanRun run;
  run.open_log = run.create_report = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const MemoryFiles::CallRecord& call = calls[i];
    Location location = 0;
    switch (call.call) {
      case Call::open_existing:
        EXPECT_EQ(call.name, kLog);
        run.open_log = i;
        location = 167;
        break;
      case Call::create:
        EXPECT_EQ(call.name, kReport);
        run.create_report = i;
        location = 192;
        break;
      case Call::read:
        EXPECT_EQ(call.name, kLog);
        // The first block is fetched by the opening; every later one by the scan.
        location = i == run.open_log + 1 ? 167 : 220;
        if (i > run.create_report) ++run.later_blocks;
        break;
      case Call::write:
        EXPECT_EQ(call.name, kReport);
        EXPECT_LT(run.writes, std::size(kWriteLocations));
        location = kWriteLocations[std::min(run.writes++, std::size(kWriteLocations) - 1)];
        break;
      case Call::close:
        location = call.name == kLog ? 1326 : 1332;
        break;
      case Call::read_at:
      case Call::size:
        ADD_FAILURE() << "a run on one thread reads in order";
        break;
    }
    // The first block of the log is fetched by its opening, but it is a read that fails.
    run.steps.push_back({location, run.written,
                         std::string("cannot ") + call_name(call.call) +
                             (call.name == kLog ? " the log C:" : " the report C:") + call.name});
    if (call.call == Call::write) run.written += call.size;
  }
  return run;
}

// Each host file call of a whole run, made to fail in turn with every host failure that the
// error mapping tells apart: the open of the log and its first block, every later block, the
// create of the report, each of its writes (taking nothing, or all but one of its bytes) and
// each close. What is expected of each follows from the clean run's calls: which operation a
// call belongs to gives the location, the bytes written before it give the report.
TEST(ProgramRun, EveryHostCallFailingInTurnEndsTheRunCleanly) {
  // Blocks of 16 bytes: the log takes six reads, the first at its opening, the last finding
  // the end of the file.
  const std::string log =
      "Call 1, Zmodem downloaded\r\n"
      "SYSTEM READY\r\n"
      "\"Bulletin, Comment\"\r\n"
      "--------------\r\n";
  constexpr std::size_t kBlock = 16;
  const std::string earlier_report = "yesterday's report";

  MemoryFiles clean;
  clean.add_file(kLog, log);
  ASSERT_EQ(run(clean, kBlock).status, 0);
  const std::string full_report = clean.file(kReport).value();
  const std::vector<MemoryFiles::CallRecord> calls = clean.calls();

  const CleanRun clean_run = analyse(calls);
  const std::vector<Step>& steps = clean_run.steps;
  const std::size_t open_log = clean_run.open_log, create_report = clean_run.create_report;
  const std::size_t writes = clean_run.writes, written = clean_run.written;
  const int later_blocks = clean_run.later_blocks;
  ASSERT_EQ(writes, 58u);
  ASSERT_EQ(written, full_report.size());
  ASSERT_GE(later_blocks, 2) << "the log is too short to have a later block";
  ASSERT_EQ(calls.back(), (MemoryFiles::CallRecord{Call::close, kReport}));

  struct HostFailure {
    const char* name;
    HostStatus status;
    ErrorNumber number;
  };
  const HostFailure failures[] = {
      {"file not found", HostStatus::dos(2), 53},
      {"path not found", HostStatus::dos(3), 76},
      {"too many open files", HostStatus::dos(4), 67},
      {"access denied", HostStatus::dos(5), 75},
      {"insufficient memory", HostStatus::dos(8), 7},
      {"sharing violation", HostStatus::dos(32), 51},
      {"other host failure", HostStatus::dos(31), 51},
      {"write-protected", HostStatus::critical(0), 70},
      {"write fault", HostStatus::critical(10), 72},
      {"read fault", HostStatus::critical(11), 72},
      {"disk full", HostStatus::success(), 61},  // a write that takes only part of its bytes
  };

  for (const bool has_earlier_report : {false, true}) {
    for (std::size_t failing = 0; failing < calls.size(); ++failing) {
      const bool is_write = calls[failing].call == Call::write;
      const std::size_t size = calls[failing].size;
      for (const HostFailure& failure : failures) {
        if (failure.status.ok() && !is_write) continue;  // only a write can fail by taking less
        for (const std::size_t accepted :
             is_write ? std::vector{std::size_t{0}, size - 1} : std::vector{std::size_t{0}}) {
          const std::string name =
              "call " + std::to_string(failing) + " (" + call_name(calls[failing].call) + " at " +
              std::to_string(steps[failing].location) + "), " + failure.name +
              (is_write ? ", " + std::to_string(accepted) + " of " + std::to_string(size) +
                              " bytes taken"
                        : "") +
              (has_earlier_report ? ", earlier report" : ", no earlier report");

          MemoryFiles host;
          host.add_file(kLog, log);
          if (has_earlier_report) host.add_file(kReport, earlier_report);
          host.inject({failing, failure.status, accepted});
          // Every close made by the end fails as well: it must give no second message.
          for (std::size_t later = failing + 1; later <= failing + 3; ++later) {
            host.inject({later, HostStatus::critical(10)});
          }
          const Outcome outcome = run(host, kBlock);

          const Location location = steps[failing].location;
          EXPECT_EQ(outcome.status, failure.number) << name;
          // The host tells nothing more than the status: the number's own text explains it.
          EXPECT_EQ(outcome.messages,
                    std::vector<std::string>{"Error " + std::to_string(failure.number) +
                                             "  at pgm-ctr: " + std::to_string(location) +
                                             " \nactrep: " + steps[failing].failed + ": " +
                                             std::string(error_reason(failure.number)) + "\n"})
              << name;

          std::optional<std::string> report;  // nothing before the report is created
          if (failing > create_report) {
            report = full_report.substr(0, steps[failing].written_before + accepted);
          } else if (has_earlier_report) {
            report = earlier_report;
          }
          EXPECT_EQ(host.file(kReport), report) << name;

          // The log's channel was open from its opening on, the report's from its create on;
          // each is closed once, the log first.
          std::vector<std::string> expected_closes;
          if (failing > open_log) expected_closes.push_back(kLog);
          if (failing > create_report) expected_closes.push_back(kReport);
          std::vector<std::string> closed;
          for (const auto& call : closes(host)) closed.push_back(call.name);
          EXPECT_EQ(closed, expected_closes) << name;
          EXPECT_EQ(host.open_handles(), 0u) << name;
        }
      }
    }
  }
}

// A run that scans its log on `threads` threads, in parts of `part_size` bytes.
Outcome run_on_threads(MemoryFiles& host, std::size_t threads, std::uint64_t part_size) {
  FakeThreads host_threads;
  Outcome outcome;
  const std::string setting = "ACTREP_THREADS=" + std::to_string(threads);
  const std::string_view environment[] = {setting};
  outcome.status = run_program({
      .files = host,
      .display = nullptr,
      .environment = environment,
      .errors_without_display = [&](std::string_view text) { outcome.messages.emplace_back(text); },
      .processors = 1,
      .threads = &host_threads,
      .block_size = 16,
      .min_size_for_threads = 0,
      .part_size = part_size,
  });
  return outcome;
}

// The whole run with the scan on several threads: the report of the run on one, and each
// positioned read failing in turn ends the run as a failing read of the run on one does, its
// explanation with the host's path and reason.
TEST(ProgramRun, EveryReadOfEveryPartFailingInTurnEndsTheRunCleanly) {
  std::string log;
  for (int line = 0; line < 12; ++line) {
    log += "Call " + std::to_string(line) + ", Zmodem downloaded\r\n\"Bulletin,\r\nComment\"\r\n";
    log += line % 3 == 0 ? "--------------\r\nSYSTEM READY\r\n" : "\"quoted\" READY\n";
  }
  MemoryFiles one_thread;
  one_thread.add_file(kLog, log);
  ASSERT_EQ(run(one_thread, 16).status, 0);
  const std::string full_report = one_thread.file(kReport).value();
  const HostFailure disk_failure{
      HostFailure::Kind::call_failed, {}, "/srv/bbs/WC30/ACTIVITY.001", "Input/output error"};
  // A read of the log after its first block (call 1), failing on one thread.
  const auto& calls = one_thread.calls();
  const std::size_t later_read = std::find_if(calls.begin() + 2, calls.end(),
                                              [](const auto& c) { return c.call == Call::read; }) -
                                 calls.begin();
  ASSERT_LT(later_read, calls.size());
  MemoryFiles one_thread_failing;
  one_thread_failing.add_file(kLog, log);
  one_thread_failing.inject({later_read, HostStatus::critical(11), 0, disk_failure});
  const std::vector<std::string> read_error = run(one_thread_failing, 16).messages;
  ASSERT_EQ(read_error,
            std::vector<std::string>{"Error 72  at pgm-ctr: 220 \nactrep: cannot read the log "
                                     "C:\\WC30\\ACTIVITY.001 (/srv/bbs/WC30/ACTIVITY.001): "
                                     "Input/output error\n"});

  for (const std::size_t threads : {2, 3, 8}) {
    for (const std::uint64_t part_size : {1, 50, 300}) {
      const std::string name =
          std::to_string(threads) + " threads, parts of " + std::to_string(part_size);
      MemoryFiles clean;
      clean.add_file(kLog, log);
      ASSERT_EQ(run_on_threads(clean, threads, part_size).status, 0) << name;
      EXPECT_EQ(clean.file(kReport), full_report) << name;
      std::set<std::uint64_t> offsets;
      std::size_t size_call = 0;
      for (std::size_t i = 0; i < clean.calls().size(); ++i) {
        const MemoryFiles::CallRecord& call = clean.calls()[i];
        if (call.call == Call::read_at) offsets.insert(call.offset);
        if (call.call == Call::size) size_call = i;
      }
      ASSERT_GT(offsets.size(), log.size() / 16) << name;

      for (const std::uint64_t offset : offsets) {
        MemoryFiles host;
        host.add_file(kLog, log);
        host.add_file(kReport, "yesterday's report");
        host.fail_read_at(offset, HostStatus::critical(11), disk_failure);
        const Outcome outcome = run_on_threads(host, threads, part_size);
        const std::string failing = name + ", read at " + std::to_string(offset);
        EXPECT_EQ(outcome.status, 72) << failing;
        EXPECT_EQ(outcome.messages, read_error) << failing;
        EXPECT_EQ(host.file(kReport), "") << failing;
        EXPECT_EQ(host.open_handles(), 0u) << failing;
      }

      // The first block is still read when the log is opened.
      MemoryFiles first_block;
      first_block.add_file(kLog, log);
      first_block.inject({1, HostStatus::critical(11)});
      EXPECT_EQ(run_on_threads(first_block, threads, part_size).messages,
                std::vector<std::string>{"Error 72  at pgm-ctr: 167 \nactrep: cannot read the log "
                                         "C:\\WC30\\ACTIVITY.001: an input/output error of "
                                         "the disk\n"})
          << name;

      // A host that cannot tell the size gets the scan on one thread.
      MemoryFiles no_size;
      no_size.add_file(kLog, log);
      no_size.inject({size_call, HostStatus::dos(31)});
      EXPECT_EQ(run_on_threads(no_size, threads, part_size).status, 0) << name;
      EXPECT_EQ(no_size.file(kReport), full_report) << name;
    }
  }
}

// The host as the program sees it, numbering its calls, so that an allocation can be placed:
// made during a host call, or before the call of that number.
class WatchedFiles final : public HostFiles {
 public:
  explicit WatchedFiles(HostFiles& host) : host_(host) {}
  std::size_t calls_begun() const { return calls_; }
  bool in_call() const { return in_call_; }

  HostStatus open_existing(std::string_view name, HostHandle* handle) override {
    return watch([&] { return host_.open_existing(name, handle); });
  }
  HostStatus create(std::string_view name, HostHandle* handle) override {
    return watch([&] { return host_.create(name, handle); });
  }
  HostStatus read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) override {
    return watch([&] { return host_.read(handle, buffer, size, got); });
  }
  HostStatus write(HostHandle handle, const char* data, std::size_t size,
                   std::size_t* put) override {
    return watch([&] { return host_.write(handle, data, size, put); });
  }
  HostStatus close(HostHandle handle) override {
    return watch([&] { return host_.close(handle); });
  }
  HostFailure last_failure() const override { return host_.last_failure(); }
  HostStatus read_at(HostHandle handle, std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t* got, HostFailure& failure) override {
    return watch([&] { return host_.read_at(handle, offset, buffer, size, got, failure); });
  }
  HostStatus size(HostHandle handle, std::uint64_t* bytes) override {
    return watch([&] { return host_.size(handle, bytes); });
  }

 private:
  template <typename Call>
  HostStatus watch(Call call) {
    in_call_ = true;
    const HostStatus status = call();
    in_call_ = false;
    ++calls_;
    return status;
  }
  HostFiles& host_;
  std::size_t calls_ = 0;
  bool in_call_ = false;
};

// Where each allocation of a clean run was made.
struct AllocationPlace {
  std::size_t call;  // the host call it was made in, or the next one
  bool in_host;
};

// Each allocation of a whole run made to fail in turn, alone or with every later one (memory
// used up for good): every one ends the run through the normal end with one message, 14 at
// the location of the operation whose memory it was, or 7 when the host's call needed it; the
// report is what the host-call table expects of that call failing; no handle stays open.
TEST(ProgramRun, EveryAllocationFailingInTurnEndsTheRunCleanly) {
  if (!allocation_faults::kReplacesOperatorNew) {
    GTEST_SKIP() << "this build's operator new cannot be replaced";
  }
  const std::string log =
      "Call 1, Zmodem downloaded\r\n"
      "\"Bulletin, Comment\"\r\n"
      "--------------\r\n";
  constexpr std::size_t kBlock = 16;
  const std::string earlier_report = "yesterday's report";

  // A run on `host`, the allocations armed as asked.
  auto run_armed = [&](MemoryFiles& memory, std::size_t failing, bool only_that_one,
                       std::vector<AllocationPlace>* places) {
    WatchedFiles host(memory);
    Outcome outcome;
    const ProgramHost program_host{
        .files = host,
        .display = nullptr,
        .environment = {},
        .errors_without_display =
            [&](std::string_view text) {
              const allocation_faults::Pause pause;
              outcome.messages.emplace_back(text);
            },
        .block_size = kBlock,
    };
    struct Watch {
      WatchedFiles* host;
      std::vector<AllocationPlace>* places;
    } watch{&host, places};
    auto observe = [](std::size_t, void* context) {
      const Watch& w = *static_cast<Watch*>(context);
      w.places->push_back({w.host->calls_begun(), w.host->in_call()});
    };
    allocation_faults::arm(failing, only_that_one, places ? +observe : nullptr, &watch);
    try {
      outcome.status = run_program(program_host);
    } catch (...) {
      allocation_faults::disarm();
      ADD_FAILURE() << "an exception escaped the run, allocation " << failing;
      outcome.status = -1;
    }
    allocation_faults::disarm();
    return outcome;
  };

  for (const bool has_earlier_report : {false, true}) {
    // The clean run, with the same files: where each of its allocations is made.
    MemoryFiles clean;
    clean.add_file(kLog, log);
    if (has_earlier_report) clean.add_file(kReport, earlier_report);
    std::vector<AllocationPlace> places;
    ASSERT_EQ(run_armed(clean, SIZE_MAX, true, &places).status, 0);
    const std::string full_report = clean.file(kReport).value();
    const CleanRun clean_run = analyse(clean.calls());
    ASSERT_GT(places.size(), 3u);
    bool any_in_host = false, any_outside = false;
    for (const AllocationPlace& place : places) (place.in_host ? any_in_host : any_outside) = true;
    ASSERT_TRUE(any_in_host && any_outside) << "the run should allocate in the host and outside";

    for (const bool only_that_one : {true, false}) {
      for (std::size_t failing = 0; failing < places.size(); ++failing) {
        const AllocationPlace& place = places[failing];
        ASSERT_LT(place.call, clean_run.steps.size()) << "allocation " << failing;
        const Step& step = clean_run.steps[place.call];
        const ErrorNumber number = place.in_host ? 7 : 14;
        const std::string name =
            "allocation " + std::to_string(failing) + (only_that_one ? "" : " and later") +
            (place.in_host ? ", in host call " : ", before host call ") +
            std::to_string(place.call) + " (at " + std::to_string(step.location) + ")" +
            (has_earlier_report ? ", earlier report" : ", no earlier report");

        MemoryFiles memory;
        memory.add_file(kLog, log);
        if (has_earlier_report) memory.add_file(kReport, earlier_report);
        const Outcome outcome = run_armed(memory, failing, only_that_one, nullptr);

        // A host call that ran out is explained as such, when the memory to name its file could
        // be had; the rest by their number's text alone.
        std::string explanation(error_reason(number));
        if (place.in_host && only_that_one) explanation = step.failed + ": " + explanation;
        EXPECT_EQ(outcome.status, number) << name;
        EXPECT_EQ(outcome.messages,
                  std::vector<std::string>{"Error " + std::to_string(number) +
                                           "  at pgm-ctr: " + std::to_string(step.location) +
                                           " \nactrep: " + explanation + "\n"})
            << name;
        std::optional<std::string> report;
        if (place.call > clean_run.create_report) {
          report = full_report.substr(0, step.written_before);
        } else if (has_earlier_report) {
          report = earlier_report;
        }
        EXPECT_EQ(memory.file(kReport), report) << name;
        EXPECT_EQ(memory.open_handles(), 0u) << name;
      }
    }
  }
}

// Each allocation of a run on several threads made to fail in turn, alone or with every later
// one. The threads take the parts as they come, so which allocation is whose changes from run
// to run; every run must still end through the normal end with one message, 14 or 7 (memory
// of a host call) at the location of one of the run's operations, the report emptied when the
// failure came while the log was read, and no handle left open; or normally, with the full
// report, when the one failing allocation was not reached or was one of the scan's: a part
// whose memory one thread cannot get is scanned by another, or on one thread after all.
TEST(ProgramRun, EveryAllocationFailingInTurnOnSeveralThreadsEndsTheRunCleanly) {
  if (!allocation_faults::kReplacesOperatorNew) {
    GTEST_SKIP() << "this build's operator new cannot be replaced";
  }
  std::string log;
  for (int line = 0; line < 30; ++line) {
    log += "Call " + std::to_string(line) + ", Zmodem downloaded\r\n\"Bulletin,\r\nComment\"\r\n";
  }
  const std::string earlier_report = "yesterday's report";
  MemoryFiles one_thread;
  one_thread.add_file(kLog, log);
  ASSERT_EQ(run(one_thread, 16).status, 0);
  const std::string full_report = one_thread.file(kReport).value();
  const std::string_view environment[] = {"ACTREP_THREADS=4"};

  auto run_armed = [&](MemoryFiles& host, std::size_t failing, bool only_that_one) {
    Outcome outcome{-1, {}};
    FakeThreads host_threads;
    allocation_faults::arm(failing, only_that_one);
    try {
      outcome.status = run_program({
          .files = host,
          .display = nullptr,
          .environment = environment,
          .errors_without_display =
              [&](std::string_view text) {
                const allocation_faults::Pause pause;
                outcome.messages.emplace_back(text);
              },
          .processors = 1,
          .threads = &host_threads,
          .block_size = 16,
          .min_size_for_threads = 0,
          .part_size = 64,
      });
    } catch (...) {
      ADD_FAILURE() << "an exception escaped the run, allocation " << failing;
    }
    return std::pair{outcome, allocation_faults::disarm()};
  };

  MemoryFiles clean;
  clean.add_file(kLog, log);
  clean.add_file(kReport, earlier_report);
  const auto [clean_outcome, allocations] = run_armed(clean, SIZE_MAX, true);
  ASSERT_EQ(clean_outcome.status, 0);
  ASSERT_EQ(clean.file(kReport), full_report);
  ASSERT_GT(allocations, 40u) << "the run should allocate in its parts";

  std::set<Location> locations = {167, 192, 220, 1326, 1332};
  locations.insert(std::begin(kWriteLocations), std::end(kWriteLocations));
  int failed_while_reading = 0;
  for (const bool only_that_one : {true, false}) {
    for (std::size_t failing = 0; failing < allocations; ++failing) {
      const std::string name =
          "allocation " + std::to_string(failing) + (only_that_one ? "" : " and later");
      MemoryFiles host;
      host.add_file(kLog, log);
      host.add_file(kReport, earlier_report);
      const Outcome outcome = run_armed(host, failing, only_that_one).first;
      EXPECT_EQ(host.open_handles(), 0u) << name;
      if (outcome.status == 0) {
        EXPECT_TRUE(only_that_one) << name << ": memory that stays used up must end the run";
        EXPECT_TRUE(outcome.messages.empty()) << name;
        EXPECT_EQ(host.file(kReport), full_report) << name;
        continue;
      }
      ASSERT_TRUE(outcome.status == 14 || outcome.status == 7) << name << ": " << outcome.status;
      ASSERT_EQ(outcome.messages.size(), 1u) << name;
      const std::string prefix = "Error " + std::to_string(outcome.status) + "  at pgm-ctr: ";
      // The message, then its explanation on a line of its own.
      const std::string& both = outcome.messages[0];
      const std::string message = both.substr(0, both.find('\n') + 1);
      ASSERT_TRUE(message.starts_with(prefix) && message.ends_with(" \n")) << name << ": " << both;
      EXPECT_TRUE(both.substr(message.size()).starts_with("actrep: ") && both.ends_with("\n"))
          << name << ": " << both;
      const Location location = std::stoi(message.substr(prefix.size()));
      EXPECT_TRUE(locations.contains(location)) << name << ": " << message;
      if (location == 220) {
        EXPECT_FALSE(only_that_one) << name << ": one allocation of the scan failing ended the run";
        ++failed_while_reading;
        EXPECT_EQ(host.file(kReport), "") << name;
      } else if (location == 167) {
        EXPECT_EQ(host.file(kReport), earlier_report) << name;
      }
    }
  }
  EXPECT_GT(failed_while_reading, 20) << "the scan's own allocations should fail the run at 220";
}

TEST(ProgramRun, NormalRunLeavesABlankScreen) {
  MemoryFiles host;
  host.add_file(kLog, "Zmodem\r\n");
  MemoryScreen screen({80, 50}, ScreenPosition{40, 4}, std::vector<std::string>(50, "before"));
  EXPECT_EQ(run_on_screen(host, screen), 0);
  for (int row = 0; row < 50; ++row) EXPECT_EQ(screen.line(row), "") << row;
  EXPECT_EQ(screen.cursor().row, 0);
  EXPECT_EQ(screen.cursor().column, 0);
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_TRUE(screen.finished());
}

TEST(ProgramRun, WhatTheScreenShowsAfterAFailure) {
  struct Case {
    std::size_t call;  // the host call made to fail
    ScreenSize size;
    std::vector<std::string> lines;
    int cursor_row;  // where the display is handed back, at the start of the row
  };
  const std::string wait = "Reading through ACTIVITY.001 - Please wait";
  const std::string open_log =
      "actrep: cannot open the log C:\\WC30\\ACTIVITY.001: the file does not exist";
  // Longer than a row: it wraps between words, after a space or a path's separator.
  const std::string read_log_80 =
      "actrep: cannot read the log C:\\WC30\\ACTIVITY.001: an input/output error of the";
  const std::string read_log_40[] = {"actrep: cannot read the log C:\\WC30\\",
                                     "ACTIVITY.001: an input/output error of", "the disk"};
  const Case cases[] = {
      // The log cannot be opened: the screen is not cleared; the message goes below the
      // cursor's line, and the explanation below the message.
      {0, {80, 25}, {"before", "C:\\BBS> actrep", "Error 53  at pgm-ctr: 167", open_log, ""}, 4},
      // ... and on a display of two rows, whose cursor stands on the last, the display scrolls.
      {0, {80, 2}, {open_log, ""}, 1},
      // The read fails during the scan: below the progress message, even where the display
      // has fewer rows than the page. The explanation is longer than the row.
      {3,
       {80, 25},
       {"", "", wait, "", "", "Error 72  at pgm-ctr: 220", read_log_80, "disk", ""},
       8},
      {3, {80, 5}, {"", "Error 72  at pgm-ctr: 220", read_log_80, "disk", ""}, 4},
      {3,
       {40, 5},
       {"Error 72  at pgm-ctr: 220", read_log_40[0], read_log_40[1], read_log_40[2], ""},
       4},
      // A write of the report fails (the line end of line 3): on a cleared screen.
      {10,
       {80, 25},
       {"", "Error 61  at pgm-ctr: 909",
        "actrep: cannot write the report C:\\WC30\\DISP\\HELLO9.BBS: the disk is full", ""},
       3},
  };
  for (const Case& c : cases) {
    MemoryFiles host;
    host.add_file(kLog, std::string(100, 'x') + "\r\n");
    if (c.call == 0) {
      host.inject({0, HostStatus::dos(2)});
    } else if (c.call == 3) {
      host.inject({3, HostStatus::critical(11)});
    } else {
      host.inject({c.call, HostStatus::success(), 0});
    }
    MemoryScreen screen(c.size, ScreenPosition{1, 15},
                        {"before", "C:\\BBS> actrep", "before", "before"});
    run_on_screen(host, screen);
    for (std::size_t row = 0; row < c.lines.size(); ++row) {
      EXPECT_EQ(screen.line(static_cast<int>(row)), c.lines[row])
          << "call " << c.call << ", " << c.size.columns << "x" << c.size.rows << ", row " << row;
    }
    // The display is handed back at the start of the line after the explanation.
    EXPECT_EQ(screen.cursor().row, c.cursor_row)
        << "call " << c.call << ", " << c.size.columns << "x" << c.size.rows;
    EXPECT_EQ(screen.cursor().column, 0)
        << "call " << c.call << ", " << c.size.columns << "x" << c.size.rows;
  }
}

// Whole runs on the item table's logs and on random logs of the bytes that matter write the
// plain reference scan's report, at every block size, with either scan.
TEST(ProgramRun, CountsAsTheReferenceOnTheItemCasesAndRandomLogs) {
  std::vector<std::string> logs;
  for (const SplitCase& c : split_cases()) logs.push_back(c.log);
  static constexpr std::string_view kPieces[] = {
      "Zmodem",     "READY",    "--------------",
      "downloaded", "New user", "message left",
      "Comment",    "Xmodem",   "Zmod",
      ",",          "\r",       "\n",
      "\r\n",       "\"",       " ",
      "\t",         "x",        std::string_view("\0", 1),
      "\xff",       "\x80"};
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string log = test_logs::log_of_pieces(random, kPieces, random() % 1500, 16, 300);
    if (round % 10 == 0) log.insert(random() % (log.size() + 1), "\x1A");
    logs.push_back(log);
  }
  for (const std::string& log : logs) {
    for (std::size_t block : {1, 2, 3, 16, 255, 256, 65536}) {
      for (ScanKind scan : {ScanKind::in_stretches, ScanKind::by_items}) {
        EXPECT_EQ(reference::check_whole_run(log, block, scan), "") << "log ‹" << show(log) << "›";
      }
    }
    for (const std::size_t threads : {2, 3, 8}) {
      for (const std::uint64_t part_size : {1, 30, 400}) {
        for (ScanKind scan : {ScanKind::in_stretches, ScanKind::by_items}) {
          EXPECT_EQ(reference::check_whole_run(log, 16, scan, threads, part_size), "")
              << "log ‹" << show(log) << "›";
        }
      }
    }
  }
}

const HostileLog& hostile_log(std::string_view name) {
  for (const HostileLog& log : hostile_logs) {
    if (log.name == name) return log;
  }
  throw std::invalid_argument(std::string(name));
}

// Each hostile log, at a megabyte and, as one line without a line end, at ten: the run reads
// it to its end and counts what the reference counts.
TEST(ProgramRun, CountsHostileLogsAsTheReference) {
  for (const HostileLog& hostile : hostile_logs) {
    const std::string log = hostile.make(1 << 20);
    ASSERT_EQ(log.size(), std::size_t{1} << 20) << hostile.name;
    for (std::size_t block : {std::size_t{61}, ChannelTable::kDefaultBlockSize}) {
      EXPECT_EQ(reference::check_whole_run(log, block), "") << hostile.name;
    }
    // On several threads, in parts of odd sizes.
    for (const std::size_t threads : {2, 4, 16}) {
      EXPECT_EQ(reference::check_whole_run(log, 4096, ScanKind::in_stretches, threads, 65'537), "")
          << hostile.name;
    }
  }
  const std::string long_line = hostile_log("long-line").make(10 << 20);
  ASSERT_EQ(long_line.find_first_of(",\r\n"), std::string::npos);
  EXPECT_EQ(reference::check_whole_run(long_line, ChannelTable::kDefaultBlockSize), "");
}

}  // namespace
}  // namespace actrep
