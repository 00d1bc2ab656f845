// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The playground's modules (kond.wasm, kond-dos.wasm): the entry the page calls on a fresh instance for
// every run, the observer that tells the host what the run did, and the module's own answers to the
// host: the names of the numbers it reports, of its line records' fields and its limits
// (kond_vocabulary), the arguments a command line splits into (kond_split), and the part of a name an
// output name keeps (kond_stem).
#include <stddef.h>
#include <stdint.h>

#include "driver/arguments.h"
#include "driver/files.h"
#include "driver/observe.h"
#include "driver/run.h"
#include "engine/word_rules.h"
#include "platform/limits.h"
#include "platform/platform.h"
#include "textio/fixed_string.h"

#define KOND_IMPORT(name) __attribute__((import_module("kond"), import_name(#name)))

// The line records (LineBatch) are written into the module's own memory and handed over a batch at a
// time: observe_lines tells the host that the batch is full. The host takes the records pending (and
// empties the batch) there and whenever else it must have every line so far: before it handles a file's
// bounds or a definition, and once the run is over, however it ended; kond_line_batch tells it where
// the batch is.
namespace kond {

// One line record, in int32 fields: a LineOutcome, the entry, where its texts stand in the batch's
// text (the line as read from textAt for beforeLength bytes; after it, up to textEnd, the line as
// written when that is another text: a substitution, or the value a "#define " line recorded), the
// written text's length, and the LineFacts in their order. The host reads them by their names
// (LineFieldNames, in the vocabulary), never by a number of its own.
enum LineField : int32_t {
  FieldOutcome,
  FieldEntry,
  FieldTextAt,
  FieldBeforeLength,
  FieldTextEnd,
  FieldAfterLength,
  FieldLengthAsRead,
  FieldReplacedAt,
  FieldReplacedLength,
  FieldTailAt,
  FieldUnreplacedEntry,
  FieldUnreplacedAt,
  FieldNote,
  FieldOutputLine,
  FieldRegionStart,
  FieldDepth,
  FieldPartNote,
  FieldPartAt,
  FieldPartLength,
  FieldNameAt,
  FieldNameLength,
  LineFieldCount
};
inline constexpr const char* LineFieldNames[] = {
    "outcome",    "entry",          "textAt",          "beforeLength", "textEnd", "afterLength", "lengthAsRead",
    "replacedAt", "replacedLength", "tailAt", "unreplacedEntry", "unreplacedAt", "note",    "outputLine",  "regionStart",
    "depth",      "partNote",       "partAt",          "partLength",   "nameAt",  "nameLength",
};
static_assert(sizeof LineFieldNames / sizeof LineFieldNames[0] == LineFieldCount, "every field of a line record is named");

// The longest name kond_stem takes: a file's own name in any folder of the host (whose names are far
// longer than FileName holds), named "stemName" among the limits.
inline constexpr int32_t StemRoom = 4096;
static_assert(StemRoom <= 32767, "a name kond_stem takes is counted in a Counter of 16 bits too");

inline constexpr int32_t BatchLines = 2048;
// Room for the texts of BatchLines lines of average length, and at least for one line's two texts.
inline constexpr int32_t BatchText = 128 * 1024;
static_assert(BatchText >= 2 * LineLength, "a line's texts fit an empty batch");

// Where the records pending are: count of them in records (fields int32 fields each), textLength bytes
// of their texts in text. Whoever takes the records sets count and textLength to 0: the host, and the
// module after observe_lines.
struct LineBatch {
  int32_t count;
  int32_t textLength;
  int32_t fields;
  int32_t* records;
  char* text;
};
// The batch's words (32 bits each in the module's memory), by the names the host reads them by
// (BatchFieldNames, in the vocabulary): where each one stands from the batch's start, in words.
inline constexpr const char* BatchFieldNames[] = {"count", "textLength", "fields", "records", "text"};
inline constexpr int32_t BatchFieldAt[] = {
    offsetof(LineBatch, count) / 4,   offsetof(LineBatch, textLength) / 4, offsetof(LineBatch, fields) / 4,
    offsetof(LineBatch, records) / 4, offsetof(LineBatch, text) / 4,
};
static_assert(sizeof BatchFieldNames / sizeof BatchFieldNames[0] == sizeof BatchFieldAt / sizeof BatchFieldAt[0]);
static_assert(sizeof(LineBatch) == 5 * 4, "the batch is five words, pointers 32 bits wide");

}  // namespace kond

extern "C" {
// The line batch is full: the host takes its records.
KOND_IMPORT(observe_lines) void kond_host_observe_lines();
// A file's bounds (a FileEvent), with the nesting count and whether lines are active.
KOND_IMPORT(observe_file) void kond_host_observe_file(int32_t event, int32_t depth, int32_t active,
                                                      int32_t endOfText);
// A definition as it is recorded (DefineFacts, in their order).
KOND_IMPORT(observe_define) void kond_host_observe_define(int32_t entry, const char* name, int32_t nameLength,
                                                          int32_t nameWritten, const char* value,
                                                          int32_t valueLength, int32_t valueWritten,
                                                          const char* expanded, int32_t expandedLength,
                                                          int32_t sameNameAs, int32_t keptBy, int32_t replaces,
                                                          int32_t argument, int32_t line);
// How the run ends (a RunEnd), just before it does, and where: the argument and the line of its file.
KOND_IMPORT(observe_end) void kond_host_observe_end(int32_t end, int32_t status, int32_t failure, int32_t place,
                                                    int32_t argument, int32_t line);
// One name of the vocabulary: its group, its name and its number.
KOND_IMPORT(vocabulary_word) void kond_host_vocabulary_word(const char* group, int32_t groupLength,
                                                            const char* name, int32_t nameLength, int32_t value);
// One argument of the command line kond_split splits.
KOND_IMPORT(argument) void kond_host_argument(const char* text, int32_t length);
// The name kond_stem looks at: copied to `to` (room for capacity bytes); its length, or -1 when it
// does not fit.
KOND_IMPORT(stem_name) int32_t kond_host_stem_name(char* to, int32_t capacity);

__attribute__((export_name("kond_run"))) void kond_run();
__attribute__((export_name("kond_line_batch"))) kond::LineBatch* kond_line_batch();
__attribute__((export_name("kond_vocabulary"))) void kond_vocabulary();
__attribute__((export_name("kond_split"))) void kond_split();
__attribute__((export_name("kond_stem"))) int32_t kond_stem();
}

void kond_run() { kond::RunProgram(); }

namespace kond {
namespace {

using Observer = LineObserver<true>;

int32_t batchRecords[BatchLines][LineFieldCount];
char batchText[BatchText];
LineBatch batch{0, 0, LineFieldCount, batchRecords[0], batchText};

// Appends text to the batch's text, which has room for it.
void Keep(TextView text) {
  char* to = batchText + batch.textLength;
  for (Counter i = 0; i < text.length; ++i) to[i] = text.data[i];
  batch.textLength += text.length;
}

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

void ObserveFile(FileEvent event, Counter depth, bool active, Counter endOfText) {
  kond_host_observe_file(static_cast<int32_t>(event), depth, active ? 1 : 0, endOfText);
}

void ObserveLine(LineOutcome outcome, Counter entry, TextView before, TextView after, const LineFacts& facts) {
  if (batch.count == BatchLines || batch.textLength > BatchText - 2 * LineLength) {
    kond_host_observe_lines();
    batch.count = 0;
    batch.textLength = 0;
  }
  int32_t* record = batchRecords[batch.count];
  record[FieldOutcome] = static_cast<int32_t>(outcome);
  record[FieldEntry] = entry;
  record[FieldTextAt] = batch.textLength;
  record[FieldBeforeLength] = before.length;
  Keep(before);
  const bool written = outcome == LineOutcome::Substituted || (outcome == LineOutcome::Define && entry > 0);
  if (written) Keep(after);
  record[FieldTextEnd] = batch.textLength;
  record[FieldAfterLength] = after.length;
  record[FieldLengthAsRead] = facts.lengthAsRead;
  record[FieldReplacedAt] = facts.replacedAt;
  record[FieldReplacedLength] = facts.replacedLength;
  record[FieldTailAt] = facts.tailAt;
  record[FieldUnreplacedEntry] = facts.unreplacedEntry;
  record[FieldUnreplacedAt] = facts.unreplacedAt;
  record[FieldNote] = static_cast<int32_t>(facts.note);
  record[FieldOutputLine] = facts.outputLine;
  record[FieldRegionStart] = facts.regionStart;
  record[FieldDepth] = facts.depth;
  record[FieldPartNote] = static_cast<int32_t>(facts.partNote);
  record[FieldPartAt] = facts.partAt;
  record[FieldPartLength] = facts.partLength;
  record[FieldNameAt] = facts.nameAt;
  record[FieldNameLength] = facts.nameLength;
  batch.count += 1;
}

void ObserveDefine(const DefineFacts& facts) {
  kond_host_observe_define(facts.entry, facts.name.data, facts.name.length, facts.nameLength, facts.value.data,
                           facts.value.length, facts.valueLength, facts.expanded.data, facts.expanded.length,
                           facts.sameNameAs, facts.keptBy, facts.replaces ? 1 : 0, facts.argument, facts.line);
}

void ObserveEnd(RunEnd end, int status, uint16_t failure, Place place) {
  kond_host_observe_end(static_cast<int32_t>(end), status, failure, static_cast<int32_t>(place),
                        Observer::argument, Observer::line);
}

}  // namespace kond

kond::LineBatch* kond_line_batch() { return &kond::batch; }

void kond_vocabulary() {
  using namespace kond;
  Words("event", EventNames);
  Words("end", RunEndNames);
  Words("note", LineNoteNames);
  Words("lineField", LineFieldNames);
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof BatchFieldAt / sizeof BatchFieldAt[0]); ++i) {
    Word("batchField", BatchFieldNames[i], BatchFieldAt[i]);
  }
  Word("handle", "standardInput", static_cast<int32_t>(platform::StandardInputHandle()));
  Word("handle", "standardOutput", static_cast<int32_t>(platform::StandardOutputHandle()));
  Word("command", "split", platform::CommandLine::Split);
  Word("command", "windowsText", platform::CommandLine::WindowsText);
  Word("command", "dosTail", platform::CommandLine::DosTail);
  Word("limit", "defines", MaxDefines);
  Word("limit", "name", NameLength);
  Word("limit", "value", ValueLength);
  Word("limit", "line", LineLength);
  Word("limit", "fileName", FileNameLength);
  Word("limit", "extension", ExtensionLength);
  Word("limit", "dosTail", DosTailLength);
  Word("limit", "commandRoom", CommandLineRoom);
  Word("limit", "stemName", StemRoom);
  // The bytes that make up words (the others are boundaries): what a whole word is, for the host.
  for (int32_t c = 0; c < 256; ++c) {
    if (IsWordChar(static_cast<unsigned char>(c))) Word("wordByte", "byte", c);
  }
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

// How many bytes of the name the host hands over (its stem_name import) an output name made from it
// keeps, before the output extension; -1 when the name is longer than StemRoom.
int32_t kond_stem() {
  using namespace kond;
  static char name[StemRoom];
  const int32_t length = kond_host_stem_name(name, StemRoom);
  if (length < 0 || length > StemRoom) return -1;
  return StemLength(TextView{name, static_cast<Counter>(length)});
}
