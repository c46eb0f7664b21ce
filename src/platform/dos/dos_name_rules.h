// Which names a DOS program can use, and whether the host can run an entry
// that names a directory under a mapped drive.
//
// A DOS name is 1 to 8 characters, optionally followed by a dot and 1 to 3
// more. Its characters are letters, digits, bytes 128 to 255 and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~; a space, a second dot and
// " * + , / : ; < = > ? [ \ ] | are refused, and so are the names of the DOS
// devices (CON, AUX, PRN, NUL, COM1 to COM4, LPT1 to LPT3, CLOCK$), with or
// without an extension: DOS opens the device instead. Lower case is a DOS
// name too: the emulators show a Linux name upper-cased. It only goes wrong
// when the same directory holds another name that differs only in case,
// since the emulator may then take either.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vedadudu {

enum class DosNameFault {
  kNone,
  kTooLong,           // more than 8 characters before the dot
  kExtensionTooLong,  // more than 3 after it
  kEmptyPart,         // nothing before or after the dot, or no name at all
  kTwoDots,
  kRefusedCharacter,
  kDeviceName,
};

DosNameFault CheckDosName(std::string_view name);

// The fault as the operator reads it, one sentence naming `name`:
// "\"hoopalay-1.0\" has more than 8 characters before its dot."
std::string DescribeDosNameFault(DosNameFault fault, std::string_view name);

// The path a DOS program can make its current directory: at most 63
// characters after the drive's "X:\", the separating backslashes counted.
// DOS keeps the current directory as "X:\", those 63 and a closing NUL in 67
// bytes, INT 21h function 47h hands it out without the "X:\" in 64, and
// MKDIR refuses a deeper path; with its final backslash the directory is the
// 67 characters the DOS manuals give as the longest path. With an 8.3 file
// name the full name then stays within 79 characters, and the entry with its
// arguments well within the 126 characters of a DOS command line, so those
// two need no check of their own.
inline constexpr std::size_t kDosDirectoryPathMax = 63;

// The operator's report when the host, running DOS in an emulator, cannot
// run the entry `file_name` + " " + `arguments` in `host_dir` (ending in
// '/'): a component of the directory below its drive, or the file name, is
// not a DOS name or has a twin differing only in case, or the path is longer
// than DOS takes. Each string is one line; none when the entry is fine or
// `host_dir` lies under no mapped drive (the entry is then the Linux path
// and there is nothing DOS could check).
std::vector<std::string> CheckEntryDirectory(std::string_view host_dir, std::string_view file_name,
                                             std::string_view arguments);

}  // namespace vedadudu
