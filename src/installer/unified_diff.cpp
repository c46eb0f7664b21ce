/*
 * Turns two texts into lists of line views, narrows them to the stretch that differs, and finds
 * the edits there as an ordered list of blocks. The printing loop then gathers neighbouring blocks
 * into hunks and writes them with their context. Blocks hold line indices from 0 into the whole
 * texts, and the lines between two blocks are equal on both sides; the hunk arithmetic relies on
 * both. Line views point into the caller's texts, so nothing outlives a call.
 */
#include "installer/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vedadudu {

namespace {

// Beyond this many differing lines between the common head and tail, the
// middle is shown as one block instead of searched for a shortest script.
constexpr std::ptrdiff_t kMaxEdits = 1000;

using Lines = std::vector<std::string_view>;

// Each line keeps its LF, so a last line without one differs from the same words with one. Empty
// text gives no lines.
Lines SplitLines(std::string_view text) {
  Lines lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// A run of lines [old_begin, old_end) of before replaced by [new_begin,
// new_end) of after; either may be empty.
struct Block {
  std::ptrdiff_t old_begin = 0;
  std::ptrdiff_t old_end = 0;
  std::ptrdiff_t new_begin = 0;
  std::ptrdiff_t new_end = 0;
};

// x and y are the positions before the edit, and edits must come in order. One that starts where
// the last block ends on both sides extends it: a deletion at (2, 2) and an insertion at (3, 2)
// become old [2, 3), new [2, 3).
void AddEdit(std::vector<Block>& blocks, std::ptrdiff_t x, std::ptrdiff_t y, bool deletion) {
  if (blocks.empty() || blocks.back().old_end != x || blocks.back().new_end != y) {
    blocks.push_back(Block{x, x, y, y});
  }
  if (deletion) {
    ++blocks.back().old_end;
  } else {
    ++blocks.back().new_end;
  }
}

// The blocks that turn a[lo_a, hi_a) into b[lo_b, hi_b), in order; false when
// more than kMaxEdits differences would be needed.
bool MyersBlocks(const Lines& a, const Lines& b, std::ptrdiff_t lo_a, std::ptrdiff_t hi_a,
                 std::ptrdiff_t lo_b, std::ptrdiff_t hi_b, std::vector<Block>& blocks) {
  const std::ptrdiff_t n = hi_a - lo_a;
  const std::ptrdiff_t m = hi_b - lo_b;
  // n + m edits are enough for any pair (delete all, insert all), so the search can fail only when
  // kMaxEdits is the smaller.
  const std::ptrdiff_t max_d = std::min(n + m, kMaxEdits);
  const auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
    return a[static_cast<std::size_t>(lo_a + x)] == b[static_cast<std::size_t>(lo_b + y)];
  };
  // trace[d][k + d]: the furthest x on diagonal k after d differences.
  std::vector<std::vector<std::ptrdiff_t>> trace;
  // The extra slots let round 0 read diagonal 1, even when max_d is 0; its zero starts the path at
  // x = 0.
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * max_d + 3), 0);
  const std::ptrdiff_t offset = max_d + 1;
  const auto at = [&](std::ptrdiff_t k) -> std::ptrdiff_t& {
    return v[static_cast<std::size_t>(k + offset)];
  };
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= max_d && found < 0; ++d) {
    // After d edits only diagonals of d's parity can be reached, so the neighbours read here still
    // hold round d - 1.
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && same(x, y)) {
        ++x;
        ++y;
      }
      at(k) = x;
      if (x >= n && y >= m) found = d;
    }
    // Keeping just the 2d + 1 slots in use limits the trace to 1001 * 1001 entries at the bound.
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
  }
  if (found < 0) return false;

  // Walk back from the end, one difference per step.
  struct Edit {
    std::ptrdiff_t x, y;
    bool deletion;
  };
  std::vector<Edit> edits;
  std::ptrdiff_t x = n;
  std::ptrdiff_t y = m;
  for (std::ptrdiff_t d = found; d > 0; --d) {
    const std::vector<std::ptrdiff_t>& prev = trace[static_cast<std::size_t>(d - 1)];
    const auto prev_at = [&](std::ptrdiff_t k) {
      return prev[static_cast<std::size_t>(k + d - 1)];
    };
    const std::ptrdiff_t k = x - y;
    // Must match the forward choice, ties included, or the walk leaves the path that was found.
    const bool down = k == -d || (k != d && prev_at(k - 1) < prev_at(k + 1));
    const std::ptrdiff_t prev_k = down ? k + 1 : k - 1;
    const std::ptrdiff_t prev_x = prev_at(prev_k);
    const std::ptrdiff_t prev_y = prev_x - prev_k;
    edits.push_back(Edit{prev_x, prev_y, !down});
    x = prev_x;
    y = prev_y;
  }
  std::reverse(edits.begin(), edits.end());
  for (const Edit& edit : edits) AddEdit(blocks, lo_a + edit.x, lo_b + edit.y, edit.deletion);
  return true;
}

void AppendLine(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

// begin counts from 0: begin 4 with length 3 prints "5,3", with length 1 "5", and begin 0 with
// length 0 "0,0".
void AppendRange(std::string& out, std::ptrdiff_t begin, std::ptrdiff_t length) {
  // diff -u names an empty range by the line before it, and leaves out a
  // length of one.
  out += std::to_string(length == 0 ? begin : begin + 1);
  if (length != 1) {
    out += ',';
    out += std::to_string(length);
  }
}

}  // namespace

std::string UnifiedDiff(std::string_view before, std::string_view after,
                        std::string_view before_label, std::string_view after_label, int context) {
  if (before == after) return "";
  if (before.find('\0') != std::string_view::npos || after.find('\0') != std::string_view::npos) {
    return "Binary files " + std::string(before_label) + " and " + std::string(after_label) +
           " differ\n";
  }
  const Lines a = SplitLines(before);
  const Lines b = SplitLines(after);
  const auto n = static_cast<std::ptrdiff_t>(a.size());
  const auto m = static_cast<std::ptrdiff_t>(b.size());
  std::ptrdiff_t head = 0;
  while (head < n && head < m &&
         a[static_cast<std::size_t>(head)] == b[static_cast<std::size_t>(head)]) {
    ++head;
  }
  std::ptrdiff_t tail = 0;
  // Stopping at the head keeps a repeated line from counting twice: from "x" to "x", "x" the head
  // is 1 and the tail 0.
  while (tail < n - head && tail < m - head &&
         a[static_cast<std::size_t>(n - 1 - tail)] == b[static_cast<std::size_t>(m - 1 - tail)]) {
    ++tail;
  }
  std::vector<Block> blocks;
  if (!MyersBlocks(a, b, head, n - tail, head, m - tail, blocks)) {
    blocks.assign(1, Block{head, n - tail, head, m - tail});
  }

  std::string out = "--- " + std::string(before_label) + "\n+++ " + std::string(after_label) + "\n";
  const std::ptrdiff_t c = std::max(context, 0);
  for (std::size_t i = 0; i < blocks.size();) {
    // Blocks whose contexts would touch or overlap share a hunk: with a context of 3, a gap of 6
    // lines joins them and 7 separates them.
    std::size_t j = i;
    while (j + 1 < blocks.size() && blocks[j + 1].old_begin - blocks[j].old_end <= 2 * c) ++j;
    const std::ptrdiff_t lead =
        std::min(c, blocks[i].old_begin - (i > 0 ? blocks[i - 1].old_end : 0));
    const std::ptrdiff_t next = j + 1 < blocks.size() ? blocks[j + 1].old_begin : n;
    const std::ptrdiff_t trail = std::min(c, next - blocks[j].old_end);
    // A line appended to a list of 10 gives a lead of 3 and the header "@@ -8,3 +8,4 @@".
    const std::ptrdiff_t old_begin = blocks[i].old_begin - lead;
    const std::ptrdiff_t new_begin = blocks[i].new_begin - lead;
    out += "@@ -";
    AppendRange(out, old_begin, blocks[j].old_end + trail - old_begin);
    out += " +";
    AppendRange(out, new_begin, blocks[j].new_end + trail - new_begin);
    out += " @@\n";
    std::ptrdiff_t x = old_begin;
    for (std::size_t k = i; k <= j; ++k) {
      for (; x < blocks[k].old_begin; ++x) AppendLine(out, ' ', a[static_cast<std::size_t>(x)]);
      for (; x < blocks[k].old_end; ++x) AppendLine(out, '-', a[static_cast<std::size_t>(x)]);
      for (std::ptrdiff_t y = blocks[k].new_begin; y < blocks[k].new_end; ++y) {
        AppendLine(out, '+', b[static_cast<std::size_t>(y)]);
      }
    }
    for (; x < blocks[j].old_end + trail; ++x) AppendLine(out, ' ', a[static_cast<std::size_t>(x)]);
    i = j + 1;
  }
  return out;
}

}  // namespace vedadudu
