// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "driver/files.h"

#include "driver/places.h"

namespace kond {
namespace {

// Writes the prompt, then reads the answer: the first 40 bytes of one line of standard input. An
// empty answer, also the end of standard input, ends the run with nothing more written.
void Ask(const char* first, const FileName& name, const char* second, Place promptPlace,
         Place answerPlace, FileName& answer) {
  // The old name is written out before the answer is read, because OpenInputFile passes one
  // variable as both.
  WriteText(StandardOutput, first);
  WriteText(StandardOutput, name.View());
  WriteText(StandardOutput, second);
  EndPrompt(StandardOutput);
  // Checked before reading, so that a prompt that cannot be written is reported at its own place
  // and no answer is awaited.
  CheckFailure(promptPlace);
  ReadLine(StandardInput, answer);
  CheckFailure(answerPlace);
  if (answer.length == 0) {
    if constexpr (ObserveLines) {
      ObserveEnd(promptPlace == PlaceInputPrompt ? RunEnd::InputNameRefused : RunEnd::OutputNameRefused, 0, 0, 0);
    }
    EndRun(0);
  }
}

}  // namespace

void OpenInputFile(FileName argument, TextFile& file) {
  FileName name = argument;
  for (;;) {
    OpenForReading(file, name);
    // Taking the failure here leads to the prompt; left pending, it would be reported by the first
    // check in Ask.
    if (TakeFailure() == 0) return;
    Ask("Input file ", name, " cannot be opened. Enter new filename: ", PlaceInputPrompt,
        PlaceInputAnswer, name);
  }
}

FileName DeriveOutputName(const FileName& name, TextView extension) {
  // Room for the whole name, a dot and the longest extension; the result is cut to a file name.
  FixedString<FileNameLength + 1 + ExtensionRoom> joined;
  joined.Clear();
  joined.Append(TextView{name.data, StemLength(name.View())});
  if (extension.length > 0 && extension.data[0] != '.') joined.Append('.');
  joined.Append(extension);
  FileName result;
  result.Assign(joined.View());
  return result;
}

void OpenOutputFile(FileName argument, TextView extension, TextFile& file) {
  FileName name = argument;
  for (;;) {
    FileName derived = DeriveOutputName(name, extension);
    // Must come before the creation, which empties the file. Each answer's derived name is also
    // compared with the original argument.
    if (SameText(derived.View(), argument.View())) {
      WriteText(StandardOutput, "ZKOND: Input and output filenames (");
      WriteText(StandardOutput, derived.View());
      WriteText(StandardOutput, ") are same.");
      EndLine(StandardOutput);
      CheckFailure(PlaceSameName);
      if constexpr (ObserveLines) ObserveEnd(RunEnd::SameName, 0, 0, 0);
      EndRun(0);
    }
    CreateForWriting(file, derived);
    if (TakeFailure() == 0) return;
    // The prompt shows the derived name, but the answer replaces the name it is derived from: with
    // "PAS", both "b" and "b.c" lead to "b.PAS".
    Ask("Output file ", derived, " cannot be opened. Enter new file name: ", PlaceOutputPrompt,
        PlaceOutputAnswer, name);
  }
}

}  // namespace kond
