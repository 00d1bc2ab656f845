// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Opening each file argument's input and creating its output, asking at the console for another name
// when one cannot be opened.
#pragma once

#include "textio/fixed_string.h"
#include "textio/run_end.h"

namespace kond {

// Returns with the file open for reading, or ends the run (status 0) on an empty answer.
void OpenInputFile(FileName argument, TextFile& file);
// How many bytes of a name its output name keeps: those before its first '.', all of them when it has
// none. The playground's module answers with it too (kond_stem), for names of any length.
inline Counter StemLength(TextView name) {
  Counter stem = 0;
  while (stem < name.length && name.data[stem] != '.') ++stem;
  return stem;
}
// The name up to its first '.' (StemLength), then the extension (a '.' is put in front unless it starts with one;
// an empty extension adds nothing), cut to 40 characters.
FileName DeriveOutputName(const FileName& name, TextView extension);
// Returns with the output, named from the argument and the output extension, created empty, or ends
// the run (status 0): on an empty answer, or when the derived name equals the argument.
void OpenOutputFile(FileName argument, TextView extension, TextFile& file);

}  // namespace kond
