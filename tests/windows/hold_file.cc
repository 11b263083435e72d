// actrep_hold_file MODE FILE READY RELEASE: holds FILE open as another program would, for the
// end-to-end runs of actrep.exe. MODE "exclusive" opens it for reading and writing without
// sharing; "board" opens it for writing with sharing for readers and writers, as a board holds
// its log; "report" opens it for writing with sharing for readers alone, as a run of actrep
// holds the report it writes. When the file is open, READY is created; the file stays open
// until RELEASE exists (at most a minute).
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: actrep_hold_file exclusive|board|report FILE READY RELEASE\n");
    return 2;
  }
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (std::strcmp(argv[1], "exclusive") == 0) {
    share = 0;
  } else if (std::strcmp(argv[1], "report") == 0) {
    access = GENERIC_WRITE;
    share = FILE_SHARE_READ;
  }
  HANDLE held = ::CreateFileA(argv[2], access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open %s: error %lu\n", argv[2], ::GetLastError());
    return 1;
  }
  HANDLE ready = ::CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ::CloseHandle(ready);
  for (int i = 0; i < 600 && ::GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES; ++i) {
    ::Sleep(100);
  }
  ::CloseHandle(held);
  return 0;
}
