// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Conditional inclusion: "#ifdef ", "#ifndef " and "#endif". The state lasts for the whole run and is
// carried from one input file to the next.
#pragma once

#include "engine/define_table.h"
#include "engine/line_outcome.h"
#include "platform/profile.h"
#include "textio/fixed_string.h"

namespace kond {

struct ConditionState {
  bool active;        // ordinary lines go to substitution and output
  Counter depth;      // conditionals met minus "#endif" lines met; may fall below 0
  Counter skipDepth;  // the depth of the directive that began the left-out region; 0 while active
};

void ResetConditionState(ConditionState& state);

// Each returns what became of the line: one of the Conditional... outcomes, or one of the Endif... ones.
LineOutcome HandleIfdefLine(ConditionState& state, const DefineTable& table, TextView line);
LineOutcome HandleIfndefLine(ConditionState& state, const DefineTable& table, TextView line);
LineOutcome HandleEndifLine(ConditionState& state, TextView line);

}  // namespace kond
