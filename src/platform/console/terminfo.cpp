#include "platform/console/terminfo.h"

#include <term.h>

namespace vedadudu {

namespace {

constexpr int kSetuptermOk = 0;  // curses.h's OK, which term.h does not define

// Where tputs, whose output function takes nothing but the byte, puts the
// bytes of the string it is given; set only for that call.
std::string* without_delays = nullptr;

int PutWithoutDelays(int byte) {
  without_delays->push_back(static_cast<char>(byte));
  return byte;
}

// tigetstr's answer for a name that is no string capability.
bool IsString(const char* s) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo's own "not a string" value
  return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

}  // namespace

TerminfoEntry::TerminfoEntry(const char* name, int fd) {
  int error = 0;
  const bool read = setupterm(name, fd, &error) == kSetuptermOk;
  // A printing terminal, or a generic one that has a cursor address and a
  // clear, is read and reported with an error: the checks of the caller
  // refuse those.
  if (read || (error == 1 && cur_term != nullptr)) {
    terminal_ = cur_term;
    outcome_ = Outcome::kRead;
  } else {
    outcome_ = error == -1 ? Outcome::kNoDatabase : Outcome::kNotFound;
  }
}

TerminfoEntry::~TerminfoEntry() {
  if (terminal_ != nullptr) del_curterm(terminal_);
}

bool TerminfoEntry::Flag(const char* name) const { return tigetflag(name) > 0; }

int TerminfoEntry::Number(const char* name) const {
  const int n = tigetnum(name);
  return n < 0 ? -1 : n;
}

std::string TerminfoEntry::String(const char* name) const {
  const char* s = tigetstr(name);
  return IsString(s) ? std::string(s) : std::string();
}

std::string TerminfoEntry::WithoutDelays(const std::string& s) {
  std::string out;
  if (s.empty()) return out;
  // With a terminal current, tputs of a program without a curses screen pads
  // every delay, even for a terminal with XON/XOFF (vt100: 213 NULs after
  // each clear at 38400 bit/s) or sleeps it out where there is no pad
  // character (npc); with none current it leaves each one out.
  TERMINAL* const current = set_curterm(nullptr);
  without_delays = &out;
  tputs(s.c_str(), 1, PutWithoutDelays);
  without_delays = nullptr;
  set_curterm(current);
  return out;
}

std::string TerminfoEntry::WithParameter(const std::string& s, int parameter) {
  const char* expanded = tiparm(s.c_str(), parameter);
  return expanded == nullptr ? std::string() : std::string(expanded);
}

}  // namespace vedadudu
