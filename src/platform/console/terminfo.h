// Terminfo without a library: finding a terminal's compiled entry in the
// directories ncurses searches, reading it (the format of term(5), in both
// its 16-bit and its 32-bit number forms, with the user-defined capabilities
// of its extended section), and filling in a string's parameters (the %
// language of terminfo(5)). The program starts faster this way than through
// setupterm, which looks at its environment, the terminal's modes and every
// directory before it reads a byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vedadudu {

// One compiled entry. Entries are resolved when they are compiled (use= is
// applied by tic), so an entry answers for itself alone.
class TerminfoEntry {
 public:
  // The largest entry the format allows; a longer file is read this far.
  static constexpr std::size_t kLongestEntry = 32768;

  // The entry in the first kLongestEntry bytes of `bytes`, or none when
  // they are not a valid entry: a wrong magic number, a count or an offset
  // beyond the data, a string without its end.
  static std::optional<TerminfoEntry> Parse(std::string bytes);

  // The capabilities by their terminfo names ("xon", "colors", "cup", "Ss").
  // The standard ones are known by the names the program reads; any
  // user-defined one of the entry's extended section is found by its name.
  // Absent and cancelled capabilities alike: false, -1 (a number) and none.
  [[nodiscard]] bool Flag(std::string_view name) const;
  [[nodiscard]] int Number(std::string_view name) const;
  [[nodiscard]] std::optional<std::string_view> String(std::string_view name) const;

 private:
  struct Extended {
    std::uint16_t name_at;    // the name's offset into bytes_
    std::uint16_t name_size;  // and its length
    int value;                // a flag's 0 or 1, a number, or a string's offset into bytes_
  };
  enum class Kind : std::uint8_t { kFlag, kNumber, kString };

  TerminfoEntry() = default;
  // The value of standard capability `index` of `kind`, -1 when absent
  // (cancelled counts as absent); a string's value is its offset into bytes_.
  [[nodiscard]] int Standard(Kind kind, int index) const;
  [[nodiscard]] const Extended* FindExtended(Kind kind, std::string_view name) const;
  // The standard value, else the extended one, else -1.
  [[nodiscard]] int Value(Kind kind, std::string_view name) const;

  std::string bytes_;
  bool wide_numbers_ = false;  // 32-bit numbers (magic 01036)
  std::size_t flags_at_ = 0;
  int flag_count_ = 0;
  std::size_t numbers_at_ = 0;
  int number_count_ = 0;
  std::size_t strings_at_ = 0;  // the offsets
  int string_count_ = 0;
  std::size_t table_at_ = 0;                       // the string table
  std::array<std::vector<Extended>, 3> extended_;  // by Kind
};

// Where entries are looked for. Unset variables are null.
struct TerminfoPlaces {
  const char* terminfo = nullptr;       // $TERMINFO
  const char* home = nullptr;           // $HOME: its .terminfo
  const char* terminfo_dirs = nullptr;  // $TERMINFO_DIRS, separated by ':'
  // What an empty element of TERMINFO_DIRS stands for.
  std::string_view system_location = "/etc/terminfo";
  // The directories searched after those the variables name.
  std::span<const std::string_view> system_list;
};

// The places of this process: its environment and Debian's directories.
[[nodiscard]] TerminfoPlaces TerminfoPlacesOfThisProcess();

// The directories to search, in order, each once: $TERMINFO, $HOME/.terminfo,
// each of $TERMINFO_DIRS, then the system list.
[[nodiscard]] std::vector<std::string> TerminfoDirectories(const TerminfoPlaces& places);

// What looking a terminal's name up found.
struct TerminfoSearch {
  std::optional<TerminfoEntry> entry;
  // False when none of the directories exists: there is no database at all.
  // Only looked at when no entry was found.
  bool database_exists = true;
};

// The first valid entry named `name` in `directories`, each searched as
// DIR/x/name (below the name's first character, as Debian's libtinfo looks:
// not also below that character in hexadecimal). An unreadable or invalid file is
// passed over. A name that could reach a file elsewhere (empty, "." or
// "..", with a '/', longer than a file name may be) is not looked up.
[[nodiscard]] TerminfoSearch FindTerminfoEntry(std::string_view name,
                                               std::span<const std::string> directories);

// One parameter of a string: a number, or text for %s and %l.
struct TerminfoParameter {
  int number = 0;
  std::optional<std::string_view> text;
};

// `s` with its % codes carried out for `parameters` (%p1 is the first; a
// missing one is 0). A malformed code ends the string or is passed over,
// never read beyond it.
[[nodiscard]] std::string ExpandTerminfo(std::string_view s,
                                         std::span<const TerminfoParameter> parameters);

}  // namespace vedadudu
