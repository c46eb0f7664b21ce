// A terminal's terminfo entry, as ncurses' terminfo library (libtinfo) finds
// and reads it: setupterm searches $TERMINFO, ~/.terminfo, each directory of
// $TERMINFO_DIRS, then the system's directories. term.h stays inside
// terminfo.cpp, as it names every capability as a macro (bell, lines ...).
#pragma once

#include <string>

struct term;  // the library's TERMINAL

namespace vedadudu {

class TerminfoEntry {
 public:
  enum class Outcome {
    kRead,        // the entry was read, a generic or printing one too
    kNotFound,    // no such entry, or one setupterm itself refuses as generic
    kNoDatabase,  // no terminfo directory at all
  };

  // The entry named `name` (never null) for the terminal on `fd`; setupterm
  // never prints or exits here. It is the library's current entry until it
  // is destroyed, so one lives at a time.
  TerminfoEntry(const char* name, int fd);
  // The library's copy of the entry is freed.
  ~TerminfoEntry();
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;

  [[nodiscard]] Outcome outcome() const { return outcome_; }

  // The capabilities by their terminfo names ("xon", "colors", "cup", "Ss"),
  // the user-defined ones of the entry too. Absent and cancelled alike:
  // false, -1 and an empty string. Only for an entry that was read.
  [[nodiscard]] bool Flag(const char* name) const;
  [[nodiscard]] int Number(const char* name) const;
  // As the entry holds it: the keys (which the terminal sends), a string with
  // parameters still to fill in, or only whether the terminal has it.
  [[nodiscard]] std::string String(const char* name) const;
  // A string the program sends, with its delay marks ($<50>, vt100's in
  // clear) left out by tputs. No padding is sent: the terminals the program
  // draws on (emulators, the console, a vt100 with XON/XOFF) need none.
  [[nodiscard]] static std::string WithoutDelays(const std::string& s);
  // `s` with its one parameter filled in (tiparm); empty when it is malformed.
  [[nodiscard]] static std::string WithParameter(const std::string& s, int parameter);

 private:
  term* terminal_ = nullptr;  // the library's copy of the entry
  Outcome outcome_ = Outcome::kNotFound;
};

}  // namespace vedadudu
