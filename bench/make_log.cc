// actrep_make_log: writes a deterministic activity log of the board's kind.
// Usage: actrep_make_log [--size BYTES] [--seed N] FILE
// BYTES may end in K, M or G (powers of 1024); the default is 1G.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "log_generator.h"

namespace {

// Strips one capital K, M or G and multiplies the digits before it: "8M" gives 8 * 1048576 =
// 8388608. On false, *size keeps its earlier value.
bool parse_size(std::string_view text, std::size_t* size) {
  std::size_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
        unit = std::size_t{1} << 10;
        break;
      case 'M':
        unit = std::size_t{1} << 20;
        break;
      case 'G':
        unit = std::size_t{1} << 30;
        break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  // Tested after the suffix is gone, so a bare "K" is refused as empty and "8k" or "-1" for its
  // non-digit.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  *size = std::stoull(std::string(text)) * unit;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t size = std::size_t{1} << 30;
  std::uint64_t seed = 1;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A size that does not parse falls through to the last branch, since "--size" cannot be taken
    // as the file name.
    if (arg == "--size" && i + 1 < argc && parse_size(argv[i + 1], &size)) {
      ++i;
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (path == nullptr && !arg.starts_with("--")) {
      path = argv[i];
    } else {
      // Forgets a FILE already seen, so that an unknown option or a second FILE leads to the usage
      // message.
      path = nullptr;
      break;
    }
  }
  if (path == nullptr) {
    std::fprintf(stderr, "usage: %s [--size BYTES[K|M|G]] [--seed N] FILE\n", argv[0]);
    return 2;
  }
  // Binary mode keeps Windows from turning each LF into CR LF, which would break the exact size.
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  bool ok = true;
  actrep::bench::generate_log(size, seed, [&](std::string_view piece) {
    // After one short write ok stays false and later pieces are skipped, though generation runs to
    // its end.
    ok = ok && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
  });
  // fclose comes first so that the file is closed even after a failed write; it also flushes
  // buffered bytes, so its own result counts.
  if (std::fclose(out) != 0 || !ok) {
    std::perror(path);
    return 1;
  }
  return 0;
}
