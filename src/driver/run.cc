#include "driver/run.h"

#include "driver/arguments.h"
#include "driver/files.h"
#include "engine/substitute.h"

namespace kond {

RunState runState;

namespace {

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

void HandleFileArgument(TextView argument) {
  FileName name;
  name.Assign(argument);  // a file argument names its file by its first 40 characters
  EnterStep(PlaceCallOpenInput);
  OpenInputFile(name, inputFile);
  LeaveStep();
  EnterStep(PlaceCallOpenOutput);
  OpenOutputFile(name, outputFile);
  LeaveStep();
  runState.fileProcessed = true;
  EnterStep(PlaceCallProcessFile);
  ProcessFile(inputFile, outputFile);
  LeaveStep();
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
  EndRun(0);
}

void ProcessFile(TextFile& input, TextFile& output) {
  RunState& run = runState;
  bool atEnd;
  do {
    ReadLine(input, line);
    CheckFailure(PlaceReadLine);
    // Only a line that begins with "#" can be a directive.
    const bool hash = line.length > 0 && line.data[0] == '#';
    if (hash && StartsWith(line, "#define ")) {
      EnterStep(PlaceCallDefineLine);
      HandleDefineLine(run.defines, line, &output);
      LeaveStep();
    } else if (hash && StartsWith(line, "#ifdef ")) {
      HandleIfdefLine(run.conditions, run.defines, line);
    } else if (hash && StartsWith(line, "#ifndef ")) {
      HandleIfndefLine(run.conditions, run.defines, line);
    } else if (hash && StartsWith(line, "#endif")) {
      HandleEndifLine(run.conditions, line);
    } else if (run.conditions.active) {
      SubstituteLine(run.defines, line);
      WriteText(output, line.View());
      EndLine(output);
      CheckFailure(PlaceWriteLine);
    }
    atEnd = AtEndOfInput(input);
    CheckFailure(PlaceEndOfInput);
  } while (!atEnd);
  CloseFile(input);
  CheckFailure(PlaceCloseInput);
  CloseFile(output);
  CheckFailure(PlaceCloseOutput);
}

void RunKond() {
  RunState& run = runState;
  StartArguments();
  StartRunState(run);
  Counter count = ArgumentCount();
  for (Counter n = 1; n <= count; n = Increment(n)) {
    TextView argument = Argument(n);
    if (run.expectExtension) {
      if (argument.length > 3) ShowUsage();
      run.outputExtension.Assign(argument);
      run.expectExtension = false;
    } else if (run.expectDefine) {
      EnterStep(PlaceCallDefineOption);
      AddDefine(run.defines, argument, TextView{"", 0});
      LeaveStep();
      run.expectDefine = false;
    } else if (IsOption(argument, 'e', 'E')) {
      run.expectExtension = true;
    } else if (IsOption(argument, 'd', 'D')) {
      run.expectDefine = true;
    } else {
      HandleFileArgument(argument);
    }
  }
  // An option still waiting for its value is dropped without a message.
  if (!run.fileProcessed) ShowUsage();
  EndRun(0);
}

}  // namespace kond
