# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# The limits of the limits test build: every limit of src/platform/limits.h changed at once, as NAME=VALUE
# (cmake/core.cmake writes the build's own limits.h from them and ends the configure when a limit of
# limits.h is missing here or keeps its number). More definitions, longer names, values and file names,
# longer extensions and a larger command line for the playground's module. A length is held in a byte,
# so the lines cannot grow past 255: they are cut shorter instead, as is the DOS command tail.
set(KOND_LIMITS
  MaxDefines=300
  NameLength=60
  ValueLength=100
  LineLength=200
  FileNameLength=60
  ExtensionLength=5
  ExtensionRoom=6
  DosTailLength=100
  CommandLineRoom=131072)
