// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "platform/dos/device_error.h"

#include <gtest/gtest.h>

namespace kond::platform::dos {
namespace {

// The handler itself and the DOS call that meets a device error only run under DOS, which cannot make
// a device fail: this checks the number that the failing call returns for each documented device
// error code of the critical-error handler (the low byte of DI).
TEST(DosDeviceError, KnownDeviceCodesGiveTheirFailureNumbers) {
  struct Row {
    const char* meaning;
    uint16_t di;
    uint16_t failure;
  };
  const Row rows[] = {
      {"write-protected medium", 0x00, 150},
      {"unknown unit", 0x01, 151},
      {"drive not ready", 0x02, 152},
      {"unknown command", 0x03, 153},
      {"data error (CRC)", 0x04, 154},
      {"bad request length", 0x05, 155},
      {"seek error", 0x06, 156},
      {"unknown medium type", 0x07, 157},
      {"sector not found", 0x08, 158},
      {"printer out of paper", 0x09, 159},
      {"write fault", 0x0A, 160},
      {"read fault", 0x0B, 161},
      {"general failure", 0x0C, 162},
      // A code beyond the thirteen counts as a general failure.
      {"code 0x0D, past the failure table", 0x0D, 162},
      {"code 0x10, past the failure table", 0x10, 162},
      {"code 0xFF, past the failure table", 0xFF, 162},
      // The high byte of DI is not part of the code.
      {"write-protected medium, high byte set", 0x1200, 150},
      {"drive not ready, high byte set", 0xAB02, 152},
      {"general failure, high byte set", 0xFF0C, 162},
  };
  for (const Row& row : rows) EXPECT_EQ(FailureOfDeviceError(row.di), row.failure) << row.meaning;
}

}  // namespace
}  // namespace kond::platform::dos
