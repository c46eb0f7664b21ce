/*
 * Judges names against the DOS 8.3 rules and words each fault as a sentence for the operator.
 * CheckDosName looks at the characters of a single name and never at the disk. CheckEntryDirectory
 * applies it to each directory between the drive's root and the entry, and to the file name, and
 * adds what only the disk can tell: twins that differ in case alone, looked for in the listings of
 * those directories. Its report is put together from the same sentences, so a fault reads alike
 * wherever it is found.
 */
#include "platform/dos/dos_name_rules.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_system.h"

namespace vedadudu {

namespace {

// The dot is not among these: the callers of AllowedInName treat it on their own, since one dot is
// fine and two are not.
constexpr std::string_view kRefusedCharacters = "\"*+,/:;<=>?[\\]|";

// Kept in upper case and without extensions, because CheckDosName compares the upper-cased part
// before the dot.
constexpr std::array<std::string_view, 12> kDeviceNames = {
    "CON", "AUX", "PRN", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

// The cast comes first because a plain char may be signed: bytes 128 to 255 would then be negative
// and be taken for control characters.
bool AllowedInName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 128) return true;
  if (byte <= ascii::kSpace || byte == 127) return false;
  return kRefusedCharacters.find(c) == std::string_view::npos;
}

std::string UpperCased(std::string_view s) {
  std::string upper(s);
  for (char& c : upper) c = ascii::UpCase(c);
  return upper;
}

// The character that makes a name refused, as the operator reads it.
std::string RefusedCharacterOf(std::string_view name) {
  for (const char c : name) {
    if (c == '.' || AllowedInName(c)) continue;
    if (c == ' ') return "a space";
    const auto byte = static_cast<unsigned char>(c);
    // Given by number, as the character itself would not show: a tab reads "control character 9".
    if (byte < ascii::kSpace || byte == 127) return "control character " + std::to_string(byte);
    return std::string("'") + c + "'";
  }
  return "a second dot";
}

// A name in double quotes, so that spaces in it show.
std::string Quoted(std::string_view name) {
  std::string quoted(1, '"');
  quoted += name;
  quoted += '"';
  return quoted;
}

std::string Describe(DosNameFault fault, std::string_view name) {
  const std::string quoted = Quoted(name);
  switch (fault) {
    case DosNameFault::kTooLong:
      return quoted + " has more than 8 characters before its dot.";
    case DosNameFault::kExtensionTooLong:
      return quoted + " has more than 3 characters after its dot.";
    case DosNameFault::kEmptyPart:
      return quoted + " has nothing before or after its dot.";
    case DosNameFault::kTwoDots:
      return quoted + " has more than one dot.";
    case DosNameFault::kRefusedCharacter:
      return quoted + " holds a character DOS refuses in a name: " + RefusedCharacterOf(name) + ".";
    case DosNameFault::kDeviceName:
      return quoted + " is the name of a DOS device.";
    case DosNameFault::kNone:
      break;
  }
  return {};
}

// The entries of a directory that DOS, ignoring case, sees as `name`, in
// byte order; more than one is a clash. A directory that cannot be listed
// has none.
std::vector<std::string> SameNameInDos(const DirectoryListing& listing, std::string_view name) {
  std::vector<std::string> same;
  if (listing.error != 0) return same;
  const std::string upper = UpperCased(name);
  for (const std::string& other : listing.names) {
    if (UpperCased(other) == upper) same.push_back(other);
  }
  // The host may list a directory in any order; sorted, the same two twins are named on every run.
  std::sort(same.begin(), same.end());
  return same;
}

// `same` must hold at least two names. Of three or more, only the first two are named.
std::string ClashLine(const std::vector<std::string>& same, std::string_view then) {
  return "  " + Quoted(same[0]) + " and " + Quoted(same[1]) + " differ only in case; " +
         std::string(then);
}

}  // namespace

std::string DescribeDosNameFault(DosNameFault fault, std::string_view name) {
  return Describe(fault, name);
}

// The first fault found wins, in the order of the checks below. "hoopalay-1.0" splits at its dot
// into a base of 10 characters and the extension "0", and so is kTooLong; an empty name has an
// empty base and is kEmptyPart.
DosNameFault CheckDosName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (std::any_of(name.begin(), name.end(), [](char c) { return c != '.' && !AllowedInName(c); })) {
    return DosNameFault::kRefusedCharacter;
  }
  // The split was at the first dot, so any further one lies in the extension: "a.b.c" leaves
  // "b.c".
  if (extension.find('.') != std::string_view::npos) return DosNameFault::kTwoDots;
  if (base.empty() || (dot != std::string_view::npos && extension.empty())) {
    return DosNameFault::kEmptyPart;
  }
  if (base.size() > 8) return DosNameFault::kTooLong;
  if (extension.size() > 3) return DosNameFault::kExtensionTooLong;
  // The extension plays no part here: "con.txt" gives "CON" and is refused like "con".
  const std::string device = UpperCased(base);
  if (std::find(kDeviceNames.begin(), kDeviceNames.end(), device) != kDeviceNames.end()) {
    return DosNameFault::kDeviceName;
  }
  return DosNameFault::kNone;
}

std::vector<std::string> CheckEntryDirectory(std::string_view host_dir, std::string_view file_name,
                                             std::string_view arguments) {
  std::string_view below;
  const char drive = DriveReaching(host_dir, below);
  if (drive == 0) return {};
  const std::string dos_dir = HostDirToDosForm(host_dir);
  const std::string root = DriveRoot(drive);  // ends in '/'

  std::vector<std::string> components;
  // Empty pieces between doubled slashes are skipped. Without a further slash the end is clamped
  // to the size, so the last piece is still taken and the loop then ends.
  for (std::size_t start = 0; start < below.size();) {
    const std::size_t slash = std::min(below.find('/', start), below.size());
    if (slash > start) components.emplace_back(below.substr(start, slash - start));
    start = slash + 1;
  }
  // Each directory on the way, from the drive's root to host_dir itself.
  std::vector<DirectoryListing> listings;
  // listings[i] is the directory that holds components[i], and the last listing is host_dir
  // itself, where the file name is looked for. Both uses below rely on there being one listing
  // more than components.
  CurrentFileSystem().ListDirectoriesDown(root, components, listings);

  std::vector<std::string> faults;
  std::size_t path_length = 0;  // after "X:\", without the final backslash
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    // One backslash is counted before each component but the first: "GAMES" and "VEDA" make 5,
    // then 5 + 1 + 4 = 10.
    path_length += (path_length == 0 ? 0 : 1) + component.size();
    const DosNameFault fault = CheckDosName(component);
    if (fault != DosNameFault::kNone) {
      faults.push_back("  " + Describe(fault, component));
    } else if (const auto same = SameNameInDos(listings[i], component); same.size() > 1) {
      faults.push_back(ClashLine(same, "the emulator may take either."));
    }
  }
  if (path_length > kDosDirectoryPathMax) {
    faults.push_back("  The path has " + std::to_string(path_length) + " characters after " +
                     dos_dir.substr(0, 3) + ", and DOS takes at most " +
                     std::to_string(kDosDirectoryPathMax) + ".");
  }

  const std::string entry = UpperCased(file_name) + " " + std::string(arguments);
  std::vector<std::string> report;
  if (!faults.empty()) {
    std::string linux_dir(host_dir);
    // The final slash is dropped, except when the directory is "/" itself, which would be left
    // empty.
    if (linux_dir.size() > 1) linux_dir.pop_back();
    report.push_back("The host cannot run an entry naming " + dos_dir + ":");
    report.insert(report.end(), faults.begin(), faults.end());
    // As the root of a drive of its own, the directory has no components left to check, so neither
    // their names nor the length of the path matter any more.
    report.emplace_back(
        "Rename the directory to a DOS name, or make it a drive of the emulator and set");
    report.push_back("  " + std::string(kDriveVariablePrefix) + "X=" + linux_dir);
    report.push_back("which makes the entry X:\\" + entry);
  }

  // Checked even when the directory has faults, so that one report can tell of both.
  const DosNameFault file_fault = CheckDosName(file_name);
  if (file_fault != DosNameFault::kNone) {
    report.push_back("The host cannot run the entry " + dos_dir + entry + ":");
    report.push_back("  " + Describe(file_fault, file_name));
  } else if (const auto same = SameNameInDos(listings.back(), file_name); same.size() > 1) {
    report.push_back("The entry " + dos_dir + entry + " may run either of two files:");
    report.push_back(ClashLine(same, "rename or remove one."));
  }
  return report;
}

}  // namespace vedadudu
