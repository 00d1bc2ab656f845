// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "driver/arguments.h"

#include "driver/split_command_line.h"
#include "platform/limits.h"
#include "platform/platform.h"
#include "textio/command_tail.h"

namespace kond {
namespace {

platform::CommandLine commandLine;

// Room for the longest command line a build is handed as one text: the playground's (CommandLineRoom
// bytes, more than the 32767 characters of a Windows command line). Every argument fits in the arena,
// and there can be at most one argument per two characters. The DOS build never splits such a text.
static_assert(CommandLineRoom >= 32768, "the split keeps the room of a Windows command line");
constexpr int32_t ArenaSize = DosTextRules ? 1 : CommandLineRoom;
constexpr int32_t MaxViews = DosTextRules ? 1 : CommandLineRoom / 2;
char arena[ArenaSize];
TextView views[MaxViews];
Counter splitCount;

TextView Empty() { return TextView{"", 0}; }

}  // namespace

void StartArguments() {
  commandLine = platform::GetCommandLine();
  splitCount = 0;
  if (commandLine.kind == platform::CommandLine::WindowsText) {
    splitCount = SplitCommandLine(commandLine.text, arena, ArenaSize, views, static_cast<Counter>(MaxViews));
  }
}

Counter ArgumentCount() {
  switch (commandLine.kind) {
    case platform::CommandLine::Split:
      return commandLine.argc > 0 ? static_cast<Counter>(commandLine.argc - 1) : 0;
    case platform::CommandLine::WindowsText:
      return splitCount;
    case platform::CommandLine::DosTail:
      // The tail is never copied: each request scans it afresh.
      return TailArgumentCount(commandLine.text, commandLine.tailCount);
  }
  return 0;
}

TextView Argument(Counter n) {
  if (n < 1) return Empty();
  switch (commandLine.kind) {
    case platform::CommandLine::Split:
      return n < commandLine.argc ? Literal(commandLine.argv[n]) : Empty();
    case platform::CommandLine::WindowsText:
      return n <= splitCount ? views[n - 1] : Empty();
    case platform::CommandLine::DosTail:
      return TailArgument(commandLine.text, commandLine.tailCount, n);
  }
  return Empty();
}

}  // namespace kond
