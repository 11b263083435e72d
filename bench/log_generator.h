// Activity-log generator: deterministic logs of the kind the board writes, for measuring the
// scan.
//
// A log is a run of sessions: a line of hyphens, a call line with the caller's quoted name
// ("BAKER, ANNE", a quoted item with a comma in it), a handful of activity lines (bulletins,
// the newsletter, downloads and uploads with a quoted file name in mid-item and the transfer
// protocol in a comma field, messages, comments, new users, statistics, searches with quoted
// text), and a logoff, a dropped carrier or an exceeded time limit; now and then a local
// session ending in "SYSTEM READY", and rarely a line longer than the 255-byte item cap. Every
// keyword occurs at a plausible rate, about one keyword every 55 bytes. The same seed and size
// always give the same bytes.
#ifndef ACTREP_BENCH_LOG_GENERATOR_H_
#define ACTREP_BENCH_LOG_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace actrep::bench {

class LogGenerator {
 public:
  explicit LogGenerator(std::uint64_t seed) : state_(seed) {}

  // Appends the next session's lines, each ended by CR LF.
  void append_session(std::string& out);

 private:
  std::uint64_t next();
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  void append_time(std::string& out);
  void append_activity(std::string& out);

  std::uint64_t state_;
  int seconds_ = 0;
  int call_ = 4811;
};

// A whole log of exactly `size` bytes, handed to `write` piece by piece: whole sessions, the
// last one cut at a line end and padded with CR LF pairs (and a last LF when one byte is
// left).
void generate_log(std::size_t size, std::uint64_t seed,
                  const std::function<void(std::string_view)>& write);
std::string generate_log(std::size_t size, std::uint64_t seed = 1);

}  // namespace actrep::bench

#endif  // ACTREP_BENCH_LOG_GENERATOR_H_
