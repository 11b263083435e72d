#include "host/vt_page_writer.h"

#include <gtest/gtest.h>

namespace actrep {
namespace {

// A scroll of every row of the display: a terminal indexes on its last row, a console (whose
// index there would move its window through the screen buffer) scrolls a region of all its
// rows. A scroll of fewer rows takes a region on both.
TEST(VtPageWriter, ScrollsTheWholeDisplayAsItsKindAsks) {
  const struct {
    VtPageWriter::WholeScroll whole_scroll;
    int rows;  // of the display
    const char* sent;
  } cases[] = {
      {VtPageWriter::WholeScroll::index, 5,
       "\x1b[5;1H\x1b"
       "D"},
      {VtPageWriter::WholeScroll::region, 5,
       "\x1b[1;5r\x1b[5;1H\x1b"
       "D\x1b[r\x1b[5;1H"},
      {VtPageWriter::WholeScroll::index, 30,
       "\x1b[1;24r\x1b[24;1H\x1b"
       "D\x1b[r\x1b[24;1H"},
      {VtPageWriter::WholeScroll::region, 30,
       "\x1b[1;24r\x1b[24;1H\x1b"
       "D\x1b[r\x1b[24;1H"},
  };
  for (const auto& c : cases) {
    VtPageWriter writer(false, c.whole_scroll);
    writer.set_size({80, c.rows});
    writer.clear();
    for (int row = 1; row <= 23; ++row) writer.new_line({row, 0}, false);
    writer.pending().clear();
    writer.new_line({23, 0}, true);
    EXPECT_EQ(writer.pending(), c.sent) << c.rows << " rows";
  }
}

// The page drawn anew fits the buffer that a signal handler keeps for it, every cell a
// character of four bytes; drawn into a buffer too small for it, it is known not to be whole, so
// that the handler writes none of it rather than part.
TEST(VtPageWriter, APageDrawnIntoAFixedBufferIsWholeOnlyWhereItFits) {
  PageImage page{};
  for (auto& row : page.characters) row.fill({'\xf0', '\x9f', '\x98', '\x80'});
  page.columns = 80;
  page.cursor = {24, 79};
  char big[vt::kMostPageBytes];
  FixedBytes whole(big, sizeof big);
  vt::draw_page(whole, page, 0, {80, 25}, true, true);
  EXPECT_TRUE(whole.whole());
  EXPECT_GT(whole.bytes().size(), 25u * 80 * 4);
  char small[1024];
  FixedBytes cut(small, sizeof small);
  vt::draw_page(cut, page, 0, {80, 25}, true, true);
  EXPECT_FALSE(cut.whole());
}

// The page drawn anew shows each cell as a put showed it: a UTF-8 character whole on a display
// that shows UTF-8, '?' on another; the columns that the display lacks are left out between
// characters, and the blanks at a row's end are not sent.
TEST(VtPageWriter, APageDrawnAnewShowsEachCellAsAPutDid) {
  PageImage page{};
  for (auto& row : page.characters) row.fill({' '});
  page.characters[1][0] = {'J'};
  page.characters[1][1] = {'o', '\0'};
  page.characters[1][2] = {'\xc3', '\xa9'};
  page.characters[1][3] = {'\xe2', '\x82', '\xac'};
  page.characters[1][4] = {'\x1b'};
  page.columns = 80;
  page.cursor = {2, 0};
  const struct {
    bool utf8;
    ScreenSize size;
    const char* row;
  } cases[] = {
      {true, {80, 25}, "Jo\xc3\xa9\xe2\x82\xac?"},
      {false, {80, 25}, "Jo???"},
      {true, {3, 25}, "Jo\xc3\xa9"},
  };
  for (const auto& c : cases) {
    std::string sent;
    vt::draw_page(sent, page, 0, c.size, false, c.utf8);
    EXPECT_EQ(sent, std::string("\x1b[H\x1b[2J\x1b[2;1H") + c.row + "\x1b[3;1H\x1b[?25h") << c.row;
  }
}

// A display that shows UTF-8 is given the console's UTF-8 sequences, each one cell, cut at the
// display's edge between characters; any other gets '?' for each byte beyond ASCII.
TEST(VtPageWriter, UTF8IsSentAsItIsOnlyToADisplayThatShowsIt) {
  const struct {
    bool utf8;
    const char* chars;
    const char* sent;  // after the cursor's move
  } cases[] = {
      {true, "\xc3\xa9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac"},
      {true,
       "a\xc3\xa9\xe2\x82\xac"
       "b",
       "a\xc3\xa9"},  // two cells are left on the row
      {false, "\xc3\xa9\xe2\x82\xac", "??"},
      {true, "\x1b\x9b", "?\x9b"},  // the console gives no such bytes: ESC is '?' all the same
  };
  for (const auto& c : cases) {
    VtPageWriter writer(false, VtPageWriter::WholeScroll::index, c.utf8);
    writer.set_size({10, 5});
    writer.clear();
    writer.pending().clear();
    writer.put({0, 8}, c.chars);
    EXPECT_EQ(writer.pending(), std::string("\x1b[1;9H") + c.sent) << c.chars;
  }
}

}  // namespace
}  // namespace actrep
