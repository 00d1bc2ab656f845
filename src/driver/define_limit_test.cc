// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The end of the run when the table is full, seen through the fake platform.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/run.h"
#include "engine/define_table.h"
#include "engine/engine_test_support.h"
#include "platform/fake/fake_platform.h"
#include "textio/run_end.h"

namespace kond {
namespace {

using testing::LineOf;
using testing::TableOf;
using testing::TextOf;
using testing::ViewOf;

// Built from MaxDefines, so the expected text follows the limit if it changes.
const std::string LimitMessage = "KOND: Maximum # of defines (" + std::to_string(MaxDefines) + ") exceeded.\r\n";
// The name SetUp stores in the last slot, index MaxDefines - 1; finding it there afterwards shows
// that the refused definition did not overwrite it.
const std::string LastName = "N" + std::to_string(MaxDefines);

// Starts each test with N1 to N<MaxDefines> defined, so one more name is exactly one too many.
class FullTable : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    StartRun();
    table = TableOf({});
    for (int i = 1; i <= MaxDefines; ++i) AddDefine(*table, ViewOf("N" + std::to_string(i)), ViewOf("v"));
  }
  std::unique_ptr<DefineTable> table;
};

TEST_F(FullTable, CommandLineDefinitionEndsTheRun) {
  DefineTable& t = *table;
  const TextView name = ViewOf("EXTRA");
  // RunToExit gives the exit status, or -1 if the body returns; reaching the limit ends the run
  // with status 0, not as a runtime error.
  EXPECT_EQ(fake::RunToExit([&] { DefineFromOption(t, name); }), 0);
  EXPECT_EQ(fake::StandardOutputText(), LimitMessage);
  EXPECT_EQ(TextOf(t.names[MaxDefines - 1]), LastName);
  EXPECT_EQ(TextOf(t.values[MaxDefines - 1]), "v");
}

// An output file with one line still in its buffer.
void OpenOutputHolding(TextFile& output, const char* name, const char* text) {
  FileName outName;
  outName.Assign(ViewOf(name));
  CreateForWriting(output, outName);
  ASSERT_EQ(TakeFailure(), 0);
  WriteText(output, ViewOf(text));
  EndLine(output);
  // No write has reached the platform yet, so bytes found in the file later must come from its
  // closing. A failed ASSERT leaves only this helper, not the calling test.
  ASSERT_TRUE(fake::WriteSizes(name).empty());
}

TEST_F(FullTable, DefineLineClosesTheOutputThenEndsTheRun) {
  TextFile output;
  OpenOutputHolding(output, "in.PAS", "kept so far");
  DefineTable& t = *table;
  const LineBuffer line = LineOf("#define EXTRA 1");
  EXPECT_EQ(fake::RunToExit([&] { DefineFromLine(t, line, output); }), 0);
  EXPECT_EQ(fake::StandardOutputText(), LimitMessage);
  EXPECT_EQ(TextOf(t.names[MaxDefines - 1]), LastName);
  EXPECT_EQ(fake::FileContent("in.PAS"), "kept so far\r\n");
  EXPECT_EQ(output.mode, FileMode::Closed);
}

TEST_F(FullTable, FailureToCloseTheOutputIsReportedInsteadOfTheMessage) {
  TextFile output;
  OpenOutputHolding(output, "in.PAS", "kept so far");
  // The first write is the flush of the held line at closing, which comes before the limit
  // message. A refused write gives 101 outside the DOS rules anyway, so one expected status serves
  // both builds.
  fake::FailCall(fake::Call::Write, 1, 101);
  DefineTable& t = *table;
  const LineBuffer line = LineOf("#define EXTRA 1");
  EXPECT_EQ(fake::RunToExit([&] { DefineFromLine(t, line, output); }), 101);
  const std::string text = fake::StandardOutputText();
  EXPECT_EQ(text.find("Maximum"), std::string::npos) << text;
  const std::string place = DosTextRules ? " at 0002:0002." : " at 0x00020002";
  EXPECT_NE(text.find(place), std::string::npos) << text;
}

TEST_F(FullTable, DefineLineWithoutNameTestsNoLimit) {
  DefineTable& t = *table;
  const LineBuffer line = LineOf("#define  \t ");
  TextFile output;
  OpenOutputHolding(output, "in.PAS", "kept so far");
  // Only blanks follow the directive, so the call returns (-1) even though the table is full.
  EXPECT_EQ(fake::RunToExit([&] { DefineFromLine(t, line, output); }), -1);
  EXPECT_EQ(t.count, MaxDefines);
  EXPECT_EQ(fake::StandardOutputText(), "");
}

TEST_F(FullTable, FailureToWriteTheMessageIsReported) {
  fake::SetStandardOutputIsDevice(true);
  // SetUp started the run before standard output became a device, so it is started again under the
  // new setting.
  StartRun();
  // Only the first write fails, so the report that follows can still be read from standard output.
  fake::FailCall(fake::Call::Write, 1, 101);
  DefineTable& t = *table;
  const TextView name = ViewOf("EXTRA");
  EXPECT_EQ(fake::RunToExit([&] { DefineFromOption(t, name); }), 101);
  const std::string place = DosTextRules ? " at 0002:0001." : " at 0x00020001";
  EXPECT_NE(fake::StandardOutputText().find(place), std::string::npos) << fake::StandardOutputText();
}

}  // namespace
}  // namespace kond
