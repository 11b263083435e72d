// The number text of whole numbers, the only form a run writes, in a file of its own: the
// form for any value calls on the maths library (rounding, exponents), which the program
// then need not load at all.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/number_text.h"

namespace actrep {

std::string format_number_text(std::uint64_t value) {
  std::array<char, 22> buffer;
  std::size_t start = buffer.size();
  buffer[--start] = ' ';
  do {
    buffer[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  buffer[--start] = ' ';
  return std::string(buffer.data() + start, buffer.size() - start);
}

}  // namespace actrep
