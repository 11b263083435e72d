// ItemReader: splits the data of a file that is read into items.
//
// An item is the text up to the next comma, CR or LF, without its leading spaces, or the text
// between a pair of quotation marks when its first byte is a quotation mark; at most 255
// bytes. The data ends at the end of the file or at the first Ctrl-Z. The reader fetches the
// file block by block into one fixed buffer and hands out each item as a view into it; only an
// item that straddles two blocks is assembled in a small scratch area. No result depends on
// the block size.
//
// A scan that splits whole blocks itself (scan/log_scan.h) reads the unread part of the current
// block with unread_block(), marks what it has taken with skip(), and leaves every item that
// it does not take to read_item().
#ifndef ACTREP_SUPPORT_ITEM_READER_H_
#define ACTREP_SUPPORT_ITEM_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/run_error.h"

namespace actrep {

// Where a reader's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads the next bytes into `buffer`: how many, 0 at the end of the file. A failing read
  // throws its RunError at `at`.
  virtual std::size_t read_block(char* buffer, std::size_t size, Location at) = 0;
  // Whether the bytes, once read_block has given 0, stopped short of the end of the data: at
  // the end of a part of the file that a line end closes, the rest of the data read by
  // another reader. An item that such an end cuts is not delivered (ItemReader::cut_item).
  virtual bool ends_a_part() const { return false; }
};

class ItemReader {
 public:
  static constexpr std::size_t kMaxItem = 255;
  static constexpr char kEndOfData = 0x1A;  // Ctrl-Z
  // Readable bytes after the data of every block, so that vector code may load past its end.
  // What they hold is unspecified.
  static constexpr std::size_t kPadding = 128;

  // The unread bytes of the current block.
  struct Block {
    const char* data;
    std::size_t size;
  };

  ItemReader(ByteSource& source, std::size_t block_size);
  ItemReader(const ItemReader&) = delete;
  ItemReader& operator=(const ItemReader&) = delete;

  // Fetches the first block; done when the file is opened.
  void start(Location at);

  // The next item, or nothing when only spaces were left before the end of the data. Data
  // that ends inside an item ends that item. The view is valid until the next call. Reading
  // once at_end() has told the end raises RunError 62.
  std::optional<std::string_view> read_item(Location at);

  // Whether the data is used up; consumes nothing. May fetch the next block to tell.
  bool at_end(Location at);

  // The unread bytes of the current block, kPadding readable bytes after them; empty when the
  // block is used up. Fetches nothing.
  Block unread_block() const { return {buffer_ + pos_, end_ - pos_}; }
  // Marks the first `count` bytes of unread_block() as read. The caller ends them where the
  // next read_item() may begin: where an item would begin, or after a separator.
  void skip(std::size_t count) { pos_ += count; }
  // The most bytes a block holds: unread_block() is never longer.
  std::size_t block_size() const { return block_size_; }
  // Where the next unread byte lies, counted from the first byte the source gave.
  std::uint64_t position() const { return block_offset_ + pos_; }

  // When the source ends a part, and the end of its bytes came inside an item: where
  // read_item began that item, counted from the first byte the source gave. The item was not
  // delivered, and the reader is at its end.
  std::optional<std::uint64_t> cut_item() const { return cut_item_; }
  // Whether a Ctrl-Z has ended the data.
  bool ended_at_mark() const { return at_mark_; }

 private:
  enum class Ending { comma_or_line_end, closing_quote, cap, end_of_data };

  // Makes the byte at pos_ available, keeping the item taken so far in scratch_ across a new
  // block; false at the end of the data.
  bool fill(Location at);
  bool refill(Location at);
  Ending take_bytes(bool quoted, Location at);
  void take_separator(Location at);
  void skip_line_feeds(Location at);
  std::string_view finish_item();

  // Where a block begins in storage_: on a page boundary, since the host copies into a
  // misaligned buffer several times slower.
  static constexpr std::size_t kAlignment = 4096;

  ByteSource& source_;
  std::size_t block_size_;
  std::vector<char> storage_;
  char* buffer_;                    // block_size_ bytes, then kPadding, within storage_
  std::size_t pos_ = 0;             // next unread byte
  std::size_t end_ = 0;             // end of the valid bytes in buffer_
  std::uint64_t block_offset_ = 0;  // where buffer_[0] lies, counted as position() is
  bool eof_ = false;                // no byte after end_: end of file, or a Ctrl-Z at end_
  bool end_told_ = false;
  bool at_mark_ = false;  // the data ended at a Ctrl-Z
  std::optional<std::uint64_t> cut_item_;

  // The item being taken: bytes [piece_start_, piece_stop_) of buffer_, after the held_ bytes
  // of scratch_ that earlier blocks gave.
  std::size_t piece_start_ = 0;
  std::size_t piece_stop_ = 0;
  std::size_t held_ = 0;
  std::array<char, kMaxItem> scratch_{};
};

}  // namespace actrep

#endif  // ACTREP_SUPPORT_ITEM_READER_H_
