// actrep_by_items: the program as it is, but with the scan that reads and counts one item at a
// time, which the benchmarks measure the scan against. The same start and run as actrep's
// main, with the item-by-item scan.
#include <cstdlib>
#include <exception>
#include <new>

#include "entry.h"
#include "host/process.h"
#include "support/termination.h"

int main() {
  actrep::prepare_process();
  std::set_terminate([] {
    actrep::write_error_output(actrep::kNoMemoryToStart);
    std::_Exit(actrep::kNoMemoryToStartStatus);
  });
  try {
    return actrep::run_on_host(actrep::ScanKind::by_items);
  } catch (const std::bad_alloc&) {
    actrep::write_error_output(actrep::kNoMemoryToStart);
    return actrep::kNoMemoryToStartStatus;
  }
}
