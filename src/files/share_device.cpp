#include "files/share_device.h"

#include <array>

#include "platform/ascii.h"
#include "platform/dos/dos.h"

namespace vedadudu {

ShareState share_state;

namespace {

constexpr std::int32_t kTextBlock = 128;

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

void ShareAssign(TextRec& f, std::string_view name) {
  f.handle = dos::kNoHandle;
  f.mode = kFmClosed;
  f.buf_size = kTextBufferSize;
  f.buf_ptr = f.buffer.data();
  f.open_func = ShareOpen;
  share_state.ShareNameBuffer = name;
  f.name = share_state.ShareNameBuffer;
}

std::uint16_t ShareOpen(TextRec& f) {
  f.close_func = ShareClose;
  f.flush_func = ShareFlush;
  share_state.ShareNameBuffer = f.name;
  const std::string& name = share_state.ShareNameBuffer;
  std::uint16_t failure = 0;
  switch (f.mode) {
    case kFmInput:
      SetShareMode(kReadShareKind);
      f.handle = DosOpen(name, share_state.FileOpenMode);
      f.inout_func = ShareRead;
      break;
    case kFmOutput:
      f.handle = DosCreate(name);
      f.inout_func = ShareWrite;
      break;
    default:
      SetShareMode(kAppendShareKind);
      f.handle = DosOpen(name, share_state.FileOpenMode);
      if (f.handle == dos::kNoHandle) {
        f.handle = DosCreate(name);
      } else {
        failure = SeekTextEnd(f.handle);
        if (failure != 0) {
          // Appending at a guessed position could overwrite text: give up.
          DosClose(f.handle);
          f.handle = dos::kNoHandle;
        }
      }
      f.mode = kFmOutput;
      f.inout_func = ShareWrite;
      break;
  }
  f.buf_pos = 0;
  f.buf_end = 0;
  std::uint16_t result = 0;
  if (f.handle == dos::kNoHandle) result = failure != 0 ? failure : share_state.ShareDosError;
  SetShareMode(kShareCompatible);
  return result;
}

std::uint16_t ShareRead(TextRec& f) {
  DosError error = DosError::kNone;
  const std::uint16_t n = DosRead(f.handle, f.buf_ptr, f.buf_size, error);
  f.buf_end = error == DosError::kNone ? n : 0;
  f.buf_pos = 0;
  return Number(error);
}

std::uint16_t ShareWrite(TextRec& f) {
  const std::uint16_t count = f.buf_pos;
  f.buf_pos = 0;
  f.buf_end = 0;
  // A DOS write of no bytes would cut the file at the position, dropping the
  // bytes that stand behind an append position.
  if (count == 0) return 0;
  return Number(DosWrite(f.handle, f.buf_ptr, count));
}

std::uint16_t ShareFlush(TextRec& /*f*/) { return 0; }

std::uint16_t ShareClose(TextRec& f) {
  const DosError error = DosClose(f.handle);
  f.buf_pos = 0;
  f.buf_end = 0;
  SetShareMode(kShareCompatible);
  return Number(error);
}

void SetShareMode(int kind) {
  const std::uint8_t major = dos::Version().major;
  if (kind < 0 || kind >= static_cast<int>(kShareModes.size())) return;
  const ShareModes& modes = kShareModes[static_cast<std::size_t>(kind)];
  share_state.FileOpenMode = major < 3 ? modes.before : modes.dos3;
}

std::uint16_t SeekTextEnd(std::uint16_t handle) {
  DosError error = DosError::kNone;
  share_state.SharePosition = DosSeek(handle, 0, dos::kSeekEnd, error) - 1;
  if (error != DosError::kNone) return Number(error);
  if (share_state.SharePosition < 0) return 0;
  share_state.SharePosition &= ~(kTextBlock - 1);
  DosSeek(handle, share_state.SharePosition, dos::kSeekStart, error);
  if (error != DosError::kNone) return Number(error);
  std::array<std::uint8_t, kTextBlock> block{};
  const std::uint16_t n = DosRead(handle, block.data(), kTextBlock, error);
  if (error != DosError::kNone) return Number(error);
  for (std::uint16_t i = 0; i < n && block[i] != ascii::kCtrlZ; ++i) ++share_state.SharePosition;
  DosSeek(handle, share_state.SharePosition, dos::kSeekStart, error);
  return Number(error);
}

std::uint16_t DosOpen(std::string_view name, std::uint8_t mode) {
  share_state.ShareDosError = 0;
  std::uint16_t handle = dos::kNoHandle;
  const DosError error = dos::Open(name, mode, handle);
  if (error != DosError::kNone) {
    share_state.ShareDosError = Number(error);
    return dos::kNoHandle;
  }
  return handle;
}

std::uint16_t DosCreate(std::string_view name) {
  std::uint16_t handle = dos::kNoHandle;
  const DosError error = dos::Create(name, handle);
  if (error != DosError::kNone) {
    share_state.ShareDosError = Number(error);
    return dos::kNoHandle;
  }
  return handle;
}

std::int32_t DosSeek(std::uint16_t handle, std::int32_t offset, std::uint8_t method,
                     DosError& error) {
  std::int32_t position = 0;
  error = dos::Seek(handle, offset, method, position);
  return position;
}

std::uint16_t DosRead(std::uint16_t handle, std::uint8_t* buffer, std::uint16_t count,
                      DosError& error) {
  std::uint16_t n = 0;
  error = dos::Read(handle, buffer, count, n);
  return error == DosError::kNone ? n : 0;
}

DosError DosWrite(std::uint16_t handle, const std::uint8_t* buffer, std::uint16_t count) {
  std::uint16_t written = 0;
  return dos::Write(handle, buffer, count, written);
}

DosError DosClose(std::uint16_t handle) { return dos::Close(handle); }

}  // namespace vedadudu
