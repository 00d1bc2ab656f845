// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "driver/run.h"

#include "driver/arguments.h"
#include "driver/files.h"
#include "driver/observe.h"
#include "driver/places.h"
#include "engine/substitute.h"

namespace kond {
namespace {

RunState runState;

// The two files of the current file argument and the line being handled.
TextFile inputFile;
TextFile outputFile;
LineBuffer line;

bool StartsWith(const LineBuffer& text, const char* keyword) {
  TextView k = Literal(keyword);
  if (text.length < k.length) return false;
  return SameText(TextView{text.data, k.length}, k);
}

bool IsOption(TextView argument, char lower, char upper) {
  return argument.length >= 2 && argument.data[0] == '-' &&
         (argument.data[1] == lower || argument.data[1] == upper);
}

using Observer = LineObserver<ObserveLines>;

// Handles one line as read; says what became of it and, in *entry, the entry that a "#define " line
// recorded or that replaced a name.
inline LineOutcome HandleLine(RunState& run, LineBuffer& text, TextFile& output, Counter* entry) {
  // Only a line that begins with "#" can be a directive.
  const bool hash = text.length > 0 && text.data[0] == '#';
  if (hash && StartsWith(text, "#define ")) {
    EnterStep(PlaceCallDefineLine);
    *entry = DefineFromLine(run.defines, text, output);
    LeaveStep();
    return LineOutcome::Define;
  }
  if (hash && StartsWith(text, "#ifdef ")) return HandleIfdefLine(run.conditions, run.defines, text);
  if (hash && StartsWith(text, "#ifndef ")) return HandleIfndefLine(run.conditions, run.defines, text);
  if (hash && StartsWith(text, "#endif")) return HandleEndifLine(run.conditions, text);
  if (!run.conditions.active) return LineOutcome::LeftOut;
  *entry = SubstituteLine(run.defines, text);
  WriteText(output, text.View());
  EndLine(output);
  CheckFailure(PlaceWriteLine);
  return *entry != 0 ? LineOutcome::Substituted : LineOutcome::Kept;
}

void HandleFileArgument(RunState& run, TextView argument) {
  FileName name;
  name.Assign(argument);  // a file argument names its file by its first 40 characters
  EnterStep(PlaceCallOpenInput);
  OpenInputFile(name, inputFile);
  LeaveStep();
  EnterStep(PlaceCallOpenOutput);
  OpenOutputFile(name, run.outputExtension.View(), outputFile);
  LeaveStep();
  run.fileProcessed = true;
  if constexpr (ObserveLines) Observer::File(FileEvent::Begins, run.conditions);
  EnterStep(PlaceCallProcessFile);
  ProcessFile(run, inputFile, outputFile);
  LeaveStep();
  if constexpr (ObserveLines) Observer::File(FileEvent::Ends, run.conditions);
}

}  // namespace

void StartRunState(RunState& state) {
  state.outputExtension.Assign(Literal("PAS"));
  state.expectExtension = false;
  state.expectDefine = false;
  state.fileProcessed = false;
  ClearDefineTable(state.defines);
  ResetConditionState(state.conditions);
}

void ShowUsage() {
  WriteText(StandardOutput, "usage: KOND [-E ext] [-D defname] flnm [flnm2] [flnm3] ...");
  EndLine(StandardOutput);
  CheckFailure(PlaceUsage);
  if constexpr (ObserveLines) ObserveEnd(RunEnd::Usage, 0, 0, 0);
  EndRun(0);
}

void ProcessFile(RunState& run, TextFile& input, TextFile& output) {
  // What became of each line is told only where runs are observed (the playground); in the console
  // programs no call of the observer is left and the loop is what it would be without it.
  bool atEnd;
  do {
    ReadLine(input, line);
    if constexpr (ObserveLines) Observer::Read(line);
    CheckFailure(PlaceReadLine);
    Counter entry = 0;
    const LineOutcome outcome = HandleLine(run, line, output, &entry);
    if constexpr (ObserveLines) Observer::Tell(outcome, entry, line, run.defines, run.conditions);
    atEnd = AtEndOfInput(input);
    CheckFailure(PlaceEndOfInput);
  } while (!atEnd);
  if constexpr (ObserveLines) Observer::Stopped(input);
  CloseFile(input);
  CheckFailure(PlaceCloseInput);
  CloseFile(output);
  CheckFailure(PlaceCloseOutput);
}

void DefineFromOption(DefineTable& table, TextView name) {
  if constexpr (ObserveLines) {
    const Counter entry = AddDefine(table, name, TextView{"", 0});
    if (entry == TableFull) FailTooManyDefines(nullptr);
    Observer::Define(table, entry, name, TextView{"", 0}, false);
  } else if (AddDefine(table, name, TextView{"", 0}) == TableFull) {
    FailTooManyDefines(nullptr);
  }
}

Counter DefineFromLine(DefineTable& table, const LineBuffer& text, TextFile& output) {
  const Counter entry = HandleDefineLine(table, text);
  if (entry == TableFull) FailTooManyDefines(&output);
  if constexpr (ObserveLines) {
    TextView name;
    TextView value;
    if (entry > 0 && ScanDefineLine(text, &name, &value)) Observer::Define(table, entry, name, value, true);
  }
  return entry;
}

void FailTooManyDefines(TextFile* openOutput) {
  if (openOutput != nullptr) {
    CloseFile(*openOutput);
    CheckFailure(PlaceCloseBeforeLimitMessage);
  }
  WriteText(StandardOutput, "KOND: Maximum # of defines (");
  WriteText(StandardOutput, static_cast<int32_t>(MaxDefines));
  WriteText(StandardOutput, ") exceeded.");
  EndLine(StandardOutput);
  CheckFailure(PlaceTooManyDefinesMessage);
  if constexpr (ObserveLines) ObserveEnd(RunEnd::TooManyDefines, 0, 0, 0);
  EndRun(0);
}

void RunProgram() {
  StartTextFiles();
  RunKond();
}

void RunKond() {
  RunState& run = runState;
  StartArguments();
  StartRunState(run);
  if constexpr (ObserveLines) Observer::Start();
  Counter count = ArgumentCount();
  for (Counter n = 1; n <= count; n = Increment(n)) {
    if constexpr (ObserveLines) Observer::Argument(n);
    TextView argument = Argument(n);
    if (run.expectExtension) {
      if (argument.length > ExtensionLength) ShowUsage();
      run.outputExtension.Assign(argument);
      run.expectExtension = false;
    } else if (run.expectDefine) {
      EnterStep(PlaceCallDefineOption);
      DefineFromOption(run.defines, argument);
      LeaveStep();
      run.expectDefine = false;
    } else if (IsOption(argument, 'e', 'E')) {
      run.expectExtension = true;
    } else if (IsOption(argument, 'd', 'D')) {
      run.expectDefine = true;
    } else {
      HandleFileArgument(run, argument);
    }
  }
  if constexpr (ObserveLines) Observer::Argument(0);
  // An option still waiting for its value is dropped without a message.
  if (!run.fileProcessed) ShowUsage();
  if constexpr (ObserveLines) ObserveEnd(RunEnd::Normal, 0, 0, 0);
  EndRun(0);
}

}  // namespace kond
