// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The substitution index against the plain pass over the table: for any table and any line, both
// choose the same entry and leave the same line, and both know the same names. The input's first byte
// gives how many of the following lines (split at LF) are entries, each "NAME=VALUE" (a line without
// "=" is a name with an empty value); the lines after them are the lines substituted.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/define_table.h"
#include "engine/engine_test_support.h"
#include "engine/substitute.h"

using kond::testing::LineOf;
using kond::testing::PlainPassIsDefined;
using kond::testing::PlainPassSubstitute;
using kond::testing::TextOf;
using kond::testing::ViewOf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t entries = data[0] % (kond::MaxDefines + 1);
  std::vector<std::string> lines;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }

  static auto table = std::make_unique<kond::DefineTable>();
  kond::ClearDefineTable(*table);
  size_t i = 0;
  for (; i < lines.size() && i < entries; ++i) {
    const size_t equals = lines[i].find('=');
    const std::string name = lines[i].substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : lines[i].substr(equals + 1);
    kond::AddDefine(*table, ViewOf(name), ViewOf(value));
  }
  for (; i < lines.size(); ++i) {
    const kond::LineBuffer original = LineOf(lines[i]);
    kond::LineBuffer indexed = original;
    kond::LineBuffer plain = original;
    const kond::Counter byIndex = kond::SubstituteLine(*table, indexed).entry;
    const kond::Counter byPass = PlainPassSubstitute(*table, plain);
    if (byIndex != byPass || TextOf(indexed) != TextOf(plain)) {
      fprintf(stderr, "index_vs_plain: line %zu: the index chose entry %d, the plain pass %d\n", i,
              static_cast<int>(byIndex), static_cast<int>(byPass));
      __builtin_trap();
    }
    const std::string word = lines[i].substr(0, lines[i].find(' '));
    if (kond::IsDefined(*table, ViewOf(word)) != PlainPassIsDefined(*table, ViewOf(word))) {
      fprintf(stderr, "index_vs_plain: the index and the plain pass differ on whether %s is defined\n",
              word.c_str());
      __builtin_trap();
    }
  }
  return 0;
}
