/*
 * Checks the channel table against a host kept in memory that records its calls and can be told to
 * fail a chosen one. Tests compare the error number and location, the file's contents and, where
 * order or count matters, the recorded calls. An injected failure is placed by the index of the
 * host call, counted from 0, so an additional host call in the channel code would shift which
 * operation fails.
 */
#include "support/text_channel.h"

#include <gtest/gtest.h>

#include "testing/memory_files.h"

namespace actrep {
namespace {

using Call = MemoryFiles::Call;

// Runs `body` and returns the RunError it throws.
template <typename Body>
RunError error_of(Body body) {
  // A body that throws nothing fails the test but does not stop it; the zero error returned then
  // differs from the errors the tests expect.
  try {
    body();
  } catch (const RunError& error) {
    return error;
  }
  ADD_FAILURE() << "no RunError";
  return {0, 0};
}

TEST(TextChannel, NamesAreUpperCasedAndCut) {
  EXPECT_EQ(dos_file_name("\\wc30\\activity.001"), "\\WC30\\ACTIVITY.001");
  EXPECT_EQ(dos_file_name("\xe4z"), "\xe4Z");  // only a to z change
  // 300 characters are cut to 255.
  EXPECT_EQ(dos_file_name(std::string(300, 'a')), std::string(255, 'A'));
}

TEST(TextChannel, OpeningFailures) {
  MemoryFiles host;
  host.add_file("\\LOG", "x\r\n");
  ChannelTable channels(host);
  // Comparing two RunErrors leaves the explanation out, so it is checked on its own where it
  // matters.
  EXPECT_EQ(error_of([&] { channels.open_for_reading(1, "", 9); }), (RunError{64, 9}));
  EXPECT_EQ(error_of([&] { channels.open_for_reading(1, "\\missing", 9); }), (RunError{53, 9}));
  // The explanation names the operation, the label and the name as the host was given it.
  EXPECT_EQ(error_of([&] { channels.open_for_reading(1, "\\missing", 9, "the log"); }).explanation,
            "cannot open the log C:\\MISSING: no such file");
  channels.open_for_reading(1, "\\log", 9);
  // Number 1 is still open for reading, so a second opening is refused, even for another file and
  // the other direction.
  EXPECT_EQ(error_of([&] { channels.open_for_writing(1, "\\other", 9); }), (RunError{55, 9}));
  channels.close_channel(1, 9);
  channels.open_for_writing(1, "\\log", 9);  // a freed number opens again, either way
  // The file held "x" and a line end; opening it for writing emptied it.
  EXPECT_EQ(host.file("\\LOG"), "");
}

TEST(TextChannel, WrongDirectionOrNoChannel) {
  MemoryFiles host;
  host.add_file("\\LOG", "x\r\n");
  ChannelTable channels(host);
  channels.open_for_reading(1, "\\log", 1);
  channels.open_for_writing(2, "\\out", 1);
  // Channel 2 is open but for writing, channel 3 is not open at all: both give 54, at the location
  // passed in.
  EXPECT_EQ(error_of([&] { channels.reader(2, 5); }), (RunError{54, 5}));
  EXPECT_EQ(error_of([&] { channels.reader(3, 5); }), (RunError{54, 5}));
  EXPECT_EQ(error_of([&] { channels.write_text(1, "x", 6); }), (RunError{54, 6}));
  EXPECT_EQ(error_of([&] { channels.write_number(3, 1, 6); }), (RunError{54, 6}));
  EXPECT_EQ(error_of([&] { channels.end_line(4, 7); }), (RunError{54, 7}));
  channels.close_channel(7, 8);  // never opened: nothing happens
}

TEST(TextChannel, EveryPieceIsOneWriteAndNothingIsAdded) {
  MemoryFiles host;
  ChannelTable channels(host);
  channels.open_for_writing(2, "\\out", 1);
  channels.write_text(2, "abc", 1);
  // The empty piece must leave no trace: the expected calls below hold three writes for four
  // pieces.
  channels.write_text(2, "", 1);
  channels.write_number(2, 1234567, 1);
  channels.end_line(2, 1);
  EXPECT_EQ(host.file("\\OUT"), "abc 1234567 \r\n");  // in the file before the close
  channels.close_channel(2, 1);
  EXPECT_EQ(host.file("\\OUT"), "abc 1234567 \r\n");
  // The sizes are 3 for "abc", 9 for the number with its two spaces and 2 for CR LF.
  const std::vector<MemoryFiles::CallRecord> expected = {{Call::create, "\\OUT"},
                                                         {Call::write, "\\OUT", 3},
                                                         {Call::write, "\\OUT", 9},
                                                         {Call::write, "\\OUT", 2},
                                                         {Call::close, "\\OUT"}};
  EXPECT_EQ(host.calls(), expected);
}

TEST(TextChannel, PartOfAWriteTakenIsDiskFull) {
  MemoryFiles host;
  // Call 0 is the create, call 1 writes "first", and call 2 succeeds but takes only 2 bytes of
  // "second", hence "firstse".
  host.inject({2, HostStatus::success(), 2});
  ChannelTable channels(host);
  channels.open_for_writing(2, "\\out", 1);
  channels.write_text(2, "first", 1);
  const RunError error = error_of([&] { channels.write_text(2, "second", 30); });
  EXPECT_EQ(error, (RunError{61, 30}));
  EXPECT_EQ(error.explanation, "cannot write C:\\OUT: the disk is full");
  EXPECT_EQ(host.file("\\OUT"), "firstse");
}

TEST(TextChannel, FailedWriteKeepsWhatTheHostTook) {
  MemoryFiles host;
  // Call 1 is the first write; it fails with no byte taken, so the file stays empty.
  host.inject({1, HostStatus::critical(0), 0});
  ChannelTable channels(host);
  channels.open_for_writing(2, "\\out", 1);
  EXPECT_EQ(error_of([&] { channels.end_line(2, 31); }), (RunError{70, 31}));
  EXPECT_EQ(host.file("\\OUT"), "");
}

TEST(TextChannel, FailedFirstReadRegistersNothing) {
  MemoryFiles host;
  host.add_file("\\LOG", "x\r\n");
  // Call 0 opens the file and call 1 is the fetch of the first block, made within the opening
  // itself.
  host.inject({1, HostStatus::critical(11)});
  ChannelTable channels(host);
  EXPECT_EQ(error_of([&] { channels.open_for_reading(1, "\\log", 167); }), (RunError{72, 167}));
  // The file was opened before the read failed, so this shows that the opening closed it again.
  EXPECT_EQ(host.open_handles(), 0u);
  channels.open_for_writing(1, "\\other", 1);  // the number is free: no error 55
}

TEST(TextChannel, FailedCloseStillFreesTheNumber) {
  MemoryFiles host;
  // Call 1 is the close, as nothing is written after the create.
  host.inject({1, HostStatus::critical(10)});
  ChannelTable channels(host);
  channels.open_for_writing(2, "\\out", 1);
  const RunError error = error_of([&] { channels.close_channel(2, 1332); });
  EXPECT_EQ(error, (RunError{72, 1332}));
  // No label: the file's name alone; the host tells nothing: the number's own text.
  EXPECT_EQ(error.explanation, "cannot close C:\\OUT: an input/output error of the disk");
  // Does not throw, because the failed close had already taken the channel out of the table.
  channels.close_channel(2, 1332);  // nothing left to close
  EXPECT_EQ(host.open_handles(), 0u);
  channels.open_for_writing(2, "\\out", 1);  // the number is free: no error 55
}

TEST(TextChannel, CloseAllClosesOldestFirstAndIgnoresFailures) {
  MemoryFiles host;
  host.add_file("\\A", "");
  ChannelTable channels(host);
  // Opened as 5, 1, 3 with names c, a, b, so the order of opening differs from that of the numbers
  // and of the names.
  channels.open_for_writing(5, "\\c", 1);
  channels.open_for_reading(1, "\\a", 1);
  channels.open_for_writing(3, "\\b", 1);
  // The count of calls so far is the index of the next one, the close of channel 5.
  host.inject({host.calls().size(), HostStatus::dos(6)});  // the first close fails
  channels.close_all_channels();
  const auto& calls = host.calls();
  ASSERT_GE(calls.size(), 3u);
  // Only the last three calls are compared, which leaves out those made by the openings.
  const std::vector<MemoryFiles::CallRecord> closes(calls.end() - 3, calls.end());
  const std::vector<MemoryFiles::CallRecord> expected = {
      {Call::close, "\\C"}, {Call::close, "\\A"}, {Call::close, "\\B"}};
  EXPECT_EQ(closes, expected);
  EXPECT_EQ(host.open_handles(), 0u);
  for (ChannelNumber number : {1, 3, 5}) {  // all free
    channels.open_for_writing(number, "\\d" + std::to_string(number), 1);
  }
}

TEST(TextChannel, DevicesActAsNullDevices) {
  MemoryFiles host;
  ChannelTable channels(host);
  // Lower case works here because the opening puts the name in capitals before it looks for a
  // device.
  channels.open_for_reading(1, "kybd:", 1);
  channels.open_for_writing(2, "NULL:anything", 1);
  channels.write_text(2, "dropped", 1);
  EXPECT_FALSE(channels.reader(1, 1).read_item(1).has_value());
  EXPECT_TRUE(channels.reader(1, 1).at_end(1));
  channels.close_all_channels();
  // Opening, reading, writing and closing a device make no host call.
  EXPECT_TRUE(host.calls().empty());
  EXPECT_FALSE(is_device_name("NUL:"));
  EXPECT_TRUE(is_device_name("COM2:"));
}

}  // namespace
}  // namespace actrep
