// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "textio/run_end.h"

#include "platform/platform.h"

namespace kond {

namespace {

Place steps[MaxSteps];
int stepCount;

const char HexDigits[] = "0123456789ABCDEF";

// The place as hexadecimal digits, most significant first.
void PlaceDigits(Place place, int digits, char* out) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = HexDigits[place & 0xF];
    place >>= 4;
  }
}

void WritePlaceLine(const char* lead, Place place) {
  char digits[8];
  PlaceDigits(place, 8, digits);
  WriteText(StandardOutput, lead);
  WriteText(StandardOutput, TextView{digits, 8});
  EndLine(StandardOutput);
}

void CloseIfOpen(TextFile& file) {
  if (file.mode != FileMode::Closed) CloseFile(file);
}

[[noreturn]] void ReportDosStyle(uint16_t number, Place place) {
  // One line through the console output, once what standard output held has reached the system.
  CloseIfOpen(StandardInput);
  CloseIfOpen(StandardOutput);
  char line[40];
  int n = 0;
  for (const char* p = "Runtime error "; *p != '\0'; ++p) line[n++] = *p;
  line[n++] = static_cast<char>('0' + number / 100 % 10);
  line[n++] = static_cast<char>('0' + number / 10 % 10);
  line[n++] = static_cast<char>('0' + number % 10);
  for (const char* p = " at "; *p != '\0'; ++p) line[n++] = *p;
  PlaceDigits(place >> 16, 4, line + n);
  n += 4;
  line[n++] = ':';
  PlaceDigits(place & 0xFFFF, 4, line + n);
  n += 4;
  line[n++] = '.';
  line[n++] = '\r';
  line[n++] = '\n';
  for (int i = 0; i < n; ++i) platform::ConsoleChar(line[i]);
  platform::Exit(number);
}

}  // namespace

void StartRun() {
  StartTextFiles();
  stepCount = 0;
}

void EnterStep(Place place) {
  if (stepCount < MaxSteps) steps[stepCount] = place;
  ++stepCount;
}

void LeaveStep() {
  if (stepCount > 0) --stepCount;
}

void ReportPendingFailure(Place place) {
  uint16_t failure = TakeFailure();
  ReportRunFailure(failure, place);
}

void ReportRunFailure(uint16_t number, Place place) {
  pendingFailure = 0;
  if constexpr (ObserveLines) ObserveEnd(RunEnd::Failure, number, number, place);
  if (DosTextRules) ReportDosStyle(number, place);
  // A failure while writing the report is not reported again.
  WriteText(StandardOutput, "Runtime error ");
  WriteText(StandardOutput, static_cast<int32_t>(number));
  WritePlaceLine(" at 0x", place);
  WritePlaceLine("  0x", place);
  for (int i = (stepCount < MaxSteps ? stepCount : MaxSteps) - 1; i >= 0; --i) {
    WritePlaceLine("  0x", steps[i]);
  }
  EndLine(StandardOutput);
  platform::Exit(number);
}

void EndRun(int status) {
  if (DosTextRules) {
    // What standard output still holds reaches the system before the process ends.
    CloseIfOpen(StandardInput);
    CloseIfOpen(StandardOutput);
  }
  platform::Exit(status);
}

}  // namespace kond
