// An in-memory file system behind the HostFiles interface, for the tests.
//
// It keeps files as byte strings under their DOS names, records every call made of it, and
// can be told to make any one call fail with a chosen status (and, for a write, to let part
// of the bytes reach the file first), so that every failure path of the program can be run
// without touching a disk. A positioned read can also be made to fail by where it reads, as a
// bad stretch of a disk fails, whichever thread reads it and in whatever order. Every call
// takes one lock, so that threads may share it.
#ifndef ACTREP_TESTING_MEMORY_FILES_H_
#define ACTREP_TESTING_MEMORY_FILES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace actrep {

class MemoryFiles final : public HostFiles {
 public:
  enum class Call { open_existing, create, read, write, close, read_at, size };

  struct CallRecord {
    Call call;
    std::string name;          // the file the call concerned
    std::size_t size = 0;      // the bytes asked for by a read or given to a write; 0 otherwise
    std::uint64_t offset = 0;  // where a read_at reads; 0 otherwise
    friend bool operator==(const CallRecord&, const CallRecord&) = default;
  };

  // Makes the call with index `call` (counted from 0 over all calls) report `status`, and
  // last_failure() tell `failure`. A write first lets `accepted` of its bytes reach the file;
  // a fault with an ok status and fewer bytes accepted than given is a write that the system
  // took only in part.
  struct Fault {
    std::size_t call;
    HostStatus status;
    std::size_t accepted = 0;
    HostFailure failure = {};
  };

  void add_file(std::string name, std::string content, bool read_only = false);
  // The content of a file, or nothing when there is no such file.
  std::optional<std::string> file(std::string_view name) const;
  // Makes the file `name` this long from the next call on, cutting it or filling it with `fill`.
  void resize_file(std::string_view name, std::size_t size, char fill = 'x');
  void inject(Fault fault) { faults_.push_back(fault); }
  // Makes every read_at that reads at `offset` report `status`, and tell `failure` in the
  // caller's record.
  void fail_read_at(std::uint64_t offset, HostStatus status, HostFailure failure = {}) {
    read_at_faults_.emplace(offset, std::pair{status, std::move(failure)});
  }
  // Runs `action` after the size call, as another program would change the file then.
  void after_size(std::function<void(MemoryFiles&)> action) { after_size_ = std::move(action); }
  // Read only when no other thread uses the files.
  const std::vector<CallRecord>& calls() const { return calls_; }
  std::size_t open_handles() const { return handles_.size(); }

  HostStatus open_existing(std::string_view dos_name, HostHandle* handle) override;
  HostStatus create(std::string_view dos_name, HostHandle* handle) override;
  HostStatus read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) override;
  HostStatus write(HostHandle handle, const char* data, std::size_t size,
                   std::size_t* put) override;
  HostStatus close(HostHandle handle) override;
  HostStatus read_at(HostHandle handle, std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t* got, HostFailure& failure) override;
  HostStatus size(HostHandle handle, std::uint64_t* bytes) override;
  // The files have no host path: a failure of the fake's own names only the reason.
  HostFailure last_failure() const override {
    const std::lock_guard<std::mutex> guard(lock_);
    return last_failure_;
  }

 private:
  struct File {
    std::string content;
    bool read_only = false;
  };
  struct Handle {
    std::string name;
    std::size_t position = 0;
    bool writing = false;
  };

  // Records the call and returns the fault planned for it, if any.
  const Fault* begin_call(Call call, std::string_view name, std::size_t size = 0,
                          std::uint64_t offset = 0);
  // Keeps `reason` for last_failure() and returns `status`.
  HostStatus fail(HostStatus status, const char* reason);
  // Keeps the refusal `kind` for last_failure() (with no host path) and returns `status`.
  HostStatus refuse(HostStatus status, HostFailure::Kind kind);
  HostHandle add_handle(std::string_view name, bool writing);
  // The open handle of the file `name`, if any.
  const Handle* open_handle(std::string_view name) const;

  mutable std::mutex lock_;
  std::map<std::string, File, std::less<>> files_;
  std::map<HostHandle, Handle> handles_;
  std::vector<Fault> faults_;
  std::map<std::uint64_t, std::pair<HostStatus, HostFailure>> read_at_faults_;
  std::function<void(MemoryFiles&)> after_size_;
  std::vector<CallRecord> calls_;
  HostFailure last_failure_;
  HostHandle next_handle_ = 5;
};

}  // namespace actrep

#endif  // ACTREP_TESTING_MEMORY_FILES_H_
