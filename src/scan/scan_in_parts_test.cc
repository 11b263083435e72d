#include "scan/scan_in_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "scan/log_scan.h"
#include "support/text_channel.h"
#include "testing/allocation_faults.h"
#include "testing/event_counts_text.h"
#include "testing/fake_threads.h"
#include "testing/hostile_logs.h"
#include "testing/item_cases.h"
#include "testing/memory_files.h"
#include "testing/reference_scan.h"
#include "testing/test_logs.h"

namespace actrep {
namespace {

using test_logs::show;

constexpr char kLog[] = "\\LOG";
constexpr Location kAt = 220;
constexpr std::size_t kThreadCounts[] = {1, 2, 3, 4, 8, 16};

struct Outcome {
  EventCounts counts;
  std::optional<RunError> error;
  HostFailure failure = {};  // what the host told of the failing read, with its error
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << o.counts;
  if (o.error) out << "; error " << o.error->number << " at " << o.error->location;
  if (!o.failure.reason.empty()) out << " (" << o.failure.path << ": " << o.failure.reason << ")";
  return out;
}

// Scans the log of `host` in parts, on the host's threads unless the settings name others.
Outcome scan(MemoryFiles& host, ScanSettings settings) {
  FakeThreads host_threads;
  if (settings.host_threads == nullptr) settings.host_threads = &host_threads;
  HostHandle handle = -1;
  EXPECT_TRUE(host.open_existing(kLog, &handle).ok());
  std::uint64_t size = 0;
  EXPECT_TRUE(host.size(handle, &size).ok());
  Outcome outcome;
  try {
    scan_in_parts(host, handle, size, outcome.counts, kAt, settings);
  } catch (const RunError& error) {
    outcome.counts = {};
    outcome.error = error;
    outcome.failure = error.failure;
  }
  host.close(handle);
  return outcome;
}

Outcome scan(const std::string& log, const ScanSettings& settings) {
  MemoryFiles host;
  host.add_file(kLog, log);
  return scan(host, settings);
}

using reference::settings_text;

// Checks the scan in parts against the plain reference at every thread count and the given
// part and block sizes.
void expect_reference_counts(const std::string& log, std::initializer_list<std::uint64_t> parts,
                             std::initializer_list<std::size_t> blocks,
                             SimdLevel level = best_simd_level(),
                             ScanKind kind = ScanKind::in_stretches) {
  const Outcome expected{reference::counts(log), std::nullopt};
  for (const std::size_t threads : kThreadCounts) {
    for (const std::uint64_t part : parts) {
      for (const std::size_t block : blocks) {
        const ScanSettings settings{.threads = threads,
                                    .part_size = part,
                                    .block_size = block,
                                    .level = level,
                                    .kind = kind};
        ASSERT_EQ(scan(log, settings), expected) << settings_text(settings) << ", log of "
                                                 << log.size() << " bytes ‹" << show(log) << "›";
      }
    }
  }
}

TEST(ScanInParts, CountsTheItemCasesAsTheReference) {
  for (const SplitCase& c : split_cases()) {
    for (const ScanKind kind : {ScanKind::in_stretches, ScanKind::by_items}) {
      expect_reference_counts(c.log, {1, 2, 3, 5, 8}, {1, 4, 4096}, best_simd_level(), kind);
    }
  }
}

TEST(ScanInParts, CountsHostileLogsAsTheReferenceAtEveryLevel) {
  for (const HostileLog& kind : hostile_logs) {
    const std::string log = kind.make(6000);
    for (SimdLevel level : available_simd_levels()) {
      SCOPED_TRACE(std::string(kind.name) + " log");
      expect_reference_counts(log, {17, 256, 1000, 5000}, {64, 4096}, level);
    }
  }
}

// Random logs with quotation marks, line ends and a Ctrl-Z just before, at and just after
// the places where parts are meant to begin, so that quoted items run across the ends of
// parts and runs of line ends straddle them.
TEST(ScanInParts, CountsLogsWithQuotesAndLineEndsAtPartEndsAsTheReference) {
  std::mt19937 random(41);
  constexpr std::string_view kNearEnds[] = {
      "\"",  "\"", "\r\n", "\n", "\r", "\r\n\r\n", "\n\r", "\" ", ",", "--------------READY\r\n\"",
      "\x1A"};
  for (int round = 0; round < 60; ++round) {
    const std::uint64_t part = 20 + random() % 300;
    std::string log = test_logs::random_log(random, 1500 + random() % 2500);
    for (std::uint64_t end = part; end < log.size(); end += part) {
      const std::string_view piece =
          kNearEnds[random() % (std::size(kNearEnds) - (round % 3 != 0))];
      const std::size_t at = std::min<std::size_t>(
          log.size() - piece.size(), end + random() % 5 - std::min<std::uint64_t>(end, 2));
      log.replace(at, piece.size(), piece);
    }
    expect_reference_counts(log, {part}, {16, 4096});
  }
}

// Logs whose line ends are few, so that many parts hold no place to begin and the part before
// reads on through them, past parts that other threads found without one, to a line end
// several parts on.
TEST(ScanInParts, CountsLogsWithFewLineEndsAsTheReference) {
  std::mt19937 random(89);
  constexpr std::string_view kFillers[] = {"x", std::string_view("\0", 1), "Zmodem,", "\" ,"};
  constexpr std::string_view kLineEnds[] = {"\r\n", "\n", "\r\n\r\n", "\r"};
  for (int round = 0; round < 40; ++round) {
    std::string log;
    const std::size_t size = 2000 + random() % 6000;
    const std::string_view filler = kFillers[round % std::size(kFillers)];
    while (log.size() < size) {
      if (random() % 400 == 0) {
        log += kLineEnds[random() % std::size(kLineEnds)];
        log += random() % 2 == 0 ? "READY" : "\"Zmodem";
      } else {
        log += filler;
      }
    }
    expect_reference_counts(log, {7 + random() % 50, 100 + random() % 400}, {16, 4096});
  }
}

TEST(ScanInParts, CountsLargeRandomLogsAsTheItemByItemScan) {
  std::mt19937 random(43);
  for (int round = 0; round < 4; ++round) {
    const std::string log = test_logs::random_log(random, 400 * 1024, round == 3);
    expect_reference_counts(log, {4096, 50'000, 100'003}, {16 * 1024, 128 * 1024});
  }
}

// A part is scanned before the calls count it starts from is known; it follows calls from
// several start values at once, each as a scan from that value would leave it.
TEST(ScanInParts, ScanFollowsCallsFromEveryStartValue) {
  std::mt19937 random(47);
  for (int round = 0; round < 200; ++round) {
    const std::string log = test_logs::random_log(random, random() % 3000);
    const std::vector<std::uint64_t> starts = {1, 2, 3, 7, std::uint64_t{1} << 62};
    std::vector<std::uint64_t> tracks = starts;
    test_logs::StringSource source(log);
    ItemReader reader(source, 64);
    reader.start(kAt);
    EventCounts counts;
    const ScanKind kind = round % 2 == 0 ? ScanKind::in_stretches : ScanKind::by_items;
    scan_log(kind, reader, counts, tracks, kAt);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      EventCounts from;
      from.calls = starts[i];
      test_logs::StringSource again(log);
      ItemReader plain(again, 64);
      plain.start(kAt);
      scan_log_by_items(plain, from, kAt);
      EXPECT_EQ(tracks[i], from.calls) << "from " << starts[i] << ", log ‹" << show(log) << "›";
    }
  }
}

// The offsets at which a clean scan reads.
std::set<std::uint64_t> read_offsets(const std::string& log, const ScanSettings& settings) {
  MemoryFiles host;
  host.add_file(kLog, log);
  EXPECT_EQ(scan(host, settings).error, std::nullopt);
  std::set<std::uint64_t> offsets;
  for (const MemoryFiles::CallRecord& call : host.calls()) {
    if (call.call == MemoryFiles::Call::read_at) offsets.insert(call.offset);
  }
  return offsets;
}

TEST(ScanInParts, EveryReadFailingInTurnFailsTheScan) {
  std::mt19937 random(53);
  std::string log = test_logs::random_log(random, 3000);
  std::replace(log.begin(), log.end(), '\x1A', ' ');
  for (const std::size_t threads : {2, 4, 16}) {
    const ScanSettings settings{.threads = threads, .part_size = 400, .block_size = 64};
    const std::set<std::uint64_t> offsets = read_offsets(log, settings);
    ASSERT_GT(offsets.size(), 3000u / 64);
    for (const std::uint64_t offset : offsets) {
      MemoryFiles host;
      host.add_file(kLog, log);
      const HostFailure failure{HostFailure::Kind::call_failed, {}, "/log", std::to_string(offset)};
      host.fail_read_at(offset, HostStatus::critical(11), failure);
      const Outcome outcome = scan(host, settings);
      EXPECT_EQ(outcome.error, (RunError{72, kAt}))
          << settings_text(settings) << ", read at " << offset;
      EXPECT_EQ(outcome.failure, failure) << settings_text(settings) << ", read at " << offset;
    }
  }
}

// Of two failing reads, the one earlier in the file is raised, with what the host told of it,
// whichever thread fails first.
TEST(ScanInParts, TheFirstFailingReadInFileOrderIsRaised) {
  std::mt19937 random(59);
  std::string log = test_logs::random_log(random, 4000);
  std::replace(log.begin(), log.end(), '\x1A', ' ');
  for (const std::size_t threads : {2, 4, 16}) {
    const ScanSettings settings{.threads = threads, .part_size = 500, .block_size = 64};
    const std::set<std::uint64_t> offsets = read_offsets(log, settings);
    for (int round = 0; round < 20; ++round) {
      // A read within the second part, and one within the last.
      std::vector<std::uint64_t> second, last;
      for (const std::uint64_t offset : offsets) {
        if (offset >= 600 && offset < 900) second.push_back(offset);
        if (offset >= 3600) last.push_back(offset);
      }
      ASSERT_FALSE(second.empty() || last.empty());
      MemoryFiles host;
      host.add_file(kLog, log);
      const HostFailure first{HostFailure::Kind::call_failed, {}, "/log", "the second part's"};
      host.fail_read_at(last[random() % last.size()], HostStatus::dos(5),
                        {HostFailure::Kind::call_failed, {}, "/log", "the last part's"});
      host.fail_read_at(second[random() % second.size()], HostStatus::critical(11), first);
      const Outcome outcome = scan(host, settings);
      EXPECT_EQ(outcome.error, (RunError{72, kAt})) << settings_text(settings);
      EXPECT_EQ(outcome.failure, first) << settings_text(settings);
    }
  }
}

// Nothing after the first Ctrl-Z is data: no read there can fail the scan, as the scan on one
// thread never makes one.
TEST(ScanInParts, NoReadAfterTheFirstCtrlZFailsTheScan) {
  std::mt19937 random(61);
  std::string log = test_logs::random_log(random, 5000);
  std::replace(log.begin(), log.end(), '\x1A', ' ');
  for (const std::size_t mark : {std::size_t{10}, std::size_t{700}, std::size_t{2500}}) {
    std::string marked = log;
    marked[mark] = '\x1A';
    const Outcome expected{reference::counts(marked), std::nullopt};
    for (const std::size_t threads : {2, 4, 16}) {
      const ScanSettings settings{.threads = threads, .part_size = 300, .block_size = 64};
      MemoryFiles host;
      host.add_file(kLog, marked);
      for (std::uint64_t offset = mark + 1; offset < marked.size(); ++offset) {
        host.fail_read_at(offset, HostStatus::critical(11));
      }
      EXPECT_EQ(scan(host, settings), expected) << settings_text(settings) << ", mark " << mark;
    }
  }
}

// The size is taken once: a log cut short after that gives the counts of what is left, one
// that grows the counts of what it held.
TEST(ScanInParts, ALogThatChangesSizeGivesTheCountsOfWhatWasRead) {
  std::mt19937 random(67);
  const std::string log = test_logs::random_log(random, 6000);
  for (const std::size_t threads : {2, 4, 16}) {
    for (const std::size_t left :
         {std::size_t{0}, std::size_t{1}, std::size_t{999}, std::size_t{3001}, std::size_t{5999}}) {
      const ScanSettings settings{.threads = threads, .part_size = 500, .block_size = 64};
      MemoryFiles host;
      host.add_file(kLog, log);
      host.after_size([&](MemoryFiles& files) { files.resize_file(kLog, left); });
      EXPECT_EQ(scan(host, settings),
                (Outcome{reference::counts(std::string_view(log).substr(0, left)), std::nullopt}))
          << settings_text(settings) << ", cut to " << left;
    }
    const ScanSettings settings{.threads = threads, .part_size = 500, .block_size = 64};
    MemoryFiles host;
    host.add_file(kLog, log);
    host.after_size([&](MemoryFiles& files) { files.resize_file(kLog, 2 * log.size(), ','); });
    EXPECT_EQ(scan(host, settings), (Outcome{reference::counts(log), std::nullopt}))
        << settings_text(settings) << ", grown";
  }
}

// A thread that cannot be started, or that can get no memory for a part, leaves its parts to
// the others, down to the calling thread alone; the counts are the same.
TEST(ScanInParts, ThreadsThatCannotStartOrGetMemoryLeaveTheirPartsToTheOthers) {
  struct Case {
    std::size_t threads;
    std::size_t starts;       // that succeed
    std::size_t with_memory;  // of the threads started
  };
  const Case cases[] = {
      {16, 0, SIZE_MAX}, {16, 3, SIZE_MAX}, {16, SIZE_MAX, 0},
      {16, SIZE_MAX, 5}, {4, 2, 1},         {2, SIZE_MAX, 0},
  };
  std::mt19937 random(71);
  const std::string log = test_logs::random_log(random, 30'000);
  const Outcome expected{reference::counts(log), std::nullopt};
  for (const Case& c : cases) {
    if (c.with_memory != SIZE_MAX && !allocation_faults::kReplacesOperatorNew) continue;
    for (const std::uint64_t part : {std::uint64_t{300}, std::uint64_t{4000}}) {
      const std::string name = std::to_string(c.threads) + " threads, " + std::to_string(c.starts) +
                               " starts, " + std::to_string(c.with_memory) +
                               " with memory, parts of " + std::to_string(part);
      FakeThreads threads(c.starts, c.with_memory);
      EXPECT_EQ(scan(log, {.threads = c.threads,
                           .part_size = part,
                           .block_size = 64,
                           .host_threads = &threads}),
                expected)
          << name;
      const std::size_t parts = (log.size() + part - 1) / part;
      EXPECT_EQ(threads.started(), std::min({c.starts, c.threads - 1, parts - 1})) << name;
    }
  }
}

// When the calling thread cannot get the memory of a part either, after the others have
// ended, the scan throws std::bad_alloc and leaves the counts as they were: the run scans
// again on one thread from them.
TEST(ScanInParts, NoMemoryForTheCallingThreadLeavesTheCountsAsTheyWere) {
  if (!allocation_faults::kReplacesOperatorNew) {
    GTEST_SKIP() << "this build's operator new cannot be replaced";
  }
  std::mt19937 random(73);
  const std::string log = test_logs::random_log(random, 30'000);
  MemoryFiles host;
  host.add_file(kLog, log);
  HostHandle handle = -1;
  ASSERT_TRUE(host.open_existing(kLog, &handle).ok());
  EventCounts before;
  before.calls = 5;
  before.zmodem_transfers = 7;
  for (const std::size_t failing : {0, 1, 5, 20, 60}) {
    FakeThreads starved(SIZE_MAX, 0);
    EventCounts counts = before;
    allocation_faults::arm(failing, false);
    EXPECT_THROW(
        scan_in_parts(host, handle, log.size(), counts, kAt,
                      {.threads = 8, .part_size = 300, .block_size = 64, .host_threads = &starved}),
        std::bad_alloc)
        << "allocations failing from " << failing;
    const std::size_t made = allocation_faults::disarm();
    EXPECT_GT(made, failing) << "allocations failing from " << failing;
    EXPECT_EQ(counts, before) << "allocations failing from " << failing;
  }
  host.close(handle);
}

// A thread is started only for a part it could take: a small log on many processors starts
// few.
TEST(ScanInParts, NoMoreThreadsStartThanThereAreParts) {
  std::mt19937 random(79);
  const std::string log = test_logs::random_log(random, 3'000);
  const Outcome expected{reference::counts(log), std::nullopt};
  struct Case {
    std::size_t threads;
    std::uint64_t part_size;
    std::size_t asked;  // starts: the parts, the calling thread's own among them, less one
  };
  const Case cases[] = {{16, 3'000, 0}, {16, 1'000, 2}, {16, 999, 3}, {2, 1'000, 1}, {4, 100, 3}};
  for (const Case& c : cases) {
    FakeThreads threads;
    EXPECT_EQ(scan(log, {.threads = c.threads, .part_size = c.part_size, .host_threads = &threads}),
              expected)
        << c.threads << " threads, parts of " << c.part_size;
    EXPECT_EQ(threads.asked(), c.asked) << c.threads << " threads, parts of " << c.part_size;
  }
}

// A part for each of eight a thread, rounded up, and none below 1 MiB.
TEST(ScanInParts, PartSizeGrowsWithTheLog) {
  struct Case {
    std::uint64_t size;
    std::size_t threads;
    std::uint64_t part_size;
  };
  const Case cases[] = {
      {0, 4, 1'048'576},
      {20'000'000, 4, 1'048'576},       // 625'000 a part would be below the least
      {1'073'741'824, 16, 8'388'608},   // 128 parts
      {1'073'741'825, 16, 8'388'609},   // rounded up: still 128 parts, not 129
      {1'073'741'824, 1, 134'217'728},  // 8 parts
      {1'073'741'824, 0, 134'217'728},  // no thread count: as one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(default_part_size(c.size, c.threads), c.part_size)
        << c.size << " bytes, " << c.threads << " threads";
  }
}

// When every thread runs short of memory, the calling one too, and the calling thread then gets
// it back for the joining, the parts that no thread took are scanned there: no count is lost.
TEST(ScanInParts, PartsThatNoThreadTookAreCountedWhenMemoryComesBack) {
  if (!allocation_faults::kReplacesOperatorNew) {
    GTEST_SKIP() << "this build's operator new cannot be replaced";
  }
  std::mt19937 random(83);
  const std::string log = test_logs::random_log(random, 30'000);
  const EventCounts expected = reference::counts(log);
  MemoryFiles host;
  host.add_file(kLog, log);
  HostHandle handle = -1;
  ASSERT_TRUE(host.open_existing(kLog, &handle).ok());
  std::size_t recovered = 0;  // runs in which the calling thread left a part and scanned it after
  for (std::size_t failing = 0;; ++failing) {
    // The started threads get no memory at all; of the calling thread's allocations, the one
    // counted `failing` fails, and no other.
    FakeThreads starved(SIZE_MAX, 0);
    EventCounts counts;
    bool threw = false;
    allocation_faults::arm(failing, true);
    try {
      scan_in_parts(host, handle, log.size(), counts, kAt,
                    {.threads = 8, .part_size = 300, .block_size = 64, .host_threads = &starved});
    } catch (const std::bad_alloc&) {
      threw = true;  // before the threads started: the run scans on one thread
    }
    const std::size_t made = allocation_faults::disarm();
    if (failing >= made) break;
    if (threw) {
      EXPECT_EQ(counts, EventCounts{}) << "allocation " << failing << " failing";
    } else {
      EXPECT_EQ(counts, expected) << "allocation " << failing << " failing";
      ++recovered;
    }
  }
  EXPECT_GT(recovered, 0u);
  host.close(handle);
}

// A log is scanned in parts from the threshold's size on (4 MiB unless set), on one thread
// below it.
TEST(ScanInParts, LogsFromTheThresholdsSizeOnAreScannedInParts) {
  struct Case {
    std::uint64_t threshold;
    std::size_t size;
    bool in_parts;
  };
  const Case cases[] = {
      {4096, 4095, false},
      {4096, 4096, true},
      {4096, 4097, true},
      {kMinSizeForThreads, 4'194'303, false},
      {kMinSizeForThreads, 4'194'304, true},
  };
  std::mt19937 random(97);
  const std::string longest = test_logs::random_log(random, 4'194'304);
  for (const Case& c : cases) {
    const std::string log = longest.substr(0, c.size);
    MemoryFiles host;
    host.add_file(kLog, log);
    ChannelTable channels(host, 4096);
    channels.open_for_reading(1, kLog, kAt);
    FakeThreads threads;
    EventCounts counts;
    scan_whole_log(channels, 1, counts, kAt,
                   {.threads = 4,
                    .min_size_for_threads = c.threshold,
                    .part_size = 1024,
                    .host_threads = &threads});
    const auto& calls = host.calls();
    const bool positioned = std::any_of(calls.begin(), calls.end(), [](const auto& call) {
      return call.call == MemoryFiles::Call::read_at;
    });
    EXPECT_EQ(positioned, c.in_parts) << c.size << " bytes, threshold " << c.threshold;
    EXPECT_EQ(counts, reference::counts(log)) << c.size << " bytes, threshold " << c.threshold;
    channels.close_all_channels();
  }
}

// A thread searches no part that its last part has read through already: on one thread the
// log is read about once, though its line ends lie parts apart, whatever the blocks.
TEST(ScanInParts, NoPartIsSearchedAgainByTheThreadThatReadIt) {
  std::string log;
  while (log.size() < 4'000'000) {
    log += std::string(900'000, 'x') + "\r\nZmodem";
  }
  for (const std::size_t block : {std::size_t{64}, std::size_t{4096}}) {
    const ScanSettings settings{.threads = 1, .part_size = 262'144, .block_size = block};
    MemoryFiles host;
    host.add_file(kLog, log);
    ASSERT_EQ(scan(host, settings), (Outcome{reference::counts(log), std::nullopt}));
    std::uint64_t read = 0;
    for (const MemoryFiles::CallRecord& call : host.calls()) {
      if (call.call == MemoryFiles::Call::read_at)
        read += std::min<std::uint64_t>(
            call.size, log.size() - std::min<std::uint64_t>(call.offset, log.size()));
    }
    EXPECT_LE(read, log.size() + log.size() / 4)
        << read << " bytes read of " << log.size() << ", blocks of " << block;
  }
}

}  // namespace
}  // namespace actrep
