#include "installer/announce.h"

#include <string>
#include <string_view>

#include "files/file_probes.h"
#include "installer/installer_state.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/text_file.h"
#include "platform/program_end.h"

namespace vedadudu {

namespace {

constexpr int kBarLinesKept = 16;

constexpr const char* kNewsLines[] = {
    "  `0Read all about it, Read all about it!",
    "  `2It's confirmed! Sightings of `%Z`9orbo `%P`9lum's `%H`9oopalay`2",
    "   are increasing!",
    "",
    "  `2According to sources, `0Other Places`2 is the most",
    "    likely place for a sighting.",
    "                                `2-`0=`2-`0=`2-`0=`2-",
};

constexpr const char* kBarMessage[] = {
    "  `%Zirov:",
    "  `0Hey `#Vedove`0...come to `%Z`9orbo `%P`9lum's `%H`9oopalay.",
};

// An announcement asked for and not made is told on standard error, naming
// the file as it was looked for on the host: the screen says nothing of it.
// A file that is there and taken as not there (a FIFO, a file another
// program holds) is left to the note of the probe that refused it.
void NoteMissing(const std::string& path, std::string_view what_is_left_out) {
  const HostName name = ResolveDosName(path);
  if (name.status == NameStatus::kFound || name.status == NameStatus::kRefused) return;
  AddEndNote(name.path + ": not found; " + std::string(what_is_left_out));
}

void AppendNews() {
  const std::string news_path = FileIn(installer.LordDir, "LOGNOW.TXT");
  if (!FileExists(news_path)) {
    NoteMissing(news_path, "the add-on was not announced in the daily news");
    return;
  }
  TextRec news;
  TextAssign(news, news_path);
  // The seven lines go in one write at the close, at the end the file has
  // then, so that a line a LORD node appends meanwhile stays; as in the list,
  // at the first Ctrl-Z, where LORD stops reading, anything behind it kept.
  TextAppendWhenWritten(news, dos::HoldBeside(FileIn(installer.LordDir, "LOGNOW.HOL"), news_path));
  for (const char* line : kNewsLines) TextWriteLn(news, line);
  TextClose(news);
}

// bar.txt becomes its lines 3 to 18 and the new message: always 18 lines.
void RotateBar() {
  const std::string bar_path = FileIn(installer.LordDir, "bar.txt");
  if (!FileExists(bar_path)) {
    NoteMissing(bar_path, "no bar message was added");
    return;
  }
  TextRec bar;
  TextRec backup;
  TextAssign(bar, bar_path);
  TextReset(bar);
  TextAssign(backup, dos::HoldBeside(FileIn(installer.LordDir, "BAR1.BAK"), bar_path));
  TextRewrite(backup);
  (void)TextReadLn(bar);  // the oldest message, dropped
  (void)TextReadLn(bar);
  for (int i = 0; i < kBarLinesKept; ++i) TextWriteLn(backup, TextReadLn(bar));
  for (const char* line : kBarMessage) TextWriteLn(backup, line);
  TextClose(bar);
  TextClose(backup);  // on the disk before it takes bar.txt's place
  PutInPlaceOf(backup, bar_path);
}

}  // namespace

void AnnounceAddon() {
  AppendNews();
  RotateBar();
}

}  // namespace vedadudu
