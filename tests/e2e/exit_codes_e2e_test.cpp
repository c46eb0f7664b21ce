// What a script can read from the exit code: a run whose standard output
// could not be written never ends as done; the table of codes in --help, the
// man page and the README is one table; the README's example of a script
// does what it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "flow_fixture.h"
#include "pty_harness.h"

namespace vedadudu::e2e {
namespace {

constexpr int kOutputFailed = 1;
constexpr int kNotInstalled = 41;

const std::string kFullDisk =
    "vedadudu: standard output could not be written: No space left on device\n";

struct FullOutputCase {
  const char* name;
  std::vector<std::string> args;  // "LORD" stands for the LORD directory
  std::string input;              // headless menu: its keys
  int exit_code;
  bool installs;  // the run's work is done all the same
};

void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.name; }

class FullStandardOutput : public ::testing::TestWithParam<FullOutputCase> {};

// Standard output on /dev/full: the run does its work, then says so on
// standard error and ends with 1, or with the code it ends with anyway.
TEST_P(FullStandardOutput, IsToldAndEndsWithAFailure) {
  const FullOutputCase& c = GetParam();
  FlowFixture fixture;
  LaunchOptions options = fixture.Options();
  for (const std::string& arg : c.args) {
    options.args.push_back(arg == "LORD" ? fixture.lord().string() : arg);
  }
  options.output_file = "/dev/full";
  const HeadlessResult result = RunHeadless(options, c.input);
  EXPECT_TRUE(result.status.exited) << Describe(result.status);
  EXPECT_EQ(result.status.exit_code, c.exit_code) << Describe(result.status);
  EXPECT_EQ(result.err, kFullDisk);
  EXPECT_EQ(ReadBytes(fixture.Lord("3RDPARTY.DAT")),
            c.installs ? kHostList + fixture.Entry() : kHostList);
}

INSTANTIATE_TEST_SUITE_P(
    ExitCodes, FullStandardOutput,
    ::testing::Values(
        FullOutputCase{"Help", {"--help"}, "", kOutputFailed, false},
        FullOutputCase{"Version", {"--version"}, "", kOutputFailed, false},
        FullOutputCase{"Status", {"status", "--lord-dir", "LORD"}, "", kNotInstalled, false},
        FullOutputCase{"DryRun",
                       {"install", "--dry-run", "--no-announce", "--lord-dir", "LORD"},
                       "",
                       kOutputFailed,
                       false},
        FullOutputCase{"Install", {"install", "--lord-dir", "LORD"}, "", kOutputFailed, true},
        FullOutputCase{"HeadlessMenu", {}, "q", kOutputFailed, false}),
    [](const ::testing::TestParamInfo<FullOutputCase>& c) { return std::string(c.param.name); });

// A row of an exit code table: the code as it is written ("0", "N",
// "128+N", blanks taken out) and the text of its meaning.
struct CodeRow {
  std::string code;
  std::string meaning;
};

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// The section of `text` from the line `from` to the next line starting with
// `next`.
std::string Section(const std::string& text, const std::string& from, const std::string& next) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(next, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// --help: "  CODE meaning", continued on lines of more blanks.
std::vector<CodeRow> HelpRows(const std::string& help) {
  std::vector<CodeRow> rows;
  for (const std::string& line : Lines(Section(help, "Exit codes:\n", "\n\n"))) {
    if (line.starts_with("   ") && !rows.empty()) {
      rows.back().meaning += line;
    } else if (line.starts_with("  ")) {
      const std::size_t end = line.find(' ', 2);
      rows.push_back({line.substr(2, end - 2), line.substr(end)});
    }
  }
  return rows;
}

// The man page: each ".TP" of EXIT STATUS, its tag on the next line.
std::vector<CodeRow> ManRows(const std::string& man) {
  std::vector<CodeRow> rows;
  bool tag_next = false;
  for (const std::string& line : Lines(Section(man, ".SH EXIT STATUS\n", "\n.SH "))) {
    if (line == ".TP") {
      tag_next = true;
    } else if (tag_next) {
      rows.push_back({WithoutBlanks(line.substr(line.find(' ') + 1)), ""});
      tag_next = false;
    } else if (!rows.empty()) {
      rows.back().meaning += " " + line;
    }
  }
  return rows;
}

// The README: "| CODE | meaning |" below the heading and the rule.
std::vector<CodeRow> ReadmeRows(const std::string& readme) {
  std::vector<CodeRow> rows;
  for (const std::string& line : Lines(Section(readme, "## Exit codes\n", "\n## "))) {
    if (!line.starts_with("| ") || line.starts_with("| Code ")) continue;
    const std::size_t bar = line.find(" | ", 2);
    rows.push_back({WithoutBlanks(line.substr(2, bar - 2)), line.substr(bar + 3)});
  }
  return rows;
}

std::vector<std::string> Codes(const std::vector<CodeRow>& rows) {
  std::vector<std::string> codes;
  for (const CodeRow& row : rows) codes.push_back(row.code);
  return codes;
}

// The numbers a row's meaning names: the DOS error numbers of N, the
// signals' codes of 128+N.
std::set<int> NumbersOf(const std::vector<CodeRow>& rows, const std::string& code) {
  std::set<int> numbers;
  for (const CodeRow& row : rows) {
    if (row.code != code) continue;
    for (std::size_t i = 0; i < row.meaning.size();) {
      if (std::isdigit(static_cast<unsigned char>(row.meaning[i])) == 0) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < row.meaning.size() &&
             std::isdigit(static_cast<unsigned char>(row.meaning[end])) != 0) {
        ++end;
      }
      numbers.insert(std::stoi(row.meaning.substr(i, end - i)));
      i = end;
    }
  }
  return numbers;
}

TEST(ExitCodeTables, HelpTheManPageAndTheReadmeListTheSameCodes) {
  LaunchOptions options;
  options.program = ProgramUnderTest();
  options.args = {"--help"};
  const HeadlessResult help = RunHeadless(options, "");
  ASSERT_EQ(help.status.exit_code, 0) << Describe(help.status);
  const std::map<std::string, std::vector<CodeRow>> tables = {
      {"--help", HelpRows(help.out)},
      {"docs/vedadudu.1", ManRows(ReadBytes(VEDADUDU_SOURCE_DIR "/docs/vedadudu.1"))},
      {"README.md", ReadmeRows(ReadBytes(VEDADUDU_SOURCE_DIR "/README.md"))},
  };
  const std::vector<CodeRow>& reference = tables.at("--help");
  // Every code the program ends with by itself, with the DOS numbers and
  // the signals, in the table's order.
  const std::vector<std::string> expected = {"0",  "1",  "2", "40",  "41",  "42",   "43",
                                             "44", "45", "N", "203", "224", "128+N"};
  const std::vector<std::string> help_codes = Codes(reference);
  for (const std::string& code : expected) {
    EXPECT_NE(std::find(help_codes.begin(), help_codes.end(), code), help_codes.end())
        << "--help has no row " << code;
  }
  EXPECT_EQ(NumbersOf(reference, "N"), (std::set<int>{1, 2, 3, 4, 5, 17, 32, 36, 100, 101}));
  EXPECT_EQ(NumbersOf(reference, "128+N"), (std::set<int>{129, 130, 143}));
  for (const auto& [where, rows] : tables) {
    EXPECT_EQ(Codes(rows), help_codes) << where;
    for (const char* code : {"N", "128+N"}) {
      EXPECT_EQ(NumbersOf(rows, code), NumbersOf(reference, code)) << where << ", row " << code;
    }
  }
}

// The README's line for a script that installs unless the add-on is listed,
// as written, with its LORD directory standing for /srv/bbs/lord, run in an
// add-on directory as unpacked (no VEDADUDU.CFG yet): it installs, and a
// second run leaves the list as it is. Both end with 0.
TEST(ExitCodeTables, TheReadmesStatusOrInstallLineWorksFromAFreshAddonDirectory) {
  std::string line;
  for (const std::string& candidate : Lines(ReadBytes(VEDADUDU_SOURCE_DIR "/README.md"))) {
    if (candidate.find(" status ") != std::string::npos &&
        candidate.find(" || ") != std::string::npos) {
      line = candidate;
    }
  }
  ASSERT_NE(line, "") << "README.md has no status || install line";
  FlowFixture fixture;
  for (std::size_t at = line.find("/srv/bbs/lord"); at != std::string::npos;
       at = line.find("/srv/bbs/lord", at)) {
    line.replace(at, 13, fixture.lord().string());
  }
  LaunchOptions options = fixture.Options();
  options.program = "/bin/sh";
  options.args = {"-c", line};
  for (int run = 1; run <= 2; ++run) {
    const HeadlessResult result = RunHeadless(options, "");
    EXPECT_EQ(result.status.exit_code, 0) << run << ": " << line << "\n" << result.err;
    EXPECT_EQ(ReadBytes(fixture.Lord("3RDPARTY.DAT")), kHostList + fixture.Entry()) << run;
    EXPECT_EQ(result.out.find("Successfully installed") != std::string::npos, run == 1) << run;
  }
}

}  // namespace
}  // namespace vedadudu::e2e
