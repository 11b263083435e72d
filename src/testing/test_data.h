// The bytes of a file the tests compare with: the golden files of tests/data and the fuzz
// targets' seeds. Empty when the file cannot be read, which the comparison then shows.
#ifndef ACTREP_TESTING_TEST_DATA_H_
#define ACTREP_TESTING_TEST_DATA_H_

#include <fstream>
#include <iterator>
#include <string>

namespace actrep {

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

#ifdef ACTREP_TESTDATA
// A file of tests/data by its name.
inline std::string test_data(const std::string& name) {
  return file_bytes(std::string(ACTREP_TESTDATA) + "/" + name);
}
#endif

}  // namespace actrep

#endif  // ACTREP_TESTING_TEST_DATA_H_
