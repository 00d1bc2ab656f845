// Substitution in ordinary lines: at most one defined name per line, where it stands as a whole word.
#pragma once

#include "engine/define_table.h"
#include "textio/fixed_string.h"

namespace kond {

// The ASCII digits and letters only; the underscore and every byte from 0x80 up are boundaries.
bool IsWordChar(unsigned char c);

// Tries the entries from 1 upward and stops at the first one that replaces; the value brought in is
// not looked at again. The line is cut to 255 characters. Returns the number of the entry that
// replaced, or 0 when none did.
Counter SubstituteLine(const DefineTable& table, LineBuffer& line);

}  // namespace kond
