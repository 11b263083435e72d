#include "support/failure_text.h"

#include <algorithm>
#include <array>
#include <new>

namespace actrep {
namespace {

// The text is a view of a string literal, so it stays valid for the whole run and can be handed
// out without a copy.
struct ErrorReason {
  ErrorNumber number;
  std::string_view text;
};

// Every number that a host call can give (system_call.h) and every one the support raises
// itself. The support's own errors cannot happen in a normal run: their texts say so.
constexpr std::array<ErrorReason, 19> error_reasons = {{
    {6,
     "a count had no text, as it was no finite number; this is a fault of actrep: please "
     "report it, with the log"},
    {7, "the host had no memory left for its part: free memory and run again"},
    {14, "no memory was left for the run's files, items or text: free memory and run again"},
    {27, "the printer is out of paper"},
    {51, "the host refused it (a lock, a sharing conflict or another failure)"},
    {53, "the file does not exist"},
    {54,
     "a channel was used that is not open in that direction; this is a fault of actrep: "
     "please report it"},
    {55,
     "a channel was opened that was open already; this is a fault of actrep: please "
     "report it"},
    {57, "the device failed"},
    {61, "the disk is full"},
    {62,
     "a read went past the end of a file's data; this is a fault of actrep: please "
     "report it, with the log"},
    {64,
     "a file was to be opened by an empty name; this is a fault of actrep: please report "
     "it"},
    {67, "too many files are open"},
    {70, "the disk is read-only"},
    {71, "the drive is not ready"},
    {72, "an input/output error of the disk"},
    {74, "it is not on the same device"},
    {75, "access is denied"},
    {76, "a folder of its path does not exist"},
}};

// The space before the parenthesis is part of the result, so an empty path leaves no gap: "/b/a"
// gives " (/b/a)" and "" gives nothing.
std::string in_parentheses(std::string_view path) {
  return path.empty() ? std::string() : " (" + std::string(path) + ")";
}

// Where the hosts' words for one refusal differ, as their remedies do.
struct HostWords {
  std::string_view posix;
  std::string_view windows;
  std::string_view on(HostKind host) const { return host == HostKind::windows ? windows : posix; }
};

// A root that ends with a space: on Windows most often the end of `set ACTREP_ROOT=` before an
// & in the folder's name, which cmd.exe takes as the start of another command.
constexpr HostWords kEndsWithSpace = {
    ", which ends with a space, taken as part of the name: remove it",
    ", which ends with a space, taken as part of the name: remove it; a name that goes on after "
    "an & is set whole as set \"ACTREP_ROOT=...\", in quotation marks from before ACTREP_ROOT "
    "to the name's end"};

// A Windows drive letter alone ("D:"), which Windows takes as the current folder of that drive.
bool is_drive_letter(std::string_view value) {
  return value.size() == 2 && value[1] == ':' &&
         ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
}

// What is wrong with the way ACTREP_ROOT is written, where it shows: the slips of a value
// that no shell has read (a crontab line, a unit's Environment=, a quoted export), and on
// Windows those of cmd.exe's set and of its drive letters.
std::string value_slip(std::string_view value, HostKind host) {
  if (value.starts_with('~')) {
    return ", which begins with ~ that no shell expanded: give the folder in full";
  }
  if (value.find('$') != std::string_view::npos) {
    return ", which holds a $ that no shell expanded (cron and systemd do not): give the folder "
           "in full";
  }
  if (value.find_first_of("\"'") != std::string_view::npos) {
    return ", which holds quotation marks, taken as part of the name: remove them";
  }
  const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  if (is_space(value.front())) {
    return ", which begins with a space, taken as part of the name: remove it";
  }
  if (is_space(value.back())) return std::string(kEndsWithSpace.on(host));
  if (host == HostKind::windows && is_drive_letter(value)) {
    const std::string drive(value);
    return ", which names the current folder of drive " + drive + ", not its root: write " + drive +
           "\\ for the root of " + drive;
  }
  return {};
}

// What the sysop should check when the root of the drive, or a folder right under it, is not
// what it should be: how the root was chosen, and what of that is a common slip.
std::string root_advice(const DriveRootSetting& setting, HostKind host) {
  using Kind = DriveRootSetting::Kind;
  std::string text;
  switch (setting.kind) {
    case Kind::not_told:
      return ": check ACTREP_ROOT";
    case Kind::unset:
      text = ": ACTREP_ROOT is unset, so drive C: is " + setting.unset_root;
      break;
    case Kind::empty:
      text =
          ": ACTREP_ROOT is empty, which is taken as unset, so drive C: is " + setting.unset_root;
      break;
    case Kind::set: {
      text = ": ACTREP_ROOT is " + setting.value;
      const std::string slip = value_slip(setting.value, host);
      if (!slip.empty()) return text + slip;
      break;
    }
  }
  // A folder given as the argument is the likeliest meaning of the drive, right or wrong.
  if (!setting.ignored_folder.empty()) {
    return text + "; arguments are ignored (" + setting.ignored_folder +
           " is not taken as the drive): ACTREP_ROOT names the drive";
  }
  return text + ": check ACTREP_ROOT";
}

// Which of the folders whose names differ only in case a name was looked for in, when there
// were several on its way.
std::string case_words(const HostFailure& failure) {
  if (failure.case_taken.empty()) return {};
  return "; of " + failure.case_taken + " and " + failure.case_other +
         ", whose names differ only in case, it looked in " + failure.case_taken;
}

// What to do about a missing folder that is not right under the root (where the root's advice
// stands instead): make it, under its own name, in the folder that holds it on the disk.
std::string create_advice(const HostFailure& failure) {
  const std::size_t cut = failure.folder.find_last_of('\\');
  if (cut == 0 || cut == std::string::npos) return {};
  const std::string_view name = std::string_view(failure.folder).substr(cut + 1);
  const std::string_view path = failure.path;
  if (name.empty() || path.size() <= name.size() + 1 || !path.ends_with(name)) return {};
  std::string_view parent = path.substr(0, path.size() - name.size() - 1);
  return ": create " + std::string(name) + " in " + std::string(parent);
}

// A file that no one may write: on POSIX it has no write bit, on Windows the read-only
// attribute, which the sysop clears with attrib.
constexpr HostWords kReadOnly = {"it is read-only: no one may write it",
                                 "it has the read-only attribute: clear it with attrib -r"};

std::string account_text(const HostAccount& account) {
  return account.name.empty() ? "the account " + std::to_string(account.id) : account.name;
}

// The last part of a host path: the file's name as the host spells it.
std::string_view host_file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Why the host refused a call on a file: the host's words, or what the refusal rests on.
std::string file_refusal(const HostFailure& failure, ErrorNumber number, HostKind host) {
  using Kind = HostFailure::Kind;
  switch (failure.kind) {
    case Kind::a_folder:
      return "it is a folder, not a file";
    case Kind::read_only:
      return std::string(kReadOnly.on(host));
    case Kind::locked:
      return "it is locked: another program holds it, such as another run that is writing it";
    case Kind::same_as_read:
      return "it is the same file as " + failure.other + ", which is being read";
    case Kind::hard_links:
      return "it has more than one hard link, which root does not write through";
    case Kind::other_owner:
      return (failure.reason.empty() ? std::string(error_reason(number)) : failure.reason) + ": " +
             std::string(host_file_name(failure.path)) + " belongs to " +
             account_text(failure.owner) + ", and this run is " + account_text(failure.runner) +
             "'s";
    default:
      return failure.reason.empty() ? std::string(error_reason(number)) : failure.reason;
  }
}

// Whether the failure is that of a folder of the name, which it names in place of the file: a
// folder at fault, or a link refused at a folder rather than at the file itself.
bool names_a_folder(const HostFailure& failure) {
  using Kind = HostFailure::Kind;
  switch (failure.kind) {
    case Kind::missing_folder:
    case Kind::not_a_folder:
    case Kind::missing_root:
    case Kind::missing_drive:
    case Kind::broken_link:
    case Kind::unlisted_folder:
      return true;
    case Kind::symbolic_link:
    case Kind::foreign_link:
      return !failure.folder.empty();
    default:
      return false;
  }
}

// Where a link is at fault: the folder of the name that it is, or the file itself.
std::string link_named(const HostFailure& failure) {
  if (failure.folder.empty()) return in_parentheses(failure.path) + ": it";
  return ": the folder " + with_drive(failure.folder) + in_parentheses(failure.path);
}

std::string_view file_type_text(HostFailure::FileType type) {
  switch (type) {
    case HostFailure::FileType::character_device:
      return "a character device";
    case HostFailure::FileType::block_device:
      return "a block device";
    case HostFailure::FileType::socket:
      return "a socket";
    case HostFailure::FileType::unknown:
      break;
  }
  return "something other than a file";
}

}  // namespace

std::string_view error_reason(ErrorNumber number) {
  // A search from the front, so the rows need no order; if a number stood in two rows, the first
  // would win.
  const auto it = std::find_if(error_reasons.begin(), error_reasons.end(),
                               [number](const ErrorReason& r) { return r.number == number; });
  return it == error_reasons.end() ? "the run failed" : it->text;
}

std::string with_drive(std::string_view dos_name) {
  return (dos_name.starts_with('\\') ? "C:" : "C:\\") + std::string(dos_name);
}

std::string channel_failure_text(std::string_view operation, std::string_view label,
                                 std::string_view dos_name, const HostFailure& failure,
                                 ErrorNumber number, HostKind host) {
  using Kind = HostFailure::Kind;
  const std::string file = with_drive(dos_name);
  // "cannot open the log C:\WC30\ACTIVITY.001", or without the file's name when what follows
  // names the folder at fault.
  std::string text = "cannot " + std::string(operation) + " ";
  if (label.empty()) {
    text += file;
  } else {
    text += label;
    if (!names_a_folder(failure)) text += " " + file;
  }
  switch (failure.kind) {
    case Kind::none:
      return text + ": " + std::string(error_reason(number));
    case Kind::call_failed:
      // A name not found may have been looked for in one of several folders that differ only
      // in case.
      return text + in_parentheses(failure.path) + ": " + file_refusal(failure, number, host) +
             case_words(failure);
    case Kind::a_folder:
    case Kind::read_only:
    case Kind::locked:
    case Kind::same_as_read:
    case Kind::hard_links:
    case Kind::other_owner:
      return text + in_parentheses(failure.path) + ": " + file_refusal(failure, number, host);
    case Kind::missing_folder:
      return text + ": the folder " + with_drive(failure.folder) + in_parentheses(failure.path) +
             " does not exist" + case_words(failure) +
             (failure.root_setting.kind != DriveRootSetting::Kind::not_told
                  ? root_advice(failure.root_setting, host)
                  : create_advice(failure));
    case Kind::not_a_folder:
      return text + ": " + with_drive(failure.folder) + in_parentheses(failure.path) +
             " is not a folder" +
             (failure.folder == "\\" ||
                      failure.root_setting.kind != DriveRootSetting::Kind::not_told
                  ? root_advice(failure.root_setting, host)
                  : "");
    case Kind::broken_link:
      return text + ": the folder " + with_drive(failure.folder) + in_parentheses(failure.path) +
             " is a link that leads nowhere";
    case Kind::unlisted_folder:
      return text + ": the folder " + with_drive(failure.folder) + in_parentheses(failure.path) +
             " cannot be listed, so no name in another case can be found in it: " + failure.reason;
    case Kind::missing_root:
      return text + ": the root of drive C:" + in_parentheses(failure.path) + " does not exist" +
             root_advice(failure.root_setting, host);
    case Kind::missing_drive:
      return text + ": the root of drive C:" + in_parentheses(failure.path) + " is on drive " +
             std::string(failure.path.substr(0, 2)) + ", which does not exist" +
             root_advice(failure.root_setting, host);
    case Kind::symbolic_link:
      return text + link_named(failure) + " is a symbolic link of " + account_text(failure.owner) +
             "'s, which a run as root does not follow (whoever may write beside it could lead "
             "root to any file): run actrep as the board's own account";
    case Kind::foreign_link:
      return text + link_named(failure) + " is a symbolic link of " + account_text(failure.owner) +
             "'s in a folder of " + account_text(failure.folder_owner) +
             "'s that everyone may write, and a link there that neither this run's account "
             "nor the folder's owner made is not followed: remove the link";
    case Kind::not_a_file:
      return text + in_parentheses(failure.path) + ": it is " +
             std::string(file_type_text(failure.file_type)) +
             ", not a file, and could be read without end: the log must be a file (or a FIFO)";
    case Kind::handover_failed:
      return text + in_parentheses(failure.path) + ": a run as root could not give it to " +
             account_text(failure.folder_owner) + ", the owner of its folder (" + failure.reason +
             "), so it was removed again: run actrep as the board's own account";
    case Kind::no_lock:
      return text + ": its disk keeps no locks, and the lock file " + failure.path +
             " that stands in for them on this machine could not be taken: " + failure.reason;
  }
  return text + ": " + std::string(error_reason(number));
}

RunError explained(RunError error, std::string_view operation, std::string_view label,
                   std::string_view dos_name) {
  if (!error.explanation.empty()) return error;
  try {
    error.explanation =
        channel_failure_text(operation, label, dos_name, error.failure, error.number);
  } catch (const std::bad_alloc&) {
    // Without memory for the words, the error stands with its number's own text.
  }
  return error;
}

std::string_view explanation_of(const RunError& error) {
  // The view may refer to text held by the error, so use it only while the error exists.
  return error.explanation.empty() ? error_reason(error.number) : error.explanation;
}

}  // namespace actrep
