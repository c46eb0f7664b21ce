/*
 * Feeds dosbox configurations and a user list, both as text in memory, to ParseDosboxMounts and
 * HomesInPasswd and compares what comes back. The parser asks two functions about the outside
 * world, one for a user's home and one for whether a directory exists. Homes and the lambdas below
 * answer them, so expectations can name accounts and directories that the machine lacks.
 */
#include "platform/dos/dosbox_conf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "e2e/dosbox_cases.h"

namespace vedadudu {
namespace {

// The empty name is how a bare ~ asks, so "~/x" becomes "/home/bbs/x". An unknown user gives
// nullopt, which is not the same as an empty home.
std::optional<std::string> Homes(std::string_view user) {
  if (user.empty()) return "/home/bbs";
  if (user == "sysop") return "/home/sysop";
  return std::nullopt;
}

struct Mount {
  char drive;
  std::string path;
  int line;
  bool operator==(const Mount&) const = default;
};

// Passes no directory check and copies neither Refused nor Command, so it suits only tests where
// no mount is refused.
std::vector<Mount> Mounts(std::string_view conf) {
  std::vector<Mount> mounts;
  for (const DosboxMount& m : ParseDosboxMounts(conf, Homes)) {
    mounts.push_back({m.Drive, m.Path, m.Line});
  }
  return mounts;
}

// The directories of the table and their tags; any other is missing.
const std::pair<std::string_view, char> kTableDirs[] = {
    {"/srv/a", 'A'}, {"/srv/b", 'B'}, {"/srv/s p", 'S'}, {"/home/bbs/x", 'H'}};

// The size test keeps "/" from becoming empty; "/srv/a//" ends as "/srv/a".
std::string WithoutFinalSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

TEST(DosboxConf, TheDrivesDosboxLeavesMounted) {
  const DirectoryCheck is_directory = [](const std::string& path) {
    return std::any_of(std::begin(kTableDirs), std::end(kTableDirs),
                       [&](const auto& dir) { return dir.first == WithoutFinalSlash(path); });
  };
  for (const dosbox_cases::Case& c : dosbox_cases::kCases) {
    std::string conf(c.conf);
    for (const auto& [dir, tag] : kTableDirs) {
      const std::string token = std::string("{") + tag + "}";
      // Each search starts again at the front, which ends only because no directory in the table
      // contains its own token. "mount c {A}" becomes "mount c /srv/a".
      for (std::size_t at = conf.find(token); at != std::string::npos; at = conf.find(token)) {
        conf.replace(at, token.size(), dir);
      }
    }
    std::string drives;
    // The letters drive the outer loop, so the string follows the order of kLetters and not that
    // of the mounts. With C before D there, "C=A D=B" comes out even if D was mounted first.
    for (const char letter : dosbox_cases::kLetters) {
      for (const DosboxMount& m : ParseDosboxMounts(conf, Homes, is_directory)) {
        // Refused mounts stay in the parser's result, so they must be skipped here to leave only
        // the drives that are really mounted.
        if (m.Drive != letter || m.Refused) continue;
        for (const auto& [dir, tag] : kTableDirs) {
          if (dir == WithoutFinalSlash(m.Path)) {
            drives += std::string(drives.empty() ? "" : " ") + letter + "=" + tag;
          }
        }
      }
    }
    EXPECT_EQ(drives, c.drives) << c.name << "\n" << conf;
  }
}

TEST(DosboxConf, EachMountKeepsItsLineAndARefusalKeepsTheLetterFree) {
  const std::string conf =
      "# This is the configuration file for DOSBox 0.74-3.\r\n"
      "[sdl]\r\n"
      "mount x /not/in/autoexec\r\n"
      "[AutoExec]\r\n"
      "   @MOUNT D \"/srv/bbs/door games\" -t dir -label BBS   \r\n"
      "mount c /srv/missing\r\n"
      "mount j .\r\n"
      "mount z /srv/z\r\n";  // Z: is dosbox's own
  const DirectoryCheck is_directory = [](const std::string& path) {
    return path != "/srv/missing";
  };
  const std::vector<DosboxMount> mounts = ParseDosboxMounts(conf, Homes, is_directory);
  ASSERT_EQ(mounts.size(), 3U);
  EXPECT_EQ(mounts[0].Drive, 'D');
  EXPECT_EQ(mounts[0].Path, "/srv/bbs/door games");
  EXPECT_EQ(mounts[0].Line, 5);
  // The command loses the blanks around it and the line end, but keeps its @, quotes and options.
  EXPECT_EQ(mounts[0].Command, "@MOUNT D \"/srv/bbs/door games\" -t dir -label BBS");
  EXPECT_TRUE(mounts[1].Refused);
  EXPECT_EQ(mounts[1].Path, "/srv/missing");
  EXPECT_EQ(mounts[2].Path, ".");  // relative: for the caller to judge
  EXPECT_FALSE(mounts[2].Refused);
}

TEST(DosboxConf, AnUnmountedDriveCanBeMountedAgain) {
  EXPECT_EQ(Mounts("[autoexec]\nmount c /srv/first\nmount d /srv/d\nmount -u c\n"
                   "mount c /srv/second\n"),
            (std::vector<Mount>{{'D', "/srv/d", 3}, {'C', "/srv/second", 5}}));
}

TEST(DosboxConf, QuotesAndHomes) {
  const std::pair<std::string, std::string> cases[] = {
      {"mount c \"/srv/a b\"", "/srv/a b"},
      {"mount c \"/srv/unclosed quote", "/srv/unclosed quote"},
      {"mount c /srv/a\"b", "/srv/a\"b"},  // a quote inside a word is part of it
      {"mount c ~", "/home/bbs"},
      {"mount c ~/", "/home/bbs/"},
      {"mount c \"~/with space\"", "/home/bbs/with space"},
  };
  for (const auto& [line, path] : cases) {
    const auto mounts = ParseDosboxMounts("[autoexec]\n" + line + "\n", Homes);
    // Stops before the index below would read past an empty vector.
    ASSERT_EQ(mounts.size(), 1U) << line;
    EXPECT_EQ(mounts[0].Path, path) << line;
  }
  // Without HOME, ~ stays as written.
  const auto without_home =
      ParseDosboxMounts("[autoexec]\nmount c ~/x\n", [](std::string_view) { return std::nullopt; });
  ASSERT_EQ(without_home.size(), 1U);
  EXPECT_EQ(without_home[0].Path, "~/x");
}

TEST(DosboxConf, HomesOfOtherUsersComeFromTheListOfUsers) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "sysop:x:1000:1000:The Sysop,,,:/home/sysop:/bin/bash\n"
      "sys:x:3:3:sys:/dev:/usr/sbin/nologin\n"
      "broken:x:1001\n"
      "nohome:x:1002:1002:::/bin/sh\n"
      "sysop:x:1003:1003::/home/second:/bin/sh\n"
      "last:x:1004:1004::/home/last:/bin/sh";  // no final line end
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"root", "/root"},    {"sysop", "/home/sysop"},  // the first line of a name wins
      {"sys", "/dev"},                                 // not a prefix of sysop's line
      {"sy", std::nullopt}, {"broken", std::nullopt},  // too few fields
      {"nohome", ""},       {"last", "/home/last"},   {"nobody", std::nullopt},
  };
  const auto homes = HomesInPasswd(passwd);
  for (const auto& [user, home] : cases) {
    const auto found = homes.find(user);
    // Keeps a missing user apart from an empty home: "broken" must give nullopt, "nohome" an empty
    // string.
    EXPECT_EQ(found == homes.end() ? std::nullopt : std::optional(found->second), home) << user;
  }
  // Seven lines, less the one with too few fields and the second sysop.
  EXPECT_EQ(homes.size(), 5U);  // root, sysop, sys, nohome, last
  EXPECT_TRUE(HomesInPasswd("").empty());
}

}  // namespace
}  // namespace vedadudu
