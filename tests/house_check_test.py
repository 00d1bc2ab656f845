#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Shows tests/house_check.py failing on each fault of the map it names, and passing on what the map
allows: each case adds one line to a copy of src/ and runs the check on the copy.

usage: tests/house_check_test.py SRC
"""
import os
import shutil
import subprocess
import sys

from check_cases import run_cases

HERE = os.path.dirname(os.path.abspath(__file__))

# (file to change, line added after its first include, the problem the check must report; None: passes)
CASES = [
    ("engine/substitute.cc", '#include "platform/platform.h"', "which the engine floor may not use"),
    ("engine/conditions.cc", '#include "textio/text_file.h"', "which the engine floor may not use"),
    ("engine/substitute.cc", '#include "platform/limits.h"', None),
    ("engine/substitute.cc", '#include "platform/profile.h"', None),
    ("textio/fixed_string.cc", '#include "driver/run.h"', "a floor above its own"),
    ("driver/files.cc", '#include "platform/posix/posix_platform.h"', "which the driver floor may not use"),
    ("driver/run.cc", "#include <string>", "a header of the hosted library"),
    ("driver/run.cc", "#include <stdint.h>", None),
    ("engine/define_table.cc", "#if defined(KOND_PROFILE_DOS)\n#endif", "which only platform/profile.h may read"),
    # Every macro cmake/core.cmake sets is the profile's alone, the way the lanes are scanned too.
    ("engine/name_index.cc", "#ifdef KOND_PORTABLE_LANES\n#endif", "reads KOND_PORTABLE_LANES, which only"),
    ("textio/line_scan.h", "#if defined(__SSE2__) && !defined(KOND_PORTABLE_LANES)\n#endif",
     "reads KOND_PORTABLE_LANES, which only"),
    ("driver/run.cc", "constexpr int Scan = KOND_LINE_SCAN;", "reads KOND_LINE_SCAN, which only"),
    # A comment that names one reads nothing.
    ("engine/name_index.cc", "// KOND_OBSERVE is the playground's", None),
    ("platform/win32/win32_platform.cc", '#include "platform/posix/posix_platform.h"',
     "a header of another platform layer"),
    ("platform/fake/fake_platform.cc", '#include "platform/dos/device_error.h"', "a header of another platform layer"),
    ("platform/win32/error_map_test.cc", '#include "platform/dos/device_error.h"', "a header of another platform layer"),
    ("platform/platform.h", '#include "platform/posix/posix_platform.h"', "includes no implementation"),
    ("platform/profile.h", '#include "textio/fixed_string.h"', "a floor above its own"),
    ("driver/run.cc", "Counter SubstituteLine(const DefineTable& table, LineBuffer& line);",
     "declares SubstituteLine by hand, which engine/substitute.h declares"),
    # A statement that calls a function is no declaration of it.
    ("driver/run.cc", "  if constexpr (ObserveLines) SubstituteLine(run.defines, line);", None),
    ("engine/word_rules.h", '#include "engine/define_table.h"', "include circle"),
    ("engine/substitute_test.cc", '#include "platform/fake/fake_platform.h"', None),
    ("programs/kond_posix.cc", '#include "engine/define_table.h"', None),
]


def add_line(path, line):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    at = next(i for i, text in enumerate(lines) if text.startswith("#include"))
    lines.insert(at + 1, line)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def check_copy(src, folder, file, line):
    copy = os.path.join(folder, "src")
    shutil.copytree(src, copy)
    add_line(os.path.join(copy, file), line)
    core_cmake = os.path.join(src, "..", "cmake", "core.cmake")
    return subprocess.run([sys.executable, os.path.join(HERE, "house_check.py"), copy, core_cmake],
                          capture_output=True, text=True)


def main():
    src = sys.argv[1]
    # The problem is said on a line of its own that names the file changed (a circle names its units).
    return run_cases([(f"{file} + {line!r}", expected,
                       lambda folder, file=file, line=line: check_copy(src, folder, file, line),
                       lambda out, file=file, expected=expected: any(
                           expected in said and (file in said or "circle" in expected)
                           for said in out.splitlines()))
                      for file, line, expected in CASES])


if __name__ == "__main__":
    sys.exit(main())
