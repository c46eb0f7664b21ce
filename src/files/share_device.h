// The shared-mode text-file device: opens text files through DOS with an
// access and sharing mode chosen by what the file is opened for and by the
// DOS version, and positions a file opened for appending in front of a
// trailing Ctrl-Z. The text-file layer (platform/dos/text_file.h) calls its four
// functions in place of its standard disk device once a record has been
// bound with ShareAssign.
//
// Failures that DOS reports inside the device are not lost: a failed read
// delivers no bytes, a failed or short write is 101, a failed close returns
// its DOS number, and a failure while finding the append position fails the
// open (the file is released again).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/io_error.h"
#include "platform/dos/text_file.h"

namespace vedadudu {

// Share kinds, the argument of SetShareMode.
inline constexpr int kShareReadDenyWrite = 0;
inline constexpr int kShareWriteExclusive = 1;
inline constexpr int kShareCompatible = 2;
inline constexpr int kShareReadDenyNone = 3;
inline constexpr int kShareWriteDenyNone = 4;

inline constexpr int kReadShareKind = kShareReadDenyNone;
inline constexpr int kAppendShareKind = kShareCompatible;

inline constexpr std::uint8_t kCompatibleOpenMode = 0x02;

struct ShareState {
  // The name handed to DOS; held whole, however long.
  std::string ShareNameBuffer;
  // The working position of SeekTextEnd.
  std::int32_t SharePosition = 0;
  // The DOS error of the last failed DosOpen or DosCreate.
  std::uint16_t ShareDosError = 0;
  // The access and sharing byte DosOpen hands to DOS; 02h outside ShareOpen.
  std::uint8_t FileOpenMode = kCompatibleOpenMode;
};
extern ShareState share_state;

// Binds f to name through this device. Nothing is opened.
void ShareAssign(TextRec& f, std::string_view name);

// The device functions; each returns 0 or a DOS error number.
std::uint16_t ShareOpen(TextRec& f);
std::uint16_t ShareRead(TextRec& f);
std::uint16_t ShareWrite(TextRec& f);
std::uint16_t ShareFlush(TextRec& f);
std::uint16_t ShareClose(TextRec& f);

// Sets FileOpenMode for a share kind under the DOS version in force; a kind
// outside 0 to 4 changes nothing.
void SetShareMode(int kind);

// Positions the file for appending: on the first Ctrl-Z of the 128-byte block
// that holds the last byte, or at the end when that block holds none. The
// file is not shortened. Returns 0 or the DOS error of a failed seek or read.
std::uint16_t SeekTextEnd(std::uint16_t handle);

// One DOS call each. DosOpen and DosCreate return the handle, or FFFFh with
// ShareDosError set; the others report a failure through `error` or their
// result.
std::uint16_t DosOpen(std::string_view name, std::uint8_t mode);
std::uint16_t DosCreate(std::string_view name);
std::int32_t DosSeek(std::uint16_t handle, std::int32_t offset, std::uint8_t method,
                     DosError& error);
std::uint16_t DosRead(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count,
                      DosError& error);
// A write that does not take every byte is 101.
DosError DosWrite(std::uint16_t handle, const std::uint8_t* buffer, std::uint16_t count);
DosError DosClose(std::uint16_t handle);

}  // namespace vedadudu
