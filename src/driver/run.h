// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The run: its state, the argument walk and the per-file line loop.
#pragma once

#include "engine/conditions.h"
#include "engine/define_table.h"
#include "textio/fixed_string.h"
#include "textio/run_end.h"

namespace kond {

// Everything that lives for the whole run; set up once and never reset between file arguments.
struct RunState {
  OutputExtension outputExtension;
  bool expectExtension;  // the next argument is the value of -E
  bool expectDefine;     // the next argument is the name for -D
  bool fileProcessed;    // at least one file argument has been opened
  DefineTable defines;
  ConditionState conditions;
};

// What a program's entry calls: sets up the standard streams, walks the arguments and ends the run.
[[noreturn]] void RunProgram();

void StartRunState(RunState& state);
// Walks the arguments and ends the run; never returns. The standard streams are set up already.
[[noreturn]] void RunKond();
[[noreturn]] void ShowUsage();
// The line loop for one file argument; closes both files before it returns.
void ProcessFile(RunState& run, TextFile& input, TextFile& output);

// Records the definition of a -D argument; the 201st definition ends the run.
void DefineFromOption(DefineTable& table, TextView name);
// Handles a "#define " line and returns the entry it recorded (0 for none). At the 201st definition the
// output file is closed, so that every line written before is kept, and the run ends.
Counter DefineFromLine(DefineTable& table, TextView line, TextFile& output);
// Closes the open output file, if any, writes the too-many-definitions message as one line on standard
// output and ends the run with 0.
[[noreturn]] void FailTooManyDefines(TextFile* openOutput);

}  // namespace kond
