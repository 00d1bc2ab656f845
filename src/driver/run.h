// The run: its state, the argument walk and the per-file line loop.
#pragma once

#include "engine/conditions.h"
#include "engine/define_table.h"
#include "textio/fixed_string.h"
#include "textio/text_file.h"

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

extern RunState runState;

void StartRunState(RunState& state);
// Walks the arguments and ends the run; never returns.
[[noreturn]] void RunKond();
[[noreturn]] void ShowUsage();
// The line loop for one file argument; closes both files before it returns.
void ProcessFile(TextFile& input, TextFile& output);

// Places of the checking steps, as the failure report shows them.
enum : Place {
  PlaceReadLine = 0x00010001,
  PlaceWriteLine = 0x00010002,
  PlaceEndOfInput = 0x00010003,
  PlaceCloseInput = 0x00010004,
  PlaceCloseOutput = 0x00010005,
  PlaceUsage = 0x00010006,
  PlaceInputPrompt = 0x00010011,
  PlaceInputAnswer = 0x00010012,
  PlaceOutputPrompt = 0x00010013,
  PlaceOutputAnswer = 0x00010014,
  PlaceSameName = 0x00010015,
  // Enclosing steps: where the walk calls the steps above.
  PlaceCallOpenInput = 0x00010101,
  PlaceCallOpenOutput = 0x00010102,
  PlaceCallProcessFile = 0x00010103,
  PlaceCallDefineOption = 0x00010104,
  PlaceCallDefineLine = 0x00010105,
};

}  // namespace kond
