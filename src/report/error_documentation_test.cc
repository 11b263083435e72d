// The error tables that the sysop reads, the README's and the manual page's, against the
// program's own: the same error numbers, the same locations, and in both documents the same
// thing to do about each number.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "report/locations.h"
#include "support/failure_text.h"

namespace actrep {
namespace {

std::string read_source_file(const std::string& name) {
  // The test data lies in tests/data of the source tree.
  const std::string path = std::string(ACTREP_TESTDATA) + "/../../" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(std::string_view text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  return std::string(text.substr(start, text.find_last_not_of(' ') - start + 1));
}

// Runs of spaces made one, with the first letter in lower case, so that a remedy reads the
// same at the start of a sentence and after "What to do:".
std::string compared(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  out = trimmed(out);
  if (!out.empty()) out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A line of the manual page as it reads: without its font changes and character escapes.
std::string man_text(std::string text) {
  for (std::string_view font : {"\\fB", "\\fI", "\\fR", "\\fP"}) text = replaced(text, font, "");
  text = replaced(text, "\\-", "-");
  text = replaced(text, "\\(ti", "~");
  return replaced(text, "\\e", "\\");
}

// "62, 6, 54" -> {62, 6, 54}.
std::vector<int> numbers_of(std::string_view cell) {
  std::vector<int> numbers;
  std::istringstream in{std::string(cell)};
  for (std::string part; std::getline(in, part, ',');) numbers.push_back(std::stoi(part));
  return numbers;
}

// Each error number of a document's table with what to do about it.
using Remedies = std::map<int, std::string>;

// The rows "| 53 | cause | what to do |" of the README's table that follows `heading`, taking
// the cell `column` (0 the number).
Remedies readme_table(const std::string& readme, std::string_view heading, int column) {
  Remedies table;
  const std::vector<std::string> lines = lines_of(readme);
  bool in_section = false;
  for (const std::string& line : lines) {
    if (line.starts_with("#")) in_section = line == heading;
    if (!in_section || !line.starts_with("| ")) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
    if (cells.empty() || cells[0].empty() || !std::isdigit(static_cast<unsigned char>(cells[0][0])))
      continue;
    for (int number : numbers_of(cells[0])) {
      table[number] = compared(replaced(cells.at(column), "`", ""));
    }
  }
  return table;
}

// The entries of the manual page's EXIT STATUS: ".TP", then ".B 53" (or .B "14, 7"), the
// cause, and a line "What to do: ..." up to the next request.
Remedies man_table(const std::string& page) {
  Remedies table;
  const std::vector<std::string> lines = lines_of(page);
  bool in_section = false;
  std::vector<int> numbers;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with(".SH ")) in_section = line == ".SH EXIT STATUS";
    if (!in_section) continue;
    if (line == ".TP" && i + 1 < lines.size() && lines[i + 1].starts_with(".B ")) {
      numbers = numbers_of(replaced(lines[i + 1].substr(3), "\"", ""));
      for (int number : numbers) table[number] = "";
    } else if (line.starts_with("What to do: ")) {
      std::string remedy = line.substr(12);
      for (std::size_t j = i + 1; j < lines.size() && !lines[j].starts_with("."); ++j) {
        remedy += " " + lines[j];
      }
      for (int number : numbers) table[number] = compared(man_text(remedy));
    }
  }
  return table;
}

std::set<int> numbers_in(const Remedies& table) {
  std::set<int> numbers;
  for (const auto& [number, remedy] : table) numbers.insert(number);
  return numbers;
}

// The error numbers that the program has a text of its own for: every one it can give.
std::set<int> program_numbers() {
  const std::string_view general = error_reason(0);
  std::set<int> numbers;
  for (int n = 1; n <= 255; ++n) {
    if (error_reason(static_cast<ErrorNumber>(n)) != general) numbers.insert(n);
  }
  return numbers;
}

const std::string kReadme = "README.md";
const std::string kManPage = "man/actrep.1";

TEST(ErrorDocumentation, TablesHoldEveryNumberOfTheProgramAndNoOther) {
  const std::set<int> program = program_numbers();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(numbers_in(readme_table(read_source_file(kReadme), "## Errors and what to do", 2)),
            program)
      << kReadme;
  EXPECT_EQ(numbers_in(man_table(read_source_file(kManPage))), program) << kManPage;
  // The Windows table gives only what differs there, but of the program's numbers.
  const std::set<int> windows =
      numbers_in(readme_table(read_source_file(kReadme), "### Errors on Windows", 1));
  EXPECT_FALSE(windows.empty());
  for (int number : windows) EXPECT_TRUE(program.contains(number)) << "Windows' table: " << number;
}

TEST(ErrorDocumentation, BothTablesSayTheSameThingToDo) {
  const Remedies readme = readme_table(read_source_file(kReadme), "## Errors and what to do", 2);
  const Remedies man = man_table(read_source_file(kManPage));
  for (const auto& [number, remedy] : man) {
    EXPECT_FALSE(remedy.empty()) << kManPage << " gives nothing to do for " << number;
    const auto in_readme = readme.find(number);
    if (in_readme == readme.end()) continue;  // the test above names it
    EXPECT_EQ(in_readme->second, remedy) << "what to do for " << number;
  }
}

TEST(ErrorDocumentation, LocationsAreTheProgramsOwn) {
  namespace at = locations;
  const std::string expected =
      std::to_string(at::kOpenLog) + " opening the log, " + std::to_string(at::kOpenReport) +
      " creating the report, " + std::to_string(at::kReadItem) + " reading the log, " +
      std::to_string(at::report_line(1).text) + " to " +
      std::to_string(at::report_line(22).line_end) + " writing the report's lines, " +
      std::to_string(at::kCloseLog) + " closing the log, " + std::to_string(at::kCloseReport) +
      " closing the report.";
  for (const std::string& name : {kReadme, kManPage}) {
    // Lines joined, so that the sentence may be filled over several.
    std::string text;
    for (const std::string& line : lines_of(read_source_file(name))) text += line + " ";
    EXPECT_NE(compared(text).find(expected), std::string::npos)
        << name << " does not give the locations as \"" << expected << "\"";
  }
}

}  // namespace
}  // namespace actrep
