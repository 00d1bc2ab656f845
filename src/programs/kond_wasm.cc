// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The playground's modules (kond.wasm, kond-dos.wasm): the entry the page calls on a fresh instance for
// every run, the observer that tells the host what the run did, and the module's own answers to the
// host: the names of the numbers it reports and the limits (kond_vocabulary), and the arguments a
// command line splits into (kond_split).
#include <stdint.h>

#include "driver/arguments.h"
#include "driver/observe.h"
#include "driver/run.h"
#include "platform/limits.h"
#include "textio/fixed_string.h"

#define KOND_IMPORT(name) __attribute__((import_module("kond"), import_name(#name)))

extern "C" {
// What became of a line (a LineOutcome) with its text as read and as written and its facts
// (LineFacts, in their order).
KOND_IMPORT(observe_line) void kond_host_observe_line(int32_t event, int32_t entry, const char* before,
                                                      int32_t beforeLength, const char* after, int32_t afterLength,
                                                      int32_t lengthAsRead, int32_t replacedAt,
                                                      int32_t replacedLength, int32_t unreplacedEntry,
                                                      int32_t unreplacedAt, int32_t note);
// A file's bounds (a FileEvent), with the nesting count and whether lines are active.
KOND_IMPORT(observe_file) void kond_host_observe_file(int32_t event, int32_t depth, int32_t active);
// A definition as it is recorded (DefineFacts, in their order).
KOND_IMPORT(observe_define) void kond_host_observe_define(int32_t entry, const char* name, int32_t nameLength,
                                                          int32_t nameWritten, const char* value,
                                                          int32_t valueLength, int32_t valueWritten,
                                                          const char* expanded, int32_t expandedLength,
                                                          int32_t sameNameAs, int32_t argument, int32_t line);
// How the run ends (a RunEnd), just before it does, and where: the argument and the line of its file.
KOND_IMPORT(observe_end) void kond_host_observe_end(int32_t end, int32_t status, int32_t failure, int32_t place,
                                                    int32_t argument, int32_t line);
// One name of the vocabulary: its group, its name and its number.
KOND_IMPORT(vocabulary_word) void kond_host_vocabulary_word(const char* group, int32_t groupLength,
                                                            const char* name, int32_t nameLength, int32_t value);
// One argument of the command line kond_split splits.
KOND_IMPORT(argument) void kond_host_argument(const char* text, int32_t length);

__attribute__((export_name("kond_run"))) void kond_run();
__attribute__((export_name("kond_vocabulary"))) void kond_vocabulary();
__attribute__((export_name("kond_split"))) void kond_split();
}

void kond_run() { kond::RunProgram(); }

namespace kond {
namespace {

using Observer = LineObserver<true>;

void Word(const char* group, const char* name, int32_t value) {
  const TextView g = Literal(group);
  const TextView n = Literal(name);
  kond_host_vocabulary_word(g.data, g.length, n.data, n.length, value);
}

template <int N>
void Words(const char* group, const char* const (&names)[N]) {
  for (int32_t i = 0; i < N; ++i) Word(group, names[i], i);
}

}  // namespace

void ObserveFile(FileEvent event, Counter depth, bool active) {
  kond_host_observe_file(static_cast<int32_t>(event), depth, active ? 1 : 0);
}

void ObserveLine(LineOutcome outcome, Counter entry, TextView before, TextView after, const LineFacts& facts) {
  kond_host_observe_line(static_cast<int32_t>(outcome), entry, before.data, before.length, after.data,
                         after.length, facts.lengthAsRead, facts.replacedAt, facts.replacedLength,
                         facts.unreplacedEntry, facts.unreplacedAt, static_cast<int32_t>(facts.note));
}

void ObserveDefine(const DefineFacts& facts) {
  kond_host_observe_define(facts.entry, facts.name.data, facts.name.length, facts.nameLength, facts.value.data,
                           facts.value.length, facts.valueLength, facts.expanded.data, facts.expanded.length,
                           facts.sameNameAs, facts.argument, facts.line);
}

void ObserveEnd(RunEnd end, int status, uint16_t failure, Place place) {
  kond_host_observe_end(static_cast<int32_t>(end), status, failure, static_cast<int32_t>(place),
                        Observer::argument, Observer::line);
}

}  // namespace kond

void kond_vocabulary() {
  using namespace kond;
  Words("event", EventNames);
  Words("end", RunEndNames);
  Words("note", LineNoteNames);
  Word("limit", "defines", MaxDefines);
  Word("limit", "name", NameLength);
  Word("limit", "value", ValueLength);
  Word("limit", "line", LineLength);
  Word("limit", "fileName", FileNameLength);
  Word("limit", "extension", ExtensionLength);
  Word("limit", "dosTail", DosTailLength);
  Word("limit", "commandRoom", CommandLineRoom);
  Word("failure", "fileNotFound", FailureFileNotFound);
  Word("failure", "pathNotFound", FailurePathNotFound);
  Word("failure", "tooManyOpenFiles", FailureTooManyOpenFiles);
  Word("failure", "accessDenied", FailureAccessDenied);
  Word("failure", "invalidHandle", FailureInvalidHandle);
  Word("failure", "writeIncomplete", FailureWriteIncomplete);
  Word("failure", "notOpen", FailureNotOpen);
  Word("failure", "notOpenForReading", FailureNotOpenForReading);
  Word("failure", "notOpenForWriting", FailureNotOpenForWriting);
  Word("failure", "deviceFirst", FailureDeviceFirst);
  Word("failure", "deviceLast", FailureDeviceLast);
  Word("failure", "nameTooLong", FailureNameTooLong);
}

// Splits the command line that the host hands over (its command_line imports, as for a run) the way
// the run does, and hands each argument back.
void kond_split() {
  using namespace kond;
  StartArguments();
  const Counter count = ArgumentCount();
  for (Counter n = 1; n <= count; n = Increment(n)) {
    const TextView argument = Argument(n);
    kond_host_argument(argument.data, argument.length);
  }
}
