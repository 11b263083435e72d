#include "testing/item_cases.h"

namespace actrep {

std::string show(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r')
      out += "<CR>";
    else if (c == '\n')
      out += "<LF>";
    else if (c == '\t')
      out += "<TAB>";
    else if (c == 0x1A)
      out += "<^Z>";
    else if (c < 0x20 || c >= 0x7F)
      out += "<" + std::to_string(c) + ">";
    else
      out += static_cast<char>(c);
  }
  return out;
}

const std::vector<SplitCase>& split_cases() {
  static const std::vector<SplitCase> cases = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"a, b ,c\r\n", {"a", "b ", "c"}},
      {"  \"q,1\"  x,y\r\n", {"q,1", "x", "y"}},
      {"ab\"cd\",e\r\n", {"ab\"cd\"", "e"}},
      {"\"ab\" cd\r\n", {"ab", "cd"}},
      {"\"open\r\nquote\"\r\n", {"open\r\nquote"}},
      {"\t a\r\n", {"\t a"}},
      {"a,,b\r\n", {"a", "", "b"}},
      {"   ,x\r\n", {"", "x"}},
      {std::string(255, 'x') + "\r\n", {std::string(255, 'x'), ""}},
      {std::string(300, 'y') + "\r\n", {std::string(255, 'y'), std::string(45, 'y')}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\n\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\r\nb\r\n", {"a", "", "b"}},
      {"a\r\n\nb", {"a", "b"}},      // CR LF LF is one separator
      {"a\n\rb", {"a", "b"}},        // LF CR
      {"a\n\r\nb", {"a", "b"}},      // LF CR LF
      {"a\n\r\rb", {"a", "", "b"}},  // LF CR, then a CR of its own
      {"one\r\n\x1A\r\ntwo\r\n", {"one"}},
      {"a,", {"a"}},
      {"\"q\"", {"q"}},
      {"\r\n", {""}},
      {"\"q\"\t ,  r\r\n", {"q", "r"}},  // spaces and tabs after a closing mark
      {"\"q\"x\r\n", {"q", "x"}},        // anything else after it begins the next item
      {"\"q\"\n\n\nr", {"q", "r"}},
      {"\"\"\r\n", {""}},
      {"  \r\n", {""}},
      {"a\x1A"
       "b\r\n",
       {"a"}},  // Ctrl-Z in mid-item ends the data there
      {"\"" + std::string(300, 'q') + "\"\r\n",
       {std::string(255, 'q'), std::string(45, 'q') + "\""}},
      {std::string(255, 'x') + ",y", {std::string(255, 'x'), "", "y"}},
      {std::string("x,\xff\x80\x00z\r\n", 8), {"x", std::string("\xff\x80\x00z", 4)}},
      // Data that ends inside an item ends that item.
      {"\"abc\r\n", {"abc\r\n"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\x1A", {"one"}},
      {"abc\r\n  ", {"abc", kNoItem}},
      {"", {kNoItem}},
      {"\x1A", {kNoItem}},
      {"   ", {kNoItem}},
      {"\"" + std::string(400, 'q'), {std::string(255, 'q'), std::string(145, 'q')}},
  };
  return cases;
}

}  // namespace actrep
