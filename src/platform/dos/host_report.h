// The line for standard error that follows a runtime error: what an operator
// on Linux needs to act on it.
#pragma once

#include <string>
#include <string_view>

namespace vedadudu {

// "Runtime error N at PLACE: HOST PATH: REASON (exit code N)", the host part
// left out when there is none, escaped (EscapeControls, platform/program_end.h).
std::string RuntimeErrorLine(int code, std::string_view place, std::string_view host_path,
                             std::string_view reason);

}  // namespace vedadudu
