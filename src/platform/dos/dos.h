// The DOS file services the program was written for (INT 21h functions 3Ch,
// 3Dh, 3Eh, 3Fh, 40h, 41h, 42h, 56h, 68h and 30h), emulated on host file
// descriptors through the file-system seam. Names are DOS names
// (platform/dos/dos_names.h). Each service gives a DosResult: kNone, or the
// DOS error number with the host path and the host's reason.
//
// Read-only files. A file without its owner's write permission is a DOS
// read-only file: opening it for writing, creating over it and erasing it
// fail with 5, also for a user the host would let write it.
//
// Sharing. Bits 4-6 of the open byte are enforced between processes with
// open-file-description locks on four marker bytes far beyond any real data:
// every handle holds a shared lock on "open with read access" and/or "open
// with write access" and on the "denies read" and/or "denies write" markers
// its sharing mode calls for, through a read-only lock descriptor of its
// own. An open fails with 32 when another open of the file denies the access
// it asks for, or when it would deny an access another open has. The locks
// are taken before the others are tested, so of two opens racing each other
// at least one sees the other. Compatibility mode (0) is taken as deny none:
// on DOS it ties a file to the program that opened it, which has no
// counterpart between Linux processes, and the host game's own processes
// must not be locked out by a reader. Creating opens in compatibility mode.
// A file that cannot be opened for reading (no read permission) is opened
// without markers: it takes part in no sharing.
//
// Programs that know nothing of DOS sharing lock files with POSIX record
// locks over their data. Such a lock counts as what it means: a shared (read)
// lock as an open for reading that denies writing, an exclusive (write) lock
// as an open that denies everything.
//
// Erasing, renaming or replacing a file that another open holds fails with 32.
//
// Host files. Only regular files are opened: a directory, FIFO, device or
// socket is 5, and no open waits. A symbolic link, wherever it stands in a
// name (a directory on the way, or the file itself), is followed only when it
// gives its owner nothing they do not have already: when it is owned by the
// effective user or by root, or by the owner of everything it leads to
// (each link of a chain is judged so; platform/dos/dos_names.h); otherwise
// the file is 5. Creating never follows a link: any entry of the name is
// removed and a new file is made in its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/host_file.h"

namespace vedadudu::dos {

inline constexpr std::uint16_t kNoHandle = 0xFFFF;

// The open byte (AL of function 3Dh).
inline constexpr std::uint8_t kAccessMask = 0x07;
inline constexpr std::uint8_t kAccessRead = 0;
inline constexpr std::uint8_t kAccessWrite = 1;
inline constexpr std::uint8_t kAccessReadWrite = 2;
inline constexpr int kSharingShift = 4;
inline constexpr std::uint8_t kSharingMask = 0x70;
inline constexpr std::uint8_t kShareCompatibility = 0x00;
inline constexpr std::uint8_t kShareDenyAll = 0x10;
inline constexpr std::uint8_t kShareDenyWrite = 0x20;
inline constexpr std::uint8_t kShareDenyRead = 0x30;
inline constexpr std::uint8_t kShareDenyNone = 0x40;

// Seek methods (AL of function 42h).
inline constexpr std::uint8_t kSeekStart = 0;
inline constexpr std::uint8_t kSeekCurrent = 1;
inline constexpr std::uint8_t kSeekEnd = 2;

struct DosVersion {
  std::uint8_t major = 5;
  std::uint8_t minor = 0;
};

struct OpenFile {
  HostFile host;  // not open: a free slot
  bool can_read = false;
  bool can_write = false;
  std::string host_path;
};

struct DosState {
  DosVersion Version;           // what function 30h reports
  std::vector<OpenFile> Files;  // by handle - kFirstHandle; a reset closes what is open
};
extern DosState dos_state;

// Handles 0-4 are DOS's standard devices; files get the next ones.
inline constexpr std::uint16_t kFirstHandle = 5;
inline constexpr std::size_t kMaxOpenFiles = 250;

// 3Dh. Opens an existing file with the access (bits 0-2: 0 read, 1 write,
// 2 both) and sharing (bits 4-6) of `mode`.
DosResult Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle);
// 3Dh as an append: the existing file opened for reading and writing in
// compatibility mode, every write landing at the end the file has at that
// moment (O_APPEND), so that lines other programs append meanwhile are never
// written over. Seeks move where reads start; writes always go to the end.
DosResult OpenAppending(std::string_view name, std::uint16_t& handle);
// 3Ch. Creates the file new, opened for reading and writing. What has the
// name already (a file, a symbolic link, a FIFO) is removed first, unless it
// is a directory or read-only (5) or another open denies reading or writing
// it (32); the new file is made exclusively, never through a link.
// With `sync_directory` false the directory is not synced afterwards: for a
// file whose name a later rename makes durable.
DosResult Create(std::string_view name, std::uint16_t& handle, bool sync_directory = true);
// 42h. `method` 0 from the start, 1 from the current position, 2 from the end.
// A position beyond what 32 bits hold is 1, never a position cut short.
DosResult Seek(std::uint16_t handle, std::int32_t offset, std::uint8_t method,
               std::int32_t& position);
// Seek with the host's 64-bit offsets, for files of any size.
DosResult SeekLong(std::uint16_t handle, std::int64_t offset, std::uint8_t method,
                   std::int64_t& position);
// 3Fh. `count_read` < count only at the end of the file.
DosResult Read(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count,
               std::uint16_t& count_read);
// 40h. A write that the host takes only in part (a full disk) is 101, with
// `count_written` what did reach the file. A count of 0 cuts the file at the
// current position, as on DOS.
DosResult Write(std::uint16_t handle, const std::uint8_t* buffer, std::uint16_t count,
                std::uint16_t& count_written);
// 3Eh. Releases the handle and its sharing markers, whatever the host reports.
DosResult Close(std::uint16_t handle);
// Starts the host's write-out of what was written to the file, waiting for
// none of it: the Commit that follows has less to wait for.
void StartWriteOut(std::uint16_t handle);
// 68h. Puts the file's data, and its directory entry (unless
// `sync_directory` is false), on the disk.
DosResult Commit(std::uint16_t handle, bool sync_directory = true);
// 41h.
DosResult Delete(std::string_view name);
// 56h. Fails with 5 when new_name exists.
DosResult Rename(std::string_view old_name, std::string_view new_name);
// Puts the file new_name in the place of the existing file old_name, so
// that old_name is never missing: first the old file is opened (never
// through a link the rules do not follow) and the checks an erase of
// old_name makes are made on it (2 or 3 when it is not there, 5 when it is
// read-only or not a regular file, 32 while another open holds it), then
// new_name is given the owner, group and permission bits (0777, never a
// set-id or sticky bit) of the file so opened (a run that may not change
// the owner keeps the rest), and is renamed over it in one step, provided
// the name still holds that file (32 when another program put a file there
// meanwhile). A link at old_name that is followed is replaced where it
// points, so it stays a link. `at_rename` tells whether a failure came
// after the checks.
DosResult Replace(std::string_view new_name, std::string_view old_name, bool& at_rename);
// The name for the hold file `hold_name` that Replace is to put in the place
// of old_name: hold_name itself, or, when old_name is a symbolic link that
// is followed into another directory, hold_name's last component in that
// directory (given by its host path), so that the rename stays in one
// directory, never crosses file systems, and leaves the link a link (as
// sed -i --follow-symlinks does).
std::string HoldBeside(std::string_view hold_name, std::string_view old_name);
// Whether the file `name` could be made: 3 when a directory on the way is
// missing, 5 (or what the host says) when its directory takes no new files
// (a read-only file system, an immutable directory, its permissions). Only
// looks.
DosResult MayCreate(std::string_view name);
// 30h.
DosVersion Version();

// Which file on the host: its device and inode.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};
// The file an open handle holds.
DosResult IdentifyHandle(std::uint16_t handle, FileId& id);
// The file a name leads to now (through symbolic links); id stays {} when
// there is none.
DosResult IdentifyName(std::string_view name, FileId& id);

}  // namespace vedadudu::dos
