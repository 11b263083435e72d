/*
 * Keeps files as strings in a map and serves the host's file calls from them, with failures
 * planned by the test. A host call takes lock_ and runs inside without_throwing, where begin_call
 * records it and looks for a planned fault. A handle holds a file's name and a position, so the
 * content may be replaced or resized while it is open. Failure details go to last_failure_, which
 * the calls share, except that read_at also fills its caller's own. The helpers take no lock and
 * expect lock_ to be held, since one thread must not lock a std::mutex twice.
 */
#include "testing/memory_files.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace actrep {
void MemoryFiles::add_file(std::string name, std::string content, bool read_only) {
  const std::lock_guard<std::mutex> guard(lock_);
  files_[std::move(name)] = File{std::move(content), read_only};
}

std::optional<std::string> MemoryFiles::file(std::string_view name) const {
  const std::lock_guard<std::mutex> guard(lock_);
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second.content;
}

// A call's number is the count of calls recorded before it, from 0 and over all kinds: after an
// open and one read, the next read is number 2. A fault is matched by that number alone, not by
// the kind of call.
const MemoryFiles::Fault* MemoryFiles::begin_call(Call call, std::string_view name,
                                                  std::size_t size, std::uint64_t offset) {
  const std::size_t index = calls_.size();
  last_failure_ = {};
  calls_.push_back({call, std::string(name), size, offset});
  for (const Fault& fault : faults_) {
    if (fault.call == index) {
      keep_failure(last_failure_, [&] { return fault.failure; });
      return &fault;
    }
  }
  return nullptr;
}

HostStatus MemoryFiles::fail(HostStatus status, const char* reason) {
  keep_failure(last_failure_, [&] {
    return HostFailure{HostFailure::Kind::call_failed, {}, {}, reason};
  });
  return status;
}

HostStatus MemoryFiles::refuse(HostStatus status, HostFailure::Kind kind) {
  keep_failure(last_failure_, [&] { return HostFailure{kind, {}, {}}; });
  return status;
}

HostHandle MemoryFiles::add_handle(std::string_view name, bool writing) {
  const HostHandle handle = next_handle_++;
  handles_[handle] = Handle{std::string(name), 0, writing};
  return handle;
}

const MemoryFiles::Handle* MemoryFiles::open_handle(std::string_view name) const {
  for (const auto& [number, open] : handles_) {
    if (open.name == name) return &open;
  }
  return nullptr;
}

HostStatus MemoryFiles::open_existing(std::string_view dos_name, HostHandle* handle) {
  const std::lock_guard<std::mutex> guard(lock_);
  return without_throwing(last_failure_, [&] {
    if (const Fault* fault = begin_call(Call::open_existing, dos_name)) return fault->status;
    if (!files_.contains(dos_name)) {
      return fail(HostStatus::dos(dos_code::kFileNotFound), "no such file");
    }
    *handle = add_handle(dos_name, false);
    return HostStatus::success();
  });
}

HostStatus MemoryFiles::create(std::string_view dos_name, HostHandle* handle) {
  const std::lock_guard<std::mutex> guard(lock_);
  return without_throwing(last_failure_, [&] {
    if (const Fault* fault = begin_call(Call::create, dos_name)) return fault->status;
    auto it = files_.find(dos_name);
    if (it != files_.end() && it->second.read_only) {
      return refuse(HostStatus::dos(dos_code::kAccessDenied), HostFailure::Kind::read_only);
    }
    // As on the hosts: a file being written is locked, and one being read is not emptied.
    if (const Handle* open = open_handle(dos_name)) {
      if (open->writing) {
        return refuse(HostStatus::dos(dos_code::kLockViolation), HostFailure::Kind::locked);
      }
      keep_failure(last_failure_, [&] {
        HostFailure failure{HostFailure::Kind::same_as_read, {}, {}};
        failure.other = open->name;
        return failure;
      });
      return HostStatus::dos(dos_code::kAccessDenied);
    }
    // Whatever takes memory comes before the file changes, so that a create that runs out of
    // memory changes nothing, as on a real host.
    const HostHandle opened = add_handle(dos_name, true);
    if (it != files_.end()) {
      it->second.content.clear();
    } else {
      // The new file's entry may find no memory after the handle was added. That handle is taken
      // back, since a later create would find it and report the file as locked.
      try {
        files_[std::string(dos_name)] = File{};
      } catch (const std::bad_alloc&) {
        handles_.erase(opened);
        throw;
      }
    }
    *handle = opened;
    return HostStatus::success();
  });
}

HostStatus MemoryFiles::read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  const std::lock_guard<std::mutex> guard(lock_);
  return without_throwing(last_failure_, [&] {
    *got = 0;
    auto it = handles_.find(handle);
    const std::string name = it == handles_.end() ? std::string() : it->second.name;
    if (const Fault* fault = begin_call(Call::read, name, size)) return fault->status;
    if (it == handles_.end()) return fail(HostStatus::dos(6), "no such handle");
    const std::string& content = files_[name].content;
    // The file may have been shortened since the last read: at position 10 of a file now 4 bytes
    // long, reading goes on from 4 and gets 0 bytes, which with success is how the end is told.
    const std::size_t position = std::min(it->second.position, content.size());
    *got = std::min(size, content.size() - position);
    std::memcpy(buffer, content.data() + position, *got);
    it->second.position = position + *got;
    return HostStatus::success();
  });
}

HostStatus MemoryFiles::write(HostHandle handle, const char* data, std::size_t size,
                              std::size_t* put) {
  const std::lock_guard<std::mutex> guard(lock_);
  return without_throwing(last_failure_, [&] {
    *put = 0;
    auto it = handles_.find(handle);
    const std::string name = it == handles_.end() ? std::string() : it->second.name;
    const Fault* fault = begin_call(Call::write, name, size);
    if (it == handles_.end()) return fail(HostStatus::dos(6), "no such handle");
    std::size_t taken = size;
    // A faulted write still takes part of the data: with size 100 and accepted 30, 30 bytes are
    // stored, the position moves by 30 and *put is 30, beside the fault's status.
    if (fault) taken = std::min(size, fault->accepted);
    std::string& content = files_[name].content;
    // Overwrites what lies at the position and lengthens the file where the data runs past its
    // end: 5 bytes at position 8 of 10 replace the last 2 and leave 13.
    content.replace(it->second.position, taken, data, taken);
    it->second.position += taken;
    *put = taken;
    return fault ? fault->status : HostStatus::success();
  });
}

HostStatus MemoryFiles::close(HostHandle handle) {
  const std::lock_guard<std::mutex> guard(lock_);
  // The handle is given up first, even when there is no memory left to record the call.
  auto it = handles_.find(handle);
  const bool known = it != handles_.end();
  std::string name;
  if (known) {
    name = std::move(it->second.name);
    handles_.erase(it);
  }
  return without_throwing(last_failure_, [&] {
    const Fault* fault = begin_call(Call::close, name);
    if (!known) return fail(HostStatus::dos(6), "no such handle");
    // A planned fault changes only the status; the handle is already gone, so closing it again
    // finds none.
    return fault ? fault->status : HostStatus::success();
  });
}

// Changes a file behind its open handles without recording a call, so the numbers of planned
// faults do not shift. An unknown name does nothing.
void MemoryFiles::resize_file(std::string_view name, std::size_t size, char fill) {
  const std::lock_guard<std::mutex> guard(lock_);
  auto it = files_.find(name);
  if (it != files_.end()) it->second.content.resize(size, fill);
}

HostStatus MemoryFiles::read_at(HostHandle handle, std::uint64_t offset, char* buffer,
                                std::size_t size, std::size_t* got, HostFailure& failure) {
  const std::lock_guard<std::mutex> guard(lock_);
  return without_throwing(failure, [&] {
    *got = 0;
    auto it = handles_.find(handle);
    const std::string name = it == handles_.end() ? std::string() : it->second.name;
    if (const Fault* fault = begin_call(Call::read_at, name, size, offset)) {
      keep_failure(failure, [&] { return fault->failure; });
      return fault->status;
    }
    // These faults go by the exact starting offset, whatever the call's number, so the order in
    // which threads arrive does not matter. A fault at 4096 leaves a read from 4000 alone, even
    // one that runs past 4096.
    if (auto bad = read_at_faults_.find(offset); bad != read_at_faults_.end()) {
      keep_failure(failure, [&] { return bad->second.second; });
      return bad->second.first;
    }
    if (it == handles_.end()) return HostStatus::dos(6);
    const std::string& content = files_[name].content;
    // Must precede the subtraction below, which is unsigned and would wrap for an offset past the
    // end. With 10 bytes, offset 8 and size 5, 2 bytes are read.
    if (offset >= content.size()) return HostStatus::success();
    *got = std::min<std::uint64_t>(size, content.size() - offset);
    std::memcpy(buffer, content.data() + offset, *got);
    return HostStatus::success();
  });
}

HostStatus MemoryFiles::size(HostHandle handle, std::uint64_t* bytes) {
  std::function<void(MemoryFiles&)> action;
  HostStatus status;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    status = without_throwing(last_failure_, [&] {
      auto it = handles_.find(handle);
      const std::string name = it == handles_.end() ? std::string() : it->second.name;
      if (const Fault* fault = begin_call(Call::size, name)) return fault->status;
      if (it == handles_.end()) return HostStatus::dos(6);
      *bytes = files_[name].content.size();
      // Only a size call that succeeds takes the action, after *bytes is set, so the caller gets
      // the size from before whatever the action changes.
      action = std::move(after_size_);
      return HostStatus::success();
    });
  }
  // Outside the lock: the action may call the files again.
  if (action) action(*this);
  return status;
}

}  // namespace actrep
