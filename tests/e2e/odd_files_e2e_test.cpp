// Odd and hostile host files under the real program: FIFOs, directories and
// devices where files are expected, symbolic links planted by another user,
// locks of programs that know nothing of DOS sharing, two spellings of one
// name, and files owned by the BBS user. Each case plants its file, runs a
// flow headless (every run has a deadline: nothing may hang), and checks the
// exit code, the line on standard error and what is left on the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

using std::chrono::milliseconds;

constexpr int kInputEnded = 1;
constexpr uid_t kBbsUser = 65534;  // nobody
constexpr gid_t kBbsGroup = 65534;
const std::string kInputEndedLine = "vedadudu: the input ended while a key was awaited\n";

// The flows, as keys on standard input. The install takes the remembered
// LORD directory and announces; the uninstall declines the auto deletion.
const std::string kInstall = "i\r\r ";
const std::string kUninstall = "u xq";

// The fixture with what a case planted: descriptors that hold locks for the
// run, and a file outside both directories that no case may touch.
class OddFiles : public FlowFixture {
 public:
  OddFiles() {
    fs::create_directories(elsewhere_);
    WriteBytes(Secret(), "root:secret\n");
    chmod(Secret().c_str(), 0600);
  }
  ~OddFiles() {
    for (const int fd : held_) close(fd);
  }
  OddFiles(const OddFiles&) = delete;
  OddFiles& operator=(const OddFiles&) = delete;

  [[nodiscard]] fs::path Elsewhere(std::string_view name) const { return elsewhere_ / name; }
  [[nodiscard]] fs::path Secret() const { return Elsewhere("shadow"); }

  void Installed() const {
    WriteBytes(Lord("3RDPARTY.DAT"), kHostList + Entry());
    RememberLordDir();
  }
  void Fifo(const fs::path& path) const {
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  }
  // A symbolic link owned by `owner`.
  static void Link(const fs::path& path, const fs::path& target, uid_t owner) {
    fs::remove(path);
    fs::create_symlink(target, path);
    ASSERT_EQ(lchown(path.c_str(), owner, owner), 0);
  }
  // A POSIX record lock over the whole file, held by this process (not the
  // program's) for the run, as a program that knows nothing of DOS takes it.
  void Lock(const fs::path& path, short type) {
    const int fd = open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
    held_.push_back(fd);
  }
  // The whole-file lock lockf(3) takes, which is always exclusive.
  void Lockf(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lockf(fd, F_TLOCK, 0), 0);
    held_.push_back(fd);
  }
  static void Own(const fs::path& path, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), kBbsUser, kBbsGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  [[nodiscard]] std::string Runtime(int code, const std::string& place,
                                    const std::string& host_part) const {
    return "vedadudu: Runtime error " + std::to_string(code) + " at " + place + ": " + host_part +
           " (exit code " + std::to_string(code) + ")\n";
  }
  [[nodiscard]] std::string LordName(std::string_view name) const {
    return UpperLordDir() + std::string(name);
  }

 private:
  fs::path elsewhere_ = addon().parent_path() / "elsewhere";
  std::vector<int> held_;
};

struct FileStat {
  bool exists = false;
  bool link = false;
  bool fifo = false;
  uid_t owner = 0;
  mode_t mode = 0;
};
FileStat StatOf(const fs::path& path) {
  struct stat st {};
  FileStat out;
  if (lstat(path.c_str(), &st) != 0) return out;
  out.exists = true;
  out.link = S_ISLNK(st.st_mode);
  out.fifo = S_ISFIFO(st.st_mode);
  out.owner = st.st_uid;
  out.mode = st.st_mode & 07777;
  return out;
}

struct OddCase {
  const char* name;
  bool needs_root;  // owners of links and files are set
  std::function<void(OddFiles&)> plant;
  std::vector<std::string> runs;  // the keys of each run, one run after another
  int exit_code;                  // of the last run
  // The whole of standard error of the last run.
  std::function<std::string(const OddFiles&)> err;
  std::function<void(const OddFiles&)> check;
};

void PrintTo(const OddCase& c, std::ostream* os) { *os << c.name; }

std::string NoError(const OddFiles&) { return ""; }
std::string InputEnded(const OddFiles&) { return kInputEndedLine; }
// The note of a probe that refused a file for what it is.
std::string Refusal(const fs::path& path, const std::string& reason) {
  return "vedadudu: " + path.string() + ": " + reason + "; taken as not there\n";
}
const std::string kFifo = "not a regular file: a FIFO";
const std::string kForeignLink =
    "symbolic link owned by uid 65534, leading to a file of uid 0, not followed";

// What an install that found its files leaves.
void Installed(const OddFiles& f) {
  EXPECT_EQ(ReadBytes(f.Lord("3RDPARTY.DAT")), kHostList + f.Entry());
}
void ListUntouched(const OddFiles& f) { EXPECT_EQ(ReadBytes(f.Lord("3RDPARTY.DAT")), kHostList); }
void SecretUntouched(const OddFiles& f) {
  EXPECT_EQ(ReadBytes(f.Secret()), "root:secret\n");
  EXPECT_EQ(StatOf(f.Secret()).mode, 0600U);
}

const OddCase kCases[] = {
    {"LordExeIsAFifo",
     false,
     [](OddFiles& f) {
       f.RememberLordDir();
       f.Fifo(f.Lord("LORD.EXE"));
     },
     {kInstall},
     kInputEnded,
     [](const OddFiles& f) { return Refusal(f.Lord("LORD.EXE"), kFifo) + kInputEndedLine; },
     [](const OddFiles& f) {
       EXPECT_TRUE(StatOf(f.Lord("LORD.EXE")).fifo);
       ListUntouched(f);
     }},
    {"ListIsAFifo",
     false,
     [](OddFiles& f) {
       f.RememberLordDir();
       f.Fifo(f.Lord("3RDPARTY.DAT"));
     },
     {kUninstall},
     kInputEnded,
     [](const OddFiles& f) { return Refusal(f.Lord("3RDPARTY.DAT"), kFifo) + kInputEndedLine; },
     [](const OddFiles& f) {
       EXPECT_TRUE(StatOf(f.Lord("3RDPARTY.DAT")).fifo);
       EXPECT_FALSE(fs::exists(f.Lord("3RDPARTY.HOL")));
     }},
    {"BarIsAFifo",
     false,
     [](OddFiles& f) {
       f.RememberLordDir();
       f.Fifo(f.Lord("bar.txt"));
     },
     {kInstall},
     0,
     [](const OddFiles& f) { return Refusal(f.Lord("bar.txt"), kFifo); },
     [](const OddFiles& f) {
       Installed(f);
       EXPECT_TRUE(StatOf(f.Lord("bar.txt")).fifo);
       EXPECT_FALSE(fs::exists(f.Lord("BAR1.BAK")));
     }},
    {"BarIsADirectory",
     false,
     [](OddFiles& f) {
       f.RememberLordDir();
       fs::remove(f.Lord("bar.txt"));
       fs::create_directory(f.Lord("bar.txt"));
     },
     {kInstall},
     0,
     [](const OddFiles& f) {
       return Refusal(f.Lord("bar.txt"), "not a regular file: a directory");
     },
     [](const OddFiles& f) {
       Installed(f);
       EXPECT_TRUE(fs::is_directory(f.Lord("bar.txt")));
     }},
    {"NewsIsASocket",
     false,
     [](OddFiles& f) {
       f.RememberLordDir();
       fs::remove(f.Lord("LOGNOW.TXT"));
       const int s = socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       const std::string path = f.Lord("LOGNOW.TXT").string();
       ASSERT_LT(path.size(), sizeof(address.sun_path));
       path.copy(address.sun_path, path.size());
       ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
       close(s);
     },
     {kInstall},
     0,
     [](const OddFiles& f) {
       return Refusal(f.Lord("LOGNOW.TXT"), "not a regular file: a socket");
     },
     [](const OddFiles& f) {
       Installed(f);
       EXPECT_EQ(ReadBytes(f.Lord("bar.txt")), FlowFixture::NewBar());
     }},
    // Followed (root's link) and refused: a device is not a file.
    {"NewsIsDevZero",
     true,
     [](OddFiles& f) {
       f.RememberLordDir();
       OddFiles::Link(f.Lord("LOGNOW.TXT"), "/dev/zero", 0);
     },
     {kInstall},
     0,
     [](const OddFiles&) { return Refusal("/dev/zero", "not a regular file: a device"); },
     [](const OddFiles& f) {
       Installed(f);
       EXPECT_EQ(fs::read_symlink(f.Lord("LOGNOW.TXT")), "/dev/zero");
     }},
    // The BBS user's links to a file of root's are not followed.
    {"ForeignLinkAsNews",
     true,
     [](OddFiles& f) {
       f.RememberLordDir();
       OddFiles::Link(f.Lord("LOGNOW.TXT"), f.Secret(), kBbsUser);
     },
     {kInstall},
     0,
     [](const OddFiles& f) { return Refusal(f.Lord("LOGNOW.TXT"), kForeignLink); },
     [](const OddFiles& f) {
       Installed(f);
       SecretUntouched(f);
     }},
    {"ForeignLinkAsList",
     true,
     [](OddFiles& f) {
       f.RememberLordDir();
       OddFiles::Link(f.Lord("3RDPARTY.DAT"), f.Secret(), kBbsUser);
     },
     {kUninstall},
     kInputEnded,
     [](const OddFiles& f) {
       return Refusal(f.Lord("3RDPARTY.DAT"), kForeignLink) + kInputEndedLine;
     },
     [](const OddFiles& f) {
       SecretUntouched(f);
       EXPECT_TRUE(StatOf(f.Lord("3RDPARTY.DAT")).link);
       EXPECT_FALSE(fs::exists(f.Lord("3RDPARTY.HOL")));
     }},
    // Root's link is followed, and the list is replaced where it lies: the
    // link stays, the list keeps its owner and mode.
    {"RootsLinkToTheListIsKept",
     true,
     [](OddFiles& f) {
       f.Installed();
       fs::rename(f.Lord("3RDPARTY.DAT"), f.Elsewhere("3RDPARTY.DAT"));
       OddFiles::Own(f.Elsewhere("3RDPARTY.DAT"), 0664);
       OddFiles::Link(f.Lord("3RDPARTY.DAT"), f.Elsewhere("3RDPARTY.DAT"), 0);
     },
     {kUninstall},
     0,
     NoError,
     [](const OddFiles& f) {
       EXPECT_EQ(fs::read_symlink(f.Lord("3RDPARTY.DAT")), f.Elsewhere("3RDPARTY.DAT"));
       EXPECT_EQ(ReadBytes(f.Elsewhere("3RDPARTY.DAT")), kHostList);
       const FileStat list = StatOf(f.Elsewhere("3RDPARTY.DAT"));
       EXPECT_EQ(list.owner, kBbsUser);
       EXPECT_EQ(list.mode, 0664U);
       EXPECT_FALSE(fs::exists(f.Lord("3RDPARTY.HOL")));
       EXPECT_FALSE(fs::exists(f.Elsewhere("3RDPARTY.HOL")));
     }},
    // A link planted at a hold file's name is removed, never written through.
    {"LinksAtTheHoldNamesOfTheInstall",
     true,
     [](OddFiles& f) {
       f.RememberLordDir();
       OddFiles::Link(f.Lord("BAR1.BAK"), f.Secret(), kBbsUser);
       OddFiles::Link(f.Addon("VEDADUDU.HOL"), f.Secret(), 0);
     },
     {kInstall},
     0,
     NoError,
     [](const OddFiles& f) {
       Installed(f);
       SecretUntouched(f);
       EXPECT_EQ(ReadBytes(f.Lord("bar.txt")), FlowFixture::NewBar());
       EXPECT_FALSE(StatOf(f.Lord("bar.txt")).link);
       EXPECT_EQ(ReadBytes(f.Addon("VEDADUDU.CFG")), f.UpperLordDir() + "\r\n");
       EXPECT_FALSE(fs::exists(f.Lord("BAR1.BAK")));
       EXPECT_FALSE(fs::exists(f.Addon("VEDADUDU.HOL")));
     }},
    {"LinkAtTheHoldNameOfTheUninstall",
     true,
     [](OddFiles& f) {
       f.Installed();
       OddFiles::Link(f.Lord("3RDPARTY.HOL"), f.Secret(), kBbsUser);
     },
     {kUninstall},
     0,
     NoError,
     [](const OddFiles& f) {
       ListUntouched(f);
       SecretUntouched(f);
       EXPECT_FALSE(StatOf(f.Lord("3RDPARTY.DAT")).link);
       EXPECT_FALSE(fs::exists(f.Lord("3RDPARTY.HOL")));
     }},
    // A shared lock denies writing only: LORD.EXE is found...
    {"SharedLockOnLordExe",
     false,
     [](OddFiles& f) {
       f.RememberLordDir();
       f.Lock(f.Lord("LORD.EXE"), F_RDLCK);
     },
     {kInstall},
     0,
     NoError,
     Installed},
    // ...and the list cannot be appended to.
    {"SharedLockOnTheList",
     false,
     [](OddFiles& f) {
       f.RememberLordDir();
       f.Lock(f.Lord("3RDPARTY.DAT"), F_RDLCK);
     },
     {kInstall},
     32,
     [](const OddFiles& f) {
       return f.Runtime(
           32, "append " + f.LordName("3rdparty.dat"),
           f.Lord("3RDPARTY.DAT").string() + ": locked by another program (a POSIX record lock)");
     },
     ListUntouched},
    // An exclusive lock denies everything: the list is not there to a probe.
    {"ExclusiveLockOnTheList",
     false,
     [](OddFiles& f) {
       f.Installed();
       f.Lockf(f.Lord("3RDPARTY.DAT"));
     },
     {kUninstall},
     kInputEnded,
     InputEnded,
     [](const OddFiles& f) {
       EXPECT_EQ(ReadBytes(f.Lord("3RDPARTY.DAT")), kHostList + f.Entry());
     }},
    {"ExclusiveLockOnBar",
     false,
     [](OddFiles& f) {
       f.RememberLordDir();
       f.Lock(f.Lord("bar.txt"), F_WRLCK);
     },
     {kInstall},
     0,
     NoError,
     [](const OddFiles& f) {
       Installed(f);
       EXPECT_EQ(ReadBytes(f.Lord("bar.txt")), FlowFixture::OldBar());
     }},
    // Two spellings of one name: the install lists and appends to the same
    // file, the first in byte order; the uninstall then rewrites that one.
    // Each says which it takes.
    {"TwoSpellingsOfTheList",
     false,
     [](OddFiles& f) {
       f.RememberLordDir();
       WriteBytes(f.Lord("3rdparty.dat"), Dos({"; the other spelling"}));
     },
     {kInstall, kUninstall},
     0,
     [](const OddFiles& f) {
       return "vedadudu: the LORD directory " + f.UpperLordDir() +
              ": two files match 3RDPARTY.DAT in any case: " + f.Lord("3RDPARTY.DAT").string() +
              " is used, not " + f.Lord("3rdparty.dat").string() + "\n";
     },
     [](const OddFiles& f) {
       ListUntouched(f);
       EXPECT_EQ(ReadBytes(f.Lord("3rdparty.dat")), Dos({"; the other spelling"}));
       EXPECT_FALSE(fs::exists(f.Lord("3RDPARTY.HOL")));
     }},
    // The BBS user's files keep their owner and mode when they are replaced
    // (the list, bar.txt) or appended to (the list, the news).
    {"OwnersAndModesKept",
     true,
     [](OddFiles& f) {
       f.RememberLordDir();
       for (const char* name : {"3RDPARTY.DAT", "bar.txt", "LOGNOW.TXT"}) {
         OddFiles::Own(f.Lord(name), 0664);
       }
       OddFiles::Own(f.Addon("VEDADUDU.CFG"), 0640);
     },
     {kInstall, kUninstall},
     0,
     NoError,
     [](const OddFiles& f) {
       ListUntouched(f);
       EXPECT_EQ(ReadBytes(f.Lord("bar.txt")), FlowFixture::NewBar());
       for (const char* name : {"3RDPARTY.DAT", "bar.txt", "LOGNOW.TXT"}) {
         SCOPED_TRACE(name);
         EXPECT_EQ(StatOf(f.Lord(name)).owner, kBbsUser);
         EXPECT_EQ(StatOf(f.Lord(name)).mode, 0664U);
       }
       EXPECT_EQ(StatOf(f.Addon("VEDADUDU.CFG")).owner, kBbsUser);
       EXPECT_EQ(StatOf(f.Addon("VEDADUDU.CFG")).mode, 0640U);
     }},
    // A group member's list of mode 4755 stays the member's after root's
    // uninstall, without the set-uid bit.
    {"SetUidListLosesTheBit",
     true,
     [](OddFiles& f) {
       f.Installed();
       OddFiles::Own(f.Lord("3RDPARTY.DAT"), 04755);
     },
     {kUninstall},
     0,
     NoError,
     [](const OddFiles& f) {
       ListUntouched(f);
       EXPECT_EQ(StatOf(f.Lord("3RDPARTY.DAT")).owner, kBbsUser);
       EXPECT_EQ(StatOf(f.Lord("3RDPARTY.DAT")).mode, 0755U);
     }},
};

class OddFilesE2e : public ::testing::TestWithParam<OddCase> {};

TEST_P(OddFilesE2e, EndsAsItShouldAndLeavesTheFilesSafe) {
  const OddCase& c = GetParam();
  if (c.needs_root && geteuid() != 0) GTEST_SKIP() << "needs root to set the owners of files";
  OddFiles files;
  c.plant(files);
  if (::testing::Test::HasFatalFailure()) return;
  HeadlessResult result;
  for (const std::string& keys : c.runs) {
    result = RunHeadless(files.Options(), keys, milliseconds{10000});
    ASSERT_TRUE(result.status.exited) << Describe(result.status);
  }
  EXPECT_EQ(result.status.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(result.err, c.err(files));
  c.check(files);
}

INSTANTIATE_TEST_SUITE_P(Cases, OddFilesE2e, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// VEDADUDU.CFG a FIFO: not there to the probe, so the rename of the new
// configuration onto its name is refused, and the install stops there.
TEST(OddFilesE2eConfig, AFifoAsTheConfigurationIsRefused) {
  OddFiles files;
  files.Fifo(files.Addon("VEDADUDU.CFG"));
  const std::string keys = std::string("i").append(files.TypedLordDir()).append("\r\r ");
  const HeadlessResult result = RunHeadless(files.Options(), keys, milliseconds{10000});
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, 5);
  const std::string config = files.ProgramDir() + "VEDADUDU.CFG";
  const std::string host_config = files.HostProgramDir() + "VEDADUDU.CFG";
  const std::string place =
      std::string("rename ").append(files.ProgramDir()).append("VEDADUDU.HOL to ").append(config);
  EXPECT_EQ(result.err,
            Refusal(host_config, kFifo) +
                files.Runtime(5, place, host_config + ": the new name exists (a FIFO)"));
  EXPECT_TRUE(StatOf(host_config).fifo);
  EXPECT_EQ(ReadBytes(files.Addon("VEDADUDU.HOL")), files.UpperLordDir() + "\r\n");
  ListUntouched(files);
}

// Long names. Host paths are never cut; a program directory whose DOS form
// cannot make an entry LORD reads whole (255 characters a line) is refused.
class LongDirsE2e : public ::testing::Test {
 protected:
  // A directory under the scratch directory whose path has `length`
  // characters, without a final "/".
  [[nodiscard]] fs::path DirOfLength(std::size_t length) const {
    fs::path dir = scratch_.path();
    while (dir.string().size() < length) {
      const std::size_t left = length - dir.string().size() - 1;  // less the "/"
      dir /= std::string(std::min<std::size_t>(left, 60), 'd');
    }
    fs::create_directories(dir);
    return dir;
  }
  [[nodiscard]] LaunchOptions OptionsFor(const fs::path& program_dir) const {
    fs::copy_file(ProgramUnderTest(), program_dir / "vedadudu");
    LaunchOptions options;
    options.program = program_dir / "vedadudu";
    options.working_dir = program_dir;
    options.env = {{"HOME", scratch_.path().string()}};
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      options.unset_env.push_back(std::string("VEDADUDU_DRIVE_") + letter);
    }
    return options;
  }
  [[nodiscard]] fs::path MakeLord(const fs::path& where) const {
    fs::create_directories(where);
    WriteBytes(where / "LORD.EXE", "MZ");
    WriteBytes(where / "3RDPARTY.DAT", kHostList);
    return where;
  }

  ScratchDir scratch_;
};

// Under a mapped drive the entry names the short DOS form; the host paths of
// 250 characters and more are used whole.
TEST_F(LongDirsE2e, AProgramDirectoryOf250CharactersUnderADriveInstalls) {
  const fs::path root = DirOfLength(250 - std::string_view("/HOOP").size());
  const fs::path program_dir = root / "HOOP";
  fs::create_directories(program_dir);
  ASSERT_EQ(program_dir.string().size(), 250U);
  WriteBytes(program_dir / "HOOPALAY.EXE", "MZ");
  const fs::path lord = MakeLord(root / "LORD");
  LaunchOptions options = OptionsFor(program_dir);
  options.unset_env.erase(options.unset_env.begin() + 2);  // C
  options.env.emplace_back("VEDADUDU_DRIVE_C", root.string());
  const HeadlessResult result = RunHeadless(options, "ic:\\lord\\\rn ", milliseconds{10000});
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, 0) << result.err;
  EXPECT_EQ(ReadBytes(program_dir / "VEDADUDU.CFG"), "C:\\LORD\\\r\n");
  EXPECT_FALSE(fs::exists(program_dir / "VEDADUDU.HOL"));
  EXPECT_EQ(ReadBytes(lord / "3RDPARTY.DAT"),
            kHostList + Dos({"C:\\HOOP\\HOOPALAY.EXE *", kEntryMenuText}));
}

// Without a drive the entry would name the host directory, cut at 255.
TEST_F(LongDirsE2e, AProgramDirectoryTooLongForTheEntryWritesNothing) {
  const fs::path program_dir = DirOfLength(250);
  const fs::path lord = MakeLord(scratch_.path() / "lord");
  // The keys end at the report's <MORE>, so that it is the last screen.
  const HeadlessResult result = RunHeadless(OptionsFor(program_dir), "i", milliseconds{10000});
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, kInputEnded) << result.err;
  EXPECT_NE(result.out.find("too long for a 3RDPARTY.DAT entry"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("vedadudu: install refused: the entry " + program_dir.string() +
                            "/HOOPALAY.EXE * would have 265 characters"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(ReadBytes(lord / "3RDPARTY.DAT"), kHostList);
  EXPECT_EQ(FlowFixture::Listing(program_dir), std::vector<std::string>{"vedadudu"});
}

// A directory whose name does not fit in 255 characters cannot be named at
// all: the program stops before its menu.
TEST_F(LongDirsE2e, AProgramDirectoryBeyond255CharactersIsRefused) {
  const fs::path program_dir = DirOfLength(300);
  const HeadlessResult result = RunHeadless(OptionsFor(program_dir), "q", milliseconds{10000});
  ASSERT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, 3);
  EXPECT_EQ(result.err,
            "vedadudu: Runtime error 3 at find the program's directory: " + program_dir.string() +
                "/: 301 characters, more than the 255 a DOS name holds (exit code 3)\n");
  EXPECT_NE(result.out.find("Runtime error 3 at find the program's directory."), std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace vedadudu::e2e
