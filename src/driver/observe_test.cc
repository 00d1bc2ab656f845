// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What a run tells where runs are observed: its definitions, its lines' facts, its files' ends and how
// it ended. Built only with a core that observes (KOND_OBSERVE), over the scripted platform; this file
// defines the observer's functions and records what they are told.
#include "driver/observe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/places.h"
#include "driver/run.h"
#include "platform/fake/fake_platform.h"

static_assert(kond::ObserveLines, "these tests need a core built with KOND_OBSERVE");

namespace kond {
namespace {

std::string Str(TextView text) { return std::string(text.data, static_cast<size_t>(text.length)); }

struct Define {
  int entry;
  std::string name;
  int nameLength;
  std::string value;
  int valueLength;
  std::string expanded;
  int sameNameAs, keptBy;
  bool replaces;
  int argument, line;
  bool operator==(const Define&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Define& d) {
  return out << "{" << d.entry << " " << d.name << "/" << d.nameLength << " = " << d.value << "/" << d.valueLength
             << " -> " << d.expanded << " same " << d.sameNameAs << " kept by "
             << d.keptBy << (d.replaces ? " replaces" : "") << " at " << d.argument << ":" << d.line << "}";
}

struct Line {
  LineOutcome outcome;
  std::string before, after;
  int lengthAsRead, replacedAt, replacedLength, unreplacedEntry, unreplacedAt;
  LineNote note;
  int tailAt;
  int outputLine, regionStart, depth;
  LineNote partNote;
  int partAt, partLength;
  int entry, nameAt, nameLength;
};

struct End {
  RunEnd end;
  int status;
  int failure;
  Place place;
  int argument, line;
  bool operator==(const End&) const = default;
};
std::ostream& operator<<(std::ostream& out, const End& e) {
  return out << "{" << RunEndNames[static_cast<int>(e.end)] << " status " << e.status << " failure " << e.failure
             << " place " << std::hex << e.place << std::dec << " at " << e.argument << ":" << e.line << "}";
}

struct FileEnd {
  int depth;
  bool active;
  Counter endOfText;
};

std::vector<Define> defines;
std::vector<Line> lines;
std::vector<End> ends;
std::vector<FileEnd> fileEnds;

class ObserveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    defines.clear();
    lines.clear();
    ends.clear();
    fileEnds.clear();
  }
  static int Run(const std::vector<std::string>& argv) {
    fake::SetArguments(argv);
    return fake::RunToExit([] {
      StartRun();
      RunKond();
    });
  }
};

// The run's endings: how each way out is told, with its status and where the run was. The -D before
// a missing file is told, the one after it never is.
TEST_F(ObserveTest, EachEndingIsToldWithWhereTheRunWas) {
  constexpr int WriteFailure = DosTextRules ? 29 : FailureWriteIncomplete;
  std::string many;
  for (int i = 0; i <= MaxDefines; ++i) many += "#define N" + std::to_string(i) + " v\r\n";
  struct Row {
    const char* what;
    std::vector<std::string> argv;
    void (*faults)();
    End end;
    int defined;
  };
  const Row rows[] = {
      {"normal", {"KOND", "-D", "A", "a.c"}, [] {}, {RunEnd::Normal, 0, 0, 0, 0, 0}, 1},
      {"usage, no file", {"KOND", "-D", "A"}, [] {}, {RunEnd::Usage, 0, 0, 0, 0, 0}, 1},
      {"usage, -E too long", {"KOND", "-E", std::string(ExtensionLength + 1, 'L'), "-D", "X", "a.c"}, [] {}, {RunEnd::Usage, 0, 0, 0, 2, 0}, 0},
      {"input name refused", {"KOND", "-D", "A", "missing.c", "-D", "B", "a.c"}, [] {},
       {RunEnd::InputNameRefused, 0, 0, 0, 3, 0}, 1},
      {"output name refused", {"KOND", "a.c"}, [] { fake::FailCall(fake::Call::Create, 1, FailureAccessDenied); },
       {RunEnd::OutputNameRefused, 0, 0, 0, 1, 0}, 0},
      {"201st definition", {"KOND", "a.c", "many.c"}, [] {}, {RunEnd::TooManyDefines, 0, 0, 0, 2, MaxDefines + 1},
       MaxDefines},
      {"same name", {"KOND", "a.c", "-E", "c", "x.c"}, [] {}, {RunEnd::SameName, 0, 0, 0, 4, 0}, 0},
      {"failure reading a line", {"KOND", "a.c"}, [] { fake::FailCall(fake::Call::Read, 1, 30); },
       {RunEnd::Failure, 30, 30, PlaceReadLine, 1, 1}, 0},
      // A refused write is 101, by the DOS rules the system's number.
      {"failure closing the output", {"KOND", "a.c"}, [] { fake::FailCall(fake::Call::Write, 1, 29); },
       {RunEnd::Failure, WriteFailure, WriteFailure, PlaceCloseOutput, 1, 2}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    fake::SetFile("a.c", "one\r\ntwo\r\n");
    fake::SetFile("x.c", "x\r\n");
    fake::SetFile("many.c", many);
    row.faults();
    const int status = Run(row.argv);
    EXPECT_EQ(status, row.end.status);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], row.end);
    EXPECT_EQ(static_cast<int>(defines.size()), row.defined);
  }
}

TEST_F(ObserveTest, DefinitionsTellTheirEntryValueOriginCutsAndEarlierNames) {
  const std::string longName(NameLength + 5, 'N');
  const std::string longValue(ValueLength + 5, 'v');
  fake::SetFile("a.c", "#define " + longName + " " + longValue + "\r\n" +
                           "#define A x A\r\n"
                           "#define\tB 1\r\n"
                           "#define C A-A\r\n"
                           "#define A 2\r\n"
                           "#define\r\n");
  Run({"KOND", "-D", "A", "a.c"});
  const std::vector<Define> expected = {
      {1, "A", 1, "", 0, "", 0, 0, false, 2, 0},
      {2, std::string(NameLength, 'N'), NameLength + 5, std::string(ValueLength, 'v'), ValueLength + 5, std::string(ValueLength, 'v'), 0, 0, true,
       3, 1},
      // Entry 1 has no value: entry 3, the first of the name with one, replaces A from now on.
      {3, "A", 1, "x A", 3, "x A", 1, 0, true, 3, 2},
      // Line 3 is no directive (a tab after "#define"); entry 3 replaces A in the value.
      {4, "C", 1, "A-A", 3, "x A-A", 0, 0, true, 3, 4},
      {5, "A", 1, "2", 1, "2", 1, 3, false, 3, 5},
  };
  EXPECT_EQ(defines, expected);
}

// Which entry replaces a name defined more than once: an earlier entry with a value keeps it (keptBy);
// one without a value does not, and the first later entry with a value replaces. Each row's last
// definition is looked at, and the last line shows what the run did with the name.
TEST_F(ObserveTest, ADefinitionSaysWhichEntryOfItsNameReplaces) {
  struct Row {
    const char* what;
    std::vector<std::string> argv;
    std::string text;
    int sameNameAs, keptBy;
    bool replaces;
    std::string written;
  };
  const Row rows[] = {
      {"-D then a value", {"KOND", "-D", "X", "a.c"}, "#define X 5\r\nX\r\n", 1, 0, true, "5"},
      {"a value then another", {"KOND", "a.c"}, "#define X 5\r\n#define X 6\r\nX\r\n", 1, 1, false, "5"},
      {"-D twice", {"KOND", "-D", "X", "-D", "X", "a.c"}, "X\r\n", 1, 0, false, "X"},
      {"no value, a value, another", {"KOND", "a.c"}, "#define X\r\n#define X 1\r\n#define X 2\r\nX\r\n", 1, 2, false,
       "1"},
      {"a value, then -D after the file", {"KOND", "a.c", "-D", "X", "b.c"}, "#define X 5\r\n", 1, 1, false, "5"},
      {"a name alone", {"KOND", "a.c"}, "#define X 5\r\nX\r\n", 0, 0, true, "5"},
      {"another name", {"KOND", "a.c"}, "#define X 5\r\n#define XY\r\nX XY\r\n", 0, 0, false, "5 XY"},
      // An empty name never replaces, and no entry of another name keeps it.
      {"-D of an empty name", {"KOND", "-D", "", "a.c"}, "X\r\n", 0, 0, false, "X"},
      {"-D X, then an empty name", {"KOND", "-D", "X", "-D", "", "a.c"}, "X\r\n", 0, 0, false, "X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    fake::SetFile("a.c", row.text);
    fake::SetFile("b.c", "X\r\n");
    Run(row.argv);
    ASSERT_FALSE(defines.empty());
    const Define& last = defines.back();
    EXPECT_EQ(last.sameNameAs, row.sameNameAs);
    EXPECT_EQ(last.keptBy, row.keptBy);
    EXPECT_EQ(last.replaces, row.replaces);
    // The output's last line, without its line end.
    std::string out = fake::FileContent(row.argv.back() == "b.c" ? "b.PAS" : "a.PAS");
    out.resize(out.size() - 2);
    EXPECT_EQ(out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1), row.written);
  }
}

TEST_F(ObserveTest, LinesTellTheirLengthTheReplacedWordANameLeftUnreplacedAndNotes) {
  const std::string longLine(LineLength + 45, 'z');
  fake::SetFile("a.c",
                "#define X 1\r\n"
                "#define Y 2\r\n"
                "a X b Y\r\n"
                "X X\r\n"
                "Y a X\r\n" +
                    longLine + "\r\n" +
                    "#ifdef X\r\n"
                    "#endif\r\n"
                    "#endif\r\n"
                    "  #ifdef X\r\n"
                    "#IFDEF X\r\n"
                    "#ifdef\r\n"
                    "#ifdefs are words\r\n"
                    "#ifndef X\r\n");
  // Small reads, so that the dropped excess of the long line spans several of them.
  fake::SetReadBlockLimit(7);
  Run({"KOND", "a.c"});
  struct Want {
    int lengthAsRead, replacedAt, replacedLength, unreplacedEntry, unreplacedAt;
    LineNote note;
  };
  const Want want[] = {
      {11, -1, 0, 0, -1, LineNote::None},
      {11, -1, 0, 0, -1, LineNote::None},
      {7, 2, 1, 2, 6, LineNote::None},  // Y stands after the replaced X
      {3, 0, 1, 0, -1, LineNote::None},  // the same name again is no other name
      {5, 4, 1, 2, 0, LineNote::None},  // the lower entry replaces; the other stands before it
      {LineLength + 45, -1, 0, 0, -1, LineNote::None},
      {8, -1, 0, 0, -1, LineNote::None},
      {6, -1, 0, 0, -1, LineNote::None},  // ends the region just begun
      {6, -1, 0, 0, -1, LineNote::EndifWithoutRegion},
      {10, 9, 1, 0, -1, LineNote::BlankBeforeHash},  // text lines, so X is replaced in them
      {8, 7, 1, 0, -1, LineNote::OtherLetterCase},
      {6, -1, 0, 0, -1, LineNote::NoBlankAfterKeyword},
      {17, -1, 0, 0, -1, LineNote::None},
      {9, -1, 0, 0, -1, LineNote::None},
  };
  ASSERT_EQ(lines.size(), std::size(want));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].before);
    EXPECT_EQ(lines[i].lengthAsRead, want[i].lengthAsRead);
    EXPECT_EQ(lines[i].replacedAt, want[i].replacedAt);
    EXPECT_EQ(lines[i].replacedLength, want[i].replacedLength);
    EXPECT_EQ(lines[i].unreplacedEntry, want[i].unreplacedEntry);
    EXPECT_EQ(lines[i].unreplacedAt, want[i].unreplacedAt);
    EXPECT_EQ(lines[i].note, want[i].note);
  }
  EXPECT_EQ(lines[5].before.size(), static_cast<size_t>(LineLength));
  // One #endif too many, then a region left open at the end: the count is back at 0, left out.
  ASSERT_EQ(fileEnds.size(), 1u);
  EXPECT_EQ(fileEnds[0].depth, 0);
  EXPECT_FALSE(fileEnds[0].active);
}

// A file whose input ends at a 0x1A byte says so at its end, the lines after it unread; a file read
// to the end of its bytes does not.
TEST_F(ObserveTest, AFileEndTellsAnInputEndedAtEndOfText) {
  fake::SetFile("a.c", std::string("one\r\n\x1A") + "two\r\n");
  fake::SetFile("b.c", "x\r\n");
  Run({"KOND", "a.c", "b.c"});
  ASSERT_EQ(fileEnds.size(), 2u);
  EXPECT_EQ(fileEnds[0].endOfText, 6);  // the 0x1A and "two\r\n" were left in the buffer
  EXPECT_EQ(fileEnds[1].endOfText, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].before, "one");
}

// The replaced name's own length is what is masked when the line is looked at again, whatever the
// length of the entries around it: C is still the name left unreplaced.
TEST_F(ObserveTest, TheNameLeftUnreplacedIsFoundBesideAReplacedNameOfAnyLength) {
  fake::SetFile("a.c", "#define A 1\r\n#define LONGNAME 2\r\n#define C 3\r\nA C\r\nC LONGNAME\r\n");
  Run({"KOND", "a.c"});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3].replacedAt, 0);
  EXPECT_EQ(lines[3].replacedLength, 1);
  EXPECT_EQ(lines[3].unreplacedEntry, 3);
  EXPECT_EQ(lines[3].unreplacedAt, 2);
  EXPECT_EQ(lines[4].replacedAt, 2);
  EXPECT_EQ(lines[4].replacedLength, 8);
  EXPECT_EQ(lines[4].unreplacedEntry, 3);
  EXPECT_EQ(lines[4].unreplacedAt, 0);
}

// A "#define " line without a name records nothing: its record has no entry and the line as written is
// the line as read (under the sanitizers, nothing is read of a table entry for it).
TEST_F(ObserveTest, ADefineLineWithoutANameRecordsNothingAndIsToldSo) {
  fake::SetFile("a.c", "#define X 1\r\n#define \r\n#define \t \r\nX\r\n");
  Run({"KOND", "a.c"});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(defines.size(), 1u);
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].outcome, LineOutcome::Define);
    EXPECT_EQ(lines[i].entry, 0);
    EXPECT_EQ(lines[i].after, lines[i].before);
  }
  EXPECT_EQ(lines[1].before, "#define ");
  EXPECT_EQ(fake::FileContent("a.PAS"), "1\r\n");
}

// Where the text behind a replaced name went in the line as written: behind the value, whether the
// value is longer or shorter than the name, and past the line's end when the cut drops it.
TEST_F(ObserveTest, ASubstitutionTellsWhereTheTextBehindTheNameWent) {
  const std::string longValue(ValueLength, 'v');
  const std::string lead(LineLength - 10, '.');
  fake::SetFile("a.c", "#define A 1\r\n#define LONGNAME 2\r\n#define W " + longValue + "\r\nx A y\r\nLONGNAME;\r\n" + lead +
                           " W tail\r\nno name\r\n");
  Run({"KOND", "a.c"});
  ASSERT_EQ(lines.size(), 7u);
  struct Want {
    int replacedAt, replacedLength, tailAt;
  };
  const Want want[] = {{2, 1, 3}, {0, 8, 1}, {LineLength - 9, 1, LineLength - 9 + ValueLength}, {-1, 0, -1}};
  for (size_t i = 3; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].before);
    EXPECT_EQ(lines[i].replacedAt, want[i - 3].replacedAt);
    EXPECT_EQ(lines[i].replacedLength, want[i - 3].replacedLength);
    EXPECT_EQ(lines[i].tailAt, want[i - 3].tailAt);
    if (lines[i].tailAt >= 0 && lines[i].tailAt < static_cast<int>(lines[i].after.size())) {
      EXPECT_EQ(lines[i].after.substr(static_cast<size_t>(lines[i].tailAt)),
                lines[i].before.substr(static_cast<size_t>(lines[i].replacedAt + lines[i].replacedLength)));
    }
  }
  EXPECT_EQ(lines[5].after.size(), static_cast<size_t>(LineLength));
}

TEST_F(ObserveTest, ANoteIsToldForLeftOutLinesToo) {
  fake::SetFile("a.c", "#ifdef NOPE\r\n#Define X 1\r\n#endif\r\n#ifdef NOPE\r\n");
  fake::SetFile("b.c", "#endif\r\n");
  Run({"KOND", "a.c", "b.c"});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].outcome, LineOutcome::LeftOut);
  EXPECT_EQ(lines[1].note, LineNote::OtherLetterCase);
  // The region a.c leaves open carries into b.c, whose #endif ends it.
  ASSERT_EQ(fileEnds.size(), 2u);
  EXPECT_EQ(fileEnds[0].depth, 1);
  EXPECT_FALSE(fileEnds[0].active);
  EXPECT_EQ(fileEnds[1].depth, 0);
  EXPECT_TRUE(fileEnds[1].active);
  EXPECT_EQ(lines[4].outcome, LineOutcome::EndifEndsRegion);
  EXPECT_EQ(lines[4].note, LineNote::None);
}

// The run's model of its lines: each one's number in its output file, the record of the directive that
// began the left-out region it was handled in, and the nesting after it, across two files (the region
// a.c leaves open carries into b.c; b.c's output lines count from 1 again). Run twice, so that nothing
// of the first run carries into the second.
TEST_F(ObserveTest, LinesTellTheirOutputLineTheirRegionAndTheNesting) {
  struct Want {
    LineOutcome outcome;
    int outputLine, regionStart, depth;
    LineNote partNote;
    int partAt, partLength;
  };
  using O = LineOutcome;
  constexpr LineNote None = LineNote::None;
  constexpr LineNote Rest = LineNote::TextAfterEndif;
  const Want want[] = {
      {O::Kept, 1, 0, 0, None, -1, 0},                    // one
      {O::ConditionalLeavesOut, 0, 0, 1, None, -1, 0},    // #ifdef U: begins the region, not in it
      {O::LeftOut, 0, 2, 1, None, -1, 0},                 // x
      {O::ConditionalCounted, 0, 2, 2, None, -1, 0},      // #ifdef V
      {O::Define, 0, 2, 2, None, -1, 0},                  // #define D
      {O::EndifInsideRegion, 0, 2, 1, None, -1, 0},       // #endif }: left out anyway
      {O::EndifEndsRegion, 0, 2, 0, Rest, 6, 2},          // #endif }
      {O::Kept, 2, 0, 0, None, -1, 0},                    // two
      {O::ConditionalKeeps, 0, 0, 1, None, -1, 0},        // #ifndef U
      {O::EndifActive, 0, 0, 0, Rest, 6, 7},              // #endif \t{ x }
      {O::EndifActive, 0, 0, -1, None, -1, 0},            // #endif, blank, tab: nothing after it
      {O::ConditionalLeavesOut, 0, 0, 0, None, -1, 0},    // #ifndef D
      {O::LeftOut, 0, 12, 0, None, -1, 0},                // b.c: y
      {O::EndifEndsRegion, 0, 12, -1, Rest, 6, 1},        // #endif;
      {O::Kept, 1, 0, -1, None, -1, 0},                   // z
  };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    SetUp();
    fake::SetFile("a.c",
                  "one\r\n#ifdef U\r\nx\r\n#ifdef V\r\n#define D\r\n#endif }\r\n#endif }\r\ntwo\r\n#ifndef U\r\n"
                  "#endif \t{ x }\r\n#endif \t\r\n#ifndef D\r\n");
    fake::SetFile("b.c", "y\r\n#endif;\r\nz\r\n");
    Run({"KOND", "a.c", "b.c"});
    ASSERT_EQ(lines.size(), std::size(want));
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i].before);
      EXPECT_EQ(lines[i].outcome, want[i].outcome);
      EXPECT_EQ(lines[i].outputLine, want[i].outputLine);
      EXPECT_EQ(lines[i].regionStart, want[i].regionStart);
      EXPECT_EQ(lines[i].depth, want[i].depth);
      EXPECT_EQ(lines[i].partNote, want[i].partNote);
      EXPECT_EQ(lines[i].partAt, want[i].partAt);
      EXPECT_EQ(lines[i].partLength, want[i].partLength);
    }
    EXPECT_EQ(fake::FileContent("a.PAS"), "one\r\ntwo\r\n");
  }
}

// A name replaced beside "_" or a byte from 0x80 up, on either side, is noted over the replaced name;
// one between other bytes, or beside a letter or digit that keeps it from being replaced, is not.
TEST_F(ObserveTest, ANameReplacedInsideALongerIdentifierIsNotedOverTheName) {
  fake::SetFile("a.c", "#define MAX 1\r\n  MAX_SIZE := 0;\r\n\xC3\x84MAX\r\n(MAX);\r\n_MAX\r\nMAX\x7F\r\n");
  Run({"KOND", "a.c"});
  struct Want {
    LineNote partNote;
    int partAt, partLength;
  };
  const Want want[] = {{LineNote::ReplacedInsideIdentifier, 2, 3},
                       {LineNote::ReplacedInsideIdentifier, 2, 3},
                       {LineNote::None, -1, 0},
                       {LineNote::ReplacedInsideIdentifier, 1, 3},
                       {LineNote::None, -1, 0}};
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].before);
    EXPECT_EQ(lines[i].outcome, LineOutcome::Substituted);
    EXPECT_EQ(lines[i].partNote, want[i - 1].partNote);
    EXPECT_EQ(lines[i].partAt, want[i - 1].partAt);
    EXPECT_EQ(lines[i].partLength, want[i - 1].partLength);
  }
}

// Directives of other preprocessors are text, each told; "#else" by what becomes of both branches.
TEST_F(ObserveTest, ADirectiveKondDoesNotKnowIsToldWhereItStands) {
  fake::SetFile("a.c",
                "#undef A\r\n"
                "#ifndef A\r\n"
                "x\r\n"
                "#else\r\n"
                "#endif\r\n"
                "#ifdef A\r\n"
                "#else\r\n"
                "#include <a.h>\r\n"
                "#endif\r\n"
                "#else\r\n");
  Run({"KOND", "-D", "A", "a.c"});
  const LineNote want[] = {LineNote::UnknownDirective, LineNote::None, LineNote::None, LineNote::ElseLeavesOutBoth,
                           LineNote::None, LineNote::None, LineNote::ElseKeepsBoth, LineNote::UnknownDirective,
                           LineNote::None, LineNote::UnknownDirective};
  ASSERT_EQ(lines.size(), std::size(want));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].before);
    EXPECT_EQ(lines[i].note, want[i]);
  }
  EXPECT_EQ(lines[0].outcome, LineOutcome::Kept);  // written as text
  EXPECT_EQ(lines[3].outcome, LineOutcome::LeftOut);
}

// The name a directive line names: where it stands and its length as KOND takes it; a conditional that
// looked it up tells the first entry of that name (0: not defined).
TEST_F(ObserveTest, ADirectiveLineTellsWhereItsNameStands) {
  const std::string longName(NameLength + 5, 'N');
  fake::SetFile("a.c",
                "#define  X 1\r\n"
                "#ifdef X\r\n"
                "#ifndef \tY\r\n"
                "#endif\r\n"
                "#ifdef Q\r\n"
                "#ifdef X\r\n"
                "#endif\r\n"
                "#endif\r\n"
                "#define " + longName + "\r\n"
                "#ifdef\r\n"
                "#ifdef \r\n"
                "X\r\n");
  Run({"KOND", "-D", "Y", "a.c"});
  struct Want {
    LineOutcome outcome;
    int entry, nameAt, nameLength;
  };
  const Want want[] = {
      {LineOutcome::Define, 2, 9, 1},
      {LineOutcome::ConditionalKeeps, 2, 7, 1},
      {LineOutcome::ConditionalLeavesOut, 1, 9, 1},  // Y is entry 1, from -D
      {LineOutcome::EndifEndsRegion, 0, -1, 0},
      {LineOutcome::ConditionalLeavesOut, 0, 7, 1},   // Q is not defined
      {LineOutcome::ConditionalCounted, 0, 7, 1},     // not looked up, yet it names X
      {LineOutcome::EndifInsideRegion, 0, -1, 0},
      {LineOutcome::EndifEndsRegion, 0, -1, 0},
      {LineOutcome::Define, 3, 8, NameLength},         // cut as the table cuts it
      {LineOutcome::Kept, 0, -1, 0},                   // "#ifdef" alone is text
      {LineOutcome::ConditionalKeeps, 0, -1, 0},       // names nothing
      {LineOutcome::Substituted, 2, -1, 0},
  };
  ASSERT_EQ(lines.size(), std::size(want));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].before);
    EXPECT_EQ(lines[i].outcome, want[i].outcome);
    EXPECT_EQ(lines[i].entry, want[i].entry);
    EXPECT_EQ(lines[i].nameAt, want[i].nameAt);
    EXPECT_EQ(lines[i].nameLength, want[i].nameLength);
  }
}

}  // namespace

// The observer's functions, as the observing program would define them: here they record.
void ObserveFile(FileEvent event, Counter depth, bool active, Counter endOfText) {
  if (event == FileEvent::Ends) fileEnds.push_back({depth, active, endOfText});
}

void ObserveLine(LineOutcome outcome, Counter entry, TextView before, TextView after, const LineFacts& facts) {
  lines.push_back({outcome, Str(before), Str(after), facts.lengthAsRead, facts.replacedAt, facts.replacedLength,
                   facts.unreplacedEntry, facts.unreplacedAt, facts.note, facts.tailAt, facts.outputLine, facts.regionStart,
                   facts.depth, facts.partNote, facts.partAt, facts.partLength, entry, facts.nameAt, facts.nameLength});
}

void ObserveDefine(const DefineFacts& f) {
  defines.push_back({f.entry, Str(f.name), f.nameLength, Str(f.value), f.valueLength, Str(f.expanded), f.sameNameAs,
                     f.keptBy, f.replaces, f.argument, f.line});
}

void ObserveEnd(RunEnd end, int status, uint16_t failure, Place place) {
  ends.push_back({end, status, failure, place, LineObserver<true>::argument, LineObserver<true>::line});
}

}  // namespace kond
