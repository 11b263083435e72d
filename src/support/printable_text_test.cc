#include "support/printable_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace actrep {
namespace {

using namespace std::string_view_literals;

struct PrintableCase {
  std::string_view bytes;
  std::string_view on_utf8;  // KeepUtf8::yes
  std::string_view on_page;  // KeepUtf8::no
};

constexpr PrintableCase kCases[] = {
    {"C:\\WC30\\ACTIVITY.001", "C:\\WC30\\ACTIVITY.001", "C:\\WC30\\ACTIVITY.001"},
    {"", "", ""},
    // A title and a clear hidden in a folder's name.
    {"/tmp/x\033]0;PWNED\a\033[2J", "/tmp/x\\033]0;PWNED\\a\\033[2J",
     "/tmp/x\\033]0;PWNED\\a\\033[2J"},
    {"a\tb\nc\rd\be\vf\fg", "a\\tb\\nc\\rd\\be\\vf\\fg", "a\\tb\\nc\\rd\\be\\vf\\fg"},
    {"\x01\x1f\x7f"sv, "\\x01\\x1f\\x7f", "\\x01\\x1f\\x7f"},
    {"nul\0byte"sv, "nul\\x00byte", "nul\\x00byte"},
    // UTF-8: kept on standard error, escaped on the page.
    {"Jos\xc3\xa9", "Jos\xc3\xa9", "Jos\\xc3\\xa9"},
    {"\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80",
     "\\xe2\\x82\\xac\\xf0\\x9f\\x98\\x80"},
    // C1 controls in UTF-8 (CSI is U+009B), and the raw 8-bit CSI.
    {"\xc2\x9b"
     "2J",
     "\\xc2\\x9b2J", "\\xc2\\x9b2J"},
    {"\x9b"
     "2J",
     "\\x9b2J", "\\x9b2J"},
    {"\xc2\xa0", "\xc2\xa0", "\\xc2\\xa0"},
    // Marks that reorder what follows: the edges of each range, and the text around them kept.
    {"a\xe2\x80\x8e\xe2\x80\x8f", "a\\xe2\\x80\\x8e\\xe2\\x80\\x8f",
     "a\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},
    {"\xe2\x80\xaa\xe2\x80\xae\xe2\x80\xa9\xe2\x80\xaf",
     "\\xe2\\x80\\xaa\\xe2\\x80\\xae\xe2\x80\xa9\xe2\x80\xaf",
     "\\xe2\\x80\\xaa\\xe2\\x80\\xae\\xe2\\x80\\xa9\\xe2\\x80\\xaf"},
    {"\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xa5\xe2\x81\xaa",
     "\\xe2\\x81\\xa6\\xe2\\x81\\xa9\xe2\x81\xa5\xe2\x81\xaa",
     "\\xe2\\x81\\xa6\\xe2\\x81\\xa9\\xe2\\x81\\xa5\\xe2\\x81\\xaa"},
    {"\xd8\x9c", "\\xd8\\x9c", "\\xd8\\x9c"},
    // Invalid UTF-8: overlong, surrogate, past U+10FFFF, cut short, a stray continuation.
    {"\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf"},
    {"\xe0\x80\xaf", "\\xe0\\x80\\xaf", "\\xe0\\x80\\xaf"},
    {"\xf0\x81\x80\x80", "\\xf0\\x81\\x80\\x80", "\\xf0\\x81\\x80\\x80"},
    {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
    {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80"},
    {"\xe2\x82", "\\xe2\\x82", "\\xe2\\x82"},
    {"\xe2\x82z", "\\xe2\\x82z", "\\xe2\\x82z"},
    {"\x80z", "\\x80z", "\\x80z"},
};

TEST(PrintableText, EscapesWhatATerminalWouldObey) {
  for (const PrintableCase& c : kCases) {
    EXPECT_EQ(printable_text(c.bytes, KeepUtf8::yes), c.on_utf8)
        << "bytes: " << printable_text(c.bytes, KeepUtf8::no);
    EXPECT_EQ(printable_text(c.bytes, KeepUtf8::no), c.on_page)
        << "bytes: " << printable_text(c.bytes, KeepUtf8::no);
  }
}

TEST(PrintableText, NoEscapedTextHoldsAControlByte) {
  // Every byte value, alone and after a UTF-8 lead byte, comes out as printable ASCII (or kept
  // UTF-8 from U+00A0 up).
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; second += 17) {
      const char bytes[] = {static_cast<char>(first), static_cast<char>(second)};
      const std::string page = printable_text({bytes, 2}, KeepUtf8::no);
      for (const char c : page) {
        ASSERT_TRUE(c >= 0x20 && c < 0x7F) << first << " " << second;
      }
      const std::string utf8 = printable_text({bytes, 2}, KeepUtf8::yes);
      for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        ASSERT_TRUE((byte >= 0x20 && byte < 0x7F) || byte >= 0x80) << first << " " << second;
      }
      EXPECT_EQ(utf8.find("\xc2\x9b"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace actrep
