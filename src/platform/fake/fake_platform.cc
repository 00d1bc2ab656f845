// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "platform/fake/fake_platform.h"

#include <setjmp.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/limits.h"

namespace kond::fake {
namespace {

constexpr Handle StdinHandle = 0;
constexpr Handle StdoutHandle = 1;
// The standard streams are ordinary entries of the files map under these names, so Read and Write
// need no separate path for them.
const char* const StdinName = "<stdin>";
const char* const StdoutName = "<stdout>";

// Only Read moves the position; Write appends to the file's end whatever it holds.
struct OpenFile {
  std::string name;
  bool reading;
  size_t position;
};

// In the counters below 0 means that nothing is scripted, since calls are numbered from 1.
struct State {
  std::map<std::string, std::string> files;
  std::set<std::string> devices;
  std::map<Handle, OpenFile> open;
  // Starts clear of handles 0 and 1 and only counts up, so a closed handle's number does not come
  // back before Reset.
  Handle nextHandle = 10;
  bool stdoutDevice = false;
  int readBlockLimit = 0;
  std::map<Call, int> callCounts;
  std::map<std::pair<Call, int>, uint16_t> faults;
  std::map<int, int> shortWrites;
  int failAny = 0;
  uint16_t failAnyNumber = 0;
  int shortenAny = 0;
  int failFrom = 0;
  uint16_t failFromNumber = 0;
  std::string failFromName;
  int fullFrom = 0;
  std::vector<CallRecord> calls;
  std::set<std::string> created;
  std::vector<Transfer> transfers;
  std::vector<std::string> argv;
  std::vector<const char*> argvPointers;
  std::string commandText;
  platform::CommandLine::Kind kind = platform::CommandLine::Split;
  jmp_buf* exitJump = nullptr;
  int exitStatus = 0;
};

// Until Reset has run, the open map has no entry for handles 0 and 1, and a Read or Write on them
// ends in FailureInvalidHandle.
State& S() {
  static State state;
  return state;
}

std::string NameOf(Handle handle) {
  auto it = S().open.find(handle);
  return it == S().open.end() ? std::string("<bad handle>") : it->second.name;
}

// Counts and records the call and answers the fault scripted for it, if any.
uint16_t Fault(Call call, const std::string& name) {
  int nth = ++S().callCounts[call];
  // This call's number over all kinds: its record is pushed further down, so the size is still one
  // short.
  int any = static_cast<int>(S().calls.size()) + 1;
  const bool gone = S().failFrom > 0 && any >= S().failFrom && (S().failFromName.empty() || name == S().failFromName);
  const bool full = S().fullFrom > 0 && any >= S().fullFrom && call == Call::Write;
  // FailCall and ShortWrite count within one kind and do not set this flag. A shortened write or a
  // full disk sets it, but returns no failure here; Write cuts the byte count itself.
  bool injected = any == S().failAny || (any == S().shortenAny && call == Call::Write) || gone || full;
  // Recorded before any failure returns, so failed calls take a number too. The output length is
  // read before this call adds its bytes.
  S().calls.push_back(CallRecord{call, name, injected, S().files[StdoutName].size()});
  // When several faults meet on one call, FailAnyCall wins over FailEveryCallFrom, and that over
  // FailCall.
  if (any == S().failAny) return S().failAnyNumber;
  if (gone) return S().failFromNumber;
  auto it = S().faults.find({call, nth});
  return it == S().faults.end() ? 0 : it->second;
}

}  // namespace

void Reset() {
  // This also drops the jump target, so a Reset inside the body of RunToExit would make a later
  // Exit abort.
  S() = State();
  S().files[StdinName] = "";
  S().files[StdoutName] = "";
  S().open[StdinHandle] = OpenFile{StdinName, true, 0};
  S().open[StdoutHandle] = OpenFile{StdoutName, false, 0};
  SetArguments({"KOND"});
}

void SetFile(const std::string& name, const std::string& bytes) { S().files[name] = bytes; }
bool FileExists(const std::string& name) { return S().files.count(name) != 0; }
std::string FileContent(const std::string& name) {
  auto it = S().files.find(name);
  return it == S().files.end() ? std::string() : it->second;
}
// Marks the name only; OpenRead still needs a SetFile for it.
void SetDevice(const std::string& name) { S().devices.insert(name); }
void SetStandardInput(const std::string& bytes) { S().files[StdinName] = bytes; }
void SetStandardOutputIsDevice(bool device) { S().stdoutDevice = device; }
std::string StandardOutputText() { return S().files[StdoutName]; }
void SetReadBlockLimit(int bytes) { S().readBlockLimit = bytes; }
void FailCall(Call call, int nth, uint16_t failure) { S().faults[{call, nth}] = failure; }
void ShortWrite(int nth, int taken) { S().shortWrites[nth] = taken; }
void FailAnyCall(int nth, uint16_t failure) {
  S().failAny = nth;
  S().failAnyNumber = failure;
}
void ShortenAnyCall(int nth) { S().shortenAny = nth; }
void FailEveryCallFrom(int nth, uint16_t failure, const std::string& name) {
  S().failFrom = nth;
  S().failFromNumber = failure;
  S().failFromName = name;
}
void FillDiskFrom(int nth) { S().fullFrom = nth; }
const std::vector<CallRecord>& Calls() { return S().calls; }
const std::set<std::string>& CreatedNames() { return S().created; }
const std::vector<Transfer>& Transfers() { return S().transfers; }

std::vector<size_t> WriteSizes(const std::string& name) {
  std::vector<size_t> sizes;
  for (const Transfer& t : S().transfers) {
    // ConsoleChar records its bytes under another name, so they do not show up among the sizes for
    // "<stdout>".
    if (t.call == Call::Write && t.name == name) sizes.push_back(t.bytes.size());
  }
  return sizes;
}

int RunToExit(const std::function<void()>& body) {
  jmp_buf jump;
  S().exitJump = &jump;
  // The first pass gives 0 and runs the body; Exit jumps back here with 1. The buffer lives in
  // this frame, so both ways out clear the pointer. Runs cannot nest, as the inner one would clear
  // the outer one's target.
  if (setjmp(jump) != 0) {
    S().exitJump = nullptr;
    return S().exitStatus;
  }
  body();
  S().exitJump = nullptr;
  return -1;
}

void SetArguments(const std::vector<std::string>& argv) {
  S().kind = platform::CommandLine::Split;
  S().argv = argv;
  S().argvPointers.clear();
  // The pointers go into the state's own copies, so they outlive the caller's vector and must be
  // rebuilt whenever argv changes.
  for (const std::string& a : S().argv) S().argvPointers.push_back(a.c_str());
}

void SetWindowsCommandLine(const std::string& text) {
  S().kind = platform::CommandLine::WindowsText;
  S().commandText = text;
}

void SetDosTail(const std::string& tail) {
  S().kind = platform::CommandLine::DosTail;
  S().commandText = tail;
}

}  // namespace kond::fake

namespace kond::platform {

using namespace kond::fake;

uint16_t OpenRead(const char* name, Counter length, Handle* handle) {
  std::string n(name, static_cast<size_t>(length));
  if (uint16_t f = Fault(Call::OpenRead, n)) return f;
  if (!FileExists(n)) return FailureFileNotFound;
  *handle = S().nextHandle++;
  S().open[*handle] = OpenFile{n, true, 0};
  return 0;
}

uint16_t Create(const char* name, Counter length, Handle* handle) {
  std::string n(name, static_cast<size_t>(length));
  if (uint16_t f = Fault(Call::Create, n)) return f;
  // Names are compared exactly, so "a.txt" and "A.TXT" are two files. A handle open for writing
  // does not block.
  for (const auto& [h, file] : S().open) {
    if (file.reading && file.name == n) return FailureAccessDenied;  // held by this run for reading
  }
  S().files[n] = "";
  S().created.insert(n);
  *handle = S().nextHandle++;
  S().open[*handle] = OpenFile{n, false, 0};
  return 0;
}

uint16_t Read(Handle handle, uint8_t* buffer, Counter size, Counter* got) {
  *got = 0;
  if (uint16_t f = Fault(Call::Read, NameOf(handle))) return f;
  auto it = S().open.find(handle);
  if (it == S().open.end()) return FailureInvalidHandle;
  OpenFile& file = it->second;
  const std::string& bytes = S().files[file.name];
  // With 10 bytes, position 8 and size 4, this gives 2; at the end it gives 0, which returns
  // success with nothing got.
  size_t n = std::min(static_cast<size_t>(size), bytes.size() - std::min(bytes.size(), file.position));
  if (S().readBlockLimit > 0) n = std::min(n, static_cast<size_t>(S().readBlockLimit));
  bytes.copy(reinterpret_cast<char*>(buffer), n, file.position);
  file.position += n;
  *got = static_cast<Counter>(n);
  // The position has already moved on, so the bytes delivered start n before it.
  S().transfers.push_back(Transfer{Call::Read, file.name, bytes.substr(file.position - n, n)});
  return 0;
}

uint16_t Write(Handle handle, const uint8_t* buffer, Counter size, Counter* written) {
  *written = 0;
  // Taken before Fault raises the count, hence the 1 added.
  int nth = S().callCounts[Call::Write] + 1;
  if (uint16_t f = Fault(Call::Write, NameOf(handle))) return f;
  auto it = S().open.find(handle);
  if (it == S().open.end()) return FailureInvalidHandle;
  size_t n = static_cast<size_t>(size);
  auto shortIt = S().shortWrites.find(nth);
  if (shortIt != S().shortWrites.end()) n = std::min(n, static_cast<size_t>(shortIt->second));
  // Fault has pushed the record, so the size is now this call's own number. 7 bytes become 3.
  if (static_cast<int>(S().calls.size()) == S().shortenAny) n /= 2;
  // The call still returns 0 with nothing written, so only the written count tells the caller.
  if (S().fullFrom > 0 && static_cast<int>(S().calls.size()) >= S().fullFrom) n = 0;
  std::string bytes(reinterpret_cast<const char*>(buffer), n);
  S().files[it->second.name] += bytes;
  S().transfers.push_back(Transfer{Call::Write, it->second.name, bytes});
  *written = static_cast<Counter>(n);
  return 0;
}

uint16_t Close(Handle handle) {
  // A scripted failure leaves the handle open, and a file open for reading then still blocks
  // Create.
  if (uint16_t f = Fault(Call::Close, NameOf(handle))) return f;
  if (S().open.erase(handle) == 0) return FailureInvalidHandle;
  return 0;
}

// Neither this nor ConsoleChar goes through Fault, so they take no call number and cannot be made
// to fail.
bool IsCharacterDevice(Handle handle) {
  if (handle == StdoutHandle) return S().stdoutDevice;
  return S().devices.count(NameOf(handle)) != 0;
}

Handle StandardInputHandle() { return StdinHandle; }
Handle StandardOutputHandle() { return StdoutHandle; }

void ConsoleChar(char c) {
  S().files[StdoutName] += c;
  S().transfers.push_back(Transfer{Call::Write, "<console>", std::string(1, c)});
}

void Exit(int status) {
  // The status travels in the state because longjmp cannot deliver 0 to setjmp.
  S().exitStatus = status;
  if (S().exitJump != nullptr) longjmp(*S().exitJump, 1);
  std::abort();
}

CommandLine GetCommandLine() {
  CommandLine line{};
  line.kind = S().kind;
  line.argc = static_cast<int32_t>(S().argvPointers.size());
  line.argv = S().argvPointers.data();
  line.text = S().commandText.c_str();
  // The count is a single byte: 300 characters give 255, where a bare cast would give 44.
  line.tailCount = static_cast<uint8_t>(std::min<size_t>(S().commandText.size(), 255));
  return line;
}

uint16_t MapSystemError(int32_t error) { return static_cast<uint16_t>(error); }

}  // namespace kond::platform
