// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Every platform call of a few whole runs failed in turn. Each scenario runs once to record its calls
// and results; then each call is made to fail (and each write to take fewer bytes), and the run must
// end with that failure's number and report, or take the prompt path when an opening failed. Nothing
// may be read or written after the failure but the report (a file whose closing write failed is still
// released), every input keeps its bytes, and every output file holds a prefix of what the undisturbed
// run wrote there. Then the faults that last: every call from each one on fails (a device gone), and
// every write from each call on takes nothing (a full disk).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/fake/fake_platform.h"
#include "platform/limits.h"

namespace kond {
namespace {

using fake::Call;

constexpr uint16_t Injected = 29;
const char* const Stdout = "<stdout>";

struct Scenario {
  const char* name;
  std::map<std::string, std::string> inputs;
  std::vector<std::string> argv;
  std::string stdinText;
  bool refuseFirstCreate;  // the first output cannot be created: its prompt is answered
};

std::string Numbered(const char* stem, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += stem + std::to_string(i) + "\r\n";
  return text;
}

std::vector<Scenario> Scenarios() {
  std::string lines = "#define V value\r\n" + Numbered("V line ", 60);  // several blocks each way
  return {
      {"one file", {{"a.c", lines}}, {"KOND", "a.c"}, "", false},
      {"two files, definitions carried over",
       {{"a.c", "#define V one\r\n#ifdef X\r\nx V\r\n"}, {"b.c", "V\r\n#endif\r\nV tail\r\n"}},
       {"KOND", "-D", "X", "a.c", "-E", "OUT", "b.c"}, "", false},
      {"input prompt answered", {{"real.c", lines}}, {"KOND", "missing.c"}, "real.c\r\n", false},
      {"output prompt answered", {{"a.c", lines}}, {"KOND", "a.c"}, "b\r\n", true},
      {"the definition past the limit",
       {{"a.c", "before\r\n" + Numbered("#define N", MaxDefines + 1) + "after\r\n"}}, {"KOND", "a.c"}, "", false},
  };
}

struct Outcome {
  int status;
  std::string out;
  std::vector<fake::CallRecord> calls;
  std::map<std::string, std::string> files;  // every file the run created, by name
};

Outcome RunScenario(const Scenario& scenario, const std::function<void()>& inject) {
  fake::Reset();
  for (const auto& [name, bytes] : scenario.inputs) fake::SetFile(name, bytes);
  fake::SetArguments(scenario.argv);
  fake::SetStandardInput(scenario.stdinText);
  if (scenario.refuseFirstCreate) fake::FailCall(Call::Create, 1, 5);
  inject();
  Outcome o;
  o.status = fake::RunToExit([] {
    StartRun();
    RunKond();
  });
  o.out = fake::StandardOutputText();
  o.calls = fake::Calls();
  for (const fake::CallRecord& c : o.calls) {
    if (c.call == Call::Create && fake::FileExists(c.name)) o.files[c.name] = fake::FileContent(c.name);
  }
  for (const auto& [name, bytes] : scenario.inputs) {
    EXPECT_EQ(fake::FileContent(name), bytes) << "input " << name << " changed";
  }
  return o;
}

bool IsPrefix(const std::string& part, const std::string& whole) {
  return whole.compare(0, part.size(), part) == 0;
}

std::string Prompt(const fake::CallRecord& call) {
  return call.call == Call::OpenRead
             ? "Input file " + call.name + " cannot be opened. Enter new filename: "
             : "Output file " + call.name + " cannot be opened. Enter new file name: ";
}

std::regex ReportPattern(int number) {
  if (DosTextRules) {
    char digits[4];
    snprintf(digits, sizeof digits, "%03d", number);
    return std::regex(std::string("Runtime error ") + digits + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  }
  // The steps around the failing one, innermost first: opening the input, opening the output,
  // processing a file, a -D option, or a "#define " line of a file being processed; or none.
  return std::regex("Runtime error " + std::to_string(number) +
                    " at 0x([0-9A-F]{8})\r\n  0x\\1\r\n"
                    "(  0x00010101\r\n|  0x00010102\r\n|  0x00010103\r\n|  0x00010104\r\n|"
                    "  0x00010105\r\n  0x00010103\r\n)?\r\n");
}

TEST(FaultSweep, EveryCallFailedInTurn) {
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    const Outcome base = RunScenario(scenario, [] {});
    ASSERT_EQ(base.status, 0) << base.out;
    ASSERT_FALSE(base.calls.empty());
    for (size_t k = 1; k <= base.calls.size(); ++k) {
      const fake::CallRecord& hit = base.calls[k - 1];
      for (bool shorten : {false, true}) {
        if (shorten && hit.call != Call::Write) continue;
        SCOPED_TRACE("call " + std::to_string(k) + (shorten ? " takes fewer bytes" : " fails") +
                     " (" + hit.name + ")");
        int nth = static_cast<int>(k);
        const Outcome got = RunScenario(scenario, [&] {
          if (shorten) {
            fake::ShortenAnyCall(nth);
          } else {
            fake::FailAnyCall(nth, Injected);
          }
        });
        ASSERT_NE(got.status, -1) << "the run did not end through the platform's exit";
        ASSERT_GE(got.calls.size(), k);
        ASSERT_TRUE(got.calls[k - 1].injected);
        for (const auto& [name, bytes] : got.files) {
          auto it = base.files.find(name);
          EXPECT_TRUE(IsPrefix(bytes, it == base.files.end() ? "" : it->second)) << name << ": " << bytes;
        }

        if (!shorten && (hit.call == Call::OpenRead || hit.call == Call::Create)) {
          // The prompt for that name, then the end of standard input ends the run.
          EXPECT_EQ(got.status, 0);
          EXPECT_NE(got.out.find(Prompt(hit), got.calls[k - 1].stdoutLength), std::string::npos) << got.out;
          continue;
        }
        if (DosTextRules && k == base.calls.size() && hit.call == Call::Write && hit.name == Stdout) {
          // By the DOS rules the end of the run passes on what standard output still holds, and no
          // check follows: the run keeps the status of its own end.
          EXPECT_EQ(got.status, base.status);
          EXPECT_TRUE(IsPrefix(got.out, base.out));
          continue;
        }
        int number = Injected;
        if (shorten || (hit.call == Call::Write && !DosTextRules)) number = FailureWriteIncomplete;
        EXPECT_EQ(got.status, number);
        size_t report = got.out.rfind("Runtime error ");
        ASSERT_NE(report, std::string::npos) << got.out;
        EXPECT_TRUE(std::regex_match(got.out.substr(report), ReportPattern(number))) << got.out;
        EXPECT_TRUE(IsPrefix(got.out.substr(0, report), base.out)) << got.out;
        for (size_t later = k; later < got.calls.size(); ++later) {
          const fake::CallRecord& after = got.calls[later];
          // A file whose last block was refused at its closing is released all the same.
          bool release = after.call == Call::Close && hit.call == Call::Write && after.name == hit.name;
          EXPECT_TRUE((after.call == Call::Write && after.name == Stdout) || release)
              << "call " << later + 1 << " on " << after.name << " after the failure";
        }
      }
    }
  }
}

// The report at the end of standard output when the run failed with `number`: by the DOS rules on the
// console, as one line, the bytes standard output held lost with the device; otherwise nothing, as
// writing the report fails too.
void ExpectOutputAfterLastingFault(const Outcome& got, const std::string& before, int number) {
  if (!DosTextRules) {
    EXPECT_EQ(got.out, before);
    return;
  }
  ASSERT_TRUE(IsPrefix(before, got.out)) << got.out;
  EXPECT_TRUE(std::regex_match(got.out.substr(before.size()), ReportPattern(number))) << got.out;
}

TEST(FaultSweep, EveryCallFromEachOnFails) {
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    const Outcome base = RunScenario(scenario, [] {});
    ASSERT_EQ(base.status, 0) << base.out;
    for (size_t k = 1; k <= base.calls.size(); ++k) {
      const fake::CallRecord& hit = base.calls[k - 1];
      SCOPED_TRACE("calls from " + std::to_string(k) + " on fail (" + hit.name + ")");
      const int nth = static_cast<int>(k);
      const Outcome got = RunScenario(scenario, [&] { fake::FailEveryCallFrom(nth, Injected); });
      ASSERT_NE(got.status, -1) << "the run did not end through the platform's exit";
      ASSERT_GE(got.calls.size(), k);
      for (const auto& [name, bytes] : got.files) {
        auto it = base.files.find(name);
        EXPECT_TRUE(IsPrefix(bytes, it == base.files.end() ? "" : it->second)) << name << ": " << bytes;
      }
      // Nothing is opened once the device is gone, and nothing read but the answer to a prompt.
      for (size_t later = k; later < got.calls.size(); ++later) {
        const fake::CallRecord& after = got.calls[later];
        EXPECT_TRUE(after.call == Call::Write || after.call == Call::Close ||
                    (after.call == Call::Read && after.name == "<stdin>"))
            << "call " << later + 1 << " on " << after.name << " after the device was gone";
      }
      const std::string before = base.out.substr(0, hit.stdoutLength);
      if (DosTextRules && k == base.calls.size() && hit.call == Call::Write && hit.name == Stdout) {
        // The end of the run passes on what standard output still holds, and no check follows.
        EXPECT_EQ(got.status, base.status);
        EXPECT_EQ(got.out, before);
        continue;
      }
      // A refused write is 101 outside the DOS rules: the write itself, or the prompt after a refused
      // opening. By the DOS rules the prompt waits in standard output's buffer, and reading the
      // answer is refused.
      const bool opening = hit.call == Call::OpenRead || hit.call == Call::Create;
      const int number = !DosTextRules && (hit.call == Call::Write || opening) ? FailureWriteIncomplete : Injected;
      EXPECT_EQ(got.status, number);
      ExpectOutputAfterLastingFault(got, before, number);
    }
  }
}

TEST(FaultSweep, EveryWriteFromEachCallOnTakesNothing) {
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    const Outcome base = RunScenario(scenario, [] {});
    ASSERT_EQ(base.status, 0) << base.out;
    for (size_t k = 1; k <= base.calls.size(); ++k) {
      SCOPED_TRACE("the disk is full from call " + std::to_string(k));
      const int nth = static_cast<int>(k);
      const Outcome got = RunScenario(scenario, [&] { fake::FillDiskFrom(nth); });
      ASSERT_NE(got.status, -1) << "the run did not end through the platform's exit";
      for (const auto& [name, bytes] : got.files) {
        auto it = base.files.find(name);
        EXPECT_TRUE(IsPrefix(bytes, it == base.files.end() ? "" : it->second)) << name << ": " << bytes;
      }
      // The first write that finds the disk full.
      size_t full = k;
      while (full <= base.calls.size() && base.calls[full - 1].call != Call::Write) ++full;
      if (full > base.calls.size()) {
        EXPECT_EQ(got.status, base.status);
        EXPECT_EQ(got.out, base.out);
        EXPECT_EQ(got.files, base.files);
        continue;
      }
      const fake::CallRecord& hit = base.calls[full - 1];
      const std::string before = base.out.substr(0, hit.stdoutLength);
      if (DosTextRules && full == base.calls.size() && hit.name == Stdout) {
        EXPECT_EQ(got.status, base.status);
        EXPECT_EQ(got.out, before);
        continue;
      }
      EXPECT_EQ(got.status, FailureWriteIncomplete);
      ExpectOutputAfterLastingFault(got, before, FailureWriteIncomplete);
      for (size_t later = full; later < got.calls.size(); ++later) {
        const fake::CallRecord& after = got.calls[later];
        EXPECT_TRUE(after.call == Call::Write || after.call == Call::Close)
            << "call " << later + 1 << " on " << after.name << " after the disk was full";
      }
    }
  }
}

}  // namespace
}  // namespace kond
