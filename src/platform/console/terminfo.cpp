#include "platform/console/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vedadudu {

namespace {

// The standard capabilities the program reads, with their places in the
// standard order (term(5): the order of terminfo(5)'s tables).
struct StandardName {
  std::string_view name;
  int index;
};

constexpr StandardName kStandardFlags[] = {
    {"am", 1}, {"xenl", 4}, {"gn", 6}, {"hc", 7}, {"xon", 20}, {"npc", 25}, {"bce", 28},
};

constexpr StandardName kStandardNumbers[] = {{"pb", 5}, {"colors", 13}};

constexpr StandardName kStandardStrings[] = {
    {"bel", 1},    {"clear", 5},  {"cup", 10},   {"civis", 13}, {"cnorm", 16}, {"cvvis", 20},
    {"blink", 26}, {"bold", 27},  {"smcup", 28}, {"rev", 34},   {"sgr0", 39},  {"rmcup", 40},
    {"kbs", 55},   {"kdch1", 59}, {"kcud1", 61}, {"kf1", 66},   {"kf10", 67},  {"kf2", 68},
    {"kf3", 69},   {"kf4", 70},   {"kf5", 71},   {"kf6", 72},   {"kf7", 73},   {"kf8", 74},
    {"kf9", 75},   {"khome", 76}, {"kich1", 77}, {"kcub1", 79}, {"knp", 81},   {"kpp", 82},
    {"kcuf1", 83}, {"rmkx", 88},  {"kcuu1", 87}, {"smkx", 89},  {"pad", 104},  {"kend", 164},
};

constexpr std::span<const StandardName> kStandardNames[] = {kStandardFlags, kStandardNumbers,
                                                            kStandardStrings};

constexpr int kAbsent = -1;
constexpr int kLegacyMagic = 0432;  // 16-bit numbers
constexpr int kWideMagic = 01036;   // 32-bit numbers
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kExtendedHeaderSize = 10;

// The little-endian integers of the format, read within bounds only.
int Short(std::string_view b, std::size_t at) {
  const auto low = static_cast<unsigned char>(b[at]);
  const auto high = static_cast<unsigned char>(b[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

int Long(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return static_cast<std::int32_t>(v);
}

// A number as tigetnum gives it: -1 for absent and cancelled alike.
int NumberAt(std::string_view b, std::size_t at, bool wide) {
  const int v = wide ? Long(b, at) : Short(b, at);
  return v < 0 ? kAbsent : v;
}

std::size_t Even(std::size_t at) { return at + (at & 1U); }

// A string table within the entry's bytes: a string may start at any offset
// before its last NUL, and then ends within it.
class StringTable {
 public:
  StringTable(std::string_view b, std::size_t at, std::size_t size) {
    const std::string_view table = b.substr(at, size);
    const std::size_t last_nul = table.rfind('\0');
    strings_end_ = last_nul == std::string_view::npos ? 0 : last_nul + 1;
  }
  [[nodiscard]] bool Holds(int offset) const {
    return offset >= 0 && static_cast<std::size_t>(offset) < strings_end_;
  }

 private:
  std::size_t strings_end_;
};

// An open descriptor that closes itself.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const char* path)
      : fd_(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // The whole file up to `limit` bytes; none unless it is a regular file
  // that could be read.
  [[nodiscard]] std::optional<std::string> ReadUpTo(std::size_t limit) const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // As long as the file, so that one read takes it all.
    const std::size_t size =
        std::min(limit, static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd_, bytes.data() + got, size - got);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  int fd_;
};

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The longest name a file can have.
constexpr std::size_t kLongestName = 255;

bool CanBeLookedUp(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= kLongestName &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<TerminfoEntry> TerminfoEntry::Parse(std::string bytes) {
  TerminfoEntry e;
  e.bytes_ = std::move(bytes);
  // The format's offsets cannot reach further (each offset then fits 16 bits).
  if (e.bytes_.size() > kLongestEntry) e.bytes_.resize(kLongestEntry);
  const std::string_view b = e.bytes_;
  if (b.size() < kHeaderSize) return std::nullopt;
  const int magic = Short(b, 0);
  if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
  e.wide_numbers_ = magic == kWideMagic;
  const std::size_t number_size = e.wide_numbers_ ? 4 : 2;
  const int names_size = Short(b, 2);
  e.flag_count_ = Short(b, 4);
  e.number_count_ = Short(b, 6);
  e.string_count_ = Short(b, 8);
  const int table_size = Short(b, 10);
  if (names_size < 0 || e.flag_count_ < 0 || e.number_count_ < 0 || e.string_count_ < 0 ||
      table_size < 0) {
    return std::nullopt;
  }
  // Every size is at most 32767, so no sum of them overflows.
  e.flags_at_ = kHeaderSize + static_cast<std::size_t>(names_size);
  e.numbers_at_ = Even(e.flags_at_ + static_cast<std::size_t>(e.flag_count_));
  e.strings_at_ = e.numbers_at_ + static_cast<std::size_t>(e.number_count_) * number_size;
  e.table_at_ = e.strings_at_ + static_cast<std::size_t>(e.string_count_) * 2;
  const std::size_t table_end = e.table_at_ + static_cast<std::size_t>(table_size);
  if (table_end > b.size()) return std::nullopt;
  const StringTable table(b, e.table_at_, static_cast<std::size_t>(table_size));
  for (int i = 0; i < e.string_count_; ++i) {
    const int offset = Short(b, e.strings_at_ + static_cast<std::size_t>(i) * 2);
    if (offset >= 0 && !table.Holds(offset)) return std::nullopt;
  }

  // The extended section, where there is one: its header, flags, numbers,
  // the offsets of the string values and of all the names, and one table
  // that holds the values and after the last of them the names.
  std::size_t at = table_end;
  if (at < b.size()) at = Even(at);
  if (at >= b.size()) return e;
  if (b.size() - at < kExtendedHeaderSize) return std::nullopt;
  const int counts[3] = {Short(b, at), Short(b, at + 2), Short(b, at + 4)};
  const int extended_table_size = Short(b, at + 8);
  if (counts[0] < 0 || counts[1] < 0 || counts[2] < 0 || extended_table_size < 0) {
    return std::nullopt;
  }
  const std::size_t flags_at = at + kExtendedHeaderSize;
  const std::size_t numbers_at = Even(flags_at + static_cast<std::size_t>(counts[0]));
  const std::size_t values_at = numbers_at + static_cast<std::size_t>(counts[1]) * number_size;
  const int name_count = counts[0] + counts[1] + counts[2];
  const std::size_t names_at = values_at + static_cast<std::size_t>(counts[2]) * 2;
  const std::size_t table_at = names_at + static_cast<std::size_t>(name_count) * 2;
  const auto table_bytes = static_cast<std::size_t>(extended_table_size);
  if (table_at + table_bytes > b.size()) return std::nullopt;
  const StringTable values(b, table_at, table_bytes);
  std::size_t names_base = 0;  // where the names start: after the last value
  for (int i = 0; i < counts[2]; ++i) {
    const int offset = Short(b, values_at + static_cast<std::size_t>(i) * 2);
    if (offset < 0) continue;
    if (!values.Holds(offset)) return std::nullopt;
    const std::size_t end =
        static_cast<std::size_t>(offset) + std::strlen(b.data() + table_at + offset) + 1;
    names_base = std::max(names_base, end);
  }
  const StringTable names(b, table_at + names_base, table_bytes - names_base);
  int n = 0;
  for (int kind = 0; kind < 3; ++kind) {
    e.extended_[static_cast<std::size_t>(kind)].reserve(static_cast<std::size_t>(counts[kind]));
    for (int i = 0; i < counts[kind]; ++i, ++n) {
      const int offset = Short(b, names_at + static_cast<std::size_t>(n) * 2);
      if (!names.Holds(offset)) return std::nullopt;
      const std::size_t name_at = table_at + names_base + static_cast<std::size_t>(offset);
      Extended x{static_cast<std::uint16_t>(name_at),
                 static_cast<std::uint16_t>(std::strlen(b.data() + name_at)), kAbsent};
      const auto index = static_cast<std::size_t>(i);
      if (kind == 0) {
        x.value = static_cast<unsigned char>(b[flags_at + index]) == 1 ? 1 : 0;
      } else if (kind == 1) {
        x.value = NumberAt(b, numbers_at + index * number_size, e.wide_numbers_);
      } else {
        const int value = Short(b, values_at + index * 2);
        x.value = value < 0 ? value : static_cast<int>(table_at) + value;
      }
      e.extended_[static_cast<std::size_t>(kind)].push_back(x);
    }
  }
  return e;
}

int TerminfoEntry::Standard(Kind kind, int index) const {
  const std::string_view b = bytes_;
  switch (kind) {
    case Kind::kFlag:
      if (index >= flag_count_) return kAbsent;
      return static_cast<unsigned char>(b[flags_at_ + static_cast<std::size_t>(index)]) == 1 ? 1
                                                                                             : 0;
    case Kind::kNumber:
      if (index >= number_count_) return kAbsent;
      return NumberAt(b, numbers_at_ + static_cast<std::size_t>(index) * (wide_numbers_ ? 4 : 2),
                      wide_numbers_);
    case Kind::kString: {
      if (index >= string_count_) return kAbsent;
      const int offset = Short(b, strings_at_ + static_cast<std::size_t>(index) * 2);
      return offset < 0 ? offset : static_cast<int>(table_at_) + offset;
    }
  }
  return kAbsent;
}

const TerminfoEntry::Extended* TerminfoEntry::FindExtended(Kind kind, std::string_view name) const {
  for (const Extended& x : extended_[static_cast<std::size_t>(kind)]) {
    if (x.name_size == name.size() &&
        name == std::string_view(bytes_.data() + x.name_at, x.name_size)) {
      return &x;
    }
  }
  return nullptr;
}

int TerminfoEntry::Value(Kind kind, std::string_view name) const {
  for (const StandardName& s : kStandardNames[static_cast<int>(kind)]) {
    if (s.name == name) return Standard(kind, s.index);
  }
  const Extended* x = FindExtended(kind, name);
  return x == nullptr ? kAbsent : x->value;
}

bool TerminfoEntry::Flag(std::string_view name) const { return Value(Kind::kFlag, name) > 0; }

int TerminfoEntry::Number(std::string_view name) const { return Value(Kind::kNumber, name); }

std::optional<std::string_view> TerminfoEntry::String(std::string_view name) const {
  const int at = Value(Kind::kString, name);
  if (at < 0) return std::nullopt;
  return std::string_view(bytes_.data() + at);
}

TerminfoPlaces TerminfoPlacesOfThisProcess() {
  static constexpr std::string_view kSystemList[] = {"/etc/terminfo", "/lib/terminfo",
                                                     "/usr/share/terminfo"};
  TerminfoPlaces places;
  places.terminfo = std::getenv("TERMINFO");
  places.home = std::getenv("HOME");
  places.terminfo_dirs = std::getenv("TERMINFO_DIRS");
  places.system_list = kSystemList;
  return places;
}

std::vector<std::string> TerminfoDirectories(const TerminfoPlaces& places) {
  std::vector<std::string> dirs;
  const auto add = [&dirs](std::string_view dir) {
    if (dir.empty()) return;
    for (const std::string& d : dirs) {
      if (d == dir) return;
    }
    dirs.emplace_back(dir);
  };
  if (places.terminfo != nullptr) add(places.terminfo);
  if (places.home != nullptr && *places.home != '\0') {
    add(std::string(places.home) + "/.terminfo");
  }
  if (places.terminfo_dirs != nullptr) {
    std::string_view rest = places.terminfo_dirs;
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view element = rest.substr(0, colon);
      add(element.empty() ? places.system_location : element);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const std::string_view dir : places.system_list) add(dir);
  return dirs;
}

TerminfoSearch FindTerminfoEntry(std::string_view name, std::span<const std::string> directories) {
  TerminfoSearch search;
  if (!CanBeLookedUp(name)) return search;
  const std::string below = std::string(1, name[0]) + '/' + std::string(name);
  for (const std::string& dir : directories) {
    std::string path = dir;
    path += '/';
    path += below;
    std::optional<std::string> bytes =
        ReadOnlyFile(path.c_str()).ReadUpTo(TerminfoEntry::kLongestEntry);
    if (!bytes) continue;
    search.entry = TerminfoEntry::Parse(std::move(*bytes));
    if (search.entry) return search;
  }
  search.database_exists = false;
  for (const std::string& dir : directories) {
    if (IsDirectory(dir)) search.database_exists = true;
  }
  return search;
}

// The expander. Its stack holds numbers and text; a pop from an empty stack
// gives 0, and a push onto a full one is dropped, so that no string can make
// it grow without bound.
namespace {

constexpr std::size_t kStackDepth = 20;
constexpr int kLongestField = 10000;  // a wider field or precision is not padded

struct StackValue {
  int number = 0;
  std::optional<std::string_view> text;
};

class Expander {
 public:
  Expander(std::string_view s, std::span<const TerminfoParameter> parameters) : s_(s) {
    for (std::size_t i = 0; i < params_.size() && i < parameters.size(); ++i) {
      params_[i] = parameters[i];
    }
  }

  std::string Run() {
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c != '%') {
        out_ += c;
        continue;
      }
      if (at_ >= s_.size()) break;
      Code(s_[at_++]);
    }
    return std::move(out_);
  }

 private:
  void Push(StackValue v) {
    if (depth_ < stack_.size()) stack_[depth_++] = v;
  }
  void Push(int n) { Push(StackValue{n, std::nullopt}); }
  StackValue Pop() { return depth_ == 0 ? StackValue{} : stack_[--depth_]; }
  int PopNumber() { return Pop().number; }

  // The character after a code's letter, or none at the end.
  std::optional<char> Next() {
    if (at_ >= s_.size()) return std::nullopt;
    return s_[at_++];
  }

  void Code(char c) {
    switch (c) {
      case '%':
        out_ += '%';
        return;
      case 'c':
        Character(PopNumber());
        return;
      case 'p': {
        const std::optional<char> n = Next();
        if (n && *n >= '1' && *n <= '9') {
          const TerminfoParameter& p = params_[static_cast<std::size_t>(*n - '1')];
          Push(StackValue{p.number, p.text});
        }
        return;
      }
      case 'P': {
        const std::optional<char> n = Next();
        if (int* v = Variable(n)) *v = PopNumber();
        return;
      }
      case 'g': {
        const std::optional<char> n = Next();
        const int* v = Variable(n);
        Push(v == nullptr ? 0 : *v);
        return;
      }
      case '\'': {
        const std::optional<char> ch = Next();
        const std::optional<char> close = Next();
        if (ch && close == '\'') Push(static_cast<unsigned char>(*ch));
        return;
      }
      case '{':
        Constant();
        return;
      case 'l': {
        const StackValue v = Pop();
        Push(v.text ? static_cast<int>(v.text->size()) : 0);
        return;
      }
      case 'i':
        params_[0].number += 1;
        params_[1].number += 1;
        return;
      case '?':
      case ';':
        return;
      case 't':
        if (PopNumber() == 0) SkipPast(/*stop_at_else=*/true);
        return;
      case 'e':
        SkipPast(/*stop_at_else=*/false);
        return;
      case '!':
        Push(PopNumber() == 0 ? 1 : 0);
        return;
      case '~':
        Push(static_cast<int>(~static_cast<unsigned>(PopNumber())));
        return;
      default:
        break;
    }
    if (std::string_view("+-*/m&|^=<>AO").find(c) != std::string_view::npos) {
      Binary(c);
      return;
    }
    --at_;
    Printf();
  }

  void Binary(char op) {
    const auto b = static_cast<unsigned>(PopNumber());
    const auto a = static_cast<unsigned>(PopNumber());
    const auto sa = static_cast<int>(a);
    const auto sb = static_cast<int>(b);
    unsigned r = 0;
    switch (op) {
      case '+':
        r = a + b;
        break;
      case '-':
        r = a - b;
        break;
      case '*':
        r = a * b;
        break;
      // Division by zero gives 0, and so does the one quotient that overflows.
      case '/':
        r = sb == 0 || (sb == -1 && sa == INT32_MIN) ? 0U : static_cast<unsigned>(sa / sb);
        break;
      case 'm':
        r = sb == 0 || (sb == -1 && sa == INT32_MIN) ? 0U : static_cast<unsigned>(sa % sb);
        break;
      case '&':
        r = a & b;
        break;
      case '|':
        r = a | b;
        break;
      case '^':
        r = a ^ b;
        break;
      case '=':
        r = sa == sb ? 1 : 0;
        break;
      case '<':
        r = sa < sb ? 1 : 0;
        break;
      case '>':
        r = sa > sb ? 1 : 0;
        break;
      case 'A':
        r = sa != 0 && sb != 0 ? 1 : 0;
        break;
      case 'O':
        r = sa != 0 || sb != 0 ? 1 : 0;
        break;
      default:
        break;
    }
    Push(static_cast<int>(r));
  }

  // %{nn}: digits up to the brace, wrapping as a 32-bit number does.
  void Constant() {
    unsigned v = 0;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') {
      v = v * 10 + static_cast<unsigned>(s_[at_++] - '0');
    }
    if (at_ < s_.size() && s_[at_] == '}') {
      ++at_;
      Push(static_cast<int>(v));
    }
  }

  // A NUL cannot be sent inside a terminfo string: a character 0 goes out
  // as 0200, which terminals take for it.
  void Character(int v) {
    const auto byte = static_cast<unsigned char>(v);
    out_ += static_cast<char>(byte == 0 ? 0200 : byte);
  }

  int* Variable(std::optional<char> n) {
    if (!n) return nullptr;
    if (*n >= 'a' && *n <= 'z') return &dynamic_[static_cast<std::size_t>(*n - 'a')];
    if (*n >= 'A' && *n <= 'Z') return &static_[static_cast<std::size_t>(*n - 'A')];
    return nullptr;
  }

  // Past the end of a skipped part: to the %e or %; of the same depth (with
  // stop_at_else), or to the %; alone.
  void SkipPast(bool stop_at_else) {
    int depth = 0;
    while (at_ < s_.size()) {
      if (s_[at_++] != '%' || at_ >= s_.size()) continue;
      const char c = s_[at_++];
      if (c == '?') {
        ++depth;
      } else if (c == ';') {
        if (depth-- == 0) return;
      } else if (c == 'e' && depth == 0 && stop_at_else) {
        return;
      }
    }
  }

  // %[[:]flags][width[.precision]][doxXs], and %c with a width, which is
  // ignored.
  void Printf() {
    std::string format = "%";
    if (at_ < s_.size() && s_[at_] == ':') {
      ++at_;
      while (at_ < s_.size() && std::string_view("-+# ").find(s_[at_]) != std::string_view::npos) {
        format += s_[at_++];
      }
    } else {
      while (at_ < s_.size() && (s_[at_] == '#' || s_[at_] == ' ')) format += s_[at_++];
    }
    // A width written with a leading 0 pads with zeros.
    if (at_ < s_.size() && s_[at_] == '0') format += '0';
    const int width = Digits();
    int precision = -1;
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      precision = Digits();
    }
    const std::optional<char> conversion = Next();
    if (!conversion) return;
    if (width > 0 && width <= kLongestField) format += std::to_string(width);
    if (precision >= 0 && precision <= kLongestField) format += '.' + std::to_string(precision);
    switch (*conversion) {
      case 'd':
      case 'o':
      case 'x':
      case 'X': {
        format += *conversion;
        const int v = PopNumber();
        if (format == "%d") {
          // The common case, without the C library's formatter.
          std::array<char, 12> digits{};
          out_.append(digits.data(),
                      std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr);
        } else if (*conversion == 'd') {
          Format(format, v);
        } else {
          Format(format, static_cast<unsigned>(v));
        }
        return;
      }
      case 's': {
        const StackValue v = Pop();
        format += 's';
        const std::string text(v.text.value_or(std::string_view()));
        Format(format, text.c_str());
        return;
      }
      case 'c':
        Character(PopNumber());
        return;
      default:
        return;  // not a conversion: nothing is printed
    }
  }

  template <typename T>
  void Format(const std::string& format, T value) {
    const int n = std::snprintf(nullptr, 0, format.c_str(),
                                value);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    if (n <= 0) return;
    const std::size_t start = out_.size();
    out_.resize(start + static_cast<std::size_t>(n) + 1);
    std::snprintf(out_.data() + start, static_cast<std::size_t>(n) + 1, format.c_str(),
                  value);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    out_.resize(start + static_cast<std::size_t>(n));
  }

  // A run of digits, as a number no larger than one past kLongestField; 0
  // where there are none.
  int Digits() {
    int v = 0;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') {
      if (v <= kLongestField) v = v * 10 + (s_[at_] - '0');
      ++at_;
    }
    return v;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  std::string out_;
  std::array<TerminfoParameter, 9> params_{};
  std::array<StackValue, kStackDepth> stack_{};
  std::size_t depth_ = 0;
  std::array<int, 26> dynamic_{};
  std::array<int, 26> static_{};
};

}  // namespace

std::string ExpandTerminfo(std::string_view s, std::span<const TerminfoParameter> parameters) {
  return Expander(s, parameters).Run();
}

}  // namespace vedadudu
