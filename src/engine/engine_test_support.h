// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Helpers shared by the engine's unit tests (hosted code, tests only).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/define_table.h"
#include "textio/fixed_string.h"

namespace kond::testing {

inline TextView ViewOf(const std::string& text) {
  return TextView{text.data(), static_cast<Counter>(text.size())};
}

// A literal's characters, which outlive the view.
inline TextView ViewOf(const char* literal) {
  Counter length = 0;
  while (literal[length] != '\0') ++length;
  return TextView{literal, length};
}

template <int N>
std::string TextOf(const FixedString<N>& text) {
  return std::string(text.data, text.length);
}

inline std::string TextOf(TextView text) { return std::string(text.data, static_cast<size_t>(text.length)); }

// The line as the line loop would hold it: cut to LineLength characters.
inline LineBuffer LineOf(const std::string& text) {
  LineBuffer line;
  line.Assign(ViewOf(text));
  return line;
}

// "-D NAME" adds NAME with an empty value as the command line does; any other text is handled as a
// "#define " line.
inline void Define(DefineTable& table, const std::string& definition) {
  if (definition.rfind("-D ", 0) == 0) {
    AddDefine(table, ViewOf(definition.substr(3)), TextView{"", 0});
  } else {
    HandleDefineLine(table, LineOf(definition));
  }
}

inline std::unique_ptr<DefineTable> TableOf(const std::vector<std::string>& definitions) {
  auto table = std::make_unique<DefineTable>();
  ClearDefineTable(*table);
  for (const std::string& definition : definitions) Define(*table, definition);
  return table;
}

// The plain pass over the table: entries 1, 2, ... tried in order, the first that replaces wins. The
// index must give exactly this result; tests and the fuzz target compare the two.
inline Counter PlainPassSubstitute(const DefineTable& table, LineBuffer& line) {
  Counter length = line.length;
  Counter replaced = 0;
  for (Counter k = 1; k <= table.count; ++k) {
    if (ReplaceWholeWord(line.data, &length, LineBuffer::capacity, table, k)) {
      replaced = k;
      break;
    }
  }
  line.length = static_cast<uint8_t>(length);
  return replaced;
}

// Whether some entry has exactly this name, by a pass over the table.
inline bool PlainPassIsDefined(const DefineTable& table, TextView name) {
  for (Counter k = 0; k < table.count; ++k) {
    if (SameText(table.names[k].View(), name)) return true;
  }
  return false;
}

}  // namespace kond::testing
