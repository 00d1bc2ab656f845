// The Windows build's mapping of system error codes to the program's failure numbers. Pure, so that
// the host's unit tests can check it.
#pragma once

#include <stdint.h>

namespace kond::platform::windows {

inline constexpr int32_t SharingViolation = 32;

// The device errors 19 to 31 become 150 to 162, a sharing violation becomes 5 (access denied), and
// every other code passes unchanged.
constexpr uint16_t FailureOfSystemError(int32_t error) {
  if (error >= 19 && error <= 31) return static_cast<uint16_t>(error + 131);
  if (error == SharingViolation) return 5;
  return static_cast<uint16_t>(error);
}

}  // namespace kond::platform::windows
