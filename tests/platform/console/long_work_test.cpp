// Long work: the screen model while rows are a ring must be the model a
// plain run of the same operations makes, at every draw and at the end; and
// the draws come at most, and at least, every 50 ms, counted from the last
// draw of any kind.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "test_support.h"

namespace vedadudu {
namespace {

using LongWorkTest = test::ProgramTest;

std::int64_t fake_now = 0;
std::int64_t FakeNow() { return fake_now; }

// Shows nothing; keeps every screen presented and when, and every row ended.
class Recorder final : public ConsoleBackend {
 public:
  void Present(const Screen& screen) override {
    shown.push_back(screen);
    at.push_back(fake_now);
  }
  int ReadKey(const Screen& /*screen*/) override { return kKeyInputEnded; }
  void Bell() override {}
  // Every row a line feed leaves, as a transcript takes it.
  void LineEnded(std::string_view row) override { ended.emplace_back(row); }
  [[nodiscard]] bool TakesLineEnds() const override { return true; }
  std::vector<Screen> shown;
  std::vector<std::int64_t> at;
  std::vector<std::string> ended;
};

using Step = std::function<void()>;

// A listed line: its text, then the line end.
Step Listed(const std::string& text) {
  return [text] {
    ConWrite(text);
    ConWriteLn();
  };
}

std::vector<Step> Lines(int n, const std::string& stem) {
  std::vector<Step> steps;
  steps.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) steps.push_back(Listed(stem + std::to_string(i)));
  return steps;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
};

std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Case> Cases() {
  return {
      {"a long list scrolls many times round the ring", Lines(140, "line ")},
      {"the blank rows take the attribute in force at each scroll",
       Then(Lines(10, "grey "), {[] { ConSetBack(colour::kBlue); }, Listed("blue"),
                                 [] { ConSetColor(colour::kYellow + 16); }, Listed("blinking"),
                                 [] { ConSetBack(colour::kBlack); }})},
      {"glyphs and a clear to the end of the row over rows of the ring",
       Then(Lines(30, "row "),
            {[] { ConGoto(5, 24); }, [] { ConWrite("over"); }, [] { ConGoto(3, 23); },
             [] { ConClearEol(); }, [] { ConGoto(1, 25); }})},
      {"a carriage return writes again over a text",
       Then(Lines(27, "first "), {[] { ConWrite("0123456789"); }, [] { ConWriteChar('\r'); },
                                  [] { ConWrite("ab"); }, [] { ConWriteLn(); }})},
      {"two texts in one row and a write that wraps and scrolls",
       Then(Lines(26, "x"), {[] { ConWrite("left "); }, [] { ConWrite("right"); },
                             [] { ConWrite(std::string(150, 'w')); }, [] { ConWriteLn(); }})},
      {"a clear in the middle of the work",
       Then(Lines(40, "gone "), {[] { ConClear(); }, Listed("after the clear"),
                                 [] {
                                   ConSetTextAttr(0x1e);
                                   ConWrite("cd");
                                 }})},
      {"the last cell of the bottom row scrolls",
       Then(Lines(25, "y"), {[] { ConGoto(79, 25); }, [] { ConWrite("z"); }, [] { ConWrite("!"); },
                             Listed("below")})},
  };
}

void RunSteps(const std::vector<Step>& steps, std::vector<Screen>* after_each) {
  for (const Step& step : steps) {
    step();
    if (after_each != nullptr) after_each->push_back(console.Model);
  }
}

TEST_F(LongWorkTest, TheModelIsTheOneAPlainRunMakesAtEveryDrawAndAtTheEnd) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ResetProgramState();
    Recorder plain_recorder;
    console.Backend = &plain_recorder;
    ConWrite("before the work");
    ConWriteLn();
    std::vector<Screen> plain;
    RunSteps(c.steps, &plain);
    const Screen plain_end = console.Model;

    ResetProgramState();
    Recorder recorder;
    console.Backend = &recorder;
    console.DrawClock = FakeNow;
    fake_now = 0;
    ConWrite("before the work");
    ConWriteLn();
    ConPresent();
    recorder.shown.clear();
    recorder.at.clear();
    std::vector<std::size_t> drawn_after;  // the step after which each draw came
    {
      ConLongWork work;
      for (std::size_t i = 0; i < c.steps.size(); ++i) {
        c.steps[i]();
        fake_now += 17;  // a draw every third step
        const std::size_t before = recorder.shown.size();
        work.Tick();
        if (recorder.shown.size() != before) drawn_after.push_back(i);
      }
    }
    EXPECT_EQ(console.Model, plain_end);
    EXPECT_EQ(console.TopRow, 0);
    EXPECT_EQ(recorder.ended, plain_recorder.ended);
    ASSERT_EQ(recorder.shown.size(), drawn_after.size());
    for (std::size_t d = 0; d < drawn_after.size(); ++d) {
      EXPECT_EQ(recorder.shown[d], plain[drawn_after[d]]) << "draw " << d;
    }
  }
}

TEST_F(LongWorkTest, AnEndInTheMiddleLeavesTheModelInOrder) {
  for (int n : {3, 31, 55}) {
    ResetProgramState();
    RunSteps(Lines(n, "line "), nullptr);
    const Screen plain = console.Model;
    ResetProgramState();
    try {
      ConLongWork work;
      RunSteps(Lines(n, "line "), nullptr);
      throw 1;
    } catch (int) {
    }
    EXPECT_EQ(console.Model, plain) << n;
  }
}

TEST_F(LongWorkTest, DrawsComeAtMostAndAtLeastEveryFiftyMilliseconds) {
  // Milliseconds between ticks: faster than the draws, about as fast, and
  // slower (then every tick draws).
  for (const std::int64_t step : {1, 7, 49, 50, 120}) {
    ResetProgramState();
    Recorder recorder;
    console.Backend = &recorder;
    console.DrawClock = FakeNow;
    fake_now = 1'000;
    ConPresent();  // as a pause or a key read before the work does
    recorder.shown.clear();
    recorder.at.clear();
    {
      ConLongWork work;
      for (int line = 0; line < 400; ++line) {
        ConWrite("line " + std::to_string(line));
        ConWriteLn();
        fake_now += step;
        work.Tick();
      }
    }
    const std::int64_t end = fake_now;
    ASSERT_FALSE(recorder.at.empty()) << step;
    std::int64_t last = 1'000;
    for (const std::int64_t at : recorder.at) {
      EXPECT_GE(at - last, kDrawInterval) << step;
      EXPECT_LT(at - last, kDrawInterval + step) << step;
      last = at;
    }
    EXPECT_LT(end - last, kDrawInterval + step) << step;
  }
}

}  // namespace
}  // namespace vedadudu
