// actrep: counts the day's events in the board's activity log and writes the Daily Activity
// Report display file. It takes no arguments.
#include <cstdio>

#include "host/environment.h"
#include "host/posix_files.h"
#include "report/program_run.h"

int main() {
  actrep::PosixFiles files(actrep::drive_root());
  return actrep::actrep_main(files, [](std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
  });
}
