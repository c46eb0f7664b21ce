// The host's file system where it does more than pass a call on: the
// listings of a way down a tree, found one directory from the next.
#include "platform/dos/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/faulty_file_system.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using test::TempDir;
using test::WriteFile;

std::vector<std::string> Split(const std::string& way) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < way.size();) {
    const std::size_t slash = std::min(way.find('/', start), way.size());
    if (slash > start) parts.push_back(way.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

TEST(FileSystem, AWayDownIsListedAsItsWholePathsWouldBe) {
  const TempDir tree;
  const std::string top = tree.path().string() + "/";
  std::filesystem::create_directories(top + "a/B/c");
  std::filesystem::create_directories(top + "x/y");
  WriteFile(top + "a/B/c/file", "");
  WriteFile(top + "a/B/c/FILE", "");
  std::filesystem::create_directory_symlink("../x", top + "a/to-x");  // relative to a/
  std::filesystem::create_directory_symlink(top + "a/B", top + "x/to-b");
  const bool root = ::geteuid() == 0;
  if (!root) {
    std::filesystem::create_directories(top + "closed/inside");
    std::filesystem::create_directories(top + "unreadable/inside");
    ::chmod((top + "closed").c_str(), 0600);      // not searchable
    ::chmod((top + "unreadable").c_str(), 0300);  // searchable, not readable
  }
  std::vector<std::string> ways = {
      "",           "a/B/c",        "a/to-x/y", "a/to-x/to-b/c/..", "a/missing/deeper",
      "a/B/c/file", "a/B/c/file/x", "x/../a/B",
  };
  if (!root) ways.insert(ways.end(), {"closed/inside", "unreadable/inside"});

  PosixFileSystem host;
  test::FaultyFileSystem whole;  // a wrapper: each directory listed by its whole path
  for (const std::string& way : ways) {
    const std::vector<std::string> below = Split(way);
    std::vector<DirectoryListing> stepped;
    std::vector<DirectoryListing> expected;
    host.ListDirectoriesDown(top, below, stepped);
    whole.ListDirectoriesDown(top, below, expected);
    ASSERT_EQ(stepped.size(), below.size() + 1) << way;
    ASSERT_EQ(expected.size(), below.size() + 1) << way;
    for (std::size_t i = 0; i < stepped.size(); ++i) {
      std::sort(stepped[i].names.begin(), stepped[i].names.end());
      std::sort(expected[i].names.begin(), expected[i].names.end());
      EXPECT_EQ(stepped[i].error, expected[i].error) << way << " listing " << i;
      EXPECT_EQ(stepped[i].names, expected[i].names) << way << " listing " << i;
    }
  }
  // A few of them spelled out, so that both ways cannot be wrong alike.
  std::vector<DirectoryListing> listings;
  host.ListDirectoriesDown(top, Split("a/to-x/to-b/c/file"), listings);
  ASSERT_EQ(listings.size(), 6U);
  std::sort(listings[4].names.begin(), listings[4].names.end());
  EXPECT_EQ(listings[3].names, std::vector<std::string>{"c"});  // a/B through two links
  EXPECT_EQ(listings[4].names, (std::vector<std::string>{"FILE", "file"}));
  EXPECT_EQ(listings[5].error, -ENOTDIR);
  host.ListDirectoriesDown(top, Split("a/missing/deeper"), listings);
  EXPECT_EQ(listings[2].error, -ENOENT);
  EXPECT_EQ(listings[3].error, -ENOENT);
  if (!root) {
    host.ListDirectoriesDown(top, Split("unreadable/inside"), listings);
    EXPECT_EQ(listings[1].error, -EACCES);
    EXPECT_EQ(listings[2].error, 0);
    ::chmod((top + "closed").c_str(), 0700);
    ::chmod((top + "unreadable").c_str(), 0700);
  }
}

}  // namespace
}  // namespace vedadudu
