// SIGINT, SIGTERM and SIGHUP arriving at the installer's flows, in process:
// at a key read (the back end is woken by the signal, as the terminal's is),
// during a pause (the sleep is cut short by it), and while files are being
// written, where the signal is only noted: the program finishes the files
// and acts on it at its next wait. Every one of them ends the program with
// 128 + the signal's number.
#include "platform/signals.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/addon_list.h"
#include "installer/menu.h"
#include "installer_test_support.h"
#include "platform/console/console.h"
#include "platform/dos/faulty_file_system.h"
#include "platform/dos/file_system.h"
#include "platform/program_path.h"

namespace vedadudu {
namespace {

namespace fs = std::filesystem;
using test::Dos;
using test::FaultyFileSystem;
using test::FsOp;
using test::ReadFile;
using test::WriteFile;

// Passes keys through from the script until read number `at` (from 1),
// which a signal interrupts.
class SignalAtRead final : public ConsoleBackend {
 public:
  SignalAtRead(ConsoleBackend& keys, int at, int signal_number)
      : keys_(keys), at_(at), signal_(signal_number) {}
  void Present(const Screen& screen) override { keys_.Present(screen); }
  int ReadKey(const Screen& screen) override {
    if (++reads_ == at_) {
      NoteSignal(signal_);
      return kKeyInterrupted;
    }
    return keys_.ReadKey(screen);
  }
  void Bell() override { keys_.Bell(); }

 private:
  ConsoleBackend& keys_;
  int at_;
  int signal_;
  int reads_ = 0;
};

// A fake clock whose sleep number `at` (from 1) a signal cuts short.
class SignalAtSleep final : public Clock {
 public:
  SignalAtSleep(FakeClock& clock, int at, int signal_number)
      : clock_(clock), at_(at), signal_(signal_number) {}
  std::int32_t Hundredths() override { return clock_.Hundredths(); }
  void Sleep(std::int32_t hundredths) override {
    if (++sleeps_ == at_) {
      NoteSignal(signal_);
      return;
    }
    clock_.Sleep(hundredths);
  }

 private:
  FakeClock& clock_;
  int at_;
  int signal_;
  int sleeps_ = 0;
};

const std::string kHostList = Dos({"; LORD's list", "C:\\DOORS\\OTHER.EXE *", "`2Other `0Place"});
const std::string kNews = Dos({"  `2The news"});
const std::string kBar = Dos({"  `%Zirov:", "  `0Hello."});

class SignalsTest : public test::InstallerTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    program_path_state.PathOverride = Addon("vedadudu");
    MakeLord(kHostList);
    WriteFile(Lord("LOGNOW.TXT"), kNews);
    WriteFile(Lord("bar.txt"), kBar);
    WriteFile(Addon("VEDADUDU.CFG"), OldConfig());
  }
  void TearDown() override {
    file_system_state = FileSystemState{};
    program_path_state = ProgramPathState{};
    InstallerTest::TearDown();
  }
  [[nodiscard]] std::string OldConfig() const { return LordPrefix() + "\r\n"; }
  [[nodiscard]] std::string Entry() const {
    return Dos({addon_.string() + "/HOOPALAY.EXE *", kEntryMenuText});
  }
  [[nodiscard]] bool ScreenHas(std::string_view text) const {
    return ScreenText().find(text) != std::string::npos;
  }
  // Runs the program and checks that the signal ended it.
  void RunUntilTheSignal() {
    const auto end = Run([] { RunProgram(); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exit_code, 128 + GetParam());
    EXPECT_EQ(end->kind, EndKind::kInterrupted);
  }
  // Notes the signal when the flow first makes a call of kind `op` on a file
  // named `leaf`, as if it arrived then.
  void SignalAtCall(FsOp op, const std::string& leaf) {
    faulty_.on_call = [this, op, leaf](FsOp call, const std::string& path) {
      if (call == op && path.ends_with("/" + leaf) && PendingSignal() == 0) NoteSignal(GetParam());
    };
    file_system_state.Host = &faulty_;
  }
  FaultyFileSystem faulty_;
};

TEST_P(SignalsTest, AtTheDirectoryPromptNothingIsWritten) {
  keys.Type("i\r\r ");
  SignalAtRead interrupted(keys, 2, GetParam());  // 1: the menu, 2: the field's first key
  console.Backend = &interrupted;
  RunUntilTheSignal();
  EXPECT_TRUE(ScreenHas("  Directory :")) << ScreenText();
  EXPECT_FALSE(ScreenHas("That path is"));
  EXPECT_EQ(ReadFile(Addon("VEDADUDU.CFG")), OldConfig());
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList);
}

TEST_P(SignalsTest, InThePauseAfterTheDirectoryNothingIsWritten) {
  keys.Type("i\r\r ");
  SignalAtSleep interrupted(clock, 1, GetParam());  // the first dot of "That path is."
  clock_state.Source = &interrupted;
  RunUntilTheSignal();
  EXPECT_TRUE(ScreenHas("  That path is.")) << ScreenText();
  EXPECT_FALSE(ScreenHas("VERIFIED"));
  EXPECT_EQ(ReadFile(Addon("VEDADUDU.CFG")), OldConfig());
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList);
}

// A signal that arrives while the list is rewritten is acted on at the
// "<MORE>" after the rewrite: the new list is complete and in its place, and
// the auto deletion is never offered.
TEST_P(SignalsTest, WhileTheListIsRewrittenTheRewriteIsFinished) {
  WriteFile(Lord("3RDPARTY.DAT"), kHostList + Entry());
  WriteFile(Addon("HOOPALAY.EXE"), "x");
  keys.Type("u $");
  SignalAtCall(FsOp::kWrite, "3RDPARTY.HOL");
  RunUntilTheSignal();
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList);
  EXPECT_FALSE(fs::exists(Lord("3RDPARTY.HOL")));
  EXPECT_TRUE(ScreenHas("successfully un-installed")) << ScreenText();
  EXPECT_TRUE(ScreenHas("<MORE>"));
  EXPECT_FALSE(ScreenHas("Auto Deletion"));
  EXPECT_TRUE(fs::exists(Addon("HOOPALAY.EXE")));
}

// The announcement has no wait inside: a signal during it is acted on at the
// "<MORE>" after the success text, with the news and the bar complete.
TEST_P(SignalsTest, WhileTheAnnouncementIsWrittenItIsFinished) {
  MakeRunnable();
  keys.Type("i\r\r ");
  SignalAtCall(FsOp::kWrite, "LOGNOW.TXT");
  RunUntilTheSignal();
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList + Dos({kRunnableCommand, kEntryMenuText}));
  EXPECT_GT(ReadFile(Lord("LOGNOW.TXT")).size(), kNews.size() + 200);
  std::string bar;  // the old two lines are dropped: sixteen empty lines, then the new message
  for (int i = 0; i < 16; ++i) bar += "\r\n";
  bar += Dos({"  `%Zirov:", "  `0Hey `#Vedove`0...come to `%Z`9orbo `%P`9lum's `%H`9oopalay."});
  EXPECT_EQ(ReadFile(Lord("bar.txt")), bar);
  EXPECT_FALSE(fs::exists(Lord("BAR1.BAK")));
  EXPECT_TRUE(ScreenHas("Successfully installed")) << ScreenText();
}

// The entry is appended with a pause after each of its two lines; a signal
// in the first pause must not leave the command line without its menu text,
// however long the add-on's directory makes it.
TEST_P(SignalsTest, InThePauseBetweenTheEntrysLinesNoHalfEntryIsLeft) {
  const fs::path deep = Addon(std::string(60, 'd')) / std::string(60, 'e');
  fs::create_directories(deep);
  program_path_state.PathOverride = deep / "vedadudu";
  WriteFile(deep / "VEDADUDU.CFG", OldConfig());
  keys.Type("i\r\r ");
  // Sleeps: three dots after the directory, two after "Examining", the
  // pause after "Everything looks good!", then the one after line 1.
  SignalAtSleep interrupted(clock, 7, GetParam());
  clock_state.Source = &interrupted;
  RunUntilTheSignal();
  EXPECT_TRUE(ScreenHas("Appending Line 1")) << ScreenText();
  const std::string list = ReadFile(Lord("3RDPARTY.DAT"));
  EXPECT_TRUE(list == kHostList ||
              list == kHostList + Dos({deep.string() + "/HOOPALAY.EXE *", kEntryMenuText}))
      << list;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal_case) {
                           switch (signal_case.param) {
                             case SIGINT:
                               return std::string("Sigint");
                             case SIGTERM:
                               return std::string("Sigterm");
                             default:
                               return std::string("Sighup");
                           }
                         });

// SIGTSTP arriving at the same moments: the stop is carried out through the
// back end at the program's next wait, after the files are complete, and the
// flow goes on once the program is continued.
class StopsTest : public SignalsTest {
 protected:
  // Passes everything on to the script, and notes at each stop what the
  // list is and whether its hold file exists, instead of stopping.
  class StopRecorder final : public ConsoleBackend {
   public:
    StopRecorder(StopsTest& test) : test_(test) {}
    void Present(const Screen& screen) override { test_.keys.Present(screen); }
    int ReadKey(const Screen& screen) override { return test_.keys.ReadKey(screen); }
    void Bell() override { test_.keys.Bell(); }
    void StopAndContinue(const Screen& /*screen*/) override {
      test_.stops_.push_back({ReadFile(test_.Lord("3RDPARTY.DAT")),
                              fs::exists(test_.Lord("3RDPARTY.HOL")), test_.ScreenText()});
    }

   private:
    StopsTest& test_;
  };
  struct AtStop {
    std::string list;
    bool hold_file;
    std::string screen;
  };

  StopRecorder recorder_{*this};
  std::vector<AtStop> stops_;
};

TEST_P(StopsTest, WhileTheListIsRewrittenTheStopWaitsForTheRewrite) {
  WriteFile(Lord("3RDPARTY.DAT"), kHostList + Entry());
  keys.Type("u nq");
  console.Backend = &recorder_;
  SignalAtCall(FsOp::kWrite, "3RDPARTY.HOL");
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  ASSERT_EQ(stops_.size(), 1U);
  EXPECT_EQ(stops_[0].list, kHostList);
  EXPECT_FALSE(stops_[0].hold_file);
  EXPECT_NE(stops_[0].screen.find("successfully un-installed"), std::string::npos)
      << stops_[0].screen;
}

TEST_P(StopsTest, InAPauseTheProgramStopsThereAndGoesOn) {
  MakeRunnable();
  keys.Type("i\r\r ");
  console.Backend = &recorder_;
  SignalAtSleep stopped(clock, 1, GetParam());  // the first dot of "That path is."
  clock_state.Source = &stopped;
  const auto end = Run([] { RunProgram(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  ASSERT_EQ(stops_.size(), 1U);
  EXPECT_NE(stops_[0].screen.find("  That path is."), std::string::npos) << stops_[0].screen;
  EXPECT_EQ(stops_[0].screen.find("VERIFIED"), std::string::npos) << stops_[0].screen;
  EXPECT_EQ(stops_[0].list, kHostList);
  EXPECT_EQ(ReadFile(Lord("3RDPARTY.DAT")), kHostList + Dos({kRunnableCommand, kEntryMenuText}));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopsTest, ::testing::Values(SIGTSTP),
                         [](const ::testing::TestParamInfo<int>& /*signal_case*/) {
                           return std::string("Sigtstp");
                         });

}  // namespace
}  // namespace vedadudu
