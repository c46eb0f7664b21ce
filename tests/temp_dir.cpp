/*
 * Creates a uniquely named directory and, on destruction, removes it with its contents.
 */
#include "temp_dir.h"

#include <cstdlib>  // mkdtemp
#include <stdexcept>
#include <system_error>

namespace vedadudu::test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "vedadudu-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so path_ is taken from the string only after the call.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // Receives removal errors, which are then dropped.
  std::error_code ignored;
  // Read-only files a test left behind must not stop the clean-up.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vedadudu::test
