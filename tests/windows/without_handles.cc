// actrep_without_handles PROGRAM: runs PROGRAM without any standard handle and without a
// console, as a service or a scheduled task may start it, and ends with its exit status, for
// the end-to-end runs of actrep.exe.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: actrep_without_handles PROGRAM\n");
    return 2;
  }
  std::string command = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;  // and every one of them null
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &start, &process)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", argv[1], ::GetLastError());
    return 2;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 2;
  ::GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
