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

// The line view's seam: what the observing build remembers about the line being handled (the state
// and the text before it, the entry a handler reported) and how it tells the platform what became of
// the line. A template, so that only the build that observes lines instantiates any of it.
template <bool Observing>
struct LineObserver {
  static inline bool wasActive;
  static inline Counter entry;
  static inline LineBuffer before;

  static void Tell(platform::LineEvent event, const LineBuffer& read, const LineBuffer& written) {
    platform::ObserveLine(event, entry, read.data, read.length, written.data, written.length);
    entry = 0;
  }
  static void Tell(platform::LineEvent event, const LineBuffer& text) { Tell(event, text, text); }

  // What an "#ifdef " or "#ifndef " line did, from the state before and after it.
  static platform::LineEvent Conditional(bool isActive) {
    if (!wasActive) return platform::LineEvent::ConditionalCounted;
    return isActive ? platform::LineEvent::ConditionalKeeps : platform::LineEvent::ConditionalLeavesOut;
  }

  // What an "#endif" line did, from the state before and after it.
  static platform::LineEvent Endif(bool isActive) {
    if (wasActive) return platform::LineEvent::EndifActive;
    return isActive ? platform::LineEvent::EndifEndsRegion : platform::LineEvent::EndifInsideRegion;
  }
};
using Observer = LineObserver<ObserveLines>;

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
  // What became of each line is told only where lines are observed (the playground); in the console
  // programs every observing statement is discarded and the loop is what it would be without them.
  if constexpr (ObserveLines) Observer::Tell(platform::LineEvent::FileBegins, line);
  bool atEnd;
  do {
    ReadLine(input, line);
    CheckFailure(PlaceReadLine);
    if constexpr (ObserveLines) Observer::wasActive = run.conditions.active;
    // Only a line that begins with "#" can be a directive.
    const bool hash = line.length > 0 && line.data[0] == '#';
    if (hash && StartsWith(line, "#define ")) {
      EnterStep(PlaceCallDefineLine);
      if constexpr (ObserveLines) {
        Observer::entry = HandleDefineLine(run.defines, line, &output);
      } else {
        HandleDefineLine(run.defines, line, &output);
      }
      LeaveStep();
      if constexpr (ObserveLines) Observer::Tell(platform::LineEvent::Define, line);
    } else if (hash && StartsWith(line, "#ifdef ")) {
      HandleIfdefLine(run.conditions, run.defines, line);
      if constexpr (ObserveLines) Observer::Tell(Observer::Conditional(run.conditions.active), line);
    } else if (hash && StartsWith(line, "#ifndef ")) {
      HandleIfndefLine(run.conditions, run.defines, line);
      if constexpr (ObserveLines) Observer::Tell(Observer::Conditional(run.conditions.active), line);
    } else if (hash && StartsWith(line, "#endif")) {
      HandleEndifLine(run.conditions, line);
      if constexpr (ObserveLines) Observer::Tell(Observer::Endif(run.conditions.active), line);
    } else if (run.conditions.active) {
      if constexpr (ObserveLines) {
        Observer::before = line;
        Observer::entry = SubstituteLine(run.defines, line);
      } else {
        SubstituteLine(run.defines, line);
      }
      WriteText(output, line.View());
      EndLine(output);
      CheckFailure(PlaceWriteLine);
      if constexpr (ObserveLines) {
        Observer::Tell(Observer::entry != 0 ? platform::LineEvent::Substituted : platform::LineEvent::Kept,
                       Observer::before, line);
      }
    } else if constexpr (ObserveLines) {
      Observer::Tell(platform::LineEvent::LeftOut, line);
    }
    atEnd = AtEndOfInput(input);
    CheckFailure(PlaceEndOfInput);
  } while (!atEnd);
  CloseFile(input);
  CheckFailure(PlaceCloseInput);
  CloseFile(output);
  CheckFailure(PlaceCloseOutput);
  if constexpr (ObserveLines) Observer::Tell(platform::LineEvent::FileEnds, line);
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
