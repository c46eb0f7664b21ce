// Standard input, output and error as the program starts with them.
#pragma once

namespace vedadudu {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later gets one of their numbers: started with
// its output closed (`vedadudu install >&-`, as a careless cron job does),
// the first file opened would otherwise become standard output and take the
// transcript. Runs before anything else is opened. False when one of them
// is closed and /dev/null cannot be opened in its place.
[[nodiscard]] bool OpenClosedStandardDescriptors();

}  // namespace vedadudu
