// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The DOS build's failure number for a device error: the int 0x24 handler records the error index
// (the low byte of DI; its high byte means nothing), and the failing call returns 150 plus that index.
// Indexes 0 to 12 are the thirteen device errors, 150 to 162; any larger one counts as the last,
// general failure. Pure, so that the host's unit tests can check it.
#pragma once

#include <stdint.h>

#include "platform/limits.h"

namespace kond::platform::dos {

constexpr uint16_t FailureOfDeviceError(uint16_t index) {
  uint16_t number = static_cast<uint16_t>(FailureDeviceFirst + (index & 0xFF));
  return number > FailureDeviceLast ? FailureDeviceLast : number;
}

}  // namespace kond::platform::dos
