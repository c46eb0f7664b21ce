// Small operations on the program's texts: the decimal form of a number,
// filling up with spaces, removing backquote colour codes, and upper-casing.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace vedadudu {

// The decimal digits of n, with a leading minus sign when n is negative and
// nothing else (no plus sign, no filling).
Text NumberText(std::int32_t n);

// Appends the digits of NumberText(n) to s (what still fits).
void AppendNumber(Text& s, std::int32_t n);

// Appends spaces to s while its length is less than width. A text cannot grow
// past 255 characters, so for a wider width s stops at 255 and the call ends.
void PadRight(Text& s, std::int32_t width);

// A copy of t without its colour codes: a backquote is dropped together with
// whatever character follows it (so of "`r1" the digit stays), and a final
// lone backquote is dropped alone.
Text StripCodes(const Text& t);

// A copy of t with a-z turned into A-Z; every other byte, the code page's
// letters above 7Fh included, stays as it is.
Text UpperText(const Text& t);

}  // namespace vedadudu
