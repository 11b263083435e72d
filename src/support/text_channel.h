// Text file channels: the program's numbered, sequential connections to files.
//
// A channel is open either for reading, where it delivers items (item_reader.h), or for
// writing, where every piece of text goes to the file in one host write before the operation
// returns, so that the file holds everything written so far at every moment. The
// ChannelTable keeps the open channels in the order they were opened. Every host call goes
// through HostFiles, and every failure is thrown as a RunError at the location that the
// caller gives, explained by the operation, the channel's label and file and what the host
// tells of the failure (failure_text.h).
#ifndef ACTREP_SUPPORT_TEXT_CHANNEL_H_
#define ACTREP_SUPPORT_TEXT_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"
#include "support/item_reader.h"
#include "support/run_error.h"

namespace actrep {

using ChannelNumber = std::int16_t;

class TextChannel;

class ChannelTable {
 public:
  // How many bytes a reading channel fetches at a time.
  static constexpr std::size_t kDefaultBlockSize = 128 * 1024;

  explicit ChannelTable(HostFiles& host, std::size_t block_size = kDefaultBlockSize);
  ~ChannelTable();
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  // Opens an existing file for reading and fetches its first block. `label` names the file
  // in the explanation of a failure on the channel, such as "the log".
  void open_for_reading(ChannelNumber number, std::string_view name, Location at,
                        std::string_view label = {});
  // Creates the file empty for writing; an existing file of that name is emptied.
  void open_for_writing(ChannelNumber number, std::string_view name, Location at,
                        std::string_view label = {});

  // Appends the bytes to a writing channel's file.
  void write_text(ChannelNumber number, std::string_view text, Location at);
  // Appends the text of a count (a space, its digits, a space) in one write; the memory for
  // the text running out is error_number::kOutOfMemory at `at`.
  void write_number(ChannelNumber number, std::uint64_t value, Location at);
  // Appends CR LF.
  void end_line(ChannelNumber number, Location at);

  // Closes the file and frees the number; a number that names no channel is left alone. The
  // number is freed even when the close fails; the failure is then raised.
  void close_channel(ChannelNumber number, Location at);
  // Closes every open channel, oldest first, and ignores failures.
  void close_all_channels();

  // The reader of a reading channel, which delivers its items.
  ItemReader& reader(ChannelNumber number, Location at);
  // The host file of a reading channel, for scans that read it at positions of their own,
  // with the names that explain a failure of such a read (failure_text.h's explained());
  // nothing for a device channel. The names live as long as the channel.
  struct HostFile {
    HostFiles& files;
    HostHandle handle;
    std::string_view label;
    std::string_view dos_name;
  };
  std::optional<HostFile> host_file(ChannelNumber number, Location at);
  std::size_t block_size() const { return block_size_; }

 private:
  TextChannel* find(ChannelNumber number) const;
  TextChannel& reading_channel(ChannelNumber number, Location at);
  TextChannel& writing_channel(ChannelNumber number, Location at);
  void open(ChannelNumber number, std::string_view name, bool for_writing, Location at,
            std::string_view label);

  HostFiles& host_;
  std::size_t block_size_;
  std::vector<std::unique_ptr<TextChannel>> channels_;  // in the order of opening
};

// The name as the host is given it: a to z in capitals, at most 255 characters.
std::string dos_file_name(std::string_view name);

// Whether the name selects a device ("KYBD:", "SCRN:", "NULL:", "LPT1:" to "LPT3:", "COM1:",
// "COM2:") rather than a file. A device channel acts as a null device: it reads no data and
// drops what is written.
bool is_device_name(std::string_view dos_name);

}  // namespace actrep

#endif  // ACTREP_SUPPORT_TEXT_CHANNEL_H_
