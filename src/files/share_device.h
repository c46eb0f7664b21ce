// The shared-mode text-file device: opens text files through DOS with an
// access and sharing mode chosen by what the file is opened for and by the
// DOS version, and positions a file opened for appending in front of a
// trailing Ctrl-Z. The text-file layer (platform/dos/text_file.h) calls its
// open in place of its standard disk device's once a record has been bound
// with ShareAssign; reading, writing, flushing and closing are the block
// functions the two devices share.
//
// Failures that DOS reports inside the device are not lost: a failed read
// delivers no bytes, a failed or short write is 101, a failed close returns
// its DOS error, and a failure while finding the append position fails the
// open (the file is released again).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_error.h"
#include "platform/dos/text_file.h"

namespace vedadudu {

inline constexpr std::uint8_t kCompatibleOpenMode = 0x02;

struct ShareState {
  // The last failed open or create: its DOS error, with the host's side.
  DosResult ShareDosError;
  // The access and sharing byte an open hands to DOS; 02h outside an open.
  std::uint8_t FileOpenMode = kCompatibleOpenMode;
};
extern ShareState share_state;

// Binds f to name through this device. Nothing is opened.
void ShareAssign(TextRec& f, std::string_view name);

}  // namespace vedadudu
