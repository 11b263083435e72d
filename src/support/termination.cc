#include "support/termination.h"

#include "support/number_text.h"

namespace actrep {

std::string error_message(const RunError& error) {
  return "Error" + format_number_text(std::uint64_t{error.number}) +
         " at pgm-ctr:" + format_number_text(std::uint64_t{error.location});
}

int run_to_end(ChannelTable& channels, const std::function<void()>& program,
               const std::function<void(std::string_view message)>& report) {
  int status = 0;
  try {
    program();
  } catch (const RunError& error) {
    report(error_message(error));
    status = error.number;
  }
  channels.close_all_channels();
  return status;
}

}  // namespace actrep
