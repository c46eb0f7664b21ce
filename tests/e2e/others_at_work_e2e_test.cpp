// The real program beside other processes at work on LORD's files: a second
// copy of the program on the same LORD directory, a LORD node appending to
// 3RDPARTY.DAT and LOGNOW.TXT at full speed, and an editor that puts a new
// 3RDPARTY.DAT in the list's place every 50 ms (as sed -i does). Each race
// is run a bounded number of times, several at once, with deadlines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kBusy = 45;
constexpr int kOutOfStep = 47;

// How often `part` stands in `text`.
int Count(std::string_view text, std::string_view part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Runs `runs` calls of `run`, each on a fixture of its own, `at_once` at a
// time in threads of their own. The fixtures (each with its copy of the
// program) are all made first: a copy still open for writing in one thread
// would be in a child forked by another, and then fail to start.
void RunInBatches(int runs, int at_once,
                  const std::function<void(int run, const FlowFixture&)>& run) {
  std::vector<std::unique_ptr<FlowFixture>> fixtures;
  for (int i = 0; i < runs; ++i) fixtures.push_back(std::make_unique<FlowFixture>());
  for (int first = 0; first < runs; first += at_once) {
    std::vector<std::thread> threads;
    for (int i = first; i < std::min(runs, first + at_once); ++i) {
      threads.emplace_back(run, i, std::cref(*fixtures[i]));
    }
    for (std::thread& thread : threads) thread.join();
  }
}

// ---- A second copy of the program. ----

// The lock another copy holds: the LORD directory flocked, as the program
// itself does, for as long as this lives.
class HeldDirectory {
 public:
  explicit HeldDirectory(const fs::path& dir)
      : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldDirectory() { close(fd_); }
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

 private:
  int fd_;
};

std::string BusyNote(const FlowFixture& fixture) {
  return "vedadudu: another copy of vedadudu is working on " + fixture.lord().string() +
         " (it holds the directory's lock); nothing was changed, try again when it is done\n";
}

class OthersAtWork : public ::testing::Test {
 protected:
  HeadlessResult Command(std::vector<std::string> args) {
    LaunchOptions options = fixture_.Options();
    options.args = std::move(args);
    return RunHeadless(options, "");
  }
  FlowFixture fixture_;
};

TEST_F(OthersAtWork, CommandsOnADirectoryAnotherCopyHoldsChangeNothing) {
  // The uninstall has an entry it would remove.
  ASSERT_EQ(Command({"install", "--lord-dir", fixture_.lord().string()}).status.exit_code, 0);
  for (const char* command : {"install", "uninstall"}) {
    SCOPED_TRACE(command);
    const auto before = Snapshot(fixture_.lord().parent_path());
    HeadlessResult result;
    {
      const HeldDirectory held(fixture_.lord());
      result = Command({command, "--lord-dir", fixture_.lord().string()});
    }
    EXPECT_EQ(result.status.exit_code, kBusy) << Describe(result.status) << "\n" << result.err;
    EXPECT_EQ(result.err, BusyNote(fixture_));
    // (The directory as the flow has it, which wraps at the screen's edge.)
    for (const char* line : {"BUSY!\n\n  Another copy of this program is working on ",
                             "\n  Try again when it is done.  Nothing was changed.\n"}) {
      EXPECT_EQ(Count(result.out, line), 1) << line << "\n" << result.out;
    }
    EXPECT_EQ(Snapshot(fixture_.lord().parent_path()), before);  // not even VEDADUDU.CFG
  }
  // Nothing left behind: once the other copy is done, the uninstall runs.
  EXPECT_EQ(Command({"uninstall", "--lord-dir", fixture_.lord().string()}).status.exit_code, 0);
  EXPECT_EQ(ReadBytes(fixture_.Lord("3RDPARTY.DAT")), kHostList);
}

TEST_F(OthersAtWork, TheMenuReportsAnotherCopyAndGoesBack) {
  fixture_.RememberLordDir();
  const auto before = Snapshot(fixture_.lord().parent_path());
  HeadlessResult result;
  {
    const HeldDirectory held(fixture_.lord());
    // Install, Enter at the directory, a key at <MORE>; then Uninstall, a
    // key at <MORE>; back at the menu, Quit.
    result = RunHeadless(fixture_.Options(), "i\r u q");
  }
  EXPECT_TRUE(result.status.exited && result.status.exit_code == 0) << Describe(result.status);
  EXPECT_EQ(result.err, BusyNote(fixture_) + BusyNote(fixture_));
  EXPECT_EQ(Snapshot(fixture_.lord().parent_path()), before);
}

// Answers what a program on a terminal asks, once each, until it ends: no
// announcement, the auto deletion when `delete_files`, a key at <MORE>, and
// Quit at a menu it has come back to. Tells whether it reported another
// copy at work.
struct Operator {
  PtyProgram& program;
  // How long the operator reads a prompt before answering it, the program
  // meanwhile holding what it holds.
  milliseconds think{0};
  bool delete_files = false;
  bool busy = false;
  bool back_at_menu_possible = false;

  static bool RowIs(const PtyProgram& p, std::string_view text) {
    for (int row = 1; row <= 25; ++row) {
      if (p.Row(row) == text) return true;
    }
    return false;
  }
  static bool MenuAlone(const PtyProgram& p) {
    if (p.Row(5).find("(I)nstall") == std::string::npos) return false;
    for (int row = 10; row <= 25; ++row) {
      if (!p.Row(row).empty()) return false;
    }
    return true;
  }
  // One look at the screen, waiting at most `wait`; false once it has ended.
  bool Step(milliseconds wait) {
    PtyProgram& p = program;
    p.WaitUntil(
        [&] {
          return CountOnScreen(p, "<MORE>") > 0 || RowIs(p, "  Choice [Y] :") ||
                 CountOnScreen(p, "Any other key to abort this option: ") > 0 ||
                 (back_at_menu_possible && MenuAlone(p));
        },
        wait);
    if (p.OutputEnded()) return false;
    if (CountOnScreen(p, "BUSY!") > 0) busy = true;
    if (think.count() > 0) p.WaitUntil([] { return false; }, think);
    if (CountOnScreen(p, "<MORE>") > 0) {
      p.Send(" ");
      back_at_menu_possible = true;
      p.WaitUntil([&] { return CountOnScreen(p, "<MORE>") == 0; });
    } else if (RowIs(p, "  Choice [Y] :")) {
      p.Send("n");
      p.WaitUntil([&] { return !RowIs(p, "  Choice [Y] :"); });
    } else if (CountOnScreen(p, "Any other key to abort this option: ") > 0) {
      p.Send(delete_files ? "$" : "n");
      back_at_menu_possible = true;
      p.WaitUntil([&] { return CountOnScreen(p, "Any other key to abort this option: ") == 0; });
    } else if (back_at_menu_possible && MenuAlone(p)) {
      p.Send("q");
      p.WaitForExit();
      return false;
    }
    return !p.OutputEnded();
  }
};

// The two copies of one run: `first` started, and `second` 0.3 s later, on
// the same add-on and LORD directories; each then answered to its end.
struct TwoCopies {
  bool first_busy = false;
  bool second_busy = false;
  ExitStatus first_status;
  ExitStatus second_status;
};

// Starts a flow from the menu: "i" (Enter at the remembered directory) or "u".
void StartFlow(PtyProgram& p, char choice) {
  EXPECT_TRUE(p.WaitForText("Current Directory is")) << p.ScreenText();
  p.Send(std::string(1, choice));
  if (choice == 'i') {
    EXPECT_TRUE(p.WaitForText("  Directory :")) << p.ScreenText();
    p.Send("\r");
  }
}

TwoCopies RunTwoCopies(const FlowFixture& fixture, char first_choice, char second_choice,
                       bool first_deletes_files = false) {
  PtyProgram first(fixture.Options());
  PtyProgram second(fixture.Options());
  StartFlow(first, first_choice);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(second.WaitForText("Current Directory is")) << second.ScreenText();
  first.WaitUntil([] { return false; }, std::chrono::duration_cast<milliseconds>(
                                            300ms - (std::chrono::steady_clock::now() - started)));
  StartFlow(second, second_choice);
  // The first copy's operator takes his time, so that it holds the LORD
  // directory until well after the second has started working.
  Operator a{first, 500ms, first_deletes_files};
  Operator b{second};
  bool a_running = true;
  bool b_running = true;
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  while ((a_running || b_running) && std::chrono::steady_clock::now() < deadline) {
    if (a_running) a_running = a.Step(10ms);
    if (b_running) b_running = b.Step(10ms);
  }
  TwoCopies result;
  result.first_busy = a.busy;
  result.second_busy = b.busy;
  result.first_status = first.WaitForExit();
  result.second_status = second.WaitForExit();
  return result;
}

TEST(OthersAtWorkRace, TwoMenuInstallsStartedApartLeaveOneEntry) {
  constexpr int kRuns = 20;
  std::vector<int> entries(kRuns, 0);
  std::vector<TwoCopies> copies(kRuns);
  RunInBatches(kRuns, 5, [&](int run, const FlowFixture& fixture) {
    fixture.RememberLordDir();
    copies[run] = RunTwoCopies(fixture, 'i', 'i');
    entries[run] = Count(ReadBytes(fixture.Lord("3RDPARTY.DAT")), "HOOPALAY.EXE *");
  });
  const int two = static_cast<int>(std::count(entries.begin(), entries.end(), 2));
  RecordProperty("runs_with_two_entries", two);
  std::cout << "two menu installs 0.3 s apart: " << two << " of " << kRuns
            << " runs left two entries\n";
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_EQ(entries[run], 1);
    EXPECT_TRUE(copies[run].first_status.exited && copies[run].first_status.exit_code == 0)
        << Describe(copies[run].first_status);
    EXPECT_TRUE(copies[run].second_status.exited && copies[run].second_status.exit_code == 0)
        << Describe(copies[run].second_status);
    // One of the two turned away: the second, unless the machine was so slow
    // that it reached the directory first.
    EXPECT_NE(copies[run].first_busy, copies[run].second_busy);
  }
}

// An install against an uninstall, either first: the one started second is
// turned away, and the files are what the first alone leaves. Crossed, an
// uninstall whose auto deletion follows an install's entry would leave LORD
// listing an add-on whose files are gone.
TEST(OthersAtWorkRace, InstallAgainstUninstallNeverLeavesAHalfState) {
  struct Case {
    char first;
    char second;
  };
  constexpr Case kCases[] = {{'i', 'u'}, {'u', 'i'}};
  constexpr int kRunsEach = 4;
  std::vector<std::string> failures(2 * kRunsEach);
  RunInBatches(2 * kRunsEach, 4, [&](int run, const FlowFixture& fixture) {
    const Case& c = kCases[run % 2];
    const bool uninstall_first = c.first == 'u';
    fixture.RememberLordDir();
    const std::string with_entry = kHostList + fixture.Entry();
    if (uninstall_first) WriteBytes(fixture.Lord("3RDPARTY.DAT"), with_entry);
    const std::string before = ReadBytes(fixture.Lord("3RDPARTY.DAT"));
    const TwoCopies copies = RunTwoCopies(fixture, c.first, c.second, uninstall_first);
    std::string& failure = failures[run];
    // One of the two is turned away: the second, unless the machine was so
    // slow that it reached the directory first.
    if (copies.first_busy == copies.second_busy) failure += "not one copy turned away\n";
    const bool first_ran = !copies.first_busy;
    // The install adds the entry; the uninstall takes it out, and then the
    // add-on's files. Either alone, second, finds nothing to do.
    const std::string list = ReadBytes(fixture.Lord("3RDPARTY.DAT"));
    const std::string expected = !first_ran ? before : uninstall_first ? kHostList : with_entry;
    if (list != expected) failure += "3RDPARTY.DAT is\n" + list;
    const bool files_there = fs::exists(fixture.Addon("HOOPALAY.EXE"));
    if (files_there != (expected == with_entry || !first_ran))
      failure += "the add-on's files are not what the list says\n";
    if (fs::exists(fixture.Lord("3RDPARTY.HOL"))) failure += "3RDPARTY.HOL left\n";
  });
  int half = 0;
  for (int run = 0; run < 2 * kRunsEach; ++run) {
    half += failures[run].find("3RDPARTY.DAT is") != std::string::npos ||
                    failures[run].find("the add-on's files") != std::string::npos
                ? 1
                : 0;
    EXPECT_EQ(failures[run], "") << kCases[run % 2].first << " then " << kCases[run % 2].second;
  }
  std::cout << "an install against an uninstall: " << half << " of " << 2 * kRunsEach
            << " runs left a half state\n";
}

// ---- A LORD node appending, an editor replacing the list. ----

// A LORD node writing lines "TAG N" at the end of `path`, each in one
// write(2) with O_APPEND, as fast as it can, until stopped or `max_lines`
// are written. With a `menu_tag`, each is an entry of the list: the line
// "MENU_TAG N" goes with it in the same write, so that the list stays in
// step.
class Appender {
 public:
  Appender(fs::path path, std::string tag, int max_lines, std::string menu_tag = "")
      : path_(std::move(path)),
        tag_(std::move(tag)),
        menu_tag_(std::move(menu_tag)),
        thread_([this, max_lines] {
          const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
          if (fd < 0) return;
          while (!stop_ && lines_ < max_lines) {
            const std::string line = Line(lines_);
            if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
            ++lines_;
          }
          close(fd);
        }) {}
  ~Appender() { Stop(); }
  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;

  // Stops it; the number of lines it wrote.
  int Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return lines_;
  }
  [[nodiscard]] std::string Line(int n) const {
    std::string number = " ";
    number += std::to_string(n);
    number += "\r\n";
    return tag_ + number + (menu_tag_.empty() ? "" : menu_tag_ + number);
  }
  // Its lines missing from `text`, which must hold them in their order.
  [[nodiscard]] int Lost(std::string_view text) const {
    int lost = 0;
    std::size_t at = 0;
    for (int n = 0; n < lines_; ++n) {
      const std::size_t found = text.find(Line(n), at);
      if (found == std::string_view::npos) {
        ++lost;
      } else {
        at = found;
      }
    }
    return lost;
  }

 private:
  fs::path path_;
  std::string tag_;
  std::string menu_tag_;
  std::atomic<bool> stop_{false};
  std::atomic<int> lines_{0};
  std::thread thread_;
};

TEST(OthersAtWorkRace, AnAppendingNodeLosesNoLineDuringInstalls) {
  constexpr int kRuns = 20;
  constexpr int kMaxLines = 200'000;  // a bound; a run takes a small part of it
  int list_lost = 0;
  int news_lost = 0;
  int runs_losing = 0;
  int installs_refused = 0;
  int written = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const FlowFixture fixture;
    LaunchOptions options = fixture.Options();
    options.args = {"install", "--lord-dir", fixture.lord().string()};
    Appender list_node(fixture.Lord("3RDPARTY.DAT"), "NODE.EXE", kMaxLines, "`2Node");
    Appender news_node(fixture.Lord("LOGNOW.TXT"), "  `2News", kMaxLines);
    const HeadlessResult result = RunHeadless(options, "");
    written += list_node.Stop() + news_node.Stop();
    // A node held up in the middle of a write that crosses a page leaves the
    // list ending, for that moment, in a command line alone: an install that
    // reads it then refuses the list as out of step, and writes nothing.
    const bool refused = result.status.exit_code == kOutOfStep;
    installs_refused += refused ? 1 : 0;
    EXPECT_TRUE(result.status.exit_code == 0 || refused) << Describe(result.status) << "\n"
                                                         << result.err;
    const std::string list = ReadBytes(fixture.Lord("3RDPARTY.DAT"));
    const std::string news = ReadBytes(fixture.Lord("LOGNOW.TXT"));
    const int lost = list_node.Lost(list) + news_node.Lost(news);
    list_lost += list_node.Lost(list);
    news_lost += news_node.Lost(news);
    runs_losing += lost > 0 ? 1 : 0;
    EXPECT_EQ(lost, 0);
    // The program's own lines, whole and once, and the host's before them.
    EXPECT_EQ(list.rfind(kHostList, 0), 0U);
    EXPECT_EQ(Count(list, fixture.Entry()), refused ? 0 : 1);
    EXPECT_EQ(news.rfind(kHostNews, 0), 0U);
    EXPECT_EQ(Count(news, kNewsLines), refused ? 0 : 1);
  }
  EXPECT_LE(installs_refused, kRuns / 2);
  RecordProperty("installs_refused", installs_refused);
  RecordProperty("lost_list_lines", list_lost);
  RecordProperty("lost_news_lines", news_lost);
  std::cout << "a node appending during " << kRuns << " installs: " << runs_losing
            << " runs lost lines (" << list_lost << " of 3RDPARTY.DAT, " << news_lost
            << " of LOGNOW.TXT) of the " << written << " appended; " << installs_refused
            << " refused a list read in the middle of a write\n";
}

// An editor that puts a new copy of `path` in its place every 50 ms, as
// `sed -i` does: it reads the file, writes the copy beside it and renames the
// copy over it, until stopped.
class RenameOverWriter {
 public:
  explicit RenameOverWriter(fs::path path)
      : path_(std::move(path)), thread_([this] {
          const fs::path copy = path_.parent_path() / "sedXYZ12";
          while (!stop_) {
            const std::string bytes = ReadBytes(path_);
            const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
              const bool whole =
                  write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
              close(fd);
              if (whole) rename(copy.c_str(), path_.c_str());
            }
            ++replaced_;
            std::this_thread::sleep_for(50ms);
          }
        }) {}
  ~RenameOverWriter() { Stop(); }
  RenameOverWriter(const RenameOverWriter&) = delete;
  RenameOverWriter& operator=(const RenameOverWriter&) = delete;
  int Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return replaced_;
  }

 private:
  fs::path path_;
  std::atomic<bool> stop_{false};
  std::atomic<int> replaced_{0};
  std::thread thread_;
};

TEST(OthersAtWorkRace, TheEntryGoesIntoTheListAnEditorKeepsReplacing) {
  constexpr int kRuns = 20;
  std::vector<int> entries(kRuns, -1);
  std::vector<std::string> errors(kRuns);
  std::atomic<int> replaced{0};
  RunInBatches(kRuns, 5, [&](int run, const FlowFixture& fixture) {
    fixture.RememberLordDir();
    RenameOverWriter editor(fixture.Lord("3RDPARTY.DAT"));
    // Install, Enter at the directory, no announcement, a key at <MORE>.
    const HeadlessResult result = RunHeadless(fixture.Options(), "i\rn ");
    replaced += editor.Stop();
    if (!result.status.exited || result.status.exit_code != 0) {
      errors[run] = Describe(result.status) + "\n" + result.err;
    }
    entries[run] = Count(ReadBytes(fixture.Lord("3RDPARTY.DAT")), fixture.Entry());
  });
  const int lost = static_cast<int>(std::count(entries.begin(), entries.end(), 0));
  RecordProperty("runs_losing_the_entry", lost);
  std::cout << "an editor replacing the list every 50 ms (" << replaced << " times): " << lost
            << " of " << kRuns << " installs lost the entry\n";
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(entries[run], 1) << "run " << run;
    EXPECT_EQ(errors[run], "") << "run " << run;
  }
}

}  // namespace
}  // namespace vedadudu::e2e
