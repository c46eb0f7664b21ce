// Dosbox configurations and the drives dosbox 0.74 leaves mounted after
// their [autoexec]. The parser's own test reads each case in-process; the
// end-to-end test runs each in a real dosbox and through `vedadudu status`,
// so that the table says what dosbox does, not what the parser thinks.
//
// {A}, {B} and {S} stand for three directories (the last with a space in its
// name); ~/x is a fourth, in HOME. A case's drives are "C=A D=B", in letter
// order, over the letters C, D and E.
#pragma once

#include <string_view>

namespace vedadudu::dosbox_cases {

struct Case {
  std::string_view name;
  std::string_view conf;
  std::string_view drives;
};

inline constexpr std::string_view kLetters = "CDE";
inline constexpr std::string_view kTags = "ABSH";  // {A}, {B}, {S}, ~/x

inline constexpr Case kCases[] = {
    {"a plain mount", "[autoexec]\nmount c {A}\n", "C=A"},
    {"sections and commands in any case", "[AutoExec]\nMOUNT C: {A}\nMount d {B}\n", "C=A D=B"},
    {"one @ is dropped, two are not", "[autoexec]\n@mount c {A}\n@ Mount d {B}\n@@mount e {A}\n",
     "C=A D=B"},
    {"mount.com and Z:\\MOUNT", "[autoexec]\nmount.com c {A}\nMOUNT.COM d {B}\nz:\\mount e {A}\n",
     "C=A D=B E=A"},
    {"Z:MOUNT", "[autoexec]\nz:mount c {A}\nZ:\\MOUNT.COM d {B}\n", "C=A D=B"},
    {"an unknown section keeps the autoexec, a known one ends it",
     "[autoexec]\nmount c {A}\n[foo]\nmount d {B}\n[ipx]\nmount e {A}\n", "C=A D=B"},
    {"nothing before the autoexec, nor in an unknown section before it",
     "mount c {A}\n[foo]\nmount c {A}\n[autoexec\nmount d {B}\n[sdl]\nmount e {A}\n", ""},
    {"a [ without ] and a spaced name are passed over",
     "[autoexec]\nmount c {A}\n[sdl\nmount d {B}\n[ autoexec ]\n[dos]\nmount e {A}\n", "C=A D=B"},
    {"tab-separated words are refused", "[autoexec]\nmount\tc\t{A}\nmount d\t{B}\nmount\te {A}\n",
     ""},
    {"the types dosbox knows, in small letters",
     "[autoexec]\nmount -t cdrom c {A}\nmount -T floppy d {B}\nmount -t DIR e {A}\n", "C=A D=B"},
    {"an unknown type, and an option before the drive",
     "[autoexec]\nmount -t iso c {A}\nmount -label x d {B}\nmount e {A} -label x\n", "E=A"},
    {"-u frees a letter by its first character",
     "[autoexec]\nmount c {A}\nmount -u c\nmount c {B}\nmount d {A}\nmount -u dx\n"
     "mount e {A}\nmount e {B}\n",
     "C=B E=A"},
    {"-u without a drive, or last, unmounts nothing",
     "[autoexec]\nmount c {A} {B}\nmount -u\nmount d {B} -u\nmount -U c\nmount e >nul {A}\n",
     "D=B E=A"},
    {"quotes, redirections and pipes",
     "[autoexec]\nmount c \"{S}\"\nmount d {A}>nul\nmount e {B} | more\n", "C=S D=A E=B"},
    {"remarks, labels and comments",
     "[autoexec]\nrem mount c {A}\n:mount d {B}\n# mount e {A}\n% mount e {A}\n", ""},
    {"home and a final slash", "[autoexec]\nmount c ~/x\nmount e {B}/\n", "C=H E=B"},
    {"sizes are taken out wherever they are",
     "[autoexec]\nmount -freesize 100 c {A}\nmount d -size 512,127,16513,1700 {B}\n", "C=A D=B"},
    {"other options only after the drive",
     "[autoexec]\nmount -noioctl c {A}\nmount d {B} -noioctl\nmount e -t dir {A} -usecd 0\n",
     "D=B E=A"},
    {"a missing directory leaves the letter free",
     "[autoexec]\nmount c {A}/missing\nmount c {B}\nmount d {B}/missing\n", "C=B"},
    {"percent signs", "[autoexec]\nmount c {A}%%\nmount d {B}%1\nmount e {A}%PATH%\n", "D=B"},
};

}  // namespace vedadudu::dosbox_cases
