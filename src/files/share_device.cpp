#include "files/share_device.h"

#include <array>
#include <string>
#include <utility>

#include "files/share_device_detail.h"
#include "platform/ascii.h"
#include "platform/dos/dos.h"

namespace vedadudu {

ShareState share_state;

namespace share_detail {

namespace {

struct ShareModes {
  std::uint8_t dos3;    // DOS 3 or later
  std::uint8_t before;  // before DOS 3: the access bits only
};
constexpr std::array<ShareModes, 5> kShareModes = {{
    {0x20, 0x00},  // kShareReadDenyWrite
    {0x11, 0x01},  // kShareWriteExclusive
    {0x02, 0x02},  // kShareCompatible
    {0x40, 0x00},  // kShareReadDenyNone
    {0x41, 0x01},  // kShareWriteDenyNone
}};

}  // namespace

void SetShareMode(int kind) {
  const std::uint8_t major = dos::Version().major;
  if (kind < 0 || kind >= static_cast<int>(kShareModes.size())) return;
  const ShareModes& modes = kShareModes[static_cast<std::size_t>(kind)];
  share_state.FileOpenMode = major < 3 ? modes.before : modes.dos3;
}

}  // namespace share_detail

namespace {

using share_detail::SetShareMode;

constexpr std::int32_t kTextBlock = 128;

// One DOS call each. DosOpen and DosCreate return the handle, or FFFFh with
// ShareDosError set; the others report a failure through `error`.
std::uint16_t DosOpen(std::string_view name, std::uint8_t mode) {
  share_state.ShareDosError = DosError::kNone;
  std::uint16_t handle = dos::kNoHandle;
  DosResult error = dos::Open(name, mode, handle);
  if (!error.ok()) {
    share_state.ShareDosError = std::move(error);
    return dos::kNoHandle;
  }
  return handle;
}

std::uint16_t DosCreate(std::string_view name) {
  std::uint16_t handle = dos::kNoHandle;
  DosResult error = dos::Create(name, handle);
  if (!error.ok()) {
    share_state.ShareDosError = std::move(error);
    return dos::kNoHandle;
  }
  return handle;
}

std::int32_t DosSeek(std::uint16_t handle, std::int32_t offset, std::uint8_t method,
                     DosResult& error) {
  std::int32_t position = 0;
  error = dos::Seek(handle, offset, method, position);
  return position;
}

std::uint16_t DosRead(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count,
                      DosResult& error) {
  std::uint16_t n = 0;
  error = dos::Read(handle, buffer, count, n);
  return error.ok() ? n : 0;
}

// Positions the file for appending: on the first Ctrl-Z of the 128-byte block
// that holds the last byte, or at the end when that block holds none. The
// file is not shortened. Returns the DOS error of a failed seek or read.
DosResult SeekTextEnd(std::uint16_t handle) {
  DosResult error;
  std::int32_t SharePosition = DosSeek(handle, 0, dos::kSeekEnd, error) - 1;
  if (!error.ok()) return error;
  if (SharePosition < 0) return DosError::kNone;
  SharePosition &= ~(kTextBlock - 1);
  DosSeek(handle, SharePosition, dos::kSeekStart, error);
  if (!error.ok()) return error;
  std::array<std::uint8_t, kTextBlock> block{};
  const std::uint16_t n = DosRead(handle, block.data(), kTextBlock, error);
  if (!error.ok()) return error;
  for (std::uint16_t i = 0; i < n && block[i] != ascii::kCtrlZ; ++i) ++SharePosition;
  DosSeek(handle, SharePosition, dos::kSeekStart, error);
  return error;
}

DosResult ShareOpen(TextRec& f) {
  f.close_func = TextDeviceClose;
  f.flush_func = nullptr;
  f.append_start = -1;  // a failed write leaves what did reach the file
  // The name handed to DOS; held whole, however long.
  const std::string ShareNameBuffer = f.name;
  DosResult failure;
  switch (f.mode) {
    case kFmInput:
      SetShareMode(share_detail::kReadShareKind);
      f.handle = DosOpen(ShareNameBuffer, share_state.FileOpenMode);
      f.inout_func = TextDeviceRead;
      break;
    case kFmOutput:
      f.handle = DosCreate(ShareNameBuffer);
      f.inout_func = TextDeviceWrite;
      break;
    default:
      SetShareMode(share_detail::kAppendShareKind);
      f.handle = DosOpen(ShareNameBuffer, share_state.FileOpenMode);
      if (f.handle == dos::kNoHandle) {
        f.handle = DosCreate(ShareNameBuffer);
      } else {
        failure = SeekTextEnd(f.handle);
        if (!failure.ok()) {
          // Appending at a guessed position could overwrite text: give up.
          f.ReleaseHandle();
        }
      }
      f.mode = kFmOutput;
      f.inout_func = TextDeviceWrite;
      break;
  }
  f.buf_pos = 0;
  f.buf_end = 0;
  DosResult result;
  if (f.handle == dos::kNoHandle) {
    result = !failure.ok() ? std::move(failure) : share_state.ShareDosError;
  }
  SetShareMode(share_detail::kShareCompatible);
  return result;
}

}  // namespace

void ShareAssign(TextRec& f, std::string_view name) {
  f.ReleaseHandle();
  f.mode = kFmClosed;
  f.buf_size = kTextBufferSize;
  f.buf_ptr = f.buffer.data();
  f.open_func = ShareOpen;
  f.name = name;
}

}  // namespace vedadudu
