// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "driver/run.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "driver/arguments.h"
#include "driver/files.h"
#include "platform/fake/fake_platform.h"
#include "platform/limits.h"

namespace kond {
namespace {

std::string Text(const FileName& name) { return std::string(name.data, name.length); }

FileName Name(const std::string& text) {
  FileName name;
  name.Assign(TextView{text.data(), static_cast<Counter>(text.size())});
  return name;
}

TEST(DeriveOutputName, ReplacesEverythingFromTheFirstDot) {
  struct Row {
    std::string name, extension, derived;
  };
  const std::vector<Row> rows = {
      {"a.c", "PAS", "a.PAS"},
      {"a.b.c", "PAS", "a.PAS"},
      {"noext", "PAS", "noext.PAS"},
      {"a.", "PAS", "a.PAS"},
      {"dir.old\\a.c", "PAS", "dir.PAS"},
      {".\\a.c", "PAS", ".PAS"},
      {"a.c", ".X", "a.X"},
      {"a.c", "-D", "a.-D"},
      {"a.c", "", "a"},
      {std::string(FileNameLength, 'n'), "PAS", std::string(FileNameLength, 'n')},
      {std::string(FileNameLength - 2, 'n'), "PAS", std::string(FileNameLength - 2, 'n') + ".P"},
      {"x.C", "C", "x.C"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + " with " + row.extension);
    TextView extension{row.extension.data(), static_cast<Counter>(row.extension.size())};
    EXPECT_EQ(Text(DeriveOutputName(Name(row.name), extension)), row.derived);
  }
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
  // Runs the program to its end; returns the exit status.
  static int Run() {
    return fake::RunToExit([] {
      StartRun();
      RunKond();
    });
  }
  static std::string Out() { return fake::StandardOutputText(); }
};

const char* const Usage = "usage: KOND [-E ext] [-D defname] flnm [flnm2] [flnm3] ...\r\n";

TEST_F(RunTest, CommandLinesOfEachKindReachTheWalk) {
  fake::SetFile("a.c", "#ifdef X\r\nx\r\n#endif\r\ny\r\n");
  struct Row {
    const char* what;
    void (*set)();
  };
  const Row rows[] = {
      {"split", [] { fake::SetArguments({"KOND", "-D", "X", "-E", "OUT", "a.c"}); }},
      {"windows text", [] { fake::SetWindowsCommandLine("kond.exe  -D \"X\" -E OUT\ta.c"); }},
      {"dos tail", [] { fake::SetDosTail(" -D X -E OUT\ta.c"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The DOS build is never handed a Windows command line and keeps no room to split one.
    if (DosTextRules && std::string(row.what) == "windows text") continue;
    fake::Reset();
    fake::SetFile("a.c", "#ifdef X\r\nx\r\n#endif\r\ny\r\n");
    row.set();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fake::FileContent("a.OUT"), "x\r\ny\r\n");
    EXPECT_EQ(Out(), "");
  }
}

TEST_F(RunTest, NoFileArgumentShowsTheUsage) {
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"KOND"}, {"KOND", "-D"}, {"KOND", "-Exyz", "a.c"}, {"KOND", "-E", std::string(ExtensionLength + 1, 'L'), "a.c"}}) {
    fake::Reset();
    fake::SetFile("a.c", "x");
    fake::SetArguments(argv);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Out(), Usage);
    EXPECT_FALSE(fake::FileExists("a.PAS"));
  }
}

// The Windows split stores the arguments back to back, so a lone "-" is followed in memory by the
// next argument's first letter; it is still a file name, whatever that letter is.
TEST_F(RunTest, ALoneMinusOnAWindowsCommandLineIsAFileName) {
  if (DosTextRules) GTEST_SKIP() << "the DOS build is never handed a Windows command line";
  for (const std::string next : {"e", "E", "d", "D"}) {
    SCOPED_TRACE(next);
    fake::Reset();
    fake::SetFile("-", "minus\r\n");
    fake::SetFile(next + ".c", "next\r\n");
    fake::SetWindowsCommandLine("KOND.EXE - " + next + ".c");
    StartArguments();
    ASSERT_EQ(ArgumentCount(), 2);
    ASSERT_EQ(Argument(1).data + 1, Argument(2).data) << "the split no longer stores them back to back";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(fake::FileContent("-.PAS"), "minus\r\n");
    EXPECT_EQ(fake::FileContent(next + ".PAS"), "next\r\n");
  }
}

// The playground hands its module command lines of up to CommandLineRoom bytes as one text, more than
// a Windows command line holds: every argument of the longest is kept, whole.
TEST_F(RunTest, TheLongestCommandLineTextKeepsEveryArgument) {
  if (DosTextRules) GTEST_SKIP() << "the DOS build is never handed a Windows command line";
  struct Row {
    const char* what;
    std::string argument;  // repeated, each followed by a blank, to the room's end
  };
  for (const Row& row : {Row{"one-letter arguments", "a"}, Row{"file names", "f00001.src"}}) {
    SCOPED_TRACE(row.what);
    fake::Reset();
    std::string text = "KOND.EXE ";
    Counter count = 0;
    while (text.size() + row.argument.size() + 1 < static_cast<size_t>(CommandLineRoom)) {
      text += row.argument + " ";
      ++count;
    }
    ASSERT_GT(text.size(), 32768u);
    fake::SetWindowsCommandLine(text);
    StartArguments();
    ASSERT_EQ(ArgumentCount(), count);
    for (Counter n : {Counter{1}, count}) EXPECT_EQ(std::string(Argument(n).data, Argument(n).length), row.argument);
  }
}

TEST_F(RunTest, AnEmptyArgumentVectorShowsTheUsage) {
  // A program can be started with no arguments at all, not even its own name.
  fake::SetArguments({});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Out(), Usage);
}

TEST_F(RunTest, StateCarriesAcrossFiles) {
  fake::SetFile("a.c", "#define V 1\r\n#ifdef NOPE\r\nhidden\r\n");
  fake::SetFile("b.c", "V dropped\r\n#endif\r\nV kept\r\n");
  fake::SetArguments({"KOND", "a.c", "b.c"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake::FileContent("a.PAS"), "");
  EXPECT_EQ(fake::FileContent("b.PAS"), "1 kept\r\n");
}

TEST_F(RunTest, PromptsAskUntilANameWorks) {
  fake::SetFile("real.c", "r\r\n");
  fake::SetStandardInput("gone.c\r\nreal.c\r\n");
  fake::SetArguments({"KOND", "missing.c"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Out(),
            "Input file missing.c cannot be opened. Enter new filename: "
            "Input file gone.c cannot be opened. Enter new filename: ");
  EXPECT_EQ(fake::FileContent("missing.PAS"), "r\r\n");
}

TEST_F(RunTest, TheOutputIsNeverCreatedOverTheOpenInput) {
  // -E with a name that derives to another spelling the platform takes as the same file.
  fake::SetFile("x.PAS", "keep\r\n");
  fake::SetStandardInput("other.txt\r\n");
  fake::SetArguments({"KOND", "x.PAS", "x.PAS"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Out(), "ZKOND: Input and output filenames (x.PAS) are same.\r\n");
  EXPECT_EQ(fake::FileContent("x.PAS"), "keep\r\n");
}

TEST_F(RunTest, AFailedWriteEndsTheRunWithItsReport) {
  fake::SetFile("a.c", "line\r\n");
  fake::FailCall(fake::Call::Write, 1, 28);
  fake::SetArguments({"KOND", "a.c"});
  int status = Run();
  if (DosTextRules) {
    EXPECT_EQ(status, 28);
    EXPECT_EQ(Out(), "Runtime error 028 at 0001:0005.\r\n");
  } else {
    EXPECT_EQ(status, 101);
    EXPECT_EQ(Out(),
              "Runtime error 101 at 0x00010005\r\n  0x00010005\r\n  0x00010103\r\n\r\n");
  }
}

// Each step that a user can reach, failed: the whole report names that step's own place and the steps
// around it, innermost first (by the DOS rules the report is one line, the place alone). No two places
// share a number. Standard output is the console, so that every message reaches the system at once.
TEST_F(RunTest, EveryFailingStepReportsItsOwnPlace) {
  const std::string lines200 = std::string(200, 'x') + "\r\n" + std::string(200, 'y') + "\r\n";
  std::string definesPastLimit;
  for (int i = 0; i <= MaxDefines; ++i) definesPastLimit += "#define N" + std::to_string(i) + "\r\n";
  std::vector<std::string> dashDPastLimit = {"KOND"};
  for (int i = 0; i <= MaxDefines; ++i) dashDPastLimit.insert(dashDPastLimit.end(), {"-D", "X"});
  dashDPastLimit.push_back("a.c");
  struct Row {
    const char* step;
    std::map<std::string, std::string> files;
    std::vector<std::string> argv;
    std::vector<std::tuple<fake::Call, int, uint16_t>> faults;
    int status, dosStatus;
    std::string report, dosReport;
  };
  using fake::Call;
  const Row rows[] = {
      {"reading a line", {{"a.c", "x\r\n"}}, {"KOND", "a.c"}, {{Call::Read, 1, 29}}, 29, 29,
       "Runtime error 29 at 0x00010001\r\n  0x00010001\r\n  0x00010103\r\n\r\n",
       "Runtime error 029 at 0001:0001.\r\n"},
      {"writing a line", {{"a.c", lines200}}, {"KOND", "a.c"}, {{Call::Write, 1, 29}}, 101, 29,
       "Runtime error 101 at 0x00010002\r\n  0x00010002\r\n  0x00010103\r\n\r\n",
       "Runtime error 029 at 0001:0002.\r\n"},
      {"the end-of-input test", {{"a.c", "x\r\n"}}, {"KOND", "a.c"}, {{Call::Read, 2, 29}}, 29, 29,
       "Runtime error 29 at 0x00010003\r\n  0x00010003\r\n  0x00010103\r\n\r\n",
       "Runtime error 029 at 0001:0003.\r\n"},
      {"closing the input", {{"a.c", "x\r\n"}}, {"KOND", "a.c"}, {{Call::Close, 1, 29}}, 29, 29,
       "Runtime error 29 at 0x00010004\r\n  0x00010004\r\n  0x00010103\r\n\r\n",
       "Runtime error 029 at 0001:0004.\r\n"},
      {"closing the output", {{"a.c", "x\r\n"}}, {"KOND", "a.c"}, {{Call::Close, 2, 29}}, 29, 29,
       "Runtime error 29 at 0x00010005\r\n  0x00010005\r\n  0x00010103\r\n\r\n",
       "Runtime error 029 at 0001:0005.\r\n"},
      {"the usage line", {}, {"KOND"}, {{Call::Write, 1, 29}}, 101, 29,
       "Runtime error 101 at 0x00010006\r\n  0x00010006\r\n\r\n", "Runtime error 029 at 0001:0006.\r\n"},
      {"the input prompt", {}, {"KOND", "missing.c"}, {{Call::Write, 1, 29}}, 101, 29,
       "Runtime error 101 at 0x00010011\r\n  0x00010011\r\n  0x00010101\r\n\r\n",
       "Runtime error 029 at 0001:0011.\r\n"},
      {"the input answer", {}, {"KOND", "missing.c"}, {{Call::Read, 1, 29}}, 29, 29,
       "Input file missing.c cannot be opened. Enter new filename: "
       "Runtime error 29 at 0x00010012\r\n  0x00010012\r\n  0x00010101\r\n\r\n",
       "Input file missing.c cannot be opened. Enter new filename: Runtime error 029 at 0001:0012.\r\n"},
      {"the output prompt", {{"a.c", "x\r\n"}}, {"KOND", "a.c"}, {{Call::Create, 1, 5}, {Call::Write, 1, 29}},
       101, 29, "Runtime error 101 at 0x00010013\r\n  0x00010013\r\n  0x00010102\r\n\r\n",
       "Runtime error 029 at 0001:0013.\r\n"},
      {"the output answer", {{"a.c", "x\r\n"}}, {"KOND", "a.c"}, {{Call::Create, 1, 5}, {Call::Read, 1, 29}},
       29, 29,
       "Output file a.PAS cannot be opened. Enter new file name: "
       "Runtime error 29 at 0x00010014\r\n  0x00010014\r\n  0x00010102\r\n\r\n",
       "Output file a.PAS cannot be opened. Enter new file name: Runtime error 029 at 0001:0014.\r\n"},
      {"the same-name message", {{"a.c", "x\r\n"}}, {"KOND", "-E", "c", "a.c"}, {{Call::Write, 1, 29}}, 101, 29,
       "Runtime error 101 at 0x00010015\r\n  0x00010015\r\n  0x00010102\r\n\r\n",
       "Runtime error 029 at 0001:0015.\r\n"},
      {"the limit message after -D", {{"a.c", "x\r\n"}}, dashDPastLimit, {{Call::Write, 1, 29}}, 101, 29,
       "Runtime error 101 at 0x00020001\r\n  0x00020001\r\n  0x00010104\r\n\r\n",
       "Runtime error 029 at 0002:0001.\r\n"},
      {"the limit message after a line", {{"a.c", definesPastLimit}}, {"KOND", "a.c"}, {{Call::Write, 1, 29}}, 101, 29,
       "Runtime error 101 at 0x00020001\r\n  0x00020001\r\n  0x00010105\r\n  0x00010103\r\n\r\n",
       "Runtime error 029 at 0002:0001.\r\n"},
      {"closing the output at the limit", {{"a.c", definesPastLimit}}, {"KOND", "a.c"}, {{Call::Close, 1, 29}}, 29, 29,
       "Runtime error 29 at 0x00020002\r\n  0x00020002\r\n  0x00010105\r\n  0x00010103\r\n\r\n",
       "Runtime error 029 at 0002:0002.\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    fake::Reset();
    fake::SetStandardOutputIsDevice(true);
    for (const auto& [name, bytes] : row.files) fake::SetFile(name, bytes);
    for (const auto& [call, nth, number] : row.faults) fake::FailCall(call, nth, number);
    fake::SetArguments(row.argv);
    EXPECT_EQ(Run(), DosTextRules ? row.dosStatus : row.status);
    EXPECT_EQ(Out(), DosTextRules ? row.dosReport : row.report);
  }
}

// The record of one run's transfers: R for a read and W for a write of a whole block, with the byte
// count when a transfer is shorter, and *n for n alike in a row; the order shows when each block
// reached the system.
std::string BlockRecord() {
  std::vector<std::pair<std::string, int>> runs;
  for (const fake::Transfer& t : fake::Transfers()) {
    if (t.call != fake::Call::Read && t.call != fake::Call::Write) continue;
    std::string token = t.call == fake::Call::Read ? "R" : "W";
    if (t.bytes.size() != static_cast<size_t>(TextBufferSize)) token += std::to_string(t.bytes.size());
    if (!runs.empty() && runs.back().first == token) {
      ++runs.back().second;
    } else {
      runs.push_back({token, 1});
    }
  }
  std::string record;
  for (const auto& [token, n] : runs) {
    if (!record.empty()) record += ' ';
    record += token + (n > 1 ? "*" + std::to_string(n) : "");
  }
  return record;
}

// Appends filler lines of 'f', each ending with CR LF, until the text is `size` bytes long.
void PadTo(std::string& text, size_t size) {
  while (text.size() + 40 < size) text += std::string(30, 'f') + "\r\n";
  if (text.size() + 2 < size) text += std::string(size - text.size() - 2, 'f') + "\r\n";
  text += std::string(size - text.size(), 'g');
}

TEST_F(RunTest, BlocksOfAMultiBlockFileReachTheSystemAsTheyAlwaysHave) {
  const size_t B = TextBufferSize;
  std::string source = "#define ONE 1\r\n#define LONG a value of some length\r\nONE and LONG\r\n";
  PadTo(source, 2 * B - 1);  // a CR as the last byte of a block, its LF first in the next
  source += "\r\nLONG ends here\r\n";
  PadTo(source, 4 * B - 2);  // a line end whose LF is the last byte of a block
  source += "\r\n";
  source += std::string(LineLength + 45, 'x') + " ONE\r\n";  // an overlong line across blocks, cut
  source += "#ifdef NOPE\r\nleft out ONE\r\n#endif\r\n\r\n#ifndef NOPE\r\nONE kept\r\n#endif\r\n";
  PadTo(source, 7 * B + 5);
  source += "\r\nlast line ONE";
  fake::SetFile("a.c", source);
  fake::SetArguments({"KOND", "a.c"});
  EXPECT_EQ(Run(), 0);
  // The records are the program's, with its own limits: another line length moves the line ends (the
  // limits test build checks the rest).
  if (ReleaseLimits) {
    EXPECT_EQ(BlockRecord(),
              DosTextRules ? "R*2 W R W R W R*3 W*2 R20 R0 W W4" : "R*2 W R W R W R*2 W*2 R W R20 R0 W132");
  }
  const std::string output = fake::FileContent("a.PAS");

  // Reads that deliver fewer bytes than asked move the refills to other places in the lines.
  fake::Reset();
  fake::SetFile("a.c", source);
  fake::SetReadBlockLimit(37);
  fake::SetArguments({"KOND", "a.c"});
  EXPECT_EQ(Run(), 0);
  if (ReleaseLimits) {
    EXPECT_EQ(BlockRecord(), DosTextRules ? "R37*6 W R37*3 W R37*3 W R37*11 W*2 R37 R28 R0 W W4"
                                          : "R37*9 W R37*7 W R37*7 W R37*13 W R37*3 W R37*7 W R37*2 R36 R0 W132");
  }
  EXPECT_EQ(fake::FileContent("a.PAS"), output);
}

TEST_F(RunTest, TheDefinitionPastTheLimitFromAFileKeepsTheLinesBeforeIt) {
  std::string source = "before\r\n";
  for (int i = 0; i <= MaxDefines; ++i) source += "#define N" + std::to_string(i) + "\r\n";
  source += "after\r\n";
  fake::SetFile("a.c", source);
  fake::SetArguments({"KOND", "a.c"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Out(), "KOND: Maximum # of defines (" + std::to_string(MaxDefines) + ") exceeded.\r\n");
  EXPECT_EQ(fake::FileContent("a.PAS"), "before\r\n");
}

// Faults that last, as a user meets them. The output's device goes away once its first block has
// reached it: the run ends at that line's write with the report (outside the DOS rules every refused
// write is 101, by the DOS rules the system's number: here a general failure), and the output keeps
// its first block. A full disk takes no more bytes from the third write on: 101 by either rules.
TEST_F(RunTest, AFaultThatLastsEndsTheRunWhereItIsMet) {
  std::string source;
  for (int i = 0; i < 100; ++i) source += "line " + std::to_string(i) + "\r\n";
  const auto run = [&](const std::function<void()>& inject) {
    fake::Reset();
    fake::SetFile("a.c", source);
    fake::SetArguments({"KOND", "a.c"});
    inject();
    return Run();
  };
  ASSERT_EQ(run([] {}), 0);
  const std::string whole = fake::FileContent("a.PAS");
  // The call that writes the output's second block.
  int second = 0;
  int writes = 0;
  for (size_t i = 0; i < fake::Calls().size() && second == 0; ++i) {
    const fake::CallRecord& call = fake::Calls()[i];
    if (call.call == fake::Call::Write && call.name == "a.PAS" && ++writes == 2) second = static_cast<int>(i) + 1;
  }
  ASSERT_NE(second, 0);

  EXPECT_EQ(run([&] { fake::FailEveryCallFrom(second, FailureDeviceLast, "a.PAS"); }),
            DosTextRules ? FailureDeviceLast : FailureWriteIncomplete);
  EXPECT_EQ(Out(), DosTextRules ? "Runtime error 162 at 0001:0002.\r\n"
                                : "Runtime error 101 at 0x00010002\r\n  0x00010002\r\n  0x00010103\r\n\r\n");
  EXPECT_EQ(fake::FileContent("a.PAS"), whole.substr(0, static_cast<size_t>(TextBufferSize)));
  // Nothing more is asked of the output once its write was refused.
  for (size_t i = static_cast<size_t>(second); i < fake::Calls().size(); ++i) {
    EXPECT_NE(fake::Calls()[i].name, "a.PAS") << "call " << i + 1;
  }

  EXPECT_EQ(run([&] { fake::FillDiskFrom(second); }), FailureWriteIncomplete);
  EXPECT_EQ(Out(), DosTextRules ? "Runtime error 101 at 0001:0002.\r\n" : "");
  EXPECT_EQ(fake::FileContent("a.PAS"), whole.substr(0, static_cast<size_t>(TextBufferSize)));
}

}  // namespace
}  // namespace kond
