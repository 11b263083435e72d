// Benchmarks of the scan's parts on a generated log held in memory, each at every SIMD level
// the machine has: the splitter alone and the keyword matcher alone, on one block of the log
// (as the scan finds it, fresh in the cache after the read), and the whole scan and the scan
// that reads one item at a time, on the whole log (8 MiB, read 256 KiB at a time from memory).
// Throughput is in bytes of log per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "log_generator.h"
#include "scan/item_splitter.h"
#include "scan/keyword_matcher.h"
#include "scan/log_scan.h"
#include "scan/simd_level.h"
#include "scan/stretch_pass.h"
#include "support/item_reader.h"
#include "testing/test_logs.h"

namespace actrep {
namespace {

constexpr std::size_t kLogSize = 8 << 20;
constexpr std::size_t kBlockSize = 256 * 1024;

// The log, with the readable bytes after it that vector code may load.
const std::string& padded_log() {
  static const std::string log = [] {
    std::string bytes = bench::generate_log(kLogSize);
    bytes.append(ItemReader::kPadding, '\0');
    return bytes;
  }();
  return log;
}

// The splitter alone on one block, stretch by stretch (classifying the bytes itself); past a
// stretch that it takes nothing of, it goes on after the next line end.
void BM_Splitter(benchmark::State& state) {
  const auto level = static_cast<SimdLevel>(state.range(0));
  const std::string& log = padded_log();
  ItemSplitter splitter(level);
  for (auto _ : state) {
    std::size_t taken = 0;
    while (taken < kBlockSize) {
      const std::size_t size = std::min(kBlockSize - taken, ItemSplitter::kMaxStretch);
      const ItemSplitter::Result split = splitter.split(log.data() + taken, size);
      taken += split.frontier;
      if (split.frontier == 0) {
        const std::size_t line_end = log.find('\n', taken);
        taken = line_end == std::string::npos ? kBlockSize : line_end + 1;
      }
    }
    benchmark::DoNotOptimize(splitter.key_at(0));
  }
  state.SetBytesProcessed(state.iterations() * kBlockSize);
  state.SetLabel(std::string(simd_level_name(level)));
}

// The matcher's pass as the scan makes it, on one block, stretch by stretch: the kernel finds
// the candidates (and classifies the bytes for the splitter on the way), then each candidate
// is compared with its keyword.
void BM_Matcher(benchmark::State& state) {
  const auto level = static_cast<SimdLevel>(state.range(0));
  const std::string& log = padded_log();
  std::vector<std::uint32_t> candidates(keyword_hit_room(ItemSplitter::kMaxStretch));
  constexpr std::size_t kWindows = ItemSplitter::kMaxStretch / 64;
  std::vector<std::uint64_t> masks(3 * kWindows);
  std::vector<std::uint64_t> candidate_windows(kWindows);
  const ItemClassMasks classes = {masks.data(), masks.data() + kWindows,
                                  masks.data() + 2 * kWindows};
  std::size_t hits = 0;
  for (auto _ : state) {
    for (std::size_t taken = 0; taken < kBlockSize; taken += ItemSplitter::kMaxStretch) {
      const char* stretch = log.data() + taken;
      const std::size_t size = std::min(kBlockSize - taken, ItemSplitter::kMaxStretch);
      const std::size_t found = find_candidates_and_classes(level, stretch, size, candidates.data(),
                                                            classes, candidate_windows.data());
      for (std::size_t i = 0; i < found; ++i) {
        hits += keyword_at(stretch, candidates[i]) != kNoKeyword;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(state.iterations() * kBlockSize);
  state.counters["bytes/hit"] = static_cast<double>(state.iterations() * kBlockSize) / hits;
  state.SetLabel(std::string(simd_level_name(level)));
}

// Times `scan` over the whole log, read through an ItemReader from memory.
template <typename Scan>
void time_scan(benchmark::State& state, Scan scan) {
  const std::string_view log(padded_log().data(), kLogSize);
  for (auto _ : state) {
    test_logs::ViewSource source(log);
    ItemReader reader(source, kBlockSize);
    reader.start(0);
    EventCounts counts;
    scan(reader, counts);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(state.iterations() * kLogSize);
}

void BM_Scan(benchmark::State& state) {
  const auto level = static_cast<SimdLevel>(state.range(0));
  time_scan(state, [level](ItemReader& reader, EventCounts& counts) {
    scan_log(reader, counts, 0, level);
  });
  state.SetLabel(std::string(simd_level_name(level)));
}

void BM_ScanByItems(benchmark::State& state) {
  time_scan(state,
            [](ItemReader& reader, EventCounts& counts) { scan_log_by_items(reader, counts, 0); });
}

void each_level(benchmark::internal::Benchmark* b) {
  for (SimdLevel level : available_simd_levels()) b->Arg(static_cast<int>(level));
}

BENCHMARK(BM_Splitter)->Apply(each_level)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Matcher)->Apply(each_level)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scan)->Apply(each_level)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanByItems)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace actrep

BENCHMARK_MAIN();
