// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The whole run over the scripted platform: random input files, command line, standard input, read
// block size and one injected fault. Checks: the run ends through the platform's exit; every file
// that was only read keeps its bytes; every written file consists of lines of at most LineLength bytes, each
// ended by CR LF (by the 32-bit rules with no line feed inside), and after a failure may stop inside
// its last line.
//
// Input layout: four setting bytes, then for each file a name byte and a slice, then the command line
// as a slice, then standard input (the rest). A slice is a length in two bytes (low byte first) and
// that many bytes.
//   byte 0: bits 0-1 command-line kind (0, 1 split; 2 one Windows text; 3 a DOS tail), bit 2 standard
//           output is a device, bits 3-4 the fault (1 fail, 2 shorten; else none), bits 5-7 files
//   byte 1: the most bytes one read delivers (0: as many as asked)
//   byte 2: the call (from 1) the fault hits
//   byte 3: the failure number it answers
// A split command line is its slice cut at NUL bytes; an argument of one byte from 1 to 13 stands for
// a word of the table below, so that options and file names are easy to reach.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/fake/fake_platform.h"
#include "platform/limits.h"

namespace {

const char* const Names[] = {"a.c", "b.c", "a.PAS", "x", "x.y.z", "c.src", "b.OUT", "a.txt"};
const char* const Words[] = {"-D", "-E", "-d", "-e", "a.c", "b.c", "a.PAS", "x", "PAS",
                             "txt", "OUT", "x.y.z", "c.src"};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  std::string Slice() {
    size_t n = Byte();
    n |= static_cast<size_t>(Byte()) << 8;
    if (n > size - pos) n = size - pos;
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return s;
  }
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(data + pos), size - pos);
    pos = size;
    return s;
  }
};

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "whole_run: %s\n", what.c_str());
  __builtin_trap();
}

std::vector<std::string> Arguments(const std::string& slice) {
  std::vector<std::string> argv{"KOND"};
  if (slice.empty()) return argv;
  size_t start = 0;
  for (;;) {
    size_t end = slice.find('\0', start);
    std::string a = slice.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (a.size() == 1 && a[0] >= 1 && a[0] <= 13) a = Words[a[0] - 1];
    argv.push_back(a);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return argv;
}

// Lines of at most LineLength bytes, each ended by CR LF; `complete` is false when the run ended with a
// failure, and the file may then stop anywhere in its last line.
void CheckWritten(const std::string& name, const std::string& bytes, bool complete) {
  size_t lineStart = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') {
      if (i - lineStart > static_cast<size_t>(kond::LineLength)) Fail(name + ": a line longer than a line keeps");
      if (i + 1 == bytes.size()) {
        if (complete) Fail(name + ": ends with CR alone");
        return;
      }
      if (bytes[i + 1] != '\n') Fail(name + ": CR without LF");
      ++i;
      lineStart = i + 1;
    } else if (c == '\n' && !kond::DosTextRules) {
      Fail(name + ": LF inside a line");
    }
  }
  if (bytes.size() - lineStart > static_cast<size_t>(kond::LineLength)) Fail(name + ": a line longer than a line keeps");
  if (complete && lineStart != bytes.size()) Fail(name + ": the last line has no line end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  uint8_t settings = in.Byte();
  uint8_t blockLimit = in.Byte();
  int nth = in.Byte() + 1;
  uint16_t failure = in.Byte();
  if (failure == 0) failure = 1;

  kond::fake::Reset();
  std::vector<std::pair<std::string, std::string>> inputs;
  int files = settings >> 5;
  for (int i = 0; i < files && i < 5; ++i) {
    std::string name = Names[in.Byte() % (sizeof Names / sizeof Names[0])];
    std::string bytes = in.Slice();
    kond::fake::SetFile(name, bytes);
    inputs.emplace_back(name, bytes);
  }
  std::string line = in.Slice();
  int kind = settings & 3;
  if (kind == 2 && kond::DosTextRules) kind = 0;  // the DOS build is never handed a Windows text
  if (kind == 2) {
    kond::fake::SetWindowsCommandLine("KOND " + line.substr(0, line.find('\0')));
  } else if (kind == 3) {
    kond::fake::SetDosTail(line.substr(0, kond::DosTailLength));
  } else {
    kond::fake::SetArguments(Arguments(line));
  }
  kond::fake::SetStandardInput(in.Rest());
  kond::fake::SetStandardOutputIsDevice((settings & 4) != 0);
  kond::fake::SetReadBlockLimit(blockLimit);
  int fault = (settings >> 3) & 3;
  if (fault == 1) kond::fake::FailAnyCall(nth, failure);
  if (fault == 2) kond::fake::ShortenAnyCall(nth);

  int status = kond::fake::RunToExit([] {
    kond::StartRun();
    kond::RunKond();
  });
  if (status == -1) Fail("the run returned instead of ending through the platform's exit");

  const std::set<std::string>& created = kond::fake::CreatedNames();
  // The final content of each input that the run never wrote to (the last setting of a name counts).
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& name = inputs[i].first;
    bool later = false;
    for (size_t j = i + 1; j < inputs.size(); ++j) later = later || inputs[j].first == name;
    if (later || created.count(name) != 0) continue;
    if (kond::fake::FileContent(name) != inputs[i].second) Fail("input " + name + " changed");
  }
  for (const std::string& name : created) CheckWritten(name, kond::fake::FileContent(name), status == 0);
  return 0;
}
