// A unified diff of two versions of a file, as `diff -u` writes it.
#pragma once

#include <string>
#include <string_view>

namespace vedadudu {

// The change from `before` to `after` under the labels of its "---" and
// "+++" lines, with `context` unchanged lines around each change, or "" when
// the two are equal. Lines end after each LF and are shown with their bytes
// as they are, so a CR before the LF stays in place; a last line without an
// LF is followed by "\ No newline at end of file". Texts holding a NUL byte
// give the one line "Binary files BEFORE and AFTER differ".
//
// Lines that both versions begin or end with are set aside before the rest
// is compared, so that one entry added to or taken from a long list costs a
// pass over the lines; the rest is diffed with Myers' algorithm up to a
// bound of differences, beyond which it is shown as one replaced block.
std::string UnifiedDiff(std::string_view before, std::string_view after,
                        std::string_view before_label, std::string_view after_label,
                        int context = 3);

}  // namespace vedadudu
