#include "platform/dos/dosbox_conf.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"

namespace vedadudu {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii::UpCase(x) == ascii::UpCase(y);
         });
}

// The words of a command line: a word that starts with a double quote runs
// to the next one (or to the end of the line) and may hold spaces.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      word = line.substr(i + 1, end - i - 1);
      i = close == std::string_view::npos ? end : close + 1;
    } else {
      while (i < line.size() && !IsBlank(line[i])) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

constexpr std::array<std::string_view, 5> kOptionsWithValue = {"-t", "-size", "-freesize", "-label",
                                                               "-usecd"};

// The drive letter a word names ("c" or "c:"), or 0.
char DriveOfWord(std::string_view word) {
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return 0;
  const char letter = ascii::UpCase(word[0]);
  return letter >= 'A' && letter <= 'Z' ? letter : '\0';
}

std::optional<std::string> ExpandHome(const std::string& path, const HomeLookup& home_of) {
  if (path.empty() || path[0] != '~') return path;
  const std::size_t slash = path.find('/');
  const std::string_view user =
      std::string_view(path).substr(1, (slash == std::string::npos ? path.size() : slash) - 1);
  const std::optional<std::string> home = home_of ? home_of(user) : std::nullopt;
  if (!home) return std::nullopt;
  return *home + (slash == std::string::npos ? std::string() : path.substr(slash));
}

}  // namespace

std::unordered_map<std::string, std::string> HomesInPasswd(std::string_view passwd) {
  constexpr std::size_t kHomeField = 5;
  std::unordered_map<std::string, std::string> homes;
  while (!passwd.empty()) {
    const std::size_t end = passwd.find('\n');
    std::string_view line = passwd.substr(0, end);
    passwd = end == std::string_view::npos ? std::string_view() : passwd.substr(end + 1);
    const std::size_t name_end = line.find(':');
    if (name_end == std::string_view::npos) continue;
    std::size_t start = 0;
    for (std::size_t field = 0; field < kHomeField; ++field) {
      start = line.find(':', start);
      if (start == std::string_view::npos) break;
      ++start;
    }
    if (start == std::string_view::npos) continue;  // too few fields: not a user's line
    const std::size_t home_end = line.find(':', start);
    if (home_end == std::string_view::npos) continue;
    homes.try_emplace(std::string(line.substr(0, name_end)), line.substr(start, home_end - start));
  }
  return homes;
}

std::vector<DosboxMount> ParseDosboxMounts(std::string_view conf, const HomeLookup& home_of) {
  std::vector<DosboxMount> mounts;
  bool in_autoexec = false;
  int line_number = 0;
  while (!conf.empty()) {
    const std::size_t end = conf.find('\n');
    const std::string_view raw = conf.substr(0, end);
    conf.remove_prefix(end == std::string_view::npos ? conf.size() : end + 1);
    ++line_number;
    const std::string_view line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == '%') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      in_autoexec =
          SameLetters(line.substr(1, close == std::string_view::npos ? 0 : close - 1), "autoexec");
      continue;
    }
    if (!in_autoexec) continue;

    std::string_view command = line;
    if (command[0] == '@') command = Trim(command.substr(1));
    std::vector<std::string> words = SplitWords(command);
    if (words.empty() || !SameLetters(words[0], "mount")) continue;

    std::vector<std::string> arguments;
    bool unmount = false;
    for (std::size_t w = 1; w < words.size(); ++w) {
      const std::string& word = words[w];
      const bool takes_value =
          std::any_of(kOptionsWithValue.begin(), kOptionsWithValue.end(),
                      [&](std::string_view option) { return SameLetters(word, option); });
      if (takes_value) {
        ++w;
      } else if (SameLetters(word, "-u")) {
        unmount = true;
      } else if (word.size() > 1 && word[0] == '-') {
        // a flag such as -noioctl
      } else {
        arguments.push_back(word);
      }
    }
    const char drive = arguments.empty() ? '\0' : DriveOfWord(arguments[0]);
    if (drive == 0) continue;
    const auto mounted = std::find_if(mounts.begin(), mounts.end(),
                                      [&](const DosboxMount& m) { return m.Drive == drive; });
    if (unmount) {
      if (mounted != mounts.end()) mounts.erase(mounted);
      continue;
    }
    if (arguments.size() < 2 || mounted != mounts.end()) continue;
    // An unknown ~user stays as written, a name relative to where dosbox starts.
    std::optional<std::string> path = ExpandHome(arguments[1], home_of);
    mounts.push_back(
        DosboxMount{drive, path ? std::move(*path) : arguments[1], line_number, std::string(line)});
  }
  return mounts;
}

}  // namespace vedadudu
