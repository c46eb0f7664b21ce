/*
 * Runs the terminal session and its backend against a real pseudo-terminal: the session works on
 * the slave side, while the test reads the bytes written from the master side and looks at the
 * line modes in between. A typical test fills console.Model through calls such as ConWrite, has
 * the backend present it, read a key or finish, and compares Shown() with strings taken from the
 * terminal description. Shown() consumes what it returns, so a call whose result is dropped clears
 * earlier output away. The last tests read descriptions from terminfo instead, under environment
 * variables that are put back when their scope ends.
 */
#include "platform/console/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/console/terminal_backend.h"
#include "platform/signals.h"
#include "test_support.h"

namespace vedadudu {
namespace {

// A pseudo-terminal: the program's side (`terminal`) and the side of the
// emulator that shows it and types into it (`emulator`).
class Pty {
 public:
  Pty() {
    // O_NOCTTY on both sides keeps the pty from becoming the test process's controlling terminal.
    emulator_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (emulator_ < 0 || grantpt(emulator_) != 0 || unlockpt(emulator_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    terminal_ = open(ptsname(emulator_), O_RDWR | O_NOCTTY);
    if (terminal_ < 0) throw std::runtime_error("pseudo-terminal slave");
    // A new pty reports a size of 0 x 0. This one is large enough for the full screen, which needs
    // 80 x 24.
    Resize(80, 25);
  }
  ~Pty() {
    close(terminal_);
    close(emulator_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // The size belongs to the pty as a whole, so whoever asks through another descriptor of the
  // terminal side sees it too.
  void Resize(int columns, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(terminal_, TIOCSWINSZ, &ws);
  }
  // ASSERT_EQ returns from the function it stands in, which must therefore be void. A short write
  // marks the test as failed but ends only Type(), not its caller.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(emulator_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the program has written so far.
  std::string Shown() {
    std::string out;
    pollfd p{emulator_, POLLIN, 0};
    // The output counts as complete after 100 ms of silence. Each call therefore waits at least
    // that long unless reading fails, and gives "" where nothing was written.
    while (poll(&p, 1, 100) == 1 && (p.revents & POLLIN) != 0) {
      char buf[4096];
      const ssize_t n = read(emulator_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  // Modes belong to the terminal, not to a descriptor, so this sees what the session changed
  // through a descriptor of its own.
  termios Modes() const {
    termios t{};
    tcgetattr(terminal_, &t);
    return t;
  }
  [[nodiscard]] int terminal() const { return terminal_; }

 private:
  int emulator_ = -1;
  int terminal_ = -1;
};

// Gives each test a pty of its own. A backend made in a test body is a local and goes before the
// fixture's members do, so the pty is still open while the backend is destroyed.
class TerminalSessionTest : public test::ProgramTest {
 protected:
  std::unique_ptr<TerminalBackend> Open() {
    // One descriptor serves as input and output. The fixed description keeps the expected bytes
    // independent of TERM and of the installed terminfo database.
    auto session = TerminalSession::Start(pty.terminal(), pty.terminal(), XtermDescription());
    // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns a
    // value.
    EXPECT_NE(session, nullptr);
    return std::make_unique<TerminalBackend>(std::move(session));
  }
  Pty pty;
};

TEST_F(TerminalSessionTest, RawModeWhileRunningAndTheTerminalGivenBack) {
  // Must be read before Open(), as the modes to be restored are those the session finds at its
  // start.
  const termios before = pty.Modes();
  auto backend = Open();
  const TerminalDescription xterm = XtermDescription();
  // The full screen and the keypad are asked for with the first bytes
  // written, in the same write: here the end's.
  EXPECT_EQ(pty.Shown(), "");
  const termios raw = pty.Modes();
  // Without ICANON a key arrives without waiting for Enter, and without ECHO the terminal does not
  // print it over the screen.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C must still raise SIGINT";
  // With OPOST on, the terminal would turn "\n" into "\r\n" and Shown() would differ from the
  // bytes written.
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  // With ICRNL on, Enter would arrive as 10 instead of 13.
  EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
  // ISIG stays on for Ctrl-C, so the suspend character has to be disabled by itself for Ctrl-Z to
  // raise no SIGTSTP.
  EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
  // The session writes through a descriptor of its own, opened without
  // blocking: the shared one keeps its flags.
  EXPECT_EQ(fcntl(pty.terminal(), F_GETFL) & O_NONBLOCK, 0);

  backend->Finish(console.Model, EndKind::kRestored);
  // Nothing was presented before the end, so the bytes that enter and leave stand next to each
  // other with no drawing between them.
  EXPECT_EQ(pty.Shown(), xterm.enter_full_screen + xterm.keypad_on + SessionResetBytes(xterm) +
                             xterm.keypad_off + xterm.leave_full_screen);
  const termios after = pty.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(TerminalSessionTest, KeysArriveAsTheDosKeyStream) {
  auto backend = Open();
  pty.Type("\x1b[Aq\x7f\r");
  // Four keys make five reads, since an extended key is a 0 followed by its scan code: ESC [ A
  // gives 0 and kUp, then come 'q', 0x7F as backspace 8, and Enter as 13.
  for (const int expected : {0, int{scan::kUp}, int{'q'}, 8, 13}) {
    EXPECT_EQ(backend->ReadKey(console.Model), expected);
  }
  // A lone ESC could be the start of a sequence such as ESC [ A, so it is the Escape key only once
  // nothing has followed it.
  pty.Type("\x1b");
  EXPECT_EQ(backend->ReadKey(console.Model), 27);  // after the short timeout
}

TEST_F(TerminalSessionTest, ReadKeyDrawsFirstAndASignalEndsTheWait) {
  auto backend = Open();
  pty.Shown();
  ConWrite("hello");
  // Noted before the wait begins and with no key typed, so only the signal can end ReadKey.
  // Present is not called either: "hello" can only come from ReadKey's own drawing.
  NoteSignal(SIGINT);
  EXPECT_EQ(backend->ReadKey(console.Model), kKeyInterrupted);
  const std::string shown = pty.Shown();
  EXPECT_NE(shown.find("hello"), std::string::npos) << shown;
}

// For a stop the terminal is given back as at the end, the session kept;
// continued, the program takes it again and draws the whole screen, which
// the shell may have written over meanwhile.
TEST_F(TerminalSessionTest, AStopGivesTheTerminalBackAndAContinueTakesItAgainWhole) {
  const termios before = pty.Modes();
  auto session = TerminalSession::Start(pty.terminal(), pty.terminal(), XtermDescription());
  ASSERT_NE(session, nullptr);
  // The backend takes ownership below. The plain pointer is kept to call Suspend on the session
  // itself and is valid as long as the backend holds it.
  TerminalSession* const s = session.get();
  TerminalBackend backend(std::move(session));
  const TerminalDescription xterm = XtermDescription();
  ConWrite("menu");
  // Presenting takes the full screen, and the Shown() after it drops those bytes, so that what
  // Suspend writes can be compared exactly.
  backend.Present(console.Model);
  pty.Shown();

  s->Suspend();
  EXPECT_EQ(pty.Shown(), SessionResetBytes(xterm) + xterm.keypad_off + xterm.leave_full_screen);
  const termios given_back = pty.Modes();
  EXPECT_EQ(given_back.c_lflag, before.c_lflag);
  EXPECT_EQ(given_back.c_oflag, before.c_oflag);
  EXPECT_EQ(given_back.c_iflag, before.c_iflag);

  backend.Continued(console.Model);
  const std::string again = pty.Shown();
  // The full screen has to be entered before anything is drawn, or the drawing would land on the
  // shell's screen.
  EXPECT_TRUE(again.starts_with(xterm.enter_full_screen + xterm.keypad_on)) << again;
  EXPECT_NE(again.find("\x1b[H\x1b[2J"), std::string::npos) << again;
  // The model has not changed since the last Present, so "menu" appears again only if the screen
  // is drawn whole and not as a difference.
  EXPECT_NE(again.find("menu"), std::string::npos) << again;
  EXPECT_EQ(pty.Modes().c_lflag & (ICANON | ECHO), 0u);

  // A continue noted during a key wait (after a stop from outside) has the
  // screen drawn whole again, and the wait goes on to the key.
  NoteSignal(SIGCONT);
  pty.Type("q");
  // Unlike SIGINT, which ends the wait with kKeyInterrupted, SIGCONT must not cost the caller the
  // key.
  EXPECT_EQ(backend.ReadKey(console.Model), 'q');
  const std::string redrawn = pty.Shown();
  EXPECT_NE(redrawn.find("\x1b[H\x1b[2J"), std::string::npos) << redrawn;
  EXPECT_NE(redrawn.find("menu"), std::string::npos) << redrawn;
}

TEST_F(TerminalSessionTest, ASmallWindowGetsANoticeAndTheFullScreenOnceLargeEnough) {
  pty.Resize(70, 20);
  auto backend = Open();
  pty.Shown();
  ConWrite("menu");
  backend->Present(console.Model);
  const std::string notice = pty.Shown();
  EXPECT_NE(notice.find("80 x 24; this one is 70 x 20"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("menu"), std::string::npos);
  backend->Present(console.Model);
  EXPECT_EQ(pty.Shown(), "");  // the notice is not repeated

  // The test notes no signal for the new size and leaves the model alone, so Present has to find
  // by itself that the window is now large enough.
  pty.Resize(100, 30);
  backend->Present(console.Model);
  const std::string full = pty.Shown();
  EXPECT_NE(full.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(full.find("menu"), std::string::npos);
}

TEST_F(TerminalSessionTest, TheLastScreenStaysReadableAfterTheEnd) {
  auto backend = Open();
  ConWrite("Runtime error 5 at erase C:\\LORD\\bar.txt.");
  backend->Present(console.Model);
  pty.Shown();
  backend->Finish(console.Model, EndKind::kLastScreen);
  const TerminalDescription xterm = XtermDescription();
  // The last screen must come after leave_full_screen: drawn earlier, it would vanish together
  // with the alternate screen.
  EXPECT_EQ(pty.Shown(), SessionResetBytes(xterm) + xterm.keypad_off + xterm.leave_full_screen +
                             RenderLastScreen(console.Model, xterm.caps));
}

TEST_F(TerminalSessionTest, WithoutAnAlternateScreenTheFinalScreenIsDrawnAndStays) {
  TerminalDescription no_alternate = XtermDescription();
  // Both strings empty describe a terminal with a single screen, where nothing can be switched
  // back at the end.
  no_alternate.enter_full_screen.clear();
  no_alternate.leave_full_screen.clear();
  TerminalBackend backend(TerminalSession::Start(pty.terminal(), pty.terminal(), no_alternate));
  ConWrite("menu");
  backend.Present(console.Model);
  pty.Shown();
  // These changes are not presented, so Finish has to draw them itself. "\r" returns to the start
  // of the row, "loading.." covers all of "menu", and "\r\n" moves to column 1 of row 2, where
  // ConGoto put the cursor.
  ConClear();
  ConWrite("loading..");
  ConGoto(1, 2);
  backend.Finish(console.Model, EndKind::kRestored);
  EXPECT_EQ(pty.Shown(),
            "\rloading..\r\n" + SessionResetBytes(no_alternate) + no_alternate.keypad_off);

  Screen interrupted;
  interrupted.shape = CursorShape::kHidden;
  // Offset takes column and row, both from 1. Text on row 3 puts the cursor on row 4.
  interrupted.cells[Screen::Offset(1, 3)] = 'x';
  EXPECT_EQ(CursorBelowText(interrupted), "\x1b[4H");
  // Row 25 has no row below it, so the cursor goes to row 25 itself and a line feed scrolls the
  // text up by one.
  interrupted.cells[Screen::Offset(80, 25)] = 'y';
  EXPECT_EQ(CursorBelowText(interrupted), "\x1b[25H\r\n");
  // On 24 rows, the rows the window shows.
  EXPECT_EQ(CursorBelowText(interrupted, {2, 24}), "\x1b[24H\r\n");
  // The pair is the first row shown and the number of rows. With row 2 on top, screen row 3 is
  // window row 2 and the cursor goes to 3; with row 1 on top it goes to 4.
  interrupted.cells[Screen::Offset(80, 25)] = ' ';
  EXPECT_EQ(CursorBelowText(interrupted, {2, 24}), "\x1b[3H");
  EXPECT_EQ(CursorBelowText(interrupted, {1, 24}), "\x1b[4H");
}

// An environment variable set (or, with nullptr, unset) for the scope's lifetime.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied at once, because the text getenv points to may change with the setenv below.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // An unset variable and an empty one are different states, and the optional keeps them apart so
  // that each is restored as it was.
  ~ScopedVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Not a copy: the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> saved_;
};

// TERM set for the test's lifetime; nullptr: TERM unset.
class ScopedTerm : public ScopedVariable {
 public:
  explicit ScopedTerm(const char* term) : ScopedVariable("TERM", term) {}
};

TEST_F(TerminalSessionTest, TerminfoDescriptions) {
  {
    ScopedTerm term("xterm-256color");
    const auto d = ReadTerminfo(pty.terminal()).description;
    ASSERT_TRUE(d.has_value());
    // For these fields the installed entry must agree with the built-in description that the tests
    // above use.
    const TerminalDescription fixed = XtermDescription();
    EXPECT_EQ(d->caps.colours, fixed.caps.colours);
    EXPECT_EQ(d->caps.clear_screen, fixed.caps.clear_screen);
    EXPECT_EQ(d->caps.show_cursor, fixed.caps.show_cursor);
    EXPECT_EQ(d->caps.line_cursor, fixed.caps.line_cursor);
    EXPECT_EQ(d->caps.block_cursor, fixed.caps.block_cursor);
    EXPECT_EQ(d->caps.reset_attributes, fixed.caps.reset_attributes);
    EXPECT_EQ(d->enter_full_screen, fixed.enter_full_screen);
    EXPECT_EQ(d->keypad_on, fixed.keypad_on);
    EXPECT_FALSE(d->caps.last_cell_scrolls);
    EXPECT_FALSE(d->keys.empty());
  }
  {
    ScopedTerm term("linux");
    const auto d = ReadTerminfo(pty.terminal()).description;
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->caps.colours, 8);
    EXPECT_EQ(d->caps.line_cursor, "");  // no DECSCUSR: the block is cvvis
    EXPECT_NE(d->caps.very_visible_cursor, "");
    EXPECT_EQ(d->leave_full_screen, "");
    // The keys come from the entry, so the console's own forms are understood: ESC [[A is F1 and
    // ESC [1~ is Home. Fed together, they give two keys of two values each.
    KeyDecoder decoder(d->keys);
    decoder.Feed("\x1b[[A\x1b[1~", std::chrono::milliseconds(0));
    std::vector<int> decoded;
    while (decoder.HasKey()) decoded.push_back(decoder.TakeKey());
    EXPECT_EQ(decoded, (std::vector<int>{0, scan::kF1, 0, scan::kHome}));
  }
  {
    // Padding in clear, sgr0, bold ...: XON/XOFF makes it unneeded, and no
    // colours: attributes instead.
    ScopedTerm term("vt100");
    const auto d = ReadTerminfo(pty.terminal()).description;
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->caps.clear_screen, "\x1b[H\x1b[J");
    // The \x0f (shift in) belongs to the reset itself, as it leaves the VT100's alternate
    // character set. Only the delay mark after it is dropped.
    EXPECT_EQ(d->caps.reset_attributes, "\x1b[m\x0f");
    EXPECT_EQ(d->caps.colours, 0);
    EXPECT_TRUE(d->caps.has_bold && d->caps.has_reverse && d->caps.has_blink);
    EXPECT_EQ(d->caps.hide_cursor, "");
  }
}

TEST_F(TerminalSessionTest, TerminfoRefusesWhatCannotDriveTheScreen) {
  struct Case {
    const char* term;  // nullptr: unset
    const char* says;
  };
  const Case cases[] = {
      {nullptr,
       "TERM is not set: set TERM to this terminal's name, for example TERM=xterm-256color, and "
       "try again"},
      {"", "TERM is not set: "},
      {"no-such-terminal", "TERM=no-such-terminal is not in the terminfo database: set TERM"},
      {"dumb", "TERM=dumb cannot move the cursor: set TERM"},
  };
  // An empty TERM counts as unset. Each expected text is only the beginning of the refusal; the
  // first case spells the advice out.
  for (const Case& c : cases) {
    ScopedTerm term(c.term);
    const TerminfoReading reading = ReadTerminfo(pty.terminal());
    EXPECT_FALSE(reading.description.has_value()) << c.says;
    EXPECT_TRUE(reading.refusal.starts_with(c.says)) << reading.refusal;
  }
}

// Entries of the test's own, compiled by ncurses' tic into a directory that
// TERMINFO names for the scope's lifetime.
class TestEntries {
 public:
  explicit TestEntries(const std::string& source) {
    const std::filesystem::path file = dir_.path() / "entries.src";
    test::WriteFile(file, source);
    // -x keeps user-defined capabilities such as Ss, which tic would otherwise leave out, and -o
    // writes to the temporary directory instead of a database of the user's or the system's.
    const std::string tic =
        "tic -x -o '" + dir_.path().string() + "' '" + file.string() + "' 2>/dev/null";
    if (std::system(tic.c_str()) != 0) throw std::runtime_error("tic failed: " + tic);
  }
  // The layout tic writes: a directory named after the first letter, so xslow is at x/xslow.
  [[nodiscard]] std::filesystem::path Compiled(const std::string& name) const {
    return dir_.path() / name.substr(0, 1) / name;
  }

 private:
  // Declared before terminfo_, which takes its path. Destruction runs the other way, so TERMINFO
  // is restored before the directory goes.
  test::TempDir dir_;
  ScopedVariable terminfo_{"TERMINFO", dir_.path().c_str()};
};

// What libtinfo reads, judged by the program: generic and printing entries
// are refused as such, a damaged file as no entry, and delay marks never
// reach the terminal (no padding either, even without XON/XOFF).
TEST_F(TerminalSessionTest, TerminfoEntriesAreJudgedOnTopOfTheLibrary) {
  // Each entry can move the cursor, so a refusal must have another reason: gn for the first two,
  // with clear or without, and hc for the printer.
  const TestEntries entries(
      "xgeneric|generic with a cursor address and a clear,\n"
      "\tgn, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[J,\n"
      "xvague|generic without a clear,\n"
      "\tgn, cup=\\E[%i%p1%d;%p2%dH,\n"
      "xprinter|printing,\n"
      "\thc, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[J,\n"
      "xslow|delays and no XON/XOFF,\n"
      "\tpb#1200, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[J$<50>, sgr0=\\E[m$<2/>,\n"
      "\tSs=\\E[%p1%d q$<5>, pad=\\177,\n");
  const std::string slow = test::ReadFile(entries.Compiled("xslow"));
  std::filesystem::create_directories(entries.Compiled("xbroken").parent_path());
  // The header survives the cut and still states the sizes of the whole entry, more than the file
  // now holds.
  test::WriteFile(entries.Compiled("xbroken"), slow.substr(0, slow.size() / 2));
  const struct {
    const char* term;
    const char* says;  // empty: a description
  } cases[] = {
      {"xgeneric", "TERM=xgeneric is not in the terminfo database: set TERM"},
      {"xvague", "TERM=xvague is not in the terminfo database: set TERM"},
      {"xprinter", "TERM=xprinter is a printing terminal: set TERM"},
      {"xbroken", "TERM=xbroken is not in the terminfo database: set TERM"},
      {"xslow", ""},
  };
  for (const auto& c : cases) {
    ScopedTerm term(c.term);
    const TerminfoReading reading = ReadTerminfo(pty.terminal());
    // An empty `says` asks for a description. starts_with("") then holds for whatever the refusal
    // is.
    EXPECT_EQ(reading.description.has_value(), *c.says == '\0') << c.term;
    EXPECT_TRUE(reading.refusal.starts_with(c.says)) << reading.refusal;
    if (!reading.description) continue;
    EXPECT_EQ(reading.description->caps.clear_screen, "\x1b[H\x1b[J");
    EXPECT_EQ(reading.description->caps.reset_attributes, "\x1b[m");
    // Ss expanded with 3, the style for an underline cursor: \E[%p1%d q$<5> becomes ESC [3 q, its
    // delay mark gone.
    EXPECT_EQ(reading.description->caps.line_cursor, "\x1b[3 q");
  }
}

}  // namespace
}  // namespace vedadudu
