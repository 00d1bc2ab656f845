// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The end of the run: the checks of the pending failure after each step, the failure report with the
// steps that enclose the failing one, the end of the process, and the ways a run ends as the observer
// names them.
#pragma once

#include <stdint.h>

#include "textio/text_file.h"

namespace kond {

// Identifies a checking step in the failure report: a fixed code per call site, the same in every run.
typedef uint32_t Place;

// Sets up the standard streams, clears the pending failure and the enclosing steps; called once before
// the program's code.
void StartRun();

// Enclosing steps, for the report's further lines: the caller's place is pushed around a call that
// itself checks for failures. At most MaxSteps are kept.
inline constexpr int MaxSteps = 8;
void EnterStep(Place place);
void LeaveStep();

// Returns only when no failure is pending; otherwise reports it with the given place and ends the run.
[[noreturn]] void ReportPendingFailure(Place place);
inline void CheckFailure(Place place) {
  if (pendingFailure != 0) ReportPendingFailure(place);
}
[[noreturn]] void ReportRunFailure(uint16_t number, Place place);
[[noreturn]] void EndRun(int status);

// How a run ends, for the build that observes its runs (the playground's): normally after the last
// argument, at the usage line, at an empty answer (or the end of standard input) to the prompt for an
// input or an output name, at the 201st definition, at an output name equal to its input, or at a
// failure with its number and place.
enum class RunEnd : uint8_t { Normal, Usage, InputNameRefused, OutputNameRefused, TooManyDefines, SameName, Failure };
inline constexpr const char* RunEndNames[] = {
    "normal", "usage", "input-name-refused", "output-name-refused", "too-many-defines", "same-name", "failure",
};
static_assert(sizeof RunEndNames / sizeof RunEndNames[0] == static_cast<int>(RunEnd::Failure) + 1);
// Defined by the observing program alone, and called only where ObserveLines holds, just before the
// run ends; failure and place are 0 but for a failure.
void ObserveEnd(RunEnd end, int status, uint16_t failure, Place place);

}  // namespace kond
