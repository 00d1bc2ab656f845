// The playground's modules (kond.wasm, kond-dos.wasm): the entry the page calls on a fresh instance for
// every run, and the line observer that feeds the page's line view.
#include <stdint.h>

#include "driver/observe.h"
#include "driver/run.h"

extern "C" {
// What became of a line (a LineOutcome) or a file's bounds (a FileEvent), with the line's text as read
// and as written.
__attribute__((import_module("kond"), import_name("observe_line"))) void kond_host_observe_line(
    int32_t event, int32_t entry, const char* before, int32_t beforeLength, const char* after,
    int32_t afterLength);
__attribute__((export_name("kond_run"))) void kond_run();
}

void kond_run() { kond::RunProgram(); }

namespace kond {

void ObserveFile(FileEvent event) { kond_host_observe_line(static_cast<int32_t>(event), 0, "", 0, "", 0); }

void ObserveLine(LineOutcome outcome, Counter entry, TextView before, TextView after) {
  kond_host_observe_line(static_cast<int32_t>(outcome), entry, before.data, before.length, after.data,
                         after.length);
}

}  // namespace kond
