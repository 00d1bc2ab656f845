// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "driver/run.h"

#include "driver/arguments.h"
#include "driver/files.h"
#include "driver/observe.h"
#include "driver/places.h"
#include "engine/directives.h"
#include "engine/substitute.h"

namespace kond {
namespace {

RunState runState;

// The two files of the current file argument, and the line being handled where it cannot be kept as a
// view into the input's buffer.
TextFile inputFile;
TextFile outputFile;
LineBuffer line;

// The directive's first characters are compared as the constants they are.
[[gnu::always_inline]] inline bool StartsWith(TextView text, const Directive& directive) {
  if (text.length < directive.length) return false;
  for (Counter i = 0; i < directive.length; ++i) {
    if (text.data[i] != directive.text[i]) return false;
  }
  return true;
}

bool IsOption(TextView argument, char lower, char upper) {
  return argument.length >= 2 && argument.data[0] == '-' &&
         (argument.data[1] == lower || argument.data[1] == upper);
}

using Observer = LineObserver<ObserveLines>;

// Handles one line as read; says what became of it and, in *done, the entry that a "#define " line
// recorded or the substitution made (entry 0 for none).
inline LineOutcome HandleLine(RunState& run, TextView text, TextFile& output, Substitution* done) {
  // Only a line that begins with "#" can be a directive; a left-out line is looked at no further.
  if (text.length > 0 && text.data[0] == '#') {
    if (StartsWith(text, DefineDirective)) {
      EnterStep(PlaceCallDefineLine);
      done->entry = DefineFromLine(run.defines, text, output);
      LeaveStep();
      return LineOutcome::Define;
    }
    if (StartsWith(text, IfdefDirective)) return HandleIfdefLine(run.conditions, run.defines, text);
    if (StartsWith(text, IfndefDirective)) return HandleIfndefLine(run.conditions, run.defines, text);
    if (StartsWith(text, EndifDirective)) return HandleEndifLine(run.conditions, text);
  }
  if (!run.conditions.active) return LineOutcome::LeftOut;
  // The line is written in one step: as it is, or the text before the name, the value and the rest.
  *done = FindSubstitution(run.defines, text);
  if (done->entry == 0) {
    WriteLine(output, text);
  } else {
    const SubstitutedLine pieces = PiecesOf(run.defines, text, *done);
    WriteLine(output, pieces.head, pieces.value, pieces.tail);
  }
  CheckFailure(PlaceWriteLine);
  return done->entry != 0 ? LineOutcome::Substituted : LineOutcome::Kept;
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
    const LineRead read = ReadLineView(input, line);
    const TextView text = read.text;
    const int32_t dropped = read.dropped;
    if constexpr (ObserveLines) Observer::Read(text, dropped);
    CheckFailure(PlaceReadLine);
    Substitution done{0, 0};
    const LineOutcome outcome = HandleLine(run, text, output, &done);
    if constexpr (ObserveLines) Observer::Tell(outcome, done, run.defines, run.conditions);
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

Counter DefineFromLine(DefineTable& table, TextView text, TextFile& output) {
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
  StartRun();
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
