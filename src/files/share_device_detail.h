// The share device's choice of open mode, for its own file and its tests.
#pragma once

namespace vedadudu::share_detail {

// Share kinds, the argument of SetShareMode.
inline constexpr int kShareReadDenyWrite = 0;
inline constexpr int kShareWriteExclusive = 1;
inline constexpr int kShareCompatible = 2;
inline constexpr int kShareReadDenyNone = 3;
inline constexpr int kShareWriteDenyNone = 4;

inline constexpr int kReadShareKind = kShareReadDenyNone;
inline constexpr int kAppendShareKind = kShareCompatible;

// Sets share_state.FileOpenMode for a share kind under the DOS version in
// force; a kind outside 0 to 4 changes nothing.
void SetShareMode(int kind);

}  // namespace vedadudu::share_detail
