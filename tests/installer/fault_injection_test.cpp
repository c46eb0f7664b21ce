// Every file-system call of the installer's flows made to fail, one at a
// time. A flow is first run cleanly through a counting file system to learn
// how many calls of each kind it makes; it is then rerun once per (kind,
// call number), that one call failing with an errno that fits it, and once
// per disk-full point inside each write. Each run must end either with the
// runtime error report of that failure (the DOS number of the errno, as exit
// code too) or, where the program takes the failure as an expected condition
// (a probe that cannot open a file answers "not there"), with the flow's own
// report; and nothing may be lost: every host file is either as it was or
// complete in its new form, a list or bar file being rewritten surviving
// whole in its hold file.
//
// The runs of each kind are tallied with what they ended in and what they
// left on the disk, and printed (and recorded as test properties) for
// docs/reliability.md.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installer/addon_list.h"
#include "installer/host_dir.h"
#include "installer/installer_state.h"
#include "installer/menu.h"
#include "installer_test_support.h"
#include "platform/console/console.h"
#include "platform/dos/faulty_file_system.h"
#include "platform/dos/file_system.h"
#include "platform/dos/text_file.h"
#include "platform/program_path.h"
#include "test_support.h"

namespace vedadudu {
namespace {

namespace fs = std::filesystem;
using test::Dos;
using test::FaultyFileSystem;
using test::FsOp;
using test::FsOpName;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The files of one directory after a run, by upper-cased name.
struct DirSnapshot {
  std::map<std::string, std::string> files;
  std::string twice;  // a name found twice, ignoring case

  [[nodiscard]] const std::string* Find(const std::string& name) const {
    const auto it = files.find(Upper(name));
    return it != files.end() ? &it->second : nullptr;
  }
};

DirSnapshot Snapshot(const fs::path& dir) {
  DirSnapshot snap;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string key = Upper(entry.path().filename().string());
    if (snap.files.contains(key)) snap.twice = key;
    snap.files[key] = ReadFile(entry.path());
  }
  return snap;
}

// The directories of one run: the add-on's (the current directory and the
// program's) and the host game's.
struct Tree {
  std::string addon;  // with a final '/'
  std::string lord;   // with a final '/'
};

struct RunOutcome {
  std::optional<ProgramEnd> end;
  std::string screen;
  DirSnapshot addon;
  DirSnapshot lord;
  bool fault_fired = false;
  std::string fault_path;
  std::array<int, test::kFsOpCount> calls{};
  std::vector<std::size_t> write_sizes;
  std::string tree;  // the run's temporary tree, drive D: of an install
};

// The screen's rows one after another, untrimmed, so that a report wrapped
// onto the next row still reads as one text.
std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += test::RowText(row);
  return text;
}

// How a run ended, as a short text for the tally.
std::string EndText(const RunOutcome& run) {
  if (!run.end) return "returned";
  switch (run.end->kind) {
    case EndKind::kRestored:
      return "ended normally";
    case EndKind::kLastScreen:
      return run.end->exit_code == 0 ? "ended after the auto deletion"
                                     : "Runtime error " + std::to_string(run.end->exit_code);
    case EndKind::kInterrupted:
      return "interrupted";
    case EndKind::kInputEnded:
      return "own report, then the keys ran out";
  }
  return "?";
}

// One flow: the keys the operator types, the files it starts from, and the
// check of what a run left behind, which returns the disk state as a text.
struct FlowCase {
  std::string name;
  std::string keys;
  std::function<void(const Tree&)> setup;
  // Whether the run ended as the flow does when everything works.
  std::function<bool(const RunOutcome&)> succeeded;
  std::function<std::string(const Tree&, const RunOutcome&)> check;
};

RunOutcome RunFlow(const FlowCase& flow, const std::function<void(FaultyFileSystem&)>& arm,
                   const std::function<std::string(const Tree&, const RunOutcome&)>& check,
                   std::string* state) {
  ResetProgramState();
  ScriptedConsole keys(flow.keys);
  FakeClock clock;
  console.Backend = &keys;
  clock_state.Source = &clock;
  const TempDir temp;
  const fs::path addon = temp.path() / "hoopalay";
  const fs::path lord = temp.path() / "lord";
  fs::create_directories(addon);
  fs::create_directories(lord);
  const fs::path old_cwd = fs::current_path();
  fs::current_path(addon);
  program_path_state.PathOverride = (addon / "vedadudu").string();
  const Tree tree{addon.string() + "/", lord.string() + "/"};
  flow.setup(tree);
  RunOutcome run;
  run.tree = temp.path().string();

  FaultyFileSystem faulty;
  if (arm) arm(faulty);
  file_system_state.Host = &faulty;
  try {
    RunProgram();
  } catch (const ProgramEnd& end) {
    ConWriteEndReport(end);  // as main does
    run.end = end;
  }
  file_system_state.Host = nullptr;
  run.screen = ScreenText();
  run.addon = Snapshot(addon);
  run.lord = Snapshot(lord);
  run.fault_fired = faulty.fault_fired();
  run.fault_path = faulty.fault_path();
  for (std::size_t k = 0; k < test::kFsOpCount; ++k) run.calls[k] = faulty.calls(FsOp(k));
  run.write_sizes = faulty.write_sizes();
  EXPECT_EQ(run.addon.twice, "") << "two files of one name";
  EXPECT_EQ(run.lord.twice, "") << "two files of one name";
  if (check) *state = check(tree, run);
  fs::current_path(old_cwd);
  ResetProgramState();
  return run;
}

// A fault kind: the call that fails, its errno, and the DOS numbers its
// report may carry (the errno's own, or the fallback of the service that
// made the call). None: the program never reports it; it is taken as an
// expected condition or the operation is best-effort.
struct FaultKind {
  FsOp op;
  int err;
  std::set<int> dos_numbers;
};

const std::vector<FaultKind> kFaultKinds = {
    {FsOp::kOpen, EACCES, {5}},          {FsOp::kOpen, EMFILE, {4}},
    {FsOp::kRead, EIO, {100}},           {FsOp::kWrite, ENOSPC, {101}},
    {FsOp::kWrite, EIO, {101}},          {FsOp::kSeek, EOVERFLOW, {1, 101}},
    {FsOp::kTruncate, EIO, {101}},       {FsOp::kSync, EIO, {101}},
    {FsOp::kClose, EIO, {101}},          {FsOp::kUnlink, EACCES, {5}},
    {FsOp::kUnlink, EBUSY, {32}},        {FsOp::kRename, EACCES, {5}},
    {FsOp::kStat, EIO, {2, 5}},          {FsOp::kListDirectory, EIO, {100}},
    {FsOp::kSyncDirectory, EIO, {}},     {FsOp::kSetLock, ENOLCK, {}},
    {FsOp::kTestLock, EIO, {}},          {FsOp::kRealPath, EIO, {}},
    {FsOp::kReplace, EACCES, {5}},       {FsOp::kLinkStatus, EIO, {2, 5}},
    {FsOp::kDescriptorStatus, EIO, {5}}, {FsOp::kReadLink, EIO, {5}},
    {FsOp::kChangeOwner, EIO, {5}},      {FsOp::kChangeMode, EIO, {5}},
    {FsOp::kLockDirectory, EIO, {}},
};

std::string Basename(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the failed call concerned the file `path` (a name without a
// directory stands in the current directory): its own call, or one made
// while its name was resolved in one of its directories. A probe of the file
// then answers "not there".
bool FaultConcerns(const RunOutcome& run, const std::string& path) {
  if (!run.fault_fired) return false;
  const std::string failed = Upper(run.fault_path);
  std::string file = Upper(path);
  if (file.rfind("D:\\", 0) == 0) {  // a name on drive D:, the run's tree
    file = Upper(run.tree) + file.substr(2);
    std::replace(file.begin(), file.end(), '\\', '/');
  }
  if (failed == file) return true;
  const bool relative = file.empty() || file[0] != '/';
  if (failed == (relative ? "." : "/")) return true;
  return file.rfind(failed + "/", 0) == 0;
}

// The checks that hold for every run, whatever the flow: a runtime error is
// reported on the screen and as the exit code, with the number of the
// failure and a place naming the file.
void CheckEnd(const RunOutcome& run, const std::set<int>& dos_numbers) {
  ASSERT_TRUE(run.end) << "the flow returned to its caller";
  const ProgramEnd& end = *run.end;
  if (end.kind == EndKind::kLastScreen && end.exit_code != 0) {
    // Standard error gets "Runtime error N at PLACE: HOST PATH: REASON (exit
    // code N)", the screen "Runtime error N at PLACE.".
    const std::string prefix = "Runtime error " + std::to_string(end.exit_code) + " at ";
    const std::string suffix = " (exit code " + std::to_string(end.exit_code) + ")";
    ASSERT_EQ(end.message.rfind(prefix, 0), 0U) << end.message;
    ASSERT_TRUE(end.message.ends_with(suffix)) << end.message;
    const std::size_t host_part = std::min(end.message.find(": "), end.message.find(suffix));
    const std::string place = end.message.substr(prefix.size(), host_part - prefix.size()) + ".";
    EXPECT_NE(run.screen.find(prefix + place), std::string::npos) << run.screen;
    // A file whose probe failed is taken as not there and not erased; the
    // rename onto its name that follows then fails with 5, naming it.
    const std::size_t onto = place.rfind(" to ");
    const bool rename_onto_kept =
        end.exit_code == 5 && place.rfind("rename ", 0) == 0 && onto != std::string::npos &&
        FaultConcerns(run, place.substr(onto + 4, place.size() - onto - 5));
    EXPECT_TRUE(dos_numbers.contains(end.exit_code) || rename_onto_kept) << end.message;
    EXPECT_NE(Upper(place).find(Upper(Basename(run.fault_path))), std::string::npos)
        << end.message << " for a failure on " << run.fault_path;
  } else {
    EXPECT_TRUE(end.exit_code == 0 || end.kind == EndKind::kInputEnded)
        << EndText(run) << " " << end.exit_code;
  }
}

// The tally of one flow: (fault, what the run ended in, disk state) -> runs.
using Tally = std::map<std::string, std::map<std::string, int>>;

void Report(const std::string& flow, const Tally& tally) {
  std::ostringstream out;
  out << "== " << flow << "\n";
  for (const auto& [fault, outcomes] : tally) {
    int runs = 0;
    for (const auto& [what, n] : outcomes) runs += n;
    out << "  " << fault << ": " << runs << " runs\n";
    for (const auto& [what, n] : outcomes) out << "      " << n << " x " << what << "\n";
  }
  std::cout << out.str();
  ::testing::Test::RecordProperty(flow, out.str());
}

// Runs the flow cleanly, then once per call of each fault kind with that
// call failing, then once per disk-full point, checking and tallying each.
void ExerciseFlow(const FlowCase& flow) {
  std::string state;
  const RunOutcome clean = RunFlow(flow, nullptr, flow.check, &state);
  ASSERT_TRUE(clean.end);
  ASSERT_TRUE(flow.succeeded(clean)) << EndText(clean) << "\n" << clean.screen;
  if (::testing::Test::HasFailure()) return;

  Tally tally;
  for (const FaultKind& kind : kFaultKinds) {
    const int count = clean.calls[static_cast<std::size_t>(kind.op)];
    const std::string fault =
        std::string(FsOpName(kind.op)) + " fails with " + strerrorname_np(kind.err);
    for (int index = 0; index < count; ++index) {
      SCOPED_TRACE(flow.name + ": " + fault + ", call " + std::to_string(index));
      const RunOutcome run = RunFlow(
          flow, [&](FaultyFileSystem& faulty) { faulty.FailOnce(kind.op, index, kind.err); },
          flow.check, &state);
      EXPECT_TRUE(run.fault_fired);
      CheckEnd(run, kind.dos_numbers);
      ++tally[fault][EndText(run) + "; " + state];
    }
  }

  // The disk fills up at the start of each write, after its first byte, in
  // its middle and one byte short of its end.
  std::set<std::int64_t> budgets;
  std::int64_t start = 0;
  for (const std::size_t size : clean.write_sizes) {
    const auto n = static_cast<std::int64_t>(size);
    for (const std::int64_t at : {start, start + 1, start + n / 2, start + n - 1}) {
      if (at >= start && at < start + n) budgets.insert(at);
    }
    start += n;
  }
  for (const std::int64_t budget : budgets) {
    SCOPED_TRACE(flow.name + ": disk full after " + std::to_string(budget) + " bytes");
    const RunOutcome run = RunFlow(
        flow, [&](FaultyFileSystem& faulty) { faulty.write_budget = budget; }, flow.check, &state);
    // The path of the failing write is not known here: any place will do.
    RunOutcome named = run;
    named.fault_path.clear();
    CheckEnd(named, {101});
    ++tally["disk full inside a write"][EndText(run) + "; " + state];
  }
  Report(flow.name, tally);
}

// ---- The flows' files. ----

// 3RDPARTY.DAT of a LORD with many add-ons, longer than one buffer, so that it
// is read in more than one block; its last line without a line end.
std::string HostList() {
  std::string list = Dos({"; LORD's list of other places"});
  for (int i = 0; list.size() <= kDiskBufferSize; ++i) {
    const std::string n = std::to_string(i);
    list += Dos({"C:\\DOORS\\D" + n + "\\DOOR.EXE *", "`2Door `0" + n});
  }
  return list +
         Dos({"C:\\DOORS\\INN.EXE *", "`2The `0Inn", "C:\\DOORS\\FOREST.EXE *", "`2Dark `0Forest",
              "C:\\DOORS\\LAST.EXE *"}) +
         "`2Last `0One";
}
const std::string kHostList = HostList();

const std::string kNews = Dos({"  `2The news of the day", "  `0Someone was killed by a troll.",
                               "  `0Someone else found a gem.", "  `0A third slept at the inn."});

const std::string kNewsAdded = Dos(
    {"  `0Read all about it, Read all about it!",
     "  `2It's confirmed! Sightings of `%Z`9orbo `%P`9lum's `%H`9oopalay`2", "   are increasing!",
     "", "  `2According to sources, `0Other Places`2 is the most",
     "    likely place for a sighting.", "                                `2-`0=`2-`0=`2-`0=`2-"});

std::vector<std::string> BarLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 10; ++i) {
    lines.push_back("  `%Speaker " + std::to_string(i) + ":");
    lines.push_back("  `0Message number " + std::to_string(i) + " of the bar.");
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += lines[i] + "\r\n";
  return out;
}

const std::string kBar = Join(BarLines(), 0, 20);
const std::string kBarNew =
    Join(BarLines(), 2, 18) +
    Dos({"  `%Zirov:", "  `0Hey `#Vedove`0...come to `%Z`9orbo `%P`9lum's `%H`9oopalay."});

std::string Entry(const Tree& tree) { return Dos({tree.addon + "HOOPALAY.EXE *", kEntryMenuText}); }
// The entry of the install, whose add-on lies on drive D:, the run's tree.
const std::string kInstalledEntry = Dos({"D:\\HOOPALAY\\HOOPALAY.EXE *", kEntryMenuText});

// Drive D: is the run's tree, as a sysop's emulator has it, and HOOPALAY.EXE
// is in the add-on's directory: the entry is one LORD can run.
void MakeRunnable(const Tree& tree) {
  setenv("VEDADUDU_DRIVE_D", fs::path(tree.addon).parent_path().parent_path().c_str(), 1);
  WriteFile(tree.addon + "HOOPALAY.EXE", "MZ");
}
std::string OldConfig(const Tree& tree) { return tree.lord + "\r\n"; }
std::string NewConfig(const Tree& tree) { return Upper(tree.lord) + "\r\n"; }

// The state of one file: "old", "new", "missing" or "OTHER" (a failure).
std::string StateOf(const std::string* bytes, const std::string& old_bytes,
                    const std::string& new_bytes) {
  if (bytes == nullptr) return "missing";
  if (*bytes == old_bytes) return "old";
  if (*bytes == new_bytes) return "new";
  return "OTHER";
}

bool EndedNormally(const RunOutcome& run) {
  return run.end && run.end->kind == EndKind::kRestored && run.end->exit_code == 0;
}

std::string CheckConfig(const Tree& tree, const RunOutcome& run, bool must_be_new) {
  std::string cfg = StateOf(run.addon.Find("VEDADUDU.CFG"), OldConfig(tree), NewConfig(tree));
  const std::string* hold = run.addon.Find("VEDADUDU.HOL");
  if (cfg == "missing")
    cfg = hold != nullptr && *hold == NewConfig(tree) ? "new in VEDADUDU.HOL" : "LOST";
  EXPECT_TRUE(cfg == "old" || cfg == "new" || cfg == "new in VEDADUDU.HOL")
      << "VEDADUDU.CFG is " << cfg;
  if (must_be_new) {
    EXPECT_EQ(cfg, "new");
    EXPECT_EQ(hold, nullptr);
  }
  const bool hold_left = cfg != "new in VEDADUDU.HOL" && hold != nullptr;
  return "CFG " + cfg + (hold_left ? " (VEDADUDU.HOL left)" : "");
}

FlowCase InstallWithAnnouncement() {
  FlowCase flow;
  flow.name = "install with announcement";
  flow.keys = "i\r\r ";  // the menu, Enter on the remembered directory, Enter: announce, <MORE>
  flow.setup = [](const Tree& tree) {
    WriteFile(tree.lord + "LORD.EXE", "MZ");
    WriteFile(tree.lord + "3RDPARTY.DAT", kHostList);
    WriteFile(tree.lord + "LOGNOW.TXT", kNews);
    WriteFile(tree.lord + "bar.txt", kBar);
    WriteFile(tree.addon + "VEDADUDU.CFG", OldConfig(tree));
    MakeRunnable(tree);
  };
  flow.succeeded = EndedNormally;
  flow.check = [](const Tree& tree, const RunOutcome& run) {
    const bool success = EndedNormally(run);
    const std::string* list_bytes = run.lord.Find("3RDPARTY.DAT");
    std::string list = StateOf(list_bytes, kHostList, kHostList + "\r\n" + kInstalledEntry);
    // Drive D: not read (its directory's look failed): the entry is the
    // Linux path, written after the warning.
    if (list == "OTHER" && *list_bytes == kHostList + "\r\n" + Entry(tree)) {
      list = "new, a Linux path";
    }
    EXPECT_TRUE(list == "old" || list == "new" || list == "new, a Linux path")
        << "3RDPARTY.DAT is " << list;
    const std::string news = StateOf(run.lord.Find("LOGNOW.TXT"), kNews, kNews + kNewsAdded);
    EXPECT_TRUE(news == "old" || news == "new") << "LOGNOW.TXT is " << news;
    std::string bar = StateOf(run.lord.Find("BAR.TXT"), kBar, kBarNew);
    if (bar == "missing") {
      const std::string* backup = run.lord.Find("BAR1.BAK");
      bar = backup != nullptr && *backup == kBarNew ? "new in BAR1.BAK" : "LOST";
    }
    EXPECT_TRUE(bar == "old" || bar == "new" || bar == "new in BAR1.BAK") << "bar.txt is " << bar;
    EXPECT_EQ(run.lord.Find("3RDPARTY.HOL"), nullptr);
    if (success) {
      EXPECT_EQ(list, "new");
      EXPECT_TRUE(news == "new" || FaultConcerns(run, tree.lord + "LOGNOW.TXT"))
          << "LOGNOW.TXT is " << news;
      EXPECT_TRUE(bar == "new" || FaultConcerns(run, tree.lord + "bar.txt"))
          << "bar.txt is " << bar;
      EXPECT_EQ(run.lord.Find("BAR1.BAK"), nullptr);
    }
    const bool backup_left = bar != "new in BAR1.BAK" && run.lord.Find("BAR1.BAK") != nullptr;
    return "DAT " + list + ", LOGNOW " + news + ", bar " + bar +
           (backup_left ? " (BAR1.BAK left)" : "") + ", " + CheckConfig(tree, run, success);
  };
  return flow;
}

// The install of a LORD without 3RDPARTY.DAT: the directory is remembered and
// the install stops at its report; then Q. Only the configuration is written.
FlowCase ConfigWrite() {
  FlowCase flow;
  flow.name = "config write";
  flow.keys = "i\r q";  // the menu, Enter on the directory, <MORE>, then Quit
  flow.setup = [](const Tree& tree) {
    WriteFile(tree.lord + "LORD.EXE", "MZ");
    WriteFile(tree.addon + "VEDADUDU.CFG", OldConfig(tree));
  };
  flow.succeeded = [](const RunOutcome& run) {
    return EndedNormally(run) && run.calls[static_cast<std::size_t>(FsOp::kWrite)] > 0;
  };
  flow.check = [](const Tree& tree, const RunOutcome& run) {
    EXPECT_EQ(run.lord.Find("3RDPARTY.DAT"), nullptr);
    const bool quit = EndedNormally(run) && run.screen.find("loading..") == 0;
    return CheckConfig(tree, run, quit);
  };
  return flow;
}

const std::vector<std::string> kAddonFiles = {"HOOPALAY.EXE", "HOOPALAY.DOC", "FILE_ID.DIZ",
                                              "3RDPARTY.TXT", "VEDADUDU.EXE", "VEDADUDU.CFG"};

std::string ListWithEntry(const Tree& tree) {
  return Dos({"; LORD's list of other places", "C:\\DOORS\\OTHER.EXE *", "`2Other `0Place"}) +
         Entry(tree) +
         Dos({"C:\\DOORS\\INN.EXE *", "`2The `0Inn", "C:\\DOORS\\FOREST.EXE *", "`2Dark `0Forest",
              "C:\\DOORS\\LAST.EXE *", "`2Last `0One"});
}
const std::string kListWithout =
    Dos({"; LORD's list of other places", "C:\\DOORS\\OTHER.EXE *", "`2Other `0Place",
         "C:\\DOORS\\INN.EXE *", "`2The `0Inn", "C:\\DOORS\\FOREST.EXE *", "`2Dark `0Forest",
         "C:\\DOORS\\LAST.EXE *", "`2Last `0One"});

FlowCase UninstallWithAutoDeletion() {
  FlowCase flow;
  flow.name = "uninstall with auto deletion";
  flow.keys = "u $";  // the menu, <MORE>, "$" at the offer
  flow.setup = [](const Tree& tree) {
    WriteFile(tree.lord + "LORD.EXE", "MZ");
    WriteFile(tree.lord + "3RDPARTY.DAT", ListWithEntry(tree));
    WriteFile(tree.lord + "HOOPALAY.DAT", "scores");
    for (const std::string& name : kAddonFiles) WriteFile(tree.addon + name, "x");
    WriteFile(tree.addon + "VEDADUDU.CFG", OldConfig(tree));
    WriteFile(tree.addon + "KEEP.ME", "x");
  };
  flow.succeeded = [](const RunOutcome& run) {
    return run.end && run.end->kind == EndKind::kLastScreen && run.end->exit_code == 0;
  };
  flow.check = [succeeded = flow.succeeded](const Tree& tree, const RunOutcome& run) {
    std::string list = StateOf(run.lord.Find("3RDPARTY.DAT"), ListWithEntry(tree), kListWithout);
    if (list == "missing") {
      const std::string* hold = run.lord.Find("3RDPARTY.HOL");
      list = hold != nullptr && *hold == kListWithout ? "new in 3RDPARTY.HOL" : "LOST";
    }
    EXPECT_TRUE(list == "old" || list == "new" || list == "new in 3RDPARTY.HOL")
        << "3RDPARTY.DAT is " << list;
    EXPECT_NE(run.addon.Find("KEEP.ME"), nullptr);
    int deleted = 0;
    std::vector<std::string> names = kAddonFiles;
    for (const std::string& name : names) deleted += run.addon.Find(name) == nullptr ? 1 : 0;
    deleted += run.lord.Find("HOOPALAY.DAT") == nullptr ? 1 : 0;
    if (succeeded(run)) {
      EXPECT_EQ(list, "new");
      EXPECT_NE(run.screen.find("ALL DONE.  Goodbye.  <sniff>"), std::string::npos);
      EXPECT_EQ(run.lord.Find("3RDPARTY.HOL"), nullptr);
      for (const std::string& name : names) {
        EXPECT_TRUE(run.addon.Find(name) == nullptr || FaultConcerns(run, tree.addon + name))
            << name << " kept";
      }
      EXPECT_TRUE(run.lord.Find("HOOPALAY.DAT") == nullptr ||
                  FaultConcerns(run, tree.lord + "HOOPALAY.DAT"));
    }
    const bool hold_left =
        list != "new in 3RDPARTY.HOL" && run.lord.Find("3RDPARTY.HOL") != nullptr;
    return "DAT " + list + (hold_left ? " (3RDPARTY.HOL left)" : "") + ", " +
           std::to_string(deleted) + " of 7 files erased";
  };
  return flow;
}

// The two faults the runs above found, each on its own: a full disk in the
// middle of an append left part of the appended text in the file (half an
// entry in 3RDPARTY.DAT, some of the news in LOGNOW.TXT), and a failed write
// of VEDADUDU.CFG, which used to be emptied first, lost the remembered
// directory.
class FaultFixesTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    file_system_state.Host = &faulty;
  }
  template <typename Operation>
  std::optional<ProgramEnd> EndOf(Operation operation) {
    try {
      operation();
    } catch (const ProgramEnd& end) {
      ConWriteEndReport(end);
      return end;
    }
    return std::nullopt;
  }
  FaultyFileSystem faulty;
  TempDir dir;
};

TEST_F(FaultFixesTest, AnAppendCutShortLeavesTheOldText) {
  const std::string path = dir.prefix() + "LOG.TXT";
  // Three lines that fill nearly three buffers: the disk fills up in the
  // first, second and last write, at their start and inside them.
  constexpr std::int64_t kBuffer = kDiskBufferSize;
  const std::string line(kBuffer - 28, 'n');
  // The last: rewritten through its hold file around a Ctrl-Z, which a
  // failure leaves half made beside the old file.
  for (const std::string& old_text :
       {std::string("old\r\n"), std::string("no line end"), std::string("old\r\n\x1Akept\r\n")}) {
    for (const std::int64_t budget :
         {std::int64_t{0}, std::int64_t{1}, kBuffer / 2, kBuffer - 1, kBuffer,
          kBuffer + kBuffer / 2, 2 * kBuffer, 2 * kBuffer + kBuffer / 2, 3 * kBuffer - 79}) {
      SCOPED_TRACE(old_text + ", disk full after " + std::to_string(budget));
      ResetProgramState();
      file_system_state.Host = &faulty;
      WriteFile(path, old_text);
      faulty.write_budget = budget;
      const auto end = EndOf([&] {
        TextRec f;
        TextAssign(f, path);
        TextAppendWhenWritten(f, dir.prefix() + "LOG.HOL");
        for (int i = 0; i < 3; ++i) TextWriteLn(f, line);
        TextClose(f);
      });
      ASSERT_TRUE(end);
      EXPECT_EQ(end->exit_code, 101);
      EXPECT_EQ(ReadFile(path), old_text);
    }
  }
  faulty.write_budget = std::numeric_limits<std::int64_t>::max();
  WriteFile(path, "old\r\n");
  TextRec f;
  TextAssign(f, path);
  TextAppend(f);
  TextWriteLn(f, "new");
  TextClose(f);
  EXPECT_EQ(ReadFile(path), "old\r\nnew\r\n");
}

TEST_F(FaultFixesTest, AFailedConfigWriteKeepsTheRememberedDirectory) {
  installer.ProgramDir = Text(dir.prefix());
  const std::string config = dir.prefix() + "VEDADUDU.CFG";
  WriteFile(config, "C:\\LORD\\\r\n");
  installer.LordDir = "D:\\GAMES\\LORD\\";
  faulty.write_budget = 3;
  const auto end = EndOf([] { SaveLordDir(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->message, "Runtime error 101 at write " + dir.prefix() +
                              "VEDADUDU.HOL: " + dir.prefix() +
                              "VEDADUDU.HOL: No space left on device (exit code 101)");
  EXPECT_EQ(ReadFile(config), "C:\\LORD\\\r\n");

  faulty.write_budget = std::numeric_limits<std::int64_t>::max();
  ResetProgramState();
  file_system_state.Host = &faulty;
  installer.ProgramDir = Text(dir.prefix());
  installer.LordDir = "D:\\GAMES\\LORD\\";
  SaveLordDir();
  EXPECT_EQ(ReadFile(config), "D:\\GAMES\\LORD\\\r\n");
  EXPECT_FALSE(fs::exists(dir.prefix() + "VEDADUDU.HOL"));
}

TEST(FaultInjectionTest, InstallWithAnnouncement) {
  // Put back afterwards: each run sets it for its own tree.
  const test::ScopedEnvironment drive_d(
      std::vector<std::pair<std::string, std::string>>{{"VEDADUDU_DRIVE_D", ""}});
  ExerciseFlow(InstallWithAnnouncement());
}

TEST(FaultInjectionTest, UninstallWithAutoDeletion) { ExerciseFlow(UninstallWithAutoDeletion()); }

TEST(FaultInjectionTest, ConfigWrite) { ExerciseFlow(ConfigWrite()); }

}  // namespace
}  // namespace vedadudu
