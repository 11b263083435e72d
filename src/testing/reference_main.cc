// actrep_reference: the tests' side of the end-to-end checks on hostile logs.
//   actrep_reference log KIND BYTES   writes a hostile log of that kind and size
//   actrep_reference report           reads a log and writes the report that the plain
//                                     reference scan expects of a run on it
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "testing/hostile_logs.h"
#include "testing/reference_scan.h"

namespace {

int usage() {
  std::cerr << "usage: actrep_reference log KIND BYTES | actrep_reference report <LOG\n";
  return 2;
}

int write_bytes(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "log" && argc == 4) {
    for (const actrep::HostileLog& kind : actrep::hostile_logs) {
      if (kind.name == argv[2]) return write_bytes(kind.make(std::stoull(argv[3])));
    }
    std::cerr << "no hostile log of kind " << argv[2] << "\n";
    return 2;
  }
  if (command == "report" && argc == 2) {
    std::ios::sync_with_stdio(false);
    const std::string log{std::istreambuf_iterator<char>(std::cin), {}};
    return write_bytes(actrep::reference::report(actrep::reference::counts(log)));
  }
  return usage();
}
