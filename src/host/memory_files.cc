/*
 * Keeps named files in memory and serves open, create, read, write and close on them, with
 * failures that can be planned by call number. Every such call passes through begin_call, which
 * logs it and looks for a planned fault, before it changes a file or a handle. A handle holds a
 * name and a position; read and write look the content up by that name, so handles on one name
 * share its bytes.
 */
#include "host/memory_files.h"

#include <algorithm>
#include <cstring>

namespace actrep {

void MemoryFiles::add_file(std::string name, std::string content, bool read_only) {
  files_[std::move(name)] = File{std::move(content), read_only};
}

std::optional<std::string> MemoryFiles::file(std::string_view name) const {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second.content;
}

const MemoryFiles::Fault* MemoryFiles::begin_call(Call call, std::string_view name,
                                                  std::size_t size) {
  const std::size_t index = calls_.size();
  calls_.push_back({call, std::string(name), size});
  last_failure_ = {};
  // A fault is matched by the zero-based number of the call, counted over all kinds together: call
  // 2 hits the third one. Where two faults share a number, the first in the list wins.
  for (const Fault& fault : faults_) {
    if (fault.call == index) {
      last_failure_ = fault.failure;
      return &fault;
    }
  }
  return nullptr;
}

HostStatus MemoryFiles::fail(HostStatus status, const char* reason) {
  last_failure_ = {HostFailure::Kind::call_failed, {}, {}, reason};
  return status;
}

HostHandle MemoryFiles::add_handle(std::string_view name) {
  const HostHandle handle = next_handle_++;
  handles_[handle] = Handle{std::string(name)};
  return handle;
}

HostStatus MemoryFiles::open_existing(std::string_view dos_name, HostHandle* handle) {
  if (const Fault* fault = begin_call(Call::open_existing, dos_name)) return fault->status;
  if (!files_.contains(dos_name)) {
    return fail(HostStatus::dos(dos_code::kFileNotFound), "no such file");
  }
  *handle = add_handle(dos_name);
  return HostStatus::success();
}

HostStatus MemoryFiles::create(std::string_view dos_name, HostHandle* handle) {
  if (const Fault* fault = begin_call(Call::create, dos_name)) return fault->status;
  auto it = files_.find(dos_name);
  if (it != files_.end()) {
    if (it->second.read_only) {
      return fail(HostStatus::dos(dos_code::kAccessDenied), "it is read-only: no one may write it");
    }
    it->second.content.clear();
  } else {
    files_[std::string(dos_name)] = File{};
  }
  *handle = add_handle(dos_name);
  return HostStatus::success();
}

HostStatus MemoryFiles::read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  auto it = handles_.find(handle);
  const std::string name = it == handles_.end() ? std::string() : it->second.name;
  if (const Fault* fault = begin_call(Call::read, name, size)) return fault->status;
  if (it == handles_.end()) return fail(HostStatus::dos(6), "no such handle");
  const std::string& content = files_[name].content;
  // The clamp keeps the subtraction below from wrapping after create has emptied the file under an
  // open handle. With 10 bytes, position 8 and size 5, got is 2 and the position becomes 10; the
  // next read succeeds with 0 bytes.
  const std::size_t position = std::min(it->second.position, content.size());
  *got = std::min(size, content.size() - position);
  std::memcpy(buffer, content.data() + position, *got);
  it->second.position = position + *got;
  return HostStatus::success();
}

HostStatus MemoryFiles::write(HostHandle handle, const char* data, std::size_t size,
                              std::size_t* put) {
  *put = 0;
  auto it = handles_.find(handle);
  const std::string name = it == handles_.end() ? std::string() : it->second.name;
  const Fault* fault = begin_call(Call::write, name, size);
  if (it == handles_.end()) return fail(HostStatus::dos(6), "no such handle");
  std::size_t taken = size;
  // A faulted write still stores its accepted bytes and moves the position: size 8 with accepted 3
  // stores 3, then returns the fault's status.
  if (fault) taken = std::min(size, fault->accepted);
  std::string& content = files_[name].content;
  content.replace(it->second.position, taken, data, taken);
  it->second.position += taken;
  *put = taken;
  return fault ? fault->status : HostStatus::success();
}

HostStatus MemoryFiles::close(HostHandle handle) {
  auto it = handles_.find(handle);
  const std::string name = it == handles_.end() ? std::string() : it->second.name;
  const Fault* fault = begin_call(Call::close, name);
  if (it == handles_.end()) return fail(HostStatus::dos(6), "no such handle");
  // The handle goes even when a fault is planned, so closing it again fails.
  handles_.erase(it);
  return fault ? fault->status : HostStatus::success();
}

}  // namespace actrep
