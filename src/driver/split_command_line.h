// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Splitting of the Windows command line: one text, as the system hands it over, into arguments.
#pragma once

#include <stdint.h>

#include "platform/profile.h"
#include "textio/fixed_string.h"

namespace kond {

// Splits the NUL-ended command-line text into arguments and drops the first (the program's name as
// typed). The characters of the arguments are stored one after another in arena; views[i] points into
// it. Returns the number of arguments stored. Nothing is rejected: should arena or views run out, the
// leading characters and arguments are kept.
//
// Codes 1 to 32 separate arguments. A double quote opens or closes a double-quoted stretch unless it
// stands inside an apostrophe-quoted stretch, and an apostrophe does the same the other way round; the
// quote character itself is not kept. A quote character that would open or close a stretch and is
// directly followed by the same character is dropped together with it, and the quoting state stays as
// it was. Inside a stretch separators are ordinary characters; a stretch that is never closed runs to
// the end of the text.
Counter SplitCommandLine(const char* text, char* arena, int32_t arenaSize, TextView* views,
                         Counter maxViews);

}  // namespace kond
