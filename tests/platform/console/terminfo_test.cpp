/*
 * Checks the program's terminfo reader against libtinfo and against entries built byte by byte.
 * Compile() turns an EntrySource into the compiled format, so a test can put a value, a damaged
 * offset or a mark of origin exactly where it wants it. The tests go from parsing a single entry
 * to the search through the directories, then to what ReadTerminfo refuses and to the expansion of
 * parameter strings. Where libtinfo is the reference, a LibtinfoEntry must be alive during the
 * calls, because tigetstr and its kin answer for the terminal that setupterm made current.
 */
#include "platform/console/terminfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/console/key_decoder.h"
#include "platform/console/terminal_session.h"
#include "temp_dir.h"
#include "test_support.h"

// libtinfo, the reference; term.h names every capability as a macro, so it
// comes after the program's own headers.
#include <curses.h>
#include <term.h>

namespace vedadudu {
namespace {

namespace fs = std::filesystem;

// A compiled entry made from its parts, as tic writes one: the standard
// capabilities by index, then the user-defined ones by name.
struct EntrySource {
  bool wide = false;  // 32-bit numbers
  std::string names = "test|an entry of the tests";
  // Position in these three vectors is the capability's standard index. A vector may be shorter
  // than libtinfo's table; the capabilities beyond its end are then absent, as in real entries.
  std::vector<std::int8_t> flags;
  // -1 stands for an absent number and -2 for a cancelled one, as in the file itself.
  std::vector<int> numbers;
  // nullopt becomes the offset -1 and takes no room in the string table.
  std::vector<std::optional<std::string>> strings;
  std::vector<std::pair<std::string, bool>> extended_flags;
  std::vector<std::pair<std::string, int>> extended_numbers;
  std::vector<std::pair<std::string, std::optional<std::string>>> extended_strings;
};

// Low byte first, whatever the machine's own order: 0432, which is 0x011A, goes out as 1A 01. A
// negative value keeps its two's complement bits, so -1 becomes FF FF.
void PutShort(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// The wide form adds the upper half after the lower: 0x1000000 becomes 00 00 00 01. The shift
// keeps the sign, so -1 is FF in all four bytes.
void PutNumber(std::string& out, int v, bool wide) {
  PutShort(out, v);
  if (wide) PutShort(out, v >> 16);
}

// Counts from the start of the entry, as `out` begins with the header. The format wants its 16-bit
// values at even positions after the names and flags, whose length may be odd.
void Align(std::string& out) {
  if (out.size() % 2 != 0) out += '\0';
}

std::string Compile(const EntrySource& e) {
  std::string out;
  std::string table;
  std::vector<int> offsets;
  // Offsets count from the start of the string table: with nothing at index 0 and "x" at index 1
  // they are -1 and 0, and the table is "x" and its NUL.
  for (const auto& s : e.strings) {
    offsets.push_back(s ? static_cast<int>(table.size()) : -1);
    if (s) table += *s + '\0';
  }
  // The header is six 16-bit values: the magic, which alone tells the width of the numbers, then
  // the sizes of the five parts in the order they follow. The size of the names includes their
  // NUL.
  PutShort(out, e.wide ? 01036 : 0432);
  PutShort(out, static_cast<int>(e.names.size() + 1));
  PutShort(out, static_cast<int>(e.flags.size()));
  PutShort(out, static_cast<int>(e.numbers.size()));
  PutShort(out, static_cast<int>(offsets.size()));
  PutShort(out, static_cast<int>(table.size()));
  out += e.names + '\0';
  for (const std::int8_t f : e.flags) out += static_cast<char>(f);
  Align(out);
  for (const int n : e.numbers) PutNumber(out, n, e.wide);
  // String offsets stay at 16 bits in the wide form too; only numbers grow.
  for (const int o : offsets) PutShort(out, o);
  out += table;
  // An entry without user-defined capabilities simply ends after its string table, with no empty
  // second header.
  if (e.extended_flags.empty() && e.extended_numbers.empty() && e.extended_strings.empty()) {
    return out;
  }
  Align(out);
  std::string values;
  std::string names;
  std::vector<int> value_offsets;
  std::vector<int> name_offsets;
  // Counts the strings in the extended table, values and names together. An absent value has a
  // name but no text, so it adds one item instead of two.
  int items = 0;
  // Name offsets start again at 0 with the first name, although the names lie behind the values in
  // the same table.
  const auto name = [&](const std::string& n) {
    name_offsets.push_back(static_cast<int>(names.size()));
    names += n + '\0';
    ++items;
  };
  // For Se = ESC [2 q, an absent Gone, and Ss, the value offsets are 0, -1 and 6: five bytes and a
  // NUL come before the text of Ss.
  for (const auto& [n, v] : e.extended_strings) {
    value_offsets.push_back(v ? static_cast<int>(values.size()) : -1);
    if (v) {
      values += *v + '\0';
      ++items;
    }
  }
  // The names carry no kind of their own. A reader pairs them with the values by position, so they
  // must come in the order flags, numbers, strings.
  for (const auto& f : e.extended_flags) name(f.first);
  for (const auto& n : e.extended_numbers) name(n.first);
  for (const auto& s : e.extended_strings) name(s.first);
  // The second header: three counts, the number of strings in the table, and the table's size in
  // bytes.
  PutShort(out, static_cast<int>(e.extended_flags.size()));
  PutShort(out, static_cast<int>(e.extended_numbers.size()));
  PutShort(out, static_cast<int>(e.extended_strings.size()));
  PutShort(out, items);
  PutShort(out, static_cast<int>(values.size() + names.size()));
  for (const auto& f : e.extended_flags) out += static_cast<char>(f.second ? 1 : 0);
  Align(out);
  for (const auto& n : e.extended_numbers) PutNumber(out, n.second, e.wide);
  for (const int o : value_offsets) PutShort(out, o);
  for (const int o : name_offsets) PutShort(out, o);
  // Values first, then names, as the two separate sets of offsets expect.
  out += values + names;
  return out;
}

// An entry whose only capability is bel, saying where it came from.
std::string Marked(const std::string& mark) {
  EntrySource e;
  // bel is the second standard string, so two slots are enough, and the first stays absent.
  e.strings.assign(2, std::nullopt);
  e.strings[1] = mark;  // bel
  return Compile(e);
}

// The entry in a file of the system's database, and that database's
// directory; none where it is not installed.
struct Installed {
  // Handed to LibtinfoEntry as TERMINFO, so that libtinfo reads the very file whose bytes are
  // parsed here.
  std::string directory;
  std::string bytes;
};

std::optional<Installed> FindInstalled(const std::string& name) {
  // The first directory that has the entry is taken; the tests do not compare copies in different
  // directories.
  for (const char* dir : {"/lib/terminfo", "/usr/share/terminfo"}) {
    const fs::path path = fs::path(dir) / name.substr(0, 1) / name;
    if (fs::is_regular_file(path)) return Installed{dir, test::ReadFile(path)};
  }
  return std::nullopt;
}

// setupterm on one entry for the scope's lifetime, reading from
// `directory` alone.
class LibtinfoEntry {
 public:
  LibtinfoEntry(const std::string& name, const std::string& directory) {
    if (const char* old = std::getenv("TERMINFO")) saved_ = old;
    setenv("TERMINFO", directory.c_str(), 1);
    // setupterm wants a descriptor, and this one works where the tests run without a terminal.
    null_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // With an error variable given, setupterm reports failure by its result; with a null pointer
    // it would print a message and exit the whole test program.
    int error = 0;
    ok_ = setupterm(name.c_str(), null_, &error) == OK;
  }
  ~LibtinfoEntry() {
    // cur_term is a global of libtinfo and is this object's entry only if setupterm succeeded. Two
    // of these objects must therefore not be alive at once.
    if (ok_) del_curterm(cur_term);
    if (null_ >= 0) close(null_);
    if (saved_) {
      setenv("TERMINFO", saved_->c_str(), 1);
    } else {
      unsetenv("TERMINFO");
    }
  }
  LibtinfoEntry(const LibtinfoEntry&) = delete;
  LibtinfoEntry& operator=(const LibtinfoEntry&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  std::optional<std::string> saved_;
  int null_ = -1;
  bool ok_ = false;
};

std::optional<std::string> LibtinfoString(const char* name) {
  // tigetstr gives null for a capability the entry lacks and -1 for a name that is no string; both
  // count as absent. The text is copied, since it belongs to the current terminal and goes with
  // it.
  const char* s = tigetstr(name);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo's own "not a string" value
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return std::string(s);
}

// Brings the reader's answer into the same type as LibtinfoString's, so that absent can be
// compared with absent.
std::optional<std::string> Ours(const TerminfoEntry& e, const char* name) {
  const auto s = e.String(name);
  if (!s) return std::nullopt;
  return std::string(*s);
}

// Terminals that are not installed are skipped, so the list may name more than a system has. The
// tests that use it check at the end that they compared something.
constexpr const char* kTerminals[] = {
    "xterm",
    "xterm-256color",
    "vt100",
    "vt102",
    "vt220",
    "vt52",
    "ansi",
    "linux",
    "screen",
    "screen-256color",
    "tmux",
    "tmux-256color",
    "rxvt-unicode-256color",
    "st-256color",
    "dumb",
    "Eterm",
    "cygwin",
    "sun",
    "pcansi",
    "xterm-r5",
    "screen.xterm-256color",
    "cons25",
    "mach-color",
    "hurd",
};

// Every standard capability the program reads (and the key names of
// TerminfoKeys()), then user-defined ones, the program's Ss and Se among them.
constexpr const char* kFlags[] = {"am", "xenl", "xon", "npc", "bce", "hc", "gn"};
constexpr const char* kNumbers[] = {"colors", "pb"};
constexpr const char* kStrings[] = {"cup",   "bold",  "rev",   "blink", "clear",
                                    "civis", "cnorm", "cvvis", "sgr0",  "smcup",
                                    "rmcup", "smkx",  "rmkx",  "bel",   "pad"};
constexpr const char* kExtendedFlags[] = {"AX", "XT"};
constexpr const char* kExtendedNumbers[] = {"U8"};
// An entry that lacks one of these is a case of its own, as both readers must then call it absent.
constexpr const char* kExtendedStrings[] = {"Ss", "Se",    "kUP5", "kDC3", "E3", "Cr",
                                            "Ms", "Smulx", "Sync", "TS",   "XM", "kxIN"};

TEST(TerminfoTest, InstalledEntriesReadAsLibtinfoReadsThem) {
  std::map<int, int> magics;  // magic -> entries read
  for (const char* name : kTerminals) {
    const std::optional<Installed> installed = FindInstalled(name);
    if (!installed) continue;
    SCOPED_TRACE(name);
    // The bytes are made unsigned before they are joined, low byte first as PutShort writes them.
    const auto magic = static_cast<unsigned char>(installed->bytes[0]) |
                       static_cast<unsigned char>(installed->bytes[1]) << 8;
    ++magics[magic];
    const std::optional<TerminfoEntry> ours = TerminfoEntry::Parse(installed->bytes);
    ASSERT_TRUE(ours.has_value());
    const LibtinfoEntry theirs(name, installed->directory);
    ASSERT_TRUE(theirs.ok());
    for (const auto& flags :
         {std::span<const char* const>(kFlags), std::span<const char* const>(kExtendedFlags)}) {
      // tigetflag gives 1 for a set flag, 0 for one that is not set and -1 for a name that is no
      // flag, hence the comparison with 0.
      for (const char* flag : flags) EXPECT_EQ(ours->Flag(flag), tigetflag(flag) > 0) << flag;
    }
    for (const auto& numbers :
         {std::span<const char* const>(kNumbers), std::span<const char* const>(kExtendedNumbers)}) {
      // tigetnum's -2: no number of that name in this entry.
      for (const char* number : numbers) {
        EXPECT_EQ(ours->Number(number), std::max(tigetnum(number), -1)) << number;
      }
    }
    for (const auto& strings :
         {std::span<const char* const>(kStrings), std::span<const char* const>(kExtendedStrings)}) {
      for (const char* string : strings) {
        EXPECT_EQ(Ours(*ours, string), LibtinfoString(string)) << string;
      }
    }
    for (const TerminfoKey& key : TerminfoKeys()) {
      EXPECT_EQ(Ours(*ours, key.name), LibtinfoString(key.name)) << key.name;
    }
  }
  // Both number forms must have turned up among the installed entries, otherwise half of the
  // reader would go unchecked without notice.
  EXPECT_GT(magics[0432], 0);
  EXPECT_GT(magics[01036], 0);
}

// An entry whose every standard capability says its own index: each name
// the reader knows must then read as libtinfo's tables place it.
TEST(TerminfoTest, StandardNamesSitWhereLibtinfoPlacesThem) {
  for (const bool wide : {false, true}) {
    EntrySource e;
    e.wide = wide;
    // libtinfo's name tables end with a null pointer, and their lengths give the sizes of a full
    // entry.
    int flags = 0;
    int numbers = 0;
    int strings = 0;
    while (boolnames[flags] != nullptr) ++flags;
    while (numnames[numbers] != nullptr) ++numbers;
    while (strnames[strings] != nullptr) ++strings;
    e.flags.assign(static_cast<std::size_t>(flags), 0);
    // The value tells the position: colors, the number at index 13, must read as 1013, and the
    // string at index 10 as "s10". Any other value shows which place was read by mistake.
    for (int i = 0; i < numbers; ++i) e.numbers.push_back(1000 + i);
    for (int i = 0; i < strings; ++i) e.strings.emplace_back("s" + std::to_string(i));
    std::vector<std::string> known_flags;
    for (int i = 0; i < flags; ++i) {
      // One flag set at a time, so that a flag read from another place shows.
      EntrySource one = e;
      one.flags[static_cast<std::size_t>(i)] = 1;
      const auto entry = TerminfoEntry::Parse(Compile(one));
      ASSERT_TRUE(entry.has_value());
      // A name the reader does not know reads as false and passes here. One that reads as true
      // must be the name of the flag just set.
      for (int j = 0; j < flags; ++j) {
        if (entry->Flag(boolnames[j])) {
          EXPECT_EQ(j, i) << boolnames[j];
        }
      }
    }
    const auto entry = TerminfoEntry::Parse(Compile(e));
    ASSERT_TRUE(entry.has_value());
    for (int i = 0; i < numbers; ++i) {
      const int n = entry->Number(numnames[i]);
      // Unknown names are skipped in this loop, which finds only misplaced ones. The lists further
      // down make sure that the names in use are known at all.
      if (n != -1) {
        EXPECT_EQ(n, 1000 + i) << numnames[i];
      }
    }
    for (int i = 0; i < strings; ++i) {
      const auto s = entry->String(strnames[i]);
      if (s) {
        EXPECT_EQ(*s, "s" + std::to_string(i)) << strnames[i];
      }
    }
    // The names the program reads are all among those known.
    for (const char* name : kNumbers) EXPECT_NE(entry->Number(name), -1) << name;
    for (const char* name : kStrings) EXPECT_TRUE(entry->String(name).has_value()) << name;
    for (const TerminfoKey& key : TerminfoKeys()) EXPECT_TRUE(entry->String(key.name)) << key.name;
    for (const char* name : kFlags) {
      // With the flags of `e` all 0, a known name could not be told from an unknown one, so they
      // are all set here.
      EntrySource all = e;
      all.flags.assign(all.flags.size(), 1);
      EXPECT_TRUE(TerminfoEntry::Parse(Compile(all))->Flag(name)) << name;
    }
  }
}

TEST(TerminfoTest, UserDefinedCapabilitiesInBothNumberForms) {
  for (const bool wide : {false, true}) {
    EntrySource e;
    e.wide = wide;
    e.flags = {0, 1};  // am
    // Filled with "absent" up to colors at index 13; the strings below reach just as far as cup at
    // index 10.
    e.numbers.assign(14, -1);
    // 0x1000000 does not fit into 16 bits, so it comes back whole only if all four bytes are read.
    // 256 has its one bit in the upper byte and would read as 1 with the bytes swapped.
    e.numbers[13] = wide ? 0x1000000 : 256;  // colors
    e.strings.assign(11, std::nullopt);
    e.strings[10] = "\x1b[%i%p1%d;%p2%dH";  // cup
    e.extended_flags = {{"AX", true}, {"XT", false}};
    e.extended_numbers = {{"U8", 1}, {"Q", -2}};
    // The absent one stands in the middle on purpose: a reader that dropped its name or its offset
    // would pair Ss with the wrong value.
    e.extended_strings = {{"Se", "\x1b[2 q"}, {"Gone", std::nullopt}, {"Ss", "\x1b[%p1%d q"}};
    const auto entry = TerminfoEntry::Parse(Compile(e));
    ASSERT_TRUE(entry.has_value()) << wide;
    EXPECT_TRUE(entry->Flag("am"));
    EXPECT_EQ(entry->Number("colors"), wide ? 0x1000000 : 256);
    EXPECT_EQ(entry->String("cup"), "\x1b[%i%p1%d;%p2%dH");
    EXPECT_TRUE(entry->Flag("AX"));
    EXPECT_FALSE(entry->Flag("XT"));
    EXPECT_EQ(entry->Number("U8"), 1);
    EXPECT_EQ(entry->Number("Q"), -1);  // cancelled
    EXPECT_EQ(entry->String("Se"), "\x1b[2 q");
    EXPECT_EQ(entry->String("Ss"), "\x1b[%p1%d q");
    EXPECT_FALSE(entry->String("Gone").has_value());
    // Kinds are apart: a flag's name is no string.
    EXPECT_FALSE(entry->String("AX").has_value());
    EXPECT_EQ(entry->Number("Se"), -1);
  }
}

TEST(TerminfoTest, TruncatedOrCorruptEntriesAreNoEntries) {
  std::vector<std::string> samples;
  for (const char* name : {"xterm", "xterm-256color"}) {
    // The installed entries are a bonus. The one compiled below is there on every system, so the
    // loop has at least one sample.
    if (auto installed = FindInstalled(name)) samples.push_back(installed->bytes);
  }
  EntrySource e;
  e.strings = {std::string("x")};
  e.extended_strings = {{"Ss", "y"}};
  samples.push_back(Compile(e));
  for (const std::string& whole : samples) {
    const auto full = TerminfoEntry::Parse(whole);
    ASSERT_TRUE(full.has_value());
    // Cut anywhere: no entry, or the standard part alone, never a value the
    // whole entry does not have.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      const auto part = TerminfoEntry::Parse(whole.substr(0, cut));
      if (!part) continue;
      for (const char* s : kStrings) {
        // A string missing from the cut entry is fine; one that is present must match the whole.
        if (part->String(s)) {
          EXPECT_EQ(part->String(s), full->String(s)) << cut << " " << s;
        }
      }
      // The user-defined part comes last, so each cut shortens it. It has to be dropped as a whole
      // then, even where the text of Ss itself is still complete.
      for (const char* s : kExtendedStrings) EXPECT_FALSE(part->String(s).has_value()) << cut;
    }
    // Each header field and each of the first string offsets made absurd.
    for (std::size_t at = 0; at < 64 && at + 1 < whole.size(); at += 2) {
      for (const int bad : {-3, -32768, 32767, 0x7FFE, 1}) {
        std::string broken = whole;
        broken[at] = static_cast<char>(bad & 0xFF);
        broken[at + 1] = static_cast<char>((bad >> 8) & 0xFF);
        if (const auto entry = TerminfoEntry::Parse(broken)) {
          // Nothing is compared, since a changed field can still make a valid entry with other
          // values. Parsing and lookups only have to come back without reading astray.
          for (const char* s : kStrings) static_cast<void>(entry->String(s));
          for (const char* n : kNumbers) static_cast<void>(entry->Number(n));
          for (const char* f : kFlags) static_cast<void>(entry->Flag(f));
        }
      }
    }
  }
  // A string table whose last string has no end, and an offset beyond it.
  EntrySource one;
  one.strings = {std::string("x")};
  std::string no_end = Compile(one);
  // The last byte is the NUL after "x". Without it, the string would run on past the end of the
  // table.
  no_end.back() = 'z';
  EXPECT_FALSE(TerminfoEntry::Parse(no_end).has_value());
  std::string far = Compile(one);
  // The entry ends with a two-byte offset, "x" and a NUL, so the fourth byte from the end is the
  // offset's low byte. The table holds two bytes, and 5 points beyond them.
  far[far.size() - 4] = 5;  // the offset of the one string, before its "x"
  EXPECT_TRUE(TerminfoEntry::Parse(Compile(one)).has_value());
  EXPECT_FALSE(TerminfoEntry::Parse(far).has_value());
  // Twelve bytes, as long as a header, but with the magic 0x021A, which is neither 0x011A (0432)
  // nor 0x021E (01036).
  EXPECT_FALSE(TerminfoEntry::Parse(std::string("\x1a\x02", 2) + std::string(10, '\0')));
}

// Builds small terminfo databases below a temporary directory. Entries made by Marked() carry the
// name of their origin in bel, so that Found() can tell which of several files of the same name
// was chosen.
class TerminfoSearchTest : public ::testing::Test {
 protected:
  // Writes an entry at `relative` below the temporary directory.
  void Put(const std::string& relative, const std::string& bytes) {
    const fs::path path = tmp.path() / relative;
    // Creating the parents also makes the database directory itself exist, which the search
    // reports separately.
    fs::create_directories(path.parent_path());
    test::WriteFile(path, bytes);
  }
  // TerminfoPlaces is given pointers and views of such strings, so the tests keep each result in a
  // named local for as long as the places are used.
  [[nodiscard]] std::string At(const std::string& relative) const {
    return (tmp.path() / relative).string();
  }

  // Which entry a search with `places` finds: its mark, or "" for none.
  [[nodiscard]] std::string Found(const TerminfoPlaces& places,
                                  const std::string& name = "xterm") const {
    const TerminfoSearch search = FindTerminfoEntry(name, TerminfoDirectories(places));
    if (!search.entry) return "";
    // "?" stands for an entry that was found but has no bel, so that it is not mistaken for none.
    return std::string(search.entry->String("bel").value_or("?"));
  }

  test::TempDir tmp;
};

TEST_F(TerminfoSearchTest, DirectoriesInNcursesOrderEachOnce) {
  constexpr std::string_view kSystem[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  TerminfoPlaces places;
  places.system_list = kSystem;
  EXPECT_EQ(TerminfoDirectories(places),
            (std::vector<std::string>{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
  places.terminfo = "/t";
  places.home = "/h";
  places.terminfo_dirs = "/a::/b:/lib/terminfo:";
  // The empty element between the two colons puts /etc/terminfo in its place. The empty one at the
  // end and the system list then add only what is new: /lib/terminfo is already there, so just
  // /usr/share/terminfo follows.
  EXPECT_EQ(TerminfoDirectories(places),
            (std::vector<std::string>{"/t", "/h/.terminfo", "/a", "/etc/terminfo", "/b",
                                      "/lib/terminfo", "/usr/share/terminfo"}));
  // Empty values count as unset. An empty HOME, for one, must not lead to /.terminfo.
  places.terminfo = "";
  places.home = "";
  places.terminfo_dirs = "";
  EXPECT_EQ(TerminfoDirectories(places),
            (std::vector<std::string>{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
}

TEST_F(TerminfoSearchTest, TheFirstValidEntryWins) {
  // The same name in six databases, each entry marked with its own directory.
  for (const char* dir : {"ti", "home/.terminfo", "d1", "d2", "sys", "lib"}) {
    Put(std::string(dir) + "/x/xterm", Marked(dir));
  }
  const std::string sys = At("sys");
  const std::string lib = At("lib");
  const std::string_view system[] = {sys, lib};
  const std::string ti = At("ti");
  const std::string home = At("home");
  const std::string dirs = At("d1") + ":" + At("d2");
  const std::string empty_first = ":" + At("d2");
  TerminfoPlaces places;
  places.system_list = system;
  // The directory that an empty element of TERMINFO_DIRS stands for. From here on each step adds a
  // place that must win over those set before.
  places.system_location = system[0];
  EXPECT_EQ(Found(places), "sys");
  places.terminfo_dirs = dirs.c_str();
  EXPECT_EQ(Found(places), "d1");
  places.terminfo_dirs = empty_first.c_str();  // the empty element first
  EXPECT_EQ(Found(places), "sys");
  places.home = home.c_str();
  EXPECT_EQ(Found(places), "home/.terminfo");
  places.terminfo = ti.c_str();
  EXPECT_EQ(Found(places), "ti");

  // An invalid file, a directory in the entry's place and an unreadable
  // link are passed over; a link to an entry is followed.
  test::WriteFile(tmp.path() / "ti/x/xterm", "not an entry");
  EXPECT_EQ(Found(places), "home/.terminfo");
  fs::remove(tmp.path() / "home/.terminfo/x/xterm");
  // A directory now stands where the entry's file was. With TERMINFO's file invalid as well, the
  // empty first element of the list leads to "sys".
  fs::create_directories(tmp.path() / "home/.terminfo/x/xterm");
  fs::create_directories(tmp.path() / "ti/x");
  fs::create_symlink(tmp.path() / "nowhere", tmp.path() / "ti/x/xterm-link");
  // Leads to the entry marked "lib", while lib's file of the link's own name is marked "lib's
  // own". The answer "lib" thus shows that the link in sys was followed, not passed over.
  fs::create_symlink(tmp.path() / "lib/x/xterm", tmp.path() / "sys/x/xterm-link");
  Put("lib/x/xterm-link", Marked("lib's own"));
  EXPECT_EQ(Found(places), "sys");
  EXPECT_EQ(Found(places, "xterm-link"), "lib");
}

// Debian's libtinfo looks below the name's first character only, never in
// the hexadecimal form of it (78/ for x) that some other systems use.
TEST_F(TerminfoSearchTest, OnlyTheDirectoryOfTheFirstCharacter) {
  const std::string db = At("db");
  const std::string_view system[] = {db};
  TerminfoPlaces places;
  places.system_list = system;
  Put("db/78/xterm", Marked("hex"));
  EXPECT_EQ(Found(places), "");
  Put("db/x/xterm", Marked("letter"));
  EXPECT_EQ(Found(places), "letter");
}

TEST_F(TerminfoSearchTest, NamesThatCouldReachElsewhereAreNotLookedUp) {
  const std::string db = At("db");
  const std::string_view system[] = {db};
  TerminfoPlaces places;
  places.system_list = system;
  fs::create_directories(tmp.path() / "db");
  // Files that each name below would reach if it were used as a path.
  Put("x/xterm", Marked("outside"));
  // Used as a path below db/x, the name x/xterm would arrive here. Likewise ../x/xterm leads out
  // of db by way of db/., and xt followed by a NUL would be cut to xt.
  Put("db/x/x/xterm", Marked("below"));
  Put("db/x/xt", Marked("cut at the NUL"));
  // 255 bytes is the longest file name on Linux. This one must still be found, while 256 is
  // refused.
  Put("db/l/" + std::string(255, 'l'), Marked("long"));
  // The name with a NUL inside is made with its length given, or the string would end at the NUL
  // and only "xt" be tested.
  for (const std::string& name :
       std::initializer_list<std::string>{"", ".", "..", "../x/xterm", "x/xterm",
                                          std::string("xt\0rm", 5), std::string(256, 'l')}) {
    EXPECT_EQ(Found(places, name), "") << name;
  }
  EXPECT_EQ(Found(places, std::string(255, 'l')), "long");
}

TEST_F(TerminfoSearchTest, NoDatabaseOnlyWhereNoDirectoryExists) {
  const std::string a = At("a");
  const std::string b = At("b");
  const std::string_view none[] = {a, b};
  TerminfoPlaces places;
  places.system_list = none;
  TerminfoSearch search = FindTerminfoEntry("xterm", TerminfoDirectories(places));
  EXPECT_FALSE(search.entry.has_value());
  EXPECT_FALSE(search.database_exists);
  // An empty directory is enough to count as a database. The caller can then tell an unknown
  // terminal from a system without terminfo.
  fs::create_directories(tmp.path() / "b");
  search = FindTerminfoEntry("xterm", TerminfoDirectories(places));
  EXPECT_FALSE(search.entry.has_value());
  EXPECT_TRUE(search.database_exists);
}

// An environment variable set for the scope's lifetime.
class ScopedVariable {
 public:
  // setenv copies the value, so a temporary string may be passed. The name is kept as a pointer
  // and must outlive the object.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Restores the state found, unset included. Objects in nested scopes undo their changes in
  // reverse order.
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
  const char* name_;
  std::optional<std::string> saved_;
};

TEST_F(TerminfoSearchTest, TheProgramRefusesWhatTerminfoCannotDescribe) {
  // Makes an entry with cup and at most one flag set; -1 sets none. As they all can move the
  // cursor, a refusal must come from the flag or from the damage.
  const auto entry = [](int flag) {
    EntrySource e;
    e.flags.assign(8, 0);
    if (flag >= 0) e.flags[static_cast<std::size_t>(flag)] = 1;
    e.strings.assign(11, std::nullopt);
    e.strings[10] = "\x1b[%i%p1%d;%p2%dH";  // cup
    return Compile(e);
  };
  Put("x/xgeneric", entry(6));  // gn
  Put("x/xprinter", entry(7));  // hc
  Put("x/xfine", entry(-1));
  // The header takes 12 bytes and the names 27 with their NUL, so 30 bytes end in the middle of
  // the names.
  Put("x/xbroken", entry(-1).substr(0, 30));
  const ScopedVariable terminfo("TERMINFO", tmp.path().string());
  const struct {
    const char* term;
    const char* says;
  } cases[] = {
      {"xgeneric", "TERM=xgeneric is not in the terminfo database: set TERM"},
      {"xprinter", "TERM=xprinter is a printing terminal: set TERM"},
      {"xbroken", "TERM=xbroken is not in the terminfo database: set TERM"},
      {"xfine", ""},
  };
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (const auto& c : cases) {
    // Set anew for each case and restored at the end of each round; TERMINFO stays in place for
    // the whole test.
    const ScopedVariable term("TERM", c.term);
    const TerminfoReading reading = ReadTerminfo(null);
    EXPECT_EQ(reading.description.has_value(), *c.says == '\0') << c.term;
    EXPECT_TRUE(reading.refusal.starts_with(c.says)) << reading.refusal;
  }
  close(null);
}

// Parameters with numbers only; their text stays absent, which matters to %s and %l.
std::string Expand(std::string_view s, std::initializer_list<int> numbers) {
  std::vector<TerminfoParameter> parameters;
  for (const int n : numbers) parameters.push_back({n, std::nullopt});
  return ExpandTerminfo(s, parameters);
}

std::string Libtinfo(const std::string& s, const std::array<int, 9>& p) {
  // tiparm returns a buffer of its own that a later call overwrites, hence the copy. "(null)" lets
  // a failed expansion show up as a difference instead of a crash.
  const char* out = tiparm(s.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  return out == nullptr ? "(null)" : out;
}

std::string OursWith(const std::string& s, const std::array<int, 9>& p) {
  // All nine parameters are passed, as tiparm gets them, so that a string using a high one finds
  // the same number on both sides.
  std::array<TerminfoParameter, 9> parameters{};
  for (std::size_t i = 0; i < p.size(); ++i) parameters[i].number = p[i];
  return ExpandTerminfo(s, parameters);
}

// tiparm takes a parameter for text where %s or %l uses it, and keeps %P's
// A to Z from one call to the next; these tests give it numbers only, and
// expand each string once.
bool TakesNumbersOnly(const std::string& s) {
  // A string that uses no parameter has nothing to compare.
  if (s.find("%p") == std::string::npos) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    // Passes over flags, width and precision to the letter that decides: in %:-5s that is the s.
    std::size_t j = i + 1;
    while (j < s.size() &&
           std::string_view(":-+# .0123456789").find(s[j]) != std::string_view::npos)
      ++j;
    if (j < s.size() && (s[j] == 's' || s[j] == 'l' || s[j] == 'P')) return false;
    // %% is taken as one unit. In "%%s" the second % would otherwise seem to begin a %s, and the
    // string would be left out for no reason.
    if (j < s.size() && s[j] == '%') j++;
    i = j - 1;
  }
  return true;
}

// Chosen to take conditions both ways. In colour strings 7, 15 and 100 fall below 8, below 16 and
// above; the zeros reach division by 0 and characters of value 0, and -1 and 300 lie outside a
// byte's range.
const std::array<int, 9> kParameterSets[] = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9},  {0, 0, 0, 0, 0, 0, 0, 0, 0},     {1, 0, 1, 0, 1, 0, 1, 0, 1},
    {7, 15, 0, 1, 0, 1, 0, 1, 0}, {100, 255, 1, 1, 1, 1, 1, 1, 1}, {-1, 65, 300, 0, 0, 0, 0, 0, 0},
};

TEST(TerminfoExpandTest, EveryParameterStringOfTheInstalledEntriesAsTiparmHasIt) {
  int compared = 0;
  for (const char* name : kTerminals) {
    const std::optional<Installed> installed = FindInstalled(name);
    if (!installed) continue;
    const LibtinfoEntry theirs(name, installed->directory);
    ASSERT_TRUE(theirs.ok()) << name;
    for (int i = 0; strnames[i] != nullptr; ++i) {
      const std::optional<std::string> s = LibtinfoString(strnames[i]);
      // strnames is libtinfo's whole table of standard strings, so the strings compared go well
      // beyond the capabilities the program itself asks for.
      if (!s || !TakesNumbersOnly(*s)) continue;
      for (const auto& p : kParameterSets) {
        EXPECT_EQ(OursWith(*s, p), Libtinfo(*s, p)) << name << " " << strnames[i] << " " << *s;
        ++compared;
      }
    }
  }
  // Without any installed entry the loops would pass with nothing compared.
  EXPECT_GT(compared, 0);
}

TEST(TerminfoExpandTest, TheLanguageAsTiparmHasIt) {
  const std::optional<Installed> xterm = FindInstalled("xterm");
  ASSERT_TRUE(xterm.has_value());
  // No capability of xterm is used below; the entry only gives tiparm a current terminal to work
  // with.
  const LibtinfoEntry theirs("xterm", xterm->directory);
  // 22 pushes onto a stack that holds 20.
  std::string overflow;
  for (int i = 1; i <= 22; ++i) overflow += "%{" + std::to_string(i) + "}";
  // The two numbers printed show which of the pushes were kept once the stack was full.
  overflow += "%d%d";
  // The second string sets a colour: 7 gives ESC [37m, 15 gives ESC [97m since 15 - 8 is 7, and
  // 100 gives ESC [38;5;100m. Others divide by 0 or read variables that were not set, where the
  // result must be tiparm's.
  const std::string cases[] = {
      "\x1b[%i%p1%d;%p2%dH",
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
      "\x1b[%p1%d q",
      "\x1bY%p1%' '%+%c%p2%' '%+%c",
      "%p1%p2%/%d %p1%p2%m%d %p1%{0}%/%d %p1%{0}%m%d",
      "%p1%p2%*%d %p2%p1%-%d %p1%~%d %p1%!%d %p2%!%d",
      "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d",
      "%p1%p2%>%d%p1%p2%<%d%p1%p2%=%d %p1%p2%A%d %p1%{0}%O%d",
      "%p1%03d|%p1%:-5d|%p1%5.3d|%p1% d|%p1%#x|%p1%#o|%p1%X|%p1%x|%p1%.d|%p1%:d",
      "%p1%:-#6x|",
      "%p1%c%p3%c",
      "%{12}%d %{99999999999}%d %'a'%c",
      "%p1%Pa%p2%Pz%gz%d%ga%d%gq%d",
      "%?%p1%t%?%p2%tA%eB%;%eC%;",
      "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%e%p1%{3}%=%tthree%eother%;",
      "%?%p3%tyes%;%?%p3%!%tno%;",
      "100%%",
      overflow,
      "%p1%20d|%p1%.12d|",
  };
  for (const std::string& c : cases) {
    for (const auto& p : kParameterSets) {
      EXPECT_EQ(OursWith(c, p), Libtinfo(c, p)) << c;
    }
  }
  // A character 0 is sent as 0200, which terminals take for it.
  EXPECT_EQ(Expand("%p1%c", {0}), "\x80");
}

TEST(TerminfoExpandTest, Text) {
  // The first parameter has text, the second only a number. %l gives the length of the text, 3 and
  // 0, and %s without text prints nothing. The colon in %:-5s marks the minus as a flag, since %-
  // alone is subtraction.
  const TerminfoParameter parameters[] = {{0, "abc"}, {2, std::nullopt}};
  EXPECT_EQ(
      ExpandTerminfo("[%p1%s][%p1%5s][%p1%:-5s][%p1%.2s][%p1%l%d][%p2%l%d][%p2%s]", parameters),
      "[abc][  abc][abc  ][ab][3][0][]");
}

TEST(TerminfoExpandTest, MalformedStringsStopOrPassOverTheCode) {
  // Each string is expanded with 3 and 7. A code cut short ends the output, an unknown one is
  // skipped with its width, and an empty stack yields 0: "%d%d%c" gives two digits 0 and the
  // character 0 sent as 0x80. Where %; is missing, a skipped branch reaches to the end of the
  // string, so "%e%d" prints nothing.
  const struct {
    const char* s;
    const char* expected;
  } cases[] = {
      {"abc%", "abc"},
      {"%p", ""},
      {"%p0%d", "0"},
      {"%{12", ""},
      {"%'a", ""},
      {"%P", ""},
      {"%g", ""},
      {"%?%t", ""},
      {"%e%d", ""},
      {"%t%px", ""},
      {"%5", ""},
      {"%5.", ""},
      {"%p1%5q|", "|"},
      {"%;x", "x"},
      {"%z%p1%d", "3"},
      {"%d%d%c", "00\x80"},
      {"%p1%99999d", "3"},
      {"%p1%.99999d", "3"},
      {"%?%p1%t%?yes", "yes"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.s, {3, 7}), c.expected) << c.s;
  // Every prefix of a string full of codes, without parameters.
  const std::string full =
      "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m%'x'%c%{7}%Pa%ga%:-3d%s%l";
  // The cuts fall inside the codes as well as between them, and the last round takes the whole
  // string. The results are dropped, as it only matters that each expansion returns.
  for (std::size_t n = 0; n <= full.size(); ++n)
    static_cast<void>(ExpandTerminfo(full.substr(0, n), {}));
}

}  // namespace
}  // namespace vedadudu
