#include "platform/dos/dosbox_conf.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"

namespace vedadudu {

namespace {

// What dosbox trims from the lines of its configuration.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// What the DOS shell trims from a command line (C's isspace).
bool IsShellSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimShell(std::string_view s) {
  while (!s.empty() && IsShellSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsShellSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii::UpCase(x) == ascii::UpCase(y);
         });
}

// The sections of a dosbox 0.74 configuration; any other [name] is passed
// over and leaves the current section as it was.
constexpr std::array<std::string_view, 14> kSections = {
    "sdl", "dosbox",  "render",   "cpu",    "mixer", "midi", "sblaster",
    "gus", "speaker", "joystick", "serial", "dos",   "ipx",  "autoexec"};

// The line of a batch file as dosbox's shell reads it: control characters
// other than tab, escape and backspace are dropped, and % is expanded.
std::string BatchLine(std::string_view raw) {
  std::string kept;
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 31 || c == '\t' || c == '\x1b' || c == '\b') kept += c;
  }
  std::string line;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] != '%') {
      line += kept[i];
      continue;
    }
    if (i + 1 < kept.size() && kept[i + 1] == '%') {
      line += '%';
      ++i;
    } else if (i + 1 < kept.size() && kept[i + 1] >= '0' && kept[i + 1] <= '9') {
      ++i;  // the autoexec has no arguments
    } else {
      const std::size_t close = kept.find('%', i + 1);
      if (close == std::string::npos) {
        line += '%';
        continue;
      }
      const std::string_view name = std::string_view(kept).substr(i + 1, close - i - 1);
      if (SameLetters(name, "PATH")) line += "Z:\\";
      if (SameLetters(name, "COMSPEC")) line += "Z:\\COMMAND.COM";
      i = close;
    }
  }
  return line;
}

// The line without its redirections: > >> < and their file, and a | with
// all that follows it; quoted text is kept as it is.
std::string WithoutRedirections(std::string_view line) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '>' && c != '<' && c != '|')) {
      out += c;
      continue;
    }
    if (c == '|') break;
    if (c == '>' && i + 1 < line.size() && line[i + 1] == '>') ++i;
    ++i;
    while (i < line.size() && IsShellSpace(line[i])) ++i;
    while (i < line.size() && line[i] != ' ' && line[i] != '<' && line[i] != '|') ++i;
    --i;
  }
  return out;
}

// The words of a program's command line: separated by spaces only; a word
// that starts with a double quote runs to the next one (or to the end of the
// line) and may hold spaces.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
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
      while (i < line.size() && line[i] != ' ') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The names under which the shell finds Z:\MOUNT.COM.
bool IsMountCommand(std::string_view command) {
  for (const std::string_view name :
       {"MOUNT", "MOUNT.COM", "Z:MOUNT", "Z:MOUNT.COM", "Z:\\MOUNT", "Z:\\MOUNT.COM"}) {
    if (SameLetters(command, name)) return true;
  }
  return false;
}

// The first word that is `option` (any case): its index, or words.size()
// when there is none or when it is the last word and has no value.
std::size_t OptionWithValue(const std::vector<std::string>& words, std::string_view option) {
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (SameLetters(words[w], option)) return w + 1 < words.size() ? w : words.size();
  }
  return words.size();
}

// Takes `option` and its value out of `words`; the value, or nothing.
std::optional<std::string> TakeOption(std::vector<std::string>& words, std::string_view option) {
  const std::size_t at = OptionWithValue(words, option);
  if (at == words.size()) return std::nullopt;
  std::string value = std::move(words[at + 1]);
  words.erase(words.begin() + static_cast<std::ptrdiff_t>(at),
              words.begin() + static_cast<std::ptrdiff_t>(at) + 2);
  return value;
}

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

// What one line of the autoexec does to the drives: mounts one, unmounts
// one or neither.
void RunLine(std::string_view conf_line, int line_number, const HomeLookup& home_of,
             const DirectoryCheck& is_directory, std::vector<DosboxMount>& mounts) {
  const std::string batch = BatchLine(conf_line);
  if (batch.empty() || batch[0] == ':') return;  // a label
  std::string_view shell = TrimShell(batch);
  if (!shell.empty() && shell[0] == '@') shell = TrimShell(shell.substr(1));
  const std::string line = WithoutRedirections(shell);
  const std::string_view command_line = TrimShell(line);
  const std::size_t command_end = command_line.find_first_of(" \t/=");
  if (!IsMountCommand(command_line.substr(0, command_end))) return;
  std::vector<std::string> words =
      SplitWords(command_end == std::string_view::npos ? std::string_view()
                                                       : command_line.substr(command_end));

  const auto mounted_as = [&mounts](char drive) {
    return std::find_if(mounts.begin(), mounts.end(),
                        [drive](const DosboxMount& m) { return m.Drive == drive && !m.Refused; });
  };
  if (const std::size_t u = OptionWithValue(words, "-u"); u != words.size()) {
    const char drive = ascii::UpCase(words[u + 1].empty() ? '\0' : words[u + 1][0]);
    const auto mounted = mounted_as(drive);
    if (mounted != mounts.end()) mounts.erase(mounted);
    return;
  }
  if (OptionWithValue(words, "-z") != words.size()) return;  // moves Z:, mounts nothing
  if (std::any_of(words.begin(), words.end(),
                  [](const std::string& w) { return SameLetters(w, "-cd"); })) {
    return;  // lists the CD-ROM drives
  }
  const std::string type = TakeOption(words, "-t").value_or("dir");
  if (type != "dir" && type != "floppy" && type != "cdrom") return;
  TakeOption(words, "-freesize");
  TakeOption(words, "-size");
  const char drive = words.empty() ? '\0' : DriveOfWord(words[0]);
  if (drive == 0 || words.size() < 2 || words[1].empty()) return;  // dosbox shows its usage
  // An unknown ~user stays as written, a name relative to where dosbox starts.
  std::optional<std::string> path = ExpandHome(words[1], home_of);
  DosboxMount mount{drive, path ? std::move(*path) : words[1], line_number, std::string(conf_line),
                    false};
  if (is_directory && !is_directory(mount.Path)) {
    mount.Refused = true;
    if (drive != 'Z' && mounted_as(drive) == mounts.end()) mounts.push_back(std::move(mount));
    return;
  }
  if (drive == 'Z' || mounted_as(drive) != mounts.end()) return;  // mounted already
  // A refusal of the letter before is no longer what the letter is.
  mounts.erase(std::remove_if(mounts.begin(), mounts.end(),
                              [drive](const DosboxMount& m) { return m.Drive == drive; }),
               mounts.end());
  mounts.push_back(std::move(mount));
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

std::optional<PasswdUser> UserOfId(std::string_view passwd, std::uint32_t uid) {
  while (!passwd.empty()) {
    const std::size_t end = passwd.find('\n');
    const std::string_view line = passwd.substr(0, end);
    passwd = end == std::string_view::npos ? std::string_view() : passwd.substr(end + 1);
    std::array<std::string_view, 7> fields{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < fields.size()) {
      const std::size_t colon = line.find(':', start);
      fields[count++] = line.substr(start, colon == std::string_view::npos ? colon : colon - start);
      if (colon == std::string_view::npos) break;
      start = colon + 1;
    }
    if (count < fields.size() || fields[2] != std::to_string(uid)) continue;
    return PasswdUser{std::string(fields[0]), std::string(fields[5])};
  }
  return std::nullopt;
}

std::vector<DosboxMount> ParseDosboxMounts(std::string_view conf, const HomeLookup& home_of,
                                           const DirectoryCheck& is_directory) {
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
      if (close == std::string_view::npos) continue;
      const std::string_view name = line.substr(1, close - 1);
      if (std::any_of(kSections.begin(), kSections.end(),
                      [name](std::string_view known) { return SameLetters(name, known); })) {
        in_autoexec = SameLetters(name, "autoexec");
      }
      continue;
    }
    if (in_autoexec) RunLine(line, line_number, home_of, is_directory, mounts);
  }
  return mounts;
}

}  // namespace vedadudu
