// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Substitution in ordinary lines: at most one defined name per line, where it stands as a whole word.
#pragma once

#include "engine/define_table.h"
#include "textio/fixed_string.h"

namespace kond {

// What substitution does to a line: the entry whose name is replaced (0: none) and where (from 0) that
// name stands in the line.
struct Substitution {
  Counter entry;
  Counter at;
};

// Finds what trying the entries from 1 upward, up to the first one that replaces, would replace. The
// table's index finds that entry in one scan of the line. Inline: the line loop asks it of every line.
inline Substitution FindSubstitution(const DefineTable& table, TextView line) {
  Substitution found{0, 0};
  found.entry = FindReplacingEntry(table.index, table.names, line.data, line.length, &found.at);
  return found;
}

// The line with the substitution made, as three pieces to be put one after the other: the line before
// the name, the value and the line behind the name, cut so that together they hold at most LineLength
// bytes. The value brought in is not looked at again.
struct SubstitutedLine {
  TextView head;
  TextView value;
  TextView tail;
};
SubstitutedLine PiecesOf(const DefineTable& table, TextView line, Substitution substitution);

// The substitution made in place: the line is cut to 255 characters. Returns what was replaced.
Substitution SubstituteLine(const DefineTable& table, LineBuffer& line);

}  // namespace kond
