// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "textio/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/limits.h"
#include "textio/run_end.h"

namespace kond {
namespace {

using fake::Call;

// A name longer than the capacity of FileName is cut by Assign without an error, so tests should
// pass names that fit.
FileName Name(const std::string& text) {
  FileName name;
  name.Assign(TextView{text.data(), static_cast<Counter>(text.size())});
  return name;
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    StartRun();
  }
};

// Reads a file the way the line loop does: one line, then the end-of-input test. With viewed, through
// the line loop's reader of views; `dropped` then collects what each line lost behind its capacity.
std::vector<std::string> ReadAllLines(const std::string& bytes, int blockLimit = 0, bool viewed = false,
                                      std::vector<int32_t>* dropped = nullptr) {
  fake::SetFile("in", bytes);
  fake::SetReadBlockLimit(blockLimit);
  TextFile file;
  OpenForReading(file, Name("in"));
  EXPECT_EQ(TakeFailure(), 0);
  std::vector<std::string> lines;
  LineBuffer line;
  do {
    int32_t lost;
    if (viewed) {
      const LineRead read = ReadLineView(file, line);
      lost = read.dropped;
      lines.emplace_back(read.text.data, static_cast<size_t>(read.text.length));
    } else {
      lost = ReadLine(file, line);
      lines.emplace_back(line.data, line.length);
    }
    if (dropped != nullptr) dropped->push_back(lost);
  } while (!AtEndOfInput(file) && lines.size() < 1000);
  CloseFile(file);
  EXPECT_EQ(TakeFailure(), 0);
  return lines;
}

// The reads a run of ReadAllLines made: the bytes each one delivered.
std::vector<std::string> ReadsOf(const std::string& bytes, int blockLimit, bool viewed) {
  fake::Reset();
  StartRun();
  ReadAllLines(bytes, blockLimit, viewed);
  std::vector<std::string> reads;
  for (const fake::Transfer& t : fake::Transfers()) {
    if (t.call == Call::Read) reads.push_back(t.bytes);
  }
  return reads;
}

typedef std::vector<std::string> Lines;

// One input with the lines expected under each rule set. The bytes are a std::string so that a
// case can hold a NUL, given with an explicit length; a plain literal would end there.
struct LineCase {
  const char* what;
  std::string bytes;
  Lines lines;     // by the rules of the 32-bit builds
  Lines dosLines;  // by the DOS rules
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST_F(TextFileTest, CutsLinesAsTheBuildsRulesSay) {
  const size_t B = TextBufferSize;
  const std::vector<LineCase> cases = {
      {"empty file", "", {""}, {""}},
      {"no final line end", "a\r\nb", {"a", "b"}, {"a", "b"}},
      {"final line end", "a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
      {"mixed line ends", "a\nb\rc\r\nd", {"a", "b", "c", "d"}, {"a\nb", "c", "d"}},
      {"LF then CR", "\n\r", {"", ""}, {"\n"}},
      {"LF-only lines", "one\ntwo\n", {"one", "two"}, {"one\ntwo\n"}},
      {"0x1A inside a line", "ab\x1A" "cd\r\nef", {"ab\x1A" "cd", "ef"}, {"ab"}},
      {"0x1A after a line end", "a\r\n\x1A" "junk", {"a"}, {"a"}},
      {"0x1A as first byte", "\x1A" "x", {"\x1A" "x"}, {""}},
      {"NUL passes", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}, {std::string("a\0b", 3)}},
      {"NUL first after a line end", std::string("a\r\n\0b\r\nc", 8), {"a", std::string("\0b", 2), "c"},
       {"a", std::string("\0b", 2), "c"}},
      {"high bytes pass", "\xE9\xFF\r\n", {"\xE9\xFF"}, {"\xE9\xFF"}},
      {"CR ends a block, LF starts the next", Repeat('x', B - 1) + "\r\ny",
       {Repeat('x', std::min<size_t>(B - 1, LineLength)), "y"}, {Repeat('x', std::min<size_t>(B - 1, LineLength)), "y"}},
      {"exactly as long as a line keeps", Repeat('x', LineLength) + "\r\nnext", {Repeat('x', LineLength), "next"},
       {Repeat('x', LineLength), "next"}},
      {"one byte more", Repeat('x', LineLength + 1) + "\r\nnext", {Repeat('x', LineLength), "next"},
       {Repeat('x', LineLength), "next"}},
      {"45 bytes more lost", Repeat('x', LineLength) + Repeat('y', 45) + "\nnext", {Repeat('x', LineLength), "next"},
       {Repeat('x', LineLength)}},
      {"excess holds a lone CR", Repeat('x', LineLength + 5) + "\rnext\r\n", {Repeat('x', LineLength), "next"},
       {Repeat('x', LineLength), "next"}},
      {"a long line begun inside a block", "ab\r\n" + Repeat('x', LineLength + 45) + "\r\nnext",
       {"ab", Repeat('x', LineLength), "next"}, {"ab", Repeat('x', LineLength), "next"}},
      {"a line that ends where a block ends", Repeat('x', B - 2) + "\r\nnext\r\nlast",
       {Repeat('x', std::min<size_t>(B - 2, LineLength)), "next", "last"},
       {Repeat('x', std::min<size_t>(B - 2, LineLength)), "next", "last"}},
      {"a line that crosses a block's end, its end in the next", "abc\r\n" + Repeat('x', B - 10) + "\r\nz",
       {"abc", Repeat('x', std::min<size_t>(B - 10, LineLength)), "z"},
       {"abc", Repeat('x', std::min<size_t>(B - 10, LineLength)), "z"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Lines& expected = DosTextRules ? c.dosLines : c.lines;
    EXPECT_EQ(ReadAllLines(c.bytes), expected);
    // Blocks of any size give the same lines: a line end split across two reads is one line end.
    EXPECT_EQ(ReadAllLines(c.bytes, 1), expected);
    EXPECT_EQ(ReadAllLines(c.bytes, 7), expected);
    // The line loop's reader of views gives the same lines, with the same reads at the same moments.
    for (int limit : {0, 1, 7}) {
      EXPECT_EQ(ReadAllLines(c.bytes, limit, true), expected) << "blocks of at most " << limit;
      EXPECT_EQ(ReadsOf(c.bytes, limit, true), ReadsOf(c.bytes, limit, false)) << "blocks of at most " << limit;
    }
  }
}

// Each reader tells how many bytes a line lost behind its capacity; a line that fits loses none.
TEST_F(TextFileTest, ReadersTellWhatALineLost) {
  const std::string bytes = Repeat('x', LineLength + 45) + "\r\nshort\r\n" + Repeat('y', LineLength) + "\r\n" +
                            Repeat('z', LineLength + TextBufferSize) + "\r\n";
  const std::vector<int32_t> lost = {45, 0, 0, TextBufferSize};
  for (bool viewed : {false, true}) {
    SCOPED_TRACE(viewed ? "views" : "copies");
    std::vector<int32_t> dropped;
    ReadAllLines(bytes, 0, viewed, &dropped);
    EXPECT_EQ(dropped, lost);
  }
}

// A line and its line end that stand whole in the buffer are handed on where they stand; a line that
// crosses the buffer's end is copied.
TEST_F(TextFileTest, ALineInTheBufferIsAViewIntoIt) {
  fake::SetFile("in", "ab\r\n" + Repeat('c', TextBufferSize) + "\r\n");
  TextFile file;
  OpenForReading(file, Name("in"));
  LineBuffer store;
  TextView text;
  ASSERT_FALSE(AtEndOfInput(file));
  text = ReadLineView(file, store).text;
  EXPECT_EQ(std::string(text.data, 2), "ab");
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(text.data), file.buffer);
  text = ReadLineView(file, store).text;
  EXPECT_EQ(text.data, store.data);
  EXPECT_EQ(std::string(text.data, static_cast<size_t>(text.length)), Repeat('c', std::min<size_t>(TextBufferSize, LineLength)));
}

// The first line of a file, read before anything has filled the buffer, is read into the first block
// and handed on there.
TEST_F(TextFileTest, TheFirstLineIsAViewIntoTheFirstBlock) {
  fake::SetFile("in", "first\r\nnext\r\n");
  TextFile file;
  OpenForReading(file, Name("in"));
  LineBuffer store;
  TextView text;
  const LineRead read = ReadLineView(file, store);
  EXPECT_EQ(read.dropped, 0);
  text = read.text;
  EXPECT_EQ(std::string(text.data, static_cast<size_t>(text.length)), "first");
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(text.data), file.buffer);
}

TEST_F(TextFileTest, DosLineFeedsOfAnOverlongLineAreDiscardedUpToTheCarriageReturn) {
  if (!DosTextRules) GTEST_SKIP() << "DOS rules only";
  std::string lf = Repeat('a', LineLength - 55) + "\n" + Repeat('b', 100) + "\nrest\r\nnext";
  EXPECT_EQ(ReadAllLines(lf), (Lines{Repeat('a', LineLength - 55) + "\n" + Repeat('b', 54), "next"}));
}

TEST_F(TextFileTest, AnswersTakeOneLineEachAndEndWithStandardInput) {
  fake::SetStandardInput(Repeat('n', FileNameLength + 10) + "\r\nsecond\r\n");
  FileName answer;
  ReadLine(StandardInput, answer);
  EXPECT_EQ(std::string(answer.data, answer.length), Repeat('n', FileNameLength));
  ReadLine(StandardInput, answer);
  EXPECT_EQ(std::string(answer.data, answer.length), "second");
  ReadLine(StandardInput, answer);
  EXPECT_EQ(answer.length, 0);
  EXPECT_TRUE(AtEndOfInput(StandardInput));
  EXPECT_EQ(pendingFailure, 0);
}

TEST_F(TextFileTest, EndOfStandardInputIsNotAskedForTwice) {
  fake::SetStandardInput("");
  FileName answer;
  // ReadLine peeks twice on an empty stream and AtEndOfInput once more. The first Refill sets
  // bufferEnd to NoMoreBytes, and the later ones return on that mark before they reach
  // platform::Read.
  ReadLine(StandardInput, answer);
  EXPECT_TRUE(AtEndOfInput(StandardInput));
  size_t reads = 0;
  for (const fake::Transfer& t : fake::Transfers()) reads += t.call == Call::Read;
  EXPECT_EQ(reads, 1u);
}

// Writes `lines` lines of `width` bytes each (plus CR LF) to a new file and closes it.
void WriteLines(const std::string& name, int lines, int width) {
  TextFile file;
  CreateForWriting(file, Name(name));
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(TakeFailure(), 0);
  std::string text = Repeat('w', width);
  for (int i = 0; i < lines; ++i) {
    WriteText(file, TextView{text.data(), static_cast<Counter>(text.size())});
    EndLine(file);
  }
  CloseFile(file);
  EXPECT_EQ(TakeFailure(), 0);
}

TEST_F(TextFileTest, FilesReachTheSystemInWholeBlocksAndAtClose) {
  const size_t B = TextBufferSize;
  WriteLines("out", 10, 98);  // 1000 bytes
  std::vector<size_t> sizes;
  // Builds the expected sizes for whatever B is: with 128 they would be seven blocks of 128 and a
  // last one of 104, which goes out at close.
  for (size_t left = 1000; left > 0; left -= std::min(left, B)) sizes.push_back(std::min(left, B));
  EXPECT_EQ(fake::WriteSizes("out"), sizes);
  EXPECT_EQ(fake::FileContent("out").size(), 1000u);
}

TEST_F(TextFileTest, AnExactlyFullBufferWaitsForTheNextByteOrByTheDosRulesGoesAtOnce) {
  TextFile file;
  CreateForWriting(file, Name("out"));
  // Two bytes short of full, so that the CR LF of EndLine fills the buffer exactly and takes its
  // path without PutBytes.
  std::string text = Repeat('w', TextBufferSize - 2);
  WriteText(file, TextView{text.data(), static_cast<Counter>(text.size())});
  EndLine(file);
  EXPECT_EQ(fake::WriteSizes("out").size(), DosTextRules ? 1u : 0u);
  CloseFile(file);
  // One write under both rule sets: either the full buffer goes out only now, or it went at
  // EndLine and Transfer finds nothing left to pass on.
  EXPECT_EQ(fake::WriteSizes("out"), std::vector<size_t>{static_cast<size_t>(TextBufferSize)});
}

// The same when a text fills the buffer exactly: by the DOS rules the block goes at once, so a refusal
// is pending right after that write, where the caller checks it, not after a later one.
TEST_F(TextFileTest, ATextThatFillsTheBufferWaitsOrByTheDosRulesGoesAtOnce) {
  TextFile file;
  CreateForWriting(file, Name("out"));
  fake::FailCall(fake::Call::Write, 1, 29);
  const std::string head = Repeat('h', 10);
  const std::string text = Repeat('w', TextBufferSize - 10);
  WriteText(file, TextView{head.data(), static_cast<Counter>(head.size())});
  WriteText(file, TextView{text.data(), static_cast<Counter>(text.size())});
  EXPECT_EQ(fake::Calls().size(), DosTextRules ? 2u : 1u);  // the creation, and by the DOS rules the write
  EXPECT_EQ(TakeFailure(), DosTextRules ? 29 : 0);
}

// A line written in one step reaches the system in the same blocks as its pieces written one by one,
// wherever in the buffer it begins, on a file and on a device.
// From every place in the buffer, a line of a few pieces and one as long as a line may be (which can
// fill the buffer twice over from a full one): the same writes of the same bytes.
TEST_F(TextFileTest, ALineInOneStepMakesTheWritesOfItsPieces) {
  const auto view = [](const std::string& text) { return TextView{text.data(), static_cast<Counter>(text.size())}; };
  struct Shape {
    size_t head, value, tail;
  };
  const Shape shapes[] = {{30, 70, 20}, {LineLength - ValueLength - 20, ValueLength, 20}};
  for (const Shape& shape : shapes) {
    for (const char* name : {"out", "PRN"}) {
      const std::string head = Repeat('h', shape.head);
      const std::string value = Repeat('v', shape.value);
      const std::string tail = Repeat('t', shape.tail);
      for (int before = 0; before <= TextBufferSize; ++before) {
        SCOPED_TRACE(std::string(name) + ", from " + std::to_string(before) + ", " +
                     std::to_string(shape.head + shape.value + shape.tail) + " bytes");
        std::vector<std::vector<size_t>> sizes;
        std::vector<std::string> contents;
        for (bool oneStep : {false, true}) {
          fake::Reset();
          StartRun();
          fake::SetDevice("PRN");
          TextFile file;
          CreateForWriting(file, Name(name));
          const std::string lead = Repeat('a', static_cast<size_t>(before));
          WriteText(file, view(lead));
          if (oneStep) {
            WriteLine(file, view(head), view(value), view(tail));
          } else {
            WriteText(file, view(head));
            WriteText(file, view(value));
            WriteText(file, view(tail));
            EndLine(file);
          }
          sizes.push_back(fake::WriteSizes(name));
          CloseFile(file);
          contents.push_back(fake::FileContent(name));
        }
        EXPECT_EQ(sizes[1], sizes[0]);
        EXPECT_EQ(contents[1], contents[0]);
      }
    }
  }
}

TEST_F(TextFileTest, DevicesAndStandardOutputPassEachStatementAtOnce) {
  // Must precede the open, since Prepare asks for the device property once and derives `immediate`
  // from it. Each line then goes out alone as 5 + 2 = 7 bytes.
  fake::SetDevice("NUL");
  WriteLines("NUL", 3, 5);
  EXPECT_EQ(fake::WriteSizes("NUL"), (std::vector<size_t>{7, 7, 7}));

  WriteText(StandardOutput, "Enter: ");
  EndPrompt(StandardOutput);
  WriteText(StandardOutput, "line");
  EndLine(StandardOutput);
  if (DosTextRules) {
    // Standard output redirected to a file is written like a file: at the end of the run.
    EXPECT_TRUE(fake::WriteSizes("<stdout>").empty());
    // EndRun closes standard output, which passes on the 7 bytes of the prompt and the 6 of the
    // line as one block of 13.
    EXPECT_EQ(fake::RunToExit([] { EndRun(0); }), 0);
    EXPECT_EQ(fake::WriteSizes("<stdout>"), std::vector<size_t>{13});
  } else {
    EXPECT_EQ(fake::WriteSizes("<stdout>"), (std::vector<size_t>{7, 6}));
  }
  EXPECT_EQ(fake::StandardOutputText(), "Enter: line\r\n");
}

TEST_F(TextFileTest, DosStandardOutputOnADeviceIsImmediate) {
  fake::Reset();
  fake::SetStandardOutputIsDevice(true);
  StartRun();
  WriteText(StandardOutput, "Enter: ");
  EndPrompt(StandardOutput);
  EXPECT_EQ(fake::WriteSizes("<stdout>"), std::vector<size_t>{7});
}

TEST_F(TextFileTest, WritesNumbersInDecimal) {
  // The lowest value has no positive counterpart in int32_t; WriteText negates it as unsigned,
  // giving 2147483648. Its ten digits and the sign take 11 of the 12 bytes in the digit buffer.
  for (int32_t n : {0, 7, 200, -5, 2147483647, static_cast<int32_t>(-2147483647 - 1)}) {
    WriteText(StandardOutput, n);
    EndLine(StandardOutput);
  }
  if (DosTextRules) fake::RunToExit([] { EndRun(0); });
  EXPECT_EQ(fake::StandardOutputText(), "0\r\n7\r\n200\r\n-5\r\n2147483647\r\n-2147483648\r\n");
}

// The nth call of the given kind fails with `injected`. The expected numbers differ only for a
// refused write, which becomes 101 outside the DOS rules and keeps the system's number under them.
struct FaultCase {
  const char* what;
  Call call;
  int nth;
  uint16_t injected;
  uint16_t expected;     // 32-bit builds
  uint16_t dosExpected;  // DOS rules
};

TEST_F(TextFileTest, InjectedFailuresGiveTheirNumbers) {
  const std::vector<FaultCase> cases = {
      {"open for reading", Call::OpenRead, 1, 2, 2, 2},
      {"create", Call::Create, 1, 5, 5, 5},
      {"read", Call::Read, 1, 30, 30, 30},
      {"refused write", Call::Write, 1, 29, 101, 29},
      {"close", Call::Close, 2, 6, 6, 6},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    StartRun();
    fake::SetFile("in", "line\r\n");
    fake::FailCall(c.call, c.nth, c.injected);
    TextFile in, out;
    OpenForReading(in, Name("in"));
    uint16_t failure = TakeFailure();
    if (failure == 0) {
      CreateForWriting(out, Name("out"));
      failure = TakeFailure();
    }
    if (failure == 0) {
      LineBuffer line;
      ReadLine(in, line);
      WriteText(out, line.View());
      EndLine(out);
      CloseFile(in);
      CloseFile(out);
      failure = TakeFailure();
    } else {
      EXPECT_EQ(c.call == Call::OpenRead ? in.mode : out.mode, FileMode::Closed);
    }
    EXPECT_EQ(failure, DosTextRules ? c.dosExpected : c.expected);
  }
}

TEST_F(TextFileTest, ShortWritesOfFilesAndDevices) {
  fake::ShortWrite(1, 3);
  TextFile file;
  CreateForWriting(file, Name("out"));
  WriteText(file, "hello");
  CloseFile(file);
  EXPECT_EQ(TakeFailure(), 101);

  fake::Reset();
  StartRun();
  fake::SetDevice("PRN");
  fake::ShortWrite(1, 3);
  CreateForWriting(file, Name("PRN"));
  WriteText(file, "hello");
  EndLine(file);
  // A device that takes fewer bytes is a failure only outside the DOS rules.
  EXPECT_EQ(TakeFailure(), DosTextRules ? 0 : 101);
  CloseFile(file);
}

TEST_F(TextFileTest, FailedReadCountsAsTheEndAndStaysPending) {
  fake::SetFile("in", "abc\r\ndef\r\n");
  fake::FailCall(Call::Read, 1, 30);
  TextFile file;
  OpenForReading(file, Name("in"));
  LineBuffer line;
  ReadLine(file, line);
  EXPECT_EQ(line.length, 0);
  // True because a pending failure makes the stream unready, which counts as the end; a read loop
  // therefore stops on a failure as well.
  EXPECT_TRUE(AtEndOfInput(file));
  EXPECT_EQ(pendingFailure, 30);
  // While a failure is pending nothing is read or written.
  WriteText(StandardOutput, "x");
  EndLine(StandardOutput);
  EXPECT_EQ(fake::StandardOutputText(), "");
  EXPECT_EQ(TakeFailure(), 30);
}

TEST_F(TextFileTest, MisuseOfStreamsGivesItsNumbers) {
  // The braces zero the mode, which is FileMode::Closed. Without them it would be indeterminate.
  TextFile closed{};
  TextFile reading;
  fake::SetFile("in", "x");
  OpenForReading(reading, Name("in"));
  LineBuffer line;
  const bool dos = DosTextRules;

  CloseFile(closed);
  // Taking the number after each misuse is necessary: while one is pending, Ready refuses without
  // recording another. CloseFile does not go through Ready, so its 103 is the same under both rule
  // sets.
  EXPECT_EQ(TakeFailure(), 103);
  ReadLine(closed, line);
  EXPECT_EQ(TakeFailure(), dos ? 104 : 103);
  EXPECT_TRUE(AtEndOfInput(closed));
  EXPECT_EQ(TakeFailure(), dos ? 104 : 103);
  WriteText(closed, "x");
  EXPECT_EQ(TakeFailure(), dos ? 105 : 103);
  ReadLine(StandardOutput, line);
  EXPECT_EQ(TakeFailure(), 104);
  EXPECT_TRUE(AtEndOfInput(StandardOutput));
  EXPECT_EQ(TakeFailure(), 104);
  WriteText(reading, "x");
  EXPECT_EQ(TakeFailure(), 105);
  EndLine(reading);
  EXPECT_EQ(TakeFailure(), 105);
}

TEST_F(TextFileTest, TheFailureReportNamesTheStepAndItsEnclosingSteps) {
  WriteText(StandardOutput, "before");
  EndLine(StandardOutput);
  pendingFailure = 101;
  int status = fake::RunToExit([] {
    // Pushed outermost first; the report lists them from the innermost outwards, after the failing
    // place itself. The DOS report leaves them out.
    EnterStep(0x00401000);
    EnterStep(0x0000BEEF);
    CheckFailure(0x00010002);
  });
  EXPECT_EQ(status, 101);
  if (DosTextRules) {
    EXPECT_EQ(fake::StandardOutputText(), "before\r\nRuntime error 101 at 0001:0002.\r\n");
  } else {
    EXPECT_EQ(fake::StandardOutputText(),
              "before\r\n"
              "Runtime error 101 at 0x00010002\r\n"
              "  0x00010002\r\n"
              "  0x0000BEEF\r\n"
              "  0x00401000\r\n"
              "\r\n");
  }
}

TEST_F(TextFileTest, DosReportWritesThreeDigits) {
  if (!DosTextRules) GTEST_SKIP() << "DOS rules only";
  // The number is padded to three digits, and the place is split into its upper and lower 16 bits,
  // 1234 and ABCD.
  EXPECT_EQ(fake::RunToExit([] { ReportRunFailure(2, 0x1234ABCD); }), 2);
  EXPECT_EQ(fake::StandardOutputText(), "Runtime error 002 at 1234:ABCD.\r\n");
}

TEST_F(TextFileTest, CheckFailureReturnsWhenNothingIsPending) {
  EXPECT_EQ(fake::RunToExit([] { CheckFailure(1); }), -1);
}

TEST_F(TextFileTest, EmptyNamesCannotBeOpened) {
  TextFile file;
  OpenForReading(file, Name(""));
  EXPECT_EQ(TakeFailure(), 2);
  // Creating gives 2 as well, because Open starts from that number and skips the platform call
  // when the name is empty.
  CreateForWriting(file, Name(""));
  EXPECT_EQ(TakeFailure(), 2);
  EXPECT_EQ(file.mode, FileMode::Closed);
}

TEST_F(TextFileTest, CreatingOverTheOpenInputFailsAndKeepsIt) {
  fake::SetFile("x.pas", "keep\r\n");
  TextFile in, out;
  OpenForReading(in, Name("x.pas"));
  CreateForWriting(out, Name("x.pas"));
  EXPECT_EQ(TakeFailure(), 5);
  EXPECT_EQ(fake::FileContent("x.pas"), "keep\r\n");
}

}  // namespace
}  // namespace kond
