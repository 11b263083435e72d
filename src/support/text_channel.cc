/*
 * Carries text between channel numbers and host files. An opening checks the name and the number,
 * gets the memory, calls the host and enters the channel in the table last, so a failure on the
 * way leaves the number free. Later operations look the number up, check its direction and turn
 * the host's status into an error number, where 0 means success. The channel builds the error of a
 * failed host call itself, since it holds the names that explain it.
 */
#include "support/text_channel.h"

#include <algorithm>
#include <array>
#include <new>

#include "support/failure_text.h"
#include "support/number_text.h"
#include "support/system_call.h"

namespace actrep {

// One open channel, which is also the byte source of its own reader. The reader is constructed
// with *this, and the table holds channels by pointer, so growth of the table does not move them.
class TextChannel final : public ByteSource {
 public:
  TextChannel(ChannelNumber number, HostFiles& host, bool for_writing, bool device,
              std::size_t block_size, std::string dos_name, std::string_view label)
      : number_(number),
        host_(host),
        for_writing_(for_writing),
        device_(device),
        dos_name_(std::move(dos_name)),
        label_(label),
        reader_(*this, block_size) {}

  std::size_t read_block(char* buffer, std::size_t size, Location at) override {
    // No bytes means end of data to the reader, so a device channel is at its end from the start.
    if (device_) return 0;
    std::size_t got = 0;
    if (ErrorNumber error = error_number_of_host_status(host_.read(handle_, buffer, size, &got))) {
      throw failure(error, at, "read");
    }
    return got;
  }

  void write(std::string_view bytes, Location at) {
    if (device_ || bytes.empty()) return;
    std::size_t put = 0;
    if (ErrorNumber error =
            error_number_of_host_status(host_.write(handle_, bytes.data(), bytes.size(), &put))) {
      throw failure(error, at, "write");
    }
    // The host can report success and still take only part: 2 of the 6 bytes of "second" give the
    // disk-full error, and those 2 stay in the file.
    if (put < bytes.size()) throw failure(error_number::kDiskFull, at, "write");
  }

  // The error of a failed host call on this channel's file, with what the host tells of it, in
  // words. Both take memory: without it, the same error is raised unexplained, and the error
  // exit gives its number's own text.
  RunError failure(ErrorNumber number, Location at, std::string_view operation) const {
    RunError error{number, at};
    try {
      error.failure = host_.last_failure();
    } catch (const std::bad_alloc&) {
      return error;  // no memory for a copy of what the host told
    }
    return explained(std::move(error), operation, label_, dos_name_);
  }

  // The error number of closing the file, 0 when it closed.
  ErrorNumber close() { return device_ ? 0 : error_number_of_host_status(host_.close(handle_)); }

  ChannelNumber number_;
  HostFiles& host_;
  bool for_writing_;
  bool device_;
  std::string dos_name_;
  std::string label_;
  // Stays -1 for a device, whose calls return before they use it.
  HostHandle handle_ = -1;
  // Declared last, so the other members are set when its constructor receives *this.
  ItemReader reader_;
};

std::string dos_file_name(std::string_view name) {
  std::string dos_name(name.substr(0, 255));
  for (char& c : dos_name) {
    // The explicit range leaves bytes above 127 alone, whatever the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return dos_name;
}

bool is_device_name(std::string_view dos_name) {
  static constexpr std::array<std::string_view, 8> kDevices = {
      "KYBD:", "SCRN:", "NULL:", "LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:"};
  // Only the first five characters count, so "NULL:anything" is a device. The list is in capitals:
  // pass the name through dos_file_name first.
  return std::find(kDevices.begin(), kDevices.end(), dos_name.substr(0, 5)) != kDevices.end();
}

ChannelTable::ChannelTable(HostFiles& host, std::size_t block_size)
    : host_(host), block_size_(block_size) {}

// Defined here because destroying the channels needs the complete TextChannel, which the header
// only declares.
ChannelTable::~ChannelTable() = default;

TextChannel* ChannelTable::find(ChannelNumber number) const {
  for (const auto& channel : channels_) {
    if (channel->number_ == number) return channel.get();
  }
  return nullptr;
}

void ChannelTable::open(ChannelNumber number, std::string_view name, bool for_writing, Location at,
                        std::string_view label) {
  // The name, the channel with its block and the table's room for it are the channel's memory.
  const std::string dos_name = needing_memory(at, [&] { return dos_file_name(name); });
  if (dos_name.empty()) throw RunError{error_number::kBadFileName, at};
  const bool device = is_device_name(dos_name);
  // Refused before any host call: creating the file first would already have emptied an existing
  // one.
  if (find(number) != nullptr) throw RunError{error_number::kChannelInUse, at};

  std::unique_ptr<TextChannel> channel = needing_memory(at, [&] {
    // Room is reserved before the host opens anything, so the push_back at the end needs no memory
    // and cannot fail with a file open.
    channels_.reserve(channels_.size() + 1);
    return std::make_unique<TextChannel>(number, host_, for_writing, device, block_size_, dos_name,
                                         label);
  });

  if (!device) {
    HostHandle handle = -1;
    const HostStatus status =
        for_writing ? host_.create(dos_name, &handle) : host_.open_existing(dos_name, &handle);
    if (ErrorNumber error = error_number_of_host_status(status)) {
      throw channel->failure(error, at, for_writing ? "create" : "open");
    }
    // Set before the reader starts, because its first fetch comes back through read_block, which
    // uses this handle.
    channel->handle_ = handle;
  }
  if (!for_writing) {
    try {
      channel->reader_.start(at);
    } catch (const RunError&) {
      // The result is dropped, so the error of the first read is the one the caller sees.
      channel->close();  // the failed opening leaves nothing open behind
      throw;
    }
  }
  channels_.push_back(std::move(channel));
}

void ChannelTable::open_for_reading(ChannelNumber number, std::string_view name, Location at,
                                    std::string_view label) {
  open(number, name, false, at, label);
}

void ChannelTable::open_for_writing(ChannelNumber number, std::string_view name, Location at,
                                    std::string_view label) {
  open(number, name, true, at, label);
}

TextChannel& ChannelTable::reading_channel(ChannelNumber number, Location at) {
  TextChannel* channel = find(number);
  // An unknown number and a channel open the other way give the same error.
  if (channel == nullptr || channel->for_writing_) throw RunError{error_number::kBadChannel, at};
  return *channel;
}

TextChannel& ChannelTable::writing_channel(ChannelNumber number, Location at) {
  TextChannel* channel = find(number);
  if (channel == nullptr || !channel->for_writing_) throw RunError{error_number::kBadChannel, at};
  return *channel;
}

ItemReader& ChannelTable::reader(ChannelNumber number, Location at) {
  return reading_channel(number, at).reader_;
}

std::optional<ChannelTable::HostFile> ChannelTable::host_file(ChannelNumber number, Location at) {
  TextChannel& channel = reading_channel(number, at);
  if (channel.device_) return std::nullopt;
  return HostFile{host_, channel.handle_, channel.label_, channel.dos_name_};
}

void ChannelTable::write_text(ChannelNumber number, std::string_view text, Location at) {
  writing_channel(number, at).write(text, at);
}

void ChannelTable::write_number(ChannelNumber number, std::uint64_t value, Location at) {
  // 1234567 becomes " 1234567 ", nine bytes that go out in one write.
  const std::string text = needing_memory(at, [value] { return format_number_text(value); });
  write_text(number, text, at);
}

void ChannelTable::end_line(ChannelNumber number, Location at) {
  writing_channel(number, at).write("\r\n", at);
}

void ChannelTable::close_channel(ChannelNumber number, Location at) {
  auto it = std::find_if(channels_.begin(), channels_.end(),
                         [number](const auto& channel) { return channel->number_ == number; });
  if (it == channels_.end()) return;
  std::unique_ptr<TextChannel> channel = std::move(*it);
  // Out of the table before the close, so the number is free even if that fails, while the local
  // pointer keeps the names for the explanation.
  channels_.erase(it);
  if (ErrorNumber error = channel->close()) throw channel->failure(error, at, "close");
}

void ChannelTable::close_all_channels() {
  for (auto& channel : channels_) channel->close();
  channels_.clear();
}

}  // namespace actrep
