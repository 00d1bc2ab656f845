// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The places of the driver's checking steps, as the failure report shows them: a fixed number per call
// site, the same in every run, none shared by two sites.
#pragma once

#include "textio/run_end.h"

namespace kond {

enum : Place {
  PlaceReadLine = 0x00010001,
  PlaceWriteLine = 0x00010002,
  PlaceEndOfInput = 0x00010003,
  PlaceCloseInput = 0x00010004,
  PlaceCloseOutput = 0x00010005,
  PlaceUsage = 0x00010006,
  PlaceInputPrompt = 0x00010011,
  PlaceInputAnswer = 0x00010012,
  PlaceOutputPrompt = 0x00010013,
  PlaceOutputAnswer = 0x00010014,
  PlaceSameName = 0x00010015,
  // Enclosing steps: where the walk calls the steps above.
  PlaceCallOpenInput = 0x00010101,
  PlaceCallOpenOutput = 0x00010102,
  PlaceCallProcessFile = 0x00010103,
  PlaceCallDefineOption = 0x00010104,
  PlaceCallDefineLine = 0x00010105,
  // The end of the run at the definition past the limit (MaxDefines).
  PlaceTooManyDefinesMessage = 0x00020001,
  PlaceCloseBeforeLimitMessage = 0x00020002,
};

}  // namespace kond
