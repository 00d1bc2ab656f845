// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "textio/fixed_string.h"

namespace kond {

TextView Literal(const char* text) {
  Counter n = 0;
  while (text[n] != '\0') ++n;
  return TextView{text, n};
}

}  // namespace kond
