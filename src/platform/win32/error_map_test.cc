// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "platform/win32/error_map.h"

#include <gtest/gtest.h>

namespace kond::platform::windows {
namespace {

// Windows error codes by their documented names, each with the failure number that the report and the
// exit status show for it.
TEST(WindowsErrorMap, KnownSystemCodesGiveTheirFailureNumbers) {
  struct Row {
    const char* name;
    int32_t error;
    uint16_t failure;
  };
  const Row rows[] = {
      // The common file errors keep their numbers.
      {"ERROR_FILE_NOT_FOUND", 2, 2},
      {"ERROR_PATH_NOT_FOUND", 3, 3},
      {"ERROR_TOO_MANY_OPEN_FILES", 4, 4},
      {"ERROR_ACCESS_DENIED", 5, 5},
      {"ERROR_INVALID_HANDLE", 6, 6},
      // The device errors become 150 to 162, in the order of the failure table.
      {"ERROR_WRITE_PROTECT", 19, 150},
      {"ERROR_BAD_UNIT", 20, 151},
      {"ERROR_NOT_READY", 21, 152},
      {"ERROR_BAD_COMMAND", 22, 153},
      {"ERROR_CRC", 23, 154},
      {"ERROR_BAD_LENGTH", 24, 155},
      {"ERROR_SEEK", 25, 156},
      {"ERROR_NOT_DOS_DISK", 26, 157},
      {"ERROR_SECTOR_NOT_FOUND", 27, 158},
      {"ERROR_OUT_OF_PAPER", 28, 159},
      {"ERROR_WRITE_FAULT", 29, 160},
      {"ERROR_READ_FAULT", 30, 161},
      {"ERROR_GEN_FAILURE", 31, 162},
      // A file held by another opening is access denied.
      {"ERROR_SHARING_VIOLATION", 32, 5},
      // Every other code passes unchanged, those next to the device errors included.
      {"ERROR_NO_MORE_FILES", 18, 18},
      {"ERROR_LOCK_VIOLATION", 33, 33},
      {"ERROR_HANDLE_DISK_FULL", 39, 39},
      {"ERROR_BROKEN_PIPE", 109, 109},
      {"ERROR_DISK_FULL", 112, 112},
      {"ERROR_INVALID_NAME", 123, 123},
      {"ERROR_FILENAME_EXCED_RANGE", 206, 206},
      {"ERROR_SUCCESS", 0, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(FailureOfSystemError(row.error), row.failure) << row.name;
}

}  // namespace
}  // namespace kond::platform::windows
