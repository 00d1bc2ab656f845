#include "driver/run.h"

#include "driver/arguments.h"
#include "driver/files.h"
#include "engine/substitute.h"
#include "platform/platform.h"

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

// The line view's seam: tells the platform what became of a line.
inline void Observe(platform::LineEvent event, Counter entry, const LineBuffer& before, const LineBuffer& after) {
  platform::ObserveLine(event, entry, before.data, before.length, after.data, after.length);
}

// What an "#ifdef " or "#ifndef " line did, from the state before and after it.
inline platform::LineEvent ConditionalEvent(bool wasActive, bool isActive) {
  if (!wasActive) return platform::LineEvent::ConditionalCounted;
  return isActive ? platform::LineEvent::ConditionalKeeps : platform::LineEvent::ConditionalLeavesOut;
}

// What an "#endif" line did, from the state before and after it.
inline platform::LineEvent EndifEvent(bool wasActive, bool isActive) {
  if (wasActive) return platform::LineEvent::EndifActive;
  return isActive ? platform::LineEvent::EndifEndsRegion : platform::LineEvent::EndifInsideRegion;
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
  if constexpr (ObserveLines) Observe(platform::LineEvent::FileBegins, 0, line, line);
  bool atEnd;
  do {
    ReadLine(input, line);
    CheckFailure(PlaceReadLine);
    // What the line did is told only where lines are observed (the playground); elsewhere the
    // observing statements compile to nothing.
    [[maybe_unused]] const bool wasActive = run.conditions.active;
    if (StartsWith(line, "#define ")) {
      EnterStep(PlaceCallDefineLine);
      [[maybe_unused]] Counter entry = HandleDefineLine(run.defines, line, &output);
      LeaveStep();
      if constexpr (ObserveLines) Observe(platform::LineEvent::Define, entry, line, line);
    } else if (StartsWith(line, "#ifdef ")) {
      HandleIfdefLine(run.conditions, run.defines, line);
      if constexpr (ObserveLines) Observe(ConditionalEvent(wasActive, run.conditions.active), 0, line, line);
    } else if (StartsWith(line, "#ifndef ")) {
      HandleIfndefLine(run.conditions, run.defines, line);
      if constexpr (ObserveLines) Observe(ConditionalEvent(wasActive, run.conditions.active), 0, line, line);
    } else if (StartsWith(line, "#endif")) {
      HandleEndifLine(run.conditions, line);
      if constexpr (ObserveLines) Observe(EndifEvent(wasActive, run.conditions.active), 0, line, line);
    } else if (run.conditions.active) {
      [[maybe_unused]] LineBuffer before;
      if constexpr (ObserveLines) before = line;
      [[maybe_unused]] Counter entry = SubstituteLine(run.defines, line);
      WriteText(output, line.View());
      EndLine(output);
      CheckFailure(PlaceWriteLine);
      if constexpr (ObserveLines) {
        Observe(entry != 0 ? platform::LineEvent::Substituted : platform::LineEvent::Kept, entry, before, line);
      }
    } else if constexpr (ObserveLines) {
      Observe(platform::LineEvent::LeftOut, 0, line, line);
    }
    atEnd = AtEndOfInput(input);
    CheckFailure(PlaceEndOfInput);
  } while (!atEnd);
  CloseFile(input);
  CheckFailure(PlaceCloseInput);
  CloseFile(output);
  CheckFailure(PlaceCloseOutput);
  if constexpr (ObserveLines) Observe(platform::LineEvent::FileEnds, 0, line, line);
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
