#include "platform/dos/device_error.h"

#include <gtest/gtest.h>

namespace kond::platform::dos {
namespace {

// The handler itself and the DOS call that meets a device error only run under DOS, which cannot make
// a device fail: this checks the number the failing call returns for each index.
TEST(DosDeviceError, IndexBecomesItsFailureNumber) {
  for (uint16_t index = 0; index <= 12; ++index) EXPECT_EQ(FailureOfDeviceError(index), 150 + index);
  EXPECT_EQ(FailureOfDeviceError(0x0D), 162);   // beyond the thirteen: general failure
  EXPECT_EQ(FailureOfDeviceError(0xFF), 162);
  EXPECT_EQ(FailureOfDeviceError(0x1200), 150);  // the high byte of DI is not part of the index
  EXPECT_EQ(FailureOfDeviceError(0xAB02), 152);
}

}  // namespace
}  // namespace kond::platform::dos
