#include "testing/scan_paths.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "report/event_counts.h"
#include "scan/item_classes.h"
#include "scan/keyword_matcher.h"
#include "scan/log_scan.h"
#include "scan/scan_in_parts.h"
#include "scan/stretch_pass.h"
#include "support/item_reader.h"
#include "testing/item_cases.h"
#include "testing/reference_scan.h"
#include "testing/test_logs.h"

namespace actrep::reference {
namespace {

// Serves one log, held as a view, to the scan in parts: positioned reads only, each without a
// record kept (MemoryFiles' records and its lock cost a small-block scan more than the scan).
class ViewFiles final : public HostFiles {
 public:
  static constexpr HostHandle kLog = 3;
  explicit ViewFiles(std::string_view bytes) : bytes_(bytes) {}
  HostStatus open_existing(std::string_view, HostHandle*) override { return refused(); }
  HostStatus create(std::string_view, HostHandle*) override { return refused(); }
  HostStatus read(HostHandle, char*, std::size_t, std::size_t*) override { return refused(); }
  HostStatus write(HostHandle, const char*, std::size_t, std::size_t*) override {
    return refused();
  }
  HostStatus close(HostHandle) override { return refused(); }
  HostStatus read_at(HostHandle handle, std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t* got, HostFailure&) override {
    *got = 0;
    if (handle != kLog) return HostStatus::dos(dos_code::kInvalidHandle);
    if (offset >= bytes_.size()) return HostStatus::success();
    *got = std::min<std::uint64_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, *got);
    return HostStatus::success();
  }
  HostStatus size(HostHandle handle, std::uint64_t* bytes) override {
    if (handle != kLog) return HostStatus::dos(dos_code::kInvalidHandle);
    *bytes = bytes_.size();
    return HostStatus::success();
  }

 private:
  // The scan in parts makes no other call: one would be a fault of the check.
  static HostStatus refused() { return HostStatus::dos(dos_code::kAccessDenied); }

  std::string_view bytes_;
};

// Further start values of calls that the scan follows beside the count's own: the values
// around the "READY" rule's floor, and one that no log can bring down to it.
constexpr std::array<std::uint64_t, 4> kCallsStarts = {1, 2, 7, std::uint64_t{1} << 62};

std::string settings_text(const ScanPathSettings& s) {
  return " (" + std::string(simd_level_name(s.level)) + ", blocks of " +
         std::to_string(s.block_size) + ", parts of " + std::to_string(s.part_size) + ")";
}

// The counters in which two counts differ, by keyword.
std::string counts_difference(const EventCounts& got, const EventCounts& expected) {
  std::string text;
  for (const KeywordRule& rule : keyword_rules) {
    if (rule.counter == &EventCounts::calls && rule.action != KeywordAction::increment) continue;
    const std::uint64_t g = got.*rule.counter;
    const std::uint64_t e = expected.*rule.counter;
    if (g == e) continue;
    text += (text.empty() ? "" : ", ") +
            std::string(rule.counter == &EventCounts::calls ? "calls" : rule.keyword) + " " +
            std::to_string(g) + " instead of " + std::to_string(e);
  }
  return text;
}

std::string check_items(std::string_view log, const ScanPathSettings& settings,
                        const std::vector<std::string>& expected) {
  test_logs::ViewSource source(log);
  ItemReader reader(source, settings.block_size);
  reader.start(0);
  std::size_t count = 0;
  do {
    const std::optional<std::string_view> item = reader.read_item(0);
    if (!item) continue;
    if (count >= expected.size()) return "the reader gave an item more than the reference";
    if (*item != expected[count]) {
      return "item " + std::to_string(count) + " is ‹" + show(*item) + "›, expected ‹" +
             show(expected[count]) + "›";
    }
    ++count;
  } while (!reader.at_end(0));
  if (count != expected.size()) {
    return "the reader gave " + std::to_string(count) + " items, the reference " +
           std::to_string(expected.size());
  }
  return {};
}

// The candidates must hold every keyword that lies in the stretch: for the hyphens' rule the
// first byte of each run of fourteen or more, counted from the stretch's first byte.
std::string check_candidates(std::string_view log, SimdLevel level) {
  const std::size_t size = log.size();
  // Past the end, hyphens: a run that the end cuts must not give a candidate beyond it.
  std::vector<char> data(log.begin(), log.end());
  data.resize(size + kMatcherReadsPast, '-');
  PassOutputs pass = agreeing_pass_outputs(level, data.data(), size);
  if (!pass.difference.empty()) return pass.difference;
  const std::vector<std::uint32_t>& alone = pass.candidates;
  const std::size_t count = alone.size();
  const std::size_t windows = (size + 63) / 64;
  const ItemClassMasks classes{pass.masks.data(), pass.masks.data() + pass.windows,
                               pass.masks.data() + 2 * pass.windows};
  for (std::size_t i = 0; i < count; ++i) {
    if (alone[i] >= size || (i > 0 && alone[i] <= alone[i - 1])) {
      return "candidate " + std::to_string(i) + " at " + std::to_string(alone[i]) +
             " is out of order or past the end";
    }
  }
  const auto is_candidate = [&](std::size_t position) {
    return std::binary_search(alone.begin(), alone.begin() + count, position);
  };
  const std::string_view hyphens = keyword_rules[kHyphenRule].keyword;
  for (std::size_t p = 0; p < size; ++p) {
    if (log[p] != '-' || (p > 0 && log[p - 1] == '-')) continue;
    if (log.substr(p, hyphens.size()) == hyphens && !is_candidate(p)) {
      return "no candidate at the run of hyphens at " + std::to_string(p);
    }
  }
  for (std::size_t rule = kHyphenRule + 1; rule < keyword_rules.size(); ++rule) {
    const std::string_view keyword = keyword_rules[rule].keyword;
    for (std::size_t p = log.find(keyword); p != std::string_view::npos;
         p = log.find(keyword, p + 1)) {
      if (!is_candidate(p)) {
        return "no candidate at ‹" + std::string(keyword) + "› at " + std::to_string(p);
      }
    }
  }
  // The byte classes, each window's bits of its valid bytes only.
  for (std::size_t w = 0; w < windows; ++w) {
    std::uint64_t separators = 0, quotes = 0, spaces = 0;
    for (std::size_t i = 0; i < 64 && w * 64 + i < size; ++i) {
      const char c = log[w * 64 + i];
      separators |= std::uint64_t{c == ',' || c == '\r' || c == '\n'} << i;
      quotes |= std::uint64_t{c == '"'} << i;
      spaces |= std::uint64_t{c == ' '} << i;
    }
    if (classes.separators[w] != separators || classes.quotes[w] != quotes ||
        classes.spaces[w] != spaces) {
      return "the byte classes of window " + std::to_string(w) + " differ";
    }
  }
  return {};
}

// What calls ends at from each of kCallsStarts, by the rules on calls applied to the
// reference's items in turn.
std::array<std::uint64_t, kCallsStarts.size()> calls_from_starts(
    const std::vector<std::string>& items) {
  std::array<std::uint64_t, kCallsStarts.size()> calls = kCallsStarts;
  for (const std::string& item : items) {
    const bool hyphens = item.find(keyword_rules[kHyphenRule].keyword) != std::string::npos;
    const bool ready = item.find(keyword_rules[kReadyRule].keyword) != std::string::npos;
    for (std::uint64_t& c : calls) {
      c += hyphens;
      if (ready && c > 1) --c;
    }
  }
  return calls;
}

// The counts of scan_log of `kind`, with calls followed from kCallsStarts as well.
std::string check_scan(std::string_view log, ScanKind kind, const ScanPathSettings& settings,
                       const EventCounts& expected,
                       const std::array<std::uint64_t, kCallsStarts.size()>& expected_calls) {
  const char* name = kind == ScanKind::in_stretches ? "the scan in stretches" : "the item loop";
  test_logs::ViewSource source(log);
  ItemReader reader(source, settings.block_size);
  reader.start(0);
  EventCounts got;
  std::array<std::uint64_t, kCallsStarts.size()> calls = kCallsStarts;
  scan_log(kind, reader, got, calls, 0, settings.level);
  if (got != expected) return std::string(name) + ": " + counts_difference(got, expected);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] != expected_calls[i]) {
      return std::string(name) + ": calls from " + std::to_string(kCallsStarts[i]) + " end at " +
             std::to_string(calls[i]) + " instead of " + std::to_string(expected_calls[i]);
    }
  }
  return {};
}

constexpr std::uint64_t kMaxParts = 8;

std::string check_parts(std::string_view log, const ScanPathSettings& settings,
                        const EventCounts& expected) {
  ViewFiles host(log);
  EventCounts got;
  // Each part costs a search for its start and a reader of its own: a long log is cut into a
  // bounded number of parts, and short ones give the parts of a byte or a few.
  const std::uint64_t part_size =
      std::max<std::uint64_t>(settings.part_size, (log.size() + kMaxParts - 1) / kMaxParts);
  scan_in_parts(host, ViewFiles::kLog, log.size(), got, 0,
                {.threads = 1,
                 .part_size = part_size,
                 .block_size = settings.block_size,
                 .level = settings.level,
                 .kind = ScanKind::in_stretches});
  if (got != expected) return "the scan in parts: " + counts_difference(got, expected);
  return {};
}

}  // namespace

PassOutputs agreeing_pass_outputs(SimdLevel level, const char* data, std::size_t size) {
  PassOutputs out;
  out.windows = size / 64 + 1;
  const std::size_t windows = out.windows;
  const auto classes_in = [windows](std::vector<std::uint64_t>& m) {
    return ItemClassMasks{m.data(), m.data() + windows, m.data() + 2 * windows};
  };
  out.candidates.resize(keyword_hit_room(size));
  out.masks.resize(3 * windows);
  std::vector<std::uint32_t> with_classes(keyword_hit_room(size));
  std::vector<std::uint64_t> masks_alone(3 * windows);
  std::vector<std::uint64_t> candidate_windows(windows);
  const std::size_t count = find_keyword_candidates(level, data, size, out.candidates.data());
  const std::size_t count_with_classes = find_candidates_and_classes(
      level, data, size, with_classes.data(), classes_in(out.masks), candidate_windows.data());
  out.candidates.resize(count);
  classify_stretch(level, data, size, classes_in(masks_alone));
  std::vector<std::uint64_t> windows_of_positions(windows);
  for (const std::uint32_t position : out.candidates) {
    windows_of_positions[position / 64] |= std::uint64_t{1} << (position % 64);
  }
  if (count != count_with_classes ||
      !std::equal(out.candidates.begin(), out.candidates.end(), with_classes.begin())) {
    out.difference = "the candidates found with the classes differ from those found alone";
  } else if (masks_alone != out.masks) {
    out.difference = "the classes found alone differ from those found with the candidates";
  } else if (candidate_windows != windows_of_positions) {
    out.difference = "the windows' masks of candidates differ from the candidates' positions";
  }
  return out;
}

std::string check_scan_paths(std::string_view log, const ScanPathSettings& settings) {
  const std::vector<std::string> expected_items = items(log);
  const unsigned paths = settings.paths;
  std::string difference;
  if (paths & kItemPath) difference = check_items(log, settings, expected_items);
  if (difference.empty() && (paths & kCandidatePath)) {
    difference = check_candidates(log, settings.level);
  }
  const EventCounts expected = counts(expected_items);
  const auto expected_calls = calls_from_starts(expected_items);
  for (const auto& [path, kind] : {std::pair{kStretchPath, ScanKind::in_stretches},
                                   std::pair{kItemLoopPath, ScanKind::by_items}}) {
    if (difference.empty() && (paths & path)) {
      difference = check_scan(log, kind, settings, expected, expected_calls);
    }
  }
  if (difference.empty() && (paths & kPartPath)) difference = check_parts(log, settings, expected);
  if (!difference.empty()) difference += settings_text(settings);
  return difference;
}

}  // namespace actrep::reference
