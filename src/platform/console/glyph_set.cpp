#include "platform/console/glyph_set.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "platform/console/cp437.h"

namespace vedadudu {

namespace {

// Row by row of 16, from byte 0: the picture glyphs, ASCII, the accented
// letters, the shades and box drawing, the Greek letters and signs.
constexpr std::string_view kAscii =
    " oo*****#o#*****"
    "><|!PS-|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
static_assert(kAscii.size() == 256);

bool IsUtf8Name(std::string_view codeset) {
  std::string plain;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return plain == "utf8";
}

constexpr std::string_view kCLocaleCharset = "ANSI_X3.4-1968";

// Whether a terminal of an 8-bit set takes the bytes as a glyph and nothing
// else: no C0 or C1 control, no DEL.
bool OnlyGraphic(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F)) return false;
  }
  return !bytes.empty();
}

// A glyph in `cd`'s character set; empty when the set lacks it.
std::string Converted(iconv_t cd, std::string_view utf8) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
  std::string in(utf8);
  std::array<char, 16> out{};
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) return {};
  // A stateful set ends in its initial state, which may take bytes of its own.
  if (iconv(cd, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) return {};
  return {out.data(), static_cast<std::size_t>(out_at - out.data())};
}

}  // namespace

// A copy of the table made at compile time.
GlyphSet::GlyphSet() : glyphs_(kCp437Utf8.bytes), lengths_(kCp437Utf8.lengths) {}

GlyphSet GlyphSet::ForCharset(std::string_view codeset) {
  GlyphSet set;
  if (IsUtf8Name(codeset)) return set;
  set.utf8_ = false;
  if (codeset == kCLocaleCharset) {
    // ASCII has none of the glyphs beyond it: no converter needs loading.
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      set.Set(byte, std::string(1, b >= ' ' && b < 0x7F ? static_cast<char>(b) : Cp437Ascii(byte)));
    }
    return set;
  }
  const std::string name(codeset);
  const iconv_t cd = iconv_open(name.c_str(), "UTF-8");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value
  const bool opened = cd != reinterpret_cast<iconv_t>(-1);
  for (int i = 0; i < 256; ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    std::string bytes;
    if (b >= ' ' && b < 0x7F) {
      bytes = std::string(1, static_cast<char>(b));  // ASCII stands for itself
    } else if (opened) {
      bytes = Converted(cd, Cp437Utf8(b));
    }
    if (!OnlyGraphic(bytes) || bytes.size() > 4) bytes = std::string(1, Cp437Ascii(b));
    set.Set(b, bytes);
  }
  if (opened) iconv_close(cd);
  return set;
}

void GlyphSet::Set(std::uint8_t byte, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) glyphs_[byte][i] = bytes[i];
  lengths_[byte] = static_cast<std::uint8_t>(bytes.size());
}

std::optional<std::string> CharsetOfLocaleName(std::string_view name) {
  if (name.empty() || name == "C" || name == "POSIX") return std::string(kCLocaleCharset);
  // language[_territory][.codeset][@modifier]
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  if (IsUtf8Name(codeset)) return "UTF-8";
  return std::nullopt;
}

std::string LocaleCharset() {
  std::string_view name;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (std::optional<std::string> charset = CharsetOfLocaleName(name)) return *std::move(charset);
  std::setlocale(LC_CTYPE, "");
  return nl_langinfo(CODESET);
}

char Cp437Ascii(std::uint8_t byte) { return kAscii[byte]; }

}  // namespace vedadudu
