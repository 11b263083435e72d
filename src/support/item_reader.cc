/*
 * Cuts a stream of bytes into items while holding one block at a time. read_item skips spaces,
 * take_bytes marks the item's bytes in the block, take_separator passes what ends it, and
 * finish_item returns the view. fill makes the byte at pos_ available; when the block is used up,
 * it saves the marked bytes in scratch_ before refill overwrites them.
 */
#include "support/item_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace actrep {

ItemReader::ItemReader(ByteSource& source, std::size_t block_size)
    : source_(source),
      block_size_(std::max<std::size_t>(block_size, 1)),
      storage_(block_size_ + kPadding + kAlignment) {
  const auto at = reinterpret_cast<std::uintptr_t>(storage_.data());
  // Rounds up to the next multiple of 4096; the outer remainder keeps an aligned address where it
  // is.
  buffer_ = storage_.data() + (kAlignment - at % kAlignment) % kAlignment;
}

void ItemReader::start(Location at) { refill(at); }

bool ItemReader::refill(Location at) {
  // Must come before end_ is cleared: after a full block of 128 bytes, position() stays at 128.
  block_offset_ += end_;
  pos_ = end_ = 0;
  if (eof_) return false;
  const std::size_t got = source_.read_block(buffer_, block_size_, at);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  // Nothing at or after a Ctrl-Z is data; the file is not read any further.
  if (const void* mark = std::memchr(buffer_, kEndOfData, got)) {
    end_ = static_cast<const char*>(mark) - buffer_;
    eof_ = true;
    at_mark_ = true;
  } else {
    end_ = got;
  }
  return end_ > 0;
}

bool ItemReader::fill(Location at) {
  if (pos_ < end_) return true;
  const std::size_t piece = piece_stop_ - piece_start_;
  std::memcpy(scratch_.data() + held_, buffer_ + piece_start_, piece);
  held_ += piece;
  piece_start_ = piece_stop_ = 0;
  return refill(at);
}

ItemReader::Ending ItemReader::take_bytes(bool quoted, Location at) {
  piece_start_ = piece_stop_ = pos_;
  for (;;) {
    // With 200 bytes held from earlier blocks, at most 55 more are searched, so scratch_ cannot
    // overflow.
    const std::size_t room = kMaxItem - held_ - (pos_ - piece_start_);
    const std::size_t limit = std::min(end_, pos_ + room);
    const char* begin = buffer_ + pos_;
    const char* stop = buffer_ + limit;
    const char* hit = quoted ? std::find(begin, stop, '"') : std::find_if(begin, stop, [](char c) {
      return c == ',' || c == '\r' || c == '\n';
    });
    pos_ = piece_stop_ = hit - buffer_;
    if (hit != stop) return quoted ? Ending::closing_quote : Ending::comma_or_line_end;
    if (pos_ - piece_start_ == room) return Ending::cap;
    if (!fill(at)) return Ending::end_of_data;
    piece_start_ = piece_stop_ = pos_;
  }
}

void ItemReader::skip_line_feeds(Location at) {
  while (fill(at) && buffer_[pos_] == '\n') ++pos_;
}

void ItemReader::take_separator(Location at) {
  switch (buffer_[pos_]) {
    case ',':
      ++pos_;
      break;
    case '\r':
      ++pos_;
      skip_line_feeds(at);
      break;
    case '\n':
      ++pos_;
      // LF CR counts as one line end. In LF CR CR the second CR stays and gives an empty item.
      if (fill(at) && (buffer_[pos_] == '\r' || buffer_[pos_] == '\n')) ++pos_;
      skip_line_feeds(at);
      break;
    default:
      break;  // the next item begins here
  }
}

std::string_view ItemReader::finish_item() {
  const std::size_t piece = piece_stop_ - piece_start_;
  // Skipping the separator may also have fetched a block; fill then moved the item to scratch_, so
  // held_ tells where it lies.
  if (held_ == 0) return {buffer_ + piece_start_, piece};
  std::memcpy(scratch_.data() + held_, buffer_ + piece_start_, piece);
  const std::size_t size = held_ + piece;
  held_ = 0;
  piece_start_ = piece_stop_ = 0;
  return {scratch_.data(), size};
}

std::optional<std::string_view> ItemReader::read_item(Location at) {
  if (end_told_) throw RunError{error_number::kReadPastEnd, at};
  held_ = piece_start_ = piece_stop_ = 0;
  // Taken before the leading spaces are skipped, so cut_item() includes them.
  const std::uint64_t start = block_offset_ + pos_;
  for (;;) {
    if (!fill(at)) return std::nullopt;  // only spaces were left
    if (buffer_[pos_] != ' ') break;
    ++pos_;
  }
  const bool quoted = buffer_[pos_] == '"';
  if (quoted) ++pos_;

  switch (take_bytes(quoted, at)) {
    case Ending::comma_or_line_end:
      take_separator(at);
      break;
    case Ending::closing_quote:
      ++pos_;
      while (fill(at) && (buffer_[pos_] == ' ' || buffer_[pos_] == '\t')) ++pos_;
      if (pos_ < end_) take_separator(at);
      break;
    case Ending::cap:  // the next byte stays unread and begins the next item
      break;
    case Ending::end_of_data:  // the data ends the item, unless only this part of it ends
      // A Ctrl-Z ends the data for good, so an item before it is whole even in a part.
      if (!at_mark_ && source_.ends_a_part()) {
        cut_item_ = start;
        return std::nullopt;
      }
      break;
  }
  return finish_item();
}

bool ItemReader::at_end(Location at) {
  held_ = piece_start_ = piece_stop_ = 0;
  if (fill(at)) return false;
  end_told_ = true;
  return true;
}

}  // namespace actrep
