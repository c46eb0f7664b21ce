// A temporary directory that is removed, with everything in it, when it goes
// out of scope. Free of GoogleTest, so that the benchmarks use it as well.
#pragma once

#include <filesystem>
#include <string>

namespace vedadudu::test {

// A fresh directory under the system's temporary directory.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The directory as a name with a final separator, ready for prefixing.
  [[nodiscard]] std::string prefix() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

}  // namespace vedadudu::test
