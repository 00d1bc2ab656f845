// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// A scripted platform for unit tests: in-memory files delivered in chosen block sizes, injected faults
// (fail the Nth call of a kind with a chosen number, or every call from the Nth on), and a record of
// every transfer, so tests can see block sizes and when data reached the system.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kond::fake {

enum class Call { OpenRead, Create, Read, Write, Close };

// One call of the five kinds above, in the order made; each counts for FailAnyCall, ShortenAnyCall,
// FailEveryCallFrom and FillDiskFrom.
struct CallRecord {
  Call call;
  std::string name;        // the name opened or created, or the name of the handle's file
  bool injected;           // a fault scripted by call number hit this call
  size_t stdoutLength;     // bytes on standard output when the call was made
};

struct Transfer {
  Call call;
  std::string name;   // the file's name; "<stdin>" and "<stdout>" for the standard streams
  std::string bytes;  // what was read or written by this one call
};

// Forgets all files, faults and records; standard input empty, standard output a pipe (not a device).
void Reset();

void SetFile(const std::string& name, const std::string& bytes);
bool FileExists(const std::string& name);
std::string FileContent(const std::string& name);
// Names that are character devices: creating one gives a handle the streams treat as immediate.
void SetDevice(const std::string& name);
void SetStandardInput(const std::string& bytes);
void SetStandardOutputIsDevice(bool device);
// Everything written to standard output so far.
std::string StandardOutputText();

// Each read delivers at most this many bytes (default: no limit beyond the requested size).
void SetReadBlockLimit(int bytes);
// The nth call (from 1) of that kind fails with the given number.
void FailCall(Call call, int nth, uint16_t failure);
// The nth write (from 1) is accepted but takes only `taken` bytes.
void ShortWrite(int nth, int taken);
// The nth call (from 1) of any kind fails with the given number.
void FailAnyCall(int nth, uint16_t failure);
// The nth call (from 1) of any kind, when it is a write, is accepted but takes half the bytes given.
void ShortenAnyCall(int nth);
// A device gone: every call from the nth (from 1) on fails with the given number; with a name, only
// the calls on that file (the name opened or created, or the handle's file).
void FailEveryCallFrom(int nth, uint16_t failure, const std::string& name = "");
// A full disk: every write from the nth call (from 1) on is accepted but takes no bytes.
void FillDiskFrom(int nth);

const std::vector<CallRecord>& Calls();
// The names of every file the run created (emptied or made anew).
const std::set<std::string>& CreatedNames();

const std::vector<Transfer>& Transfers();
// The sizes of the writes that reached the named file, in order.
std::vector<size_t> WriteSizes(const std::string& name);

// Runs code that ends the process. Returns the exit status, or -1 when the body returned normally.
// The body must not hold objects with destructors across the end (it is left with longjmp).
int RunToExit(const std::function<void()>& body);

// A command line for the driver: argv[0] is the program.
void SetArguments(const std::vector<std::string>& argv);
void SetWindowsCommandLine(const std::string& text);
void SetDosTail(const std::string& tail);

}  // namespace kond::fake
