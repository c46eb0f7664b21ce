/*
 * Builds the line piece by piece, leaving out an empty host path or reason independently, and
 * escapes the finished line last so that control characters in any part are covered.
 */
#include "platform/dos/host_report.h"

#include "platform/program_end.h"

namespace vedadudu {

std::string RuntimeErrorLine(int code, std::string_view place, std::string_view host_path,
                             std::string_view reason) {
  std::string line = "Runtime error " + std::to_string(code) + " at " + std::string(place);
  if (!host_path.empty()) {
    line += ": ";
    line += host_path;
  }
  if (!reason.empty()) {
    line += ": ";
    line += reason;
  }
  line += " (exit code " + std::to_string(code) + ")";
  return EscapeControls(line);
}

}  // namespace vedadudu
