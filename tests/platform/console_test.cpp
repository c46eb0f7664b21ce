/*
 * Pins how long text wraps: the 81st character lands in row 2 and leaves the cursor at column 2.
 */
#include "platform/console.h"

#include "test_support.h"

namespace vedadudu {
namespace {

using testing::ProgramTest;
using testing::RowTrimmed;

using ConsoleTest = ProgramTest;

TEST_F(ConsoleTest, WritesWrapAfterColumn80) {
  ConWrite(std::string(81, 'x'));
  EXPECT_EQ(ConColumn(), 2);
  EXPECT_EQ(ConRow(), 2);
}

}  // namespace
}  // namespace vedadudu
