// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The Windows command-line split. Any text is split within the room given, however small; and
// arguments quoted by the splitter's own rules come back unchanged: the input, cut at NUL bytes, is
// the list of arguments.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "driver/split_command_line.h"

namespace {

// Runs without a double quote go inside double quotes (an apostrophe is plain there), runs of double
// quotes inside apostrophes; neighbouring stretches so use different quote characters.
std::string Quote(const std::string& arg) {
  std::string out;
  size_t i = 0;
  while (i < arg.size() || out.empty()) {
    size_t j = i;
    if (i < arg.size() && arg[i] == '"') {
      while (j < arg.size() && arg[j] == '"') ++j;
      out += "'" + arg.substr(i, j - i) + "'";
    } else {
      while (j < arg.size() && arg[j] != '"') ++j;
      out += "\"" + arg.substr(i, j - i) + "\"";
    }
    i = j;
  }
  return out;
}

char arena[1 << 16];
kond::TextView views[1 << 14];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  // The raw text (up to its first NUL) within a small room: nothing is written outside it.
  {
    std::string raw = text.substr(0, text.find('\0'));
    std::vector<char> small(size % 32);
    std::vector<kond::TextView> few(size % 5);
    kond::Counter n = kond::SplitCommandLine(raw.c_str(), small.data(), static_cast<int32_t>(small.size()),
                                             few.data(), static_cast<kond::Counter>(few.size()));
    if (n < 0 || n > static_cast<kond::Counter>(few.size())) __builtin_trap();
  }

  std::vector<std::string> args;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\0', start);
    args.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string line = "KOND";
  for (const std::string& a : args) line += " " + Quote(a);
  kond::Counter n = kond::SplitCommandLine(line.c_str(), arena, sizeof arena, views,
                                           static_cast<kond::Counter>(sizeof views / sizeof views[0]));
  bool same = n == static_cast<kond::Counter>(args.size());
  for (kond::Counter i = 0; same && i < n; ++i) {
    same = std::string(views[i].data, static_cast<size_t>(views[i].length)) == args[i];
  }
  if (!same) {
    fprintf(stderr, "windows_split: %s does not come back as its %zu arguments\n", line.c_str(),
            args.size());
    __builtin_trap();
  }
  return 0;
}
