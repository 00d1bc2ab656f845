#include "platform/win32/error_map.h"

#include <gtest/gtest.h>

namespace kond::platform::windows {
namespace {

TEST(WindowsErrorMap, DeviceErrorsShiftSharingViolationIsAccessDenied) {
  struct Row {
    int32_t error;
    uint16_t failure;
  };
  const Row rows[] = {
      {2, 2},     {3, 3},     {5, 5},     {6, 6},     {18, 18},  // the common ones pass unchanged
      {19, 150},  {20, 151},  {21, 152},  {25, 156},  {30, 161}, {31, 162},  // device errors
      {32, 5},                                                               // sharing violation
      {33, 33},   {109, 109}, {112, 112}, {206, 206}, {0, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(FailureOfSystemError(row.error), row.failure) << row.error;
  for (int32_t error = 19; error <= 31; ++error) EXPECT_EQ(FailureOfSystemError(error), error + 131);
}

}  // namespace
}  // namespace kond::platform::windows
