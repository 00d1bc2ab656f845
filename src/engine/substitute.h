// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Substitution in ordinary lines: at most one defined name per line, where it stands as a whole word.
#pragma once

#include "engine/define_table.h"
#include "textio/fixed_string.h"

namespace kond {

// Replaces what trying the entries from 1 upward, up to the first one that replaces, would; the value
// brought in is not looked at again. The line is cut to 255 characters. Returns the number of the entry
// that replaced, or 0. The table's index finds that entry in one scan of the line.
Counter SubstituteLine(const DefineTable& table, LineBuffer& line);

// Where runs are observed: where (from 0) the last SubstituteLine that replaced found the name it
// replaced. Nothing else refers to it.
inline Counter replacedAt;

}  // namespace kond
