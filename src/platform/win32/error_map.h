// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The Windows build's mapping of system error codes to the program's failure numbers. Pure, so that
// the host's unit tests can check it.
#pragma once

#include <stdint.h>

#include "platform/limits.h"

namespace kond::platform::windows {

inline constexpr int32_t SharingViolation = 32;
// The system's device errors: write-protected medium to general failure.
inline constexpr int32_t DeviceErrorFirst = 19;
inline constexpr int32_t DeviceErrorLast = 31;

// The device errors 19 to 31 become 150 to 162, a sharing violation becomes 5 (access denied), and
// every other code passes unchanged.
constexpr uint16_t FailureOfSystemError(int32_t error) {
  if (error >= DeviceErrorFirst && error <= DeviceErrorLast) {
    return static_cast<uint16_t>(error - DeviceErrorFirst + FailureDeviceFirst);
  }
  if (error == SharingViolation) return FailureAccessDenied;
  return static_cast<uint16_t>(error);
}

}  // namespace kond::platform::windows
