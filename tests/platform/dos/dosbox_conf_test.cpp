#include "platform/dos/dosbox_conf.h"

#include <gtest/gtest.h>

namespace vedadudu {
namespace {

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

std::vector<Mount> Mounts(std::string_view conf) {
  std::vector<Mount> mounts;
  for (const DosboxMount& m : ParseDosboxMounts(conf, Homes)) {
    mounts.push_back({m.Drive, m.Path, m.Line});
  }
  return mounts;
}

TEST(DosboxConf, ReadsTheMountsOfTheAutoexecSection) {
  const std::string conf =
      "# This is the configuration file for DOSBox 0.74-3.\r\n"
      "[sdl]\r\n"
      "fullscreen=false\r\n"
      "mount x /not/in/autoexec\r\n"
      "[AutoExec]\r\n"
      "# Lines in this section will be run at startup.\r\n"
      "% a comment too\r\n"
      "   mount c /srv/dos   \r\n"
      "@MOUNT D \"/srv/bbs/door games\" -t dir -label BBS\r\n"
      "mount -t cdrom e: /media/cdrom -noioctl\r\n"
      "imgmount f /srv/floppy.img -t floppy\r\n"
      "echo mount g /srv/echoed\r\n"
      "mount g ~/games\r\n"
      "mount\th\t~sysop/doors\r\n"
      "mount i ~nobody/x\r\n"
      "mount j .\r\n"
      "mount c /srv/again\r\n"  // C: is mounted already: dosbox refuses
      "mount k\r\n"             // no directory: usage
      "mount 1 /srv/one\r\n"    // not a drive
      "mount lm /srv/lm\r\n"    // not a drive
      "mount\r\n"
      "c:\r\n"
      "[serial]\r\n"
      "mount y /after/autoexec\r\n";
  const std::vector<Mount> expected = {
      {'C', "/srv/dos", 8},
      {'D', "/srv/bbs/door games", 9},
      {'E', "/media/cdrom", 10},
      {'G', "/home/bbs/games", 13},
      {'H', "/home/sysop/doors", 14},
      {'I', "~nobody/x", 15},  // an unknown user: left as written
      {'J', ".", 16},
  };
  EXPECT_EQ(Mounts(conf), expected);
  EXPECT_EQ(ParseDosboxMounts(conf, Homes)[1].Command,
            "@MOUNT D \"/srv/bbs/door games\" -t dir -label BBS");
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
    EXPECT_EQ(found == homes.end() ? std::nullopt : std::optional(found->second), home) << user;
  }
  EXPECT_EQ(homes.size(), 5U);  // root, sysop, sys, nohome, last
  EXPECT_TRUE(HomesInPasswd("").empty());
}

}  // namespace
}  // namespace vedadudu
