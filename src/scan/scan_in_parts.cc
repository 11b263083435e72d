#include "scan/scan_in_parts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "scan/keyword_matcher.h"
#include "scan/log_scan.h"
#include "scan/scan_kernels.h"
#include "support/failure_text.h"
#include "support/item_reader.h"
#include "support/system_call.h"

namespace actrep {
namespace {

// The host copies from the page cache fastest into a page-aligned block from a page-aligned
// offset: a part's first read stops at such an offset, so that every later one starts at one.
constexpr std::uint64_t kPage = 4096;
// A calls count that no part can bring down to 1: the part's d is what it ends with, less this.
constexpr std::uint64_t kManyCalls = std::uint64_t{1} << 62;

// A positioned read; what the host tells of its failure goes with the error it raises.
void read_at(HostFiles& files, HostHandle handle, std::uint64_t offset, char* buffer,
             std::size_t size, std::size_t* got, Location at) {
  HostFailure failure;
  if (const ErrorNumber error =
          error_number_of_host_status(files.read_at(handle, offset, buffer, size, got, failure))) {
    throw RunError{error, at, {}, std::move(failure)};
  }
}

// The reads of a part's start after its first page: a part that holds no line end is read to
// its end, in reads of this size.
constexpr std::size_t kSearchRead = std::size_t{64} << 10;

// Where a part may begin: the first offset p in [from, before), p < size, whose byte follows
// a CR or LF and is neither; nothing when there is none. Reads from the page that holds the
// byte before `from`; past that page, into a buffer of its own, taken only then.
std::optional<std::uint64_t> find_part_start(HostFiles& files, HostHandle handle,
                                             std::uint64_t from, std::uint64_t before,
                                             std::uint64_t size, const ScanKernels& kernels,
                                             Location at) {
  std::array<char, kPage> piece;
  std::unique_ptr<char[]> larger;
  char* buffer = piece.data();
  std::size_t capacity = kPage;
  before = std::min(before, size);
  std::uint64_t offset = (from - 1) / kPage * kPage;
  char previous = 0;  // the byte before `offset`, once one was read
  while (offset < before) {
    std::size_t got = 0;
    read_at(files, handle, offset, buffer, std::min<std::uint64_t>(capacity, size - offset), &got,
            at);
    if (got == 0) return std::nullopt;  // the file has shrunk
    // The bytes read from `from` on and before `before`.
    const std::uint64_t end = std::min(offset + got, before);
    if (end > from) {
      const std::size_t first = static_cast<std::size_t>(std::max(offset, from) - offset);
      const std::size_t count = static_cast<std::size_t>(end - offset) - first;
      const std::size_t start =
          kernels.find_line_start(buffer + first, count, first == 0 ? previous : buffer[first - 1]);
      if (start < count) return offset + first + start;
    }
    previous = buffer[got - 1];
    offset += got;
    if (larger == nullptr && offset < before) {
      larger = std::make_unique<char[]>(kSearchRead);
      buffer = larger.get();
      capacity = kSearchRead;
    }
  }
  return std::nullopt;
}

// The parts in which a thread's search found no place where a part may begin, shared by the
// threads. A part's reader that reads on past its end into them need not search them again;
// the joining stays exact whatever is marked, as a part without a start is not counted and
// the part before it reads on through it.
class StartlessParts {
 public:
  StartlessParts(std::size_t parts, std::uint64_t part_size, std::uint64_t size)
      : marks_(parts), part_size_(part_size), size_(size) {}

  void mark(std::size_t part) { marks_[part].store(true, std::memory_order_relaxed); }
  // Whether the part that holds `offset` is known to hold no start.
  bool part_known_startless(std::uint64_t offset) const {
    const std::uint64_t part = offset / part_size_;
    return part < marks_.size() && marks_[part].load(std::memory_order_relaxed);
  }
  // Where the part that holds `offset` ends.
  std::uint64_t end_of_part(std::uint64_t offset) const {
    return std::min(size_, (offset / part_size_ + 1) * part_size_);
  }

 private:
  std::vector<std::atomic<bool>> marks_;
  std::uint64_t part_size_;
  std::uint64_t size_;
};

// The bytes of one part for its reader, read with positioned reads from `begin`: up to `limit`
// exactly, or, when `search` is set, up to the first place at or after `limit` where a part
// may begin (find_part_start's rule), and never past `size`.
class PartSource final : public ByteSource {
 public:
  PartSource(HostFiles& files, HostHandle handle, std::uint64_t begin, std::uint64_t limit,
             bool search, std::uint64_t size, const ScanKernels& kernels,
             const StartlessParts& startless)
      : files_(files),
        handle_(handle),
        position_(begin),
        limit_(search ? limit : std::min(limit, size)),
        search_(search),
        size_(size),
        kernels_(kernels),
        startless_(startless) {}

  std::size_t read_block(char* buffer, std::size_t size, Location at) override {
    if (done_) return 0;
    const std::uint64_t stop = search_ ? size_ : limit_;
    if (position_ >= stop) return finish(position_ < size_);
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, stop - position_));
    if (first_ && position_ % kPage != 0) {
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, kPage - position_ % kPage));
    }
    first_ = false;
    std::size_t got = 0;
    read_at(files_, handle_, position_, buffer, want, &got, at);
    if (got == 0) {
      shrunk_ = true;  // the data ends here, whatever the size said
      return finish(false);
    }
    if (search_ && position_ + got > limit_) {
      // The part ends at the first byte at or after limit_ that follows a line end and is
      // none. The parts whose own search found no such byte are not searched again: in a log
      // without line ends, that is all of the rest.
      std::size_t from = limit_ > position_ ? static_cast<std::size_t>(limit_ - position_) : 0;
      while (from < got) {
        const std::uint64_t part_end = startless_.end_of_part(position_ + from);
        const std::size_t to =
            static_cast<std::size_t>(std::min<std::uint64_t>(got, part_end - position_));
        if (!startless_.part_known_startless(position_ + from)) {
          const std::size_t i =
              from + kernels_.find_line_start(buffer + from, to - from,
                                              from == 0 ? previous_ : buffer[from - 1]);
          if (i < to) {
            position_ += i;
            if (i == 0) return finish(true);
            finish(true);
            return i;
          }
        }
        from = to;
      }
    }
    previous_ = buffer[got - 1];
    position_ += got;
    return got;
  }

  bool ends_a_part() const override { return part_end_; }
  // Where the part's bytes end: once the reader is at its end, where the next part begins.
  std::uint64_t end() const { return position_; }
  bool shrunk() const { return shrunk_; }

 private:
  std::size_t finish(bool part_end) {
    done_ = true;
    part_end_ = part_end;
    return 0;
  }

  HostFiles& files_;
  HostHandle handle_;
  std::uint64_t position_;
  std::uint64_t limit_;
  bool search_;
  std::uint64_t size_;
  const ScanKernels& kernels_;
  const StartlessParts& startless_;
  bool first_ = true;
  bool done_ = false;
  bool part_end_ = false;
  bool shrunk_ = false;
  char previous_ = 0;  // the last byte handed out
};

// What the scan of one part found.
struct PartResult {
  bool scanned = false;  // false: the part holds no byte, or lies after the end of the data
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  EventCounts counts;  // calls as the part leaves a count of 0
  std::uint64_t calls_from_one = 0;
  std::uint64_t calls_from_many = 0;
  std::optional<std::uint64_t> cut;  // where the item that its end cut begins
  bool ends_data = false;            // a Ctrl-Z, or the file ended early
  std::optional<RunError> error;     // its first failing read
  std::exception_ptr failure;        // anything else that went wrong
  bool left = false;                 // left to the joining, for want of memory
};

struct Part {
  std::uint64_t begin;
  std::uint64_t limit;
  bool search;  // the part ends at the first place a part may begin at or after limit
};

// Scans one part with calls starting at `calls`, and following the calls counter from each start
// value in `followed_calls` as well.
PartResult scan_part(HostFiles& files, HostHandle handle, std::uint64_t size, const Part& part,
                     std::uint64_t calls, std::span<std::uint64_t> followed_calls,
                     const ScanSettings& settings, const StartlessParts& startless, Location at) {
  PartResult result;
  result.scanned = true;
  result.begin = part.begin;
  result.counts.calls = calls;
  PartSource source(files, handle, part.begin, part.limit, part.search, size,
                    scan_kernels(settings.level), startless);
  ItemReader reader(source, settings.block_size);
  reader.start(at);
  scan_log(settings.kind, reader, result.counts, followed_calls, at, settings.level);
  result.end = source.end();
  if (const std::optional<std::uint64_t> cut = reader.cut_item()) result.cut = part.begin + *cut;
  result.ends_data = reader.ended_at_mark() || source.shrunk();
  return result;
}

// Adds what a part counted to `counts`: calls from the count it left each start value with,
// or, when the part was scanned from the count of `counts` itself, its own.
void join_part(EventCounts& counts, const PartResult& part, bool from_these_counts = false) {
  const std::uint64_t calls = counts.calls;
  if (calls == 0 || from_these_counts) {
    counts.calls = part.counts.calls;
  } else {
    const auto d = static_cast<std::int64_t>(part.calls_from_many - kManyCalls);
    counts.calls = static_cast<std::uint64_t>(std::max(
        static_cast<std::int64_t>(calls) + d, static_cast<std::int64_t>(part.calls_from_one)));
  }
  for (std::size_t rule = kReadyRule + 1; rule < keyword_rules.size(); ++rule) {
    counts.*keyword_rules[rule].counter += part.counts.*keyword_rules[rule].counter;
  }
}

// A thread's start: runs the scan's work, a callable of type Work.
template <typename Work>
void run_work(void* work) {
  (*static_cast<Work*>(work))();
}

}  // namespace

std::uint64_t default_part_size(std::uint64_t size, std::size_t threads) {
  const std::uint64_t parts = std::max<std::uint64_t>(threads, 1) * kPartsPerThread;
  return std::max(kMinPartSize, (size + parts - 1) / parts);
}

void scan_in_parts(HostFiles& files, HostHandle handle, std::uint64_t size, EventCounts& counts,
                   Location at, const ScanSettings& settings) {
  const std::uint64_t part_size = std::max<std::uint64_t>(
      settings.part_size != 0 ? settings.part_size : default_part_size(size, settings.threads), 1);
  const std::size_t parts =
      static_cast<std::size_t>(std::max<std::uint64_t>((size + part_size - 1) / part_size, 1));
  std::vector<PartResult> results(parts);
  StartlessParts startless(parts, part_size, size);
  const ScanKernels& kernels = scan_kernels(settings.level);
  std::atomic<std::size_t> next{0};
  // The first part known to end the data or to fail: no later one is needed.
  std::atomic<std::size_t> last_needed{parts};
  auto limit_of = [&](std::size_t k) { return std::min(size, k * part_size + part_size); };

  auto leave = [](PartResult& result) {
    result = {};
    result.left = true;
  };

  // Each thread takes the next part until none is left. Nothing escapes it: what goes wrong
  // is kept with the part, for the joining below to raise in file order. A thread that cannot
  // get the memory of a part, its own or the host's for a read, leaves it to the joining and
  // takes no more: the threads that can take the rest, and the memory it held is theirs.
  // A part that holds no place to begin is marked so: the part before reads on through it
  // without searching it again. In a log without line ends the threads so search all the
  // parts but the first at once, each part once, while the first part's thread reads through
  // them all. A part that lies before the end of this thread's last part is not searched:
  // that part has read it.
  auto work = [&] {
    std::uint64_t reached = 0;  // where this thread's last part ended
    for (std::size_t k = next++; k < parts; k = next++) {
      if (k > last_needed.load() || limit_of(k) <= reached) continue;
      PartResult& result = results[k];
      try {
        std::uint64_t begin = 0;
        if (k > 0) {
          const std::optional<std::uint64_t> start =
              find_part_start(files, handle, k * part_size, limit_of(k), size, kernels, at);
          if (!start) {
            startless.mark(k);
            continue;
          }
          begin = *start;
        }
        std::array<std::uint64_t, 2> followed_calls = {1, kManyCalls};
        result = scan_part(files, handle, size, {begin, limit_of(k), k + 1 < parts}, 0,
                           followed_calls, settings, startless, at);
        result.calls_from_one = followed_calls[0];
        result.calls_from_many = followed_calls[1];
        reached = result.end;
        if (!result.ends_data) continue;
      } catch (RunError& error) {
        if (error.number == error_number::kHostOutOfMemory) return leave(result);
        result.scanned = true;
        result.error = std::move(error);  // a move: nothing is taken from the heap here
      } catch (const std::bad_alloc&) {
        return leave(result);
      } catch (...) {
        result.scanned = true;
        result.failure = std::current_exception();
      }
      std::size_t known = last_needed.load();
      while (k < known && !last_needed.compare_exchange_weak(known, k)) {
      }
    }
  };
  if (settings.host_threads != nullptr) {
    HostThreads& threads = *settings.host_threads;
    // A thread more than there are parts would find none left: its start is all it costs.
    for (std::size_t t = 1; t < std::min(settings.threads, parts); ++t) {
      // The threads started so far, and this one, take all the parts.
      if (!threads.start(&run_work<decltype(work)>, &work)) break;
    }
    work();
    threads.join_all();
  } else {
    work();
  }
  // Parts that no thread took, when every one ran short of memory, are left to the joining.
  for (std::size_t k = std::min(next.load(), parts); k < parts; ++k) results[k].left = true;

  // Joined in file order, into counts of their own until the end: a scan that fails leaves
  // `counts` as it was. `resume` is where the next item begins; a part that begins elsewhere
  // (after a cut item, or when the file changed under the scan), or that was left, is scanned
  // again from there, on this thread alone.
  EventCounts joined = counts;
  std::uint64_t resume = 0;
  for (std::size_t k = 0; k < parts; ++k) {
    PartResult& part = results[k];
    Part again{resume, part.end, false};
    if (part.left) {
      if (resume >= limit_of(k)) continue;  // read by a part before it
      again = {resume, limit_of(k), k + 1 < parts};
    } else {
      if (!part.scanned) continue;
      if (part.failure) std::rethrow_exception(part.failure);
      if (part.error) throw std::move(*part.error);  // a move: it takes no memory
      if (part.end <= resume) continue;              // already read by a part before it
      if (part.begin == resume) {
        join_part(joined, part);
        if (part.ends_data) break;
        resume = part.cut.value_or(part.end);
        continue;
      }
    }
    const PartResult scanned =
        scan_part(files, handle, size, again, joined.calls, {}, settings, startless, at);
    join_part(joined, scanned, true);
    if (scanned.ends_data) break;
    resume = scanned.cut.value_or(scanned.end);
  }
  counts = joined;
}

// The room held for the scan on one thread during a scan in parts: more than that scan's own
// buffers, since the heap grows by more than a block at a time (or by 1 MiB at once where it
// cannot grow in place).
constexpr std::size_t kRoomForOneThread = std::size_t{1} << 20;

void scan_whole_log(ChannelTable& channels, ChannelNumber number, EventCounts& counts, Location at,
                    const ScanSettings& settings) {
  ItemReader& reader = channels.reader(number, at);
  const std::optional<ChannelTable::HostFile> file = channels.host_file(number, at);
  std::uint64_t size = 0;
  if (settings.threads <= 1 || settings.host_threads == nullptr || !file ||
      reader.position() != 0 || !file->files.size(file->handle, &size).ok() ||
      size < settings.min_size_for_threads) {
    scan_log(settings.kind, reader, counts, {}, at, settings.level);
    return;
  }
  // Room for the scan on one thread that follows a scan in parts that ran out of memory: the
  // parts' buffers, freed in another order than they were taken, leave the heap so that the
  // scan on one thread would need more than it needs as the run's only scan, and under a limit
  // on the address space that a run on one thread just fits it would fail. The room is address
  // space only (its pages are never touched), held while the parts are scanned and given back
  // before the scan on one thread; where even it cannot be had, the log is scanned on one
  // thread at once.
  // (operator new called by name: a new-expression whose memory is never used may be left out.)
  struct GiveBack {
    void operator()(void* room) const { ::operator delete(room); }
  };
  std::unique_ptr<void, GiveBack> room(::operator new(kRoomForOneThread, std::nothrow));
  if (!room) {
    scan_log(settings.kind, reader, counts, {}, at, settings.level);
    return;
  }
  try {
    scan_in_parts(file->files, file->handle, size, counts, at, settings);
    return;
  } catch (RunError& error) {
    // A positioned read failed: the sysop learns which file the run could not read. (Moved,
    // not copied: the error cannot turn into a lack of memory here.)
    if (error.number != error_number::kHostOutOfMemory) {
      throw explained(std::move(error), "read", file->label, file->dos_name);
    }
  } catch (const std::bad_alloc&) {
  }
  // Even this thread alone could not get the memory of a part, on top of the parts' table and
  // the reader the channel holds. The channel's reader still stands at the start of the data:
  // the scan on one thread needs no more memory than a run on one thread, and fails as that
  // run would.
  room.reset();
  scan_log(settings.kind, reader, counts, {}, at, settings.level);
}

}  // namespace actrep
