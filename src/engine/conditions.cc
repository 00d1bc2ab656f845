// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
#include "engine/conditions.h"

#include "engine/directives.h"

namespace kond {

namespace {

// The step shared by "#ifdef " and "#ifndef ": counts the level and, in an active region, leaves the
// region out when the name's being defined is not what the directive asks for. A directive without a
// name counts for the nesting only.
LineOutcome HandleConditional(ConditionState& state, const DefineTable& table, TextView line,
                              Counter start, bool keepWhenDefined) {
  state.depth = Increment(state.depth);
  if (!state.active) return LineOutcome::ConditionalCounted;
  TextView scanned;
  Counter behind;
  if (!ScanDirectiveName(line, start, &scanned, &behind)) return LineOutcome::ConditionalKeeps;
  DefineName name;
  name.Assign(scanned);
  if (IsDefined(table, name.View()) == keepWhenDefined) return LineOutcome::ConditionalKeeps;
  state.active = false;
  state.skipDepth = state.depth;
  return LineOutcome::ConditionalLeavesOut;
}

}  // namespace

void ResetConditionState(ConditionState& state) {
  state.active = true;
  state.depth = 0;
  state.skipDepth = 0;
}

LineOutcome HandleIfdefLine(ConditionState& state, const DefineTable& table, TextView line) {
  return HandleConditional(state, table, line, IfdefDirective.NameFrom(), true);
}

LineOutcome HandleIfndefLine(ConditionState& state, const DefineTable& table, TextView line) {
  return HandleConditional(state, table, line, IfndefDirective.NameFrom(), false);
}

LineOutcome HandleEndifLine(ConditionState& state, TextView /*line*/) {
  const bool wasActive = state.active;
  if (state.skipDepth == state.depth) {
    state.active = true;
    state.skipDepth = 0;
  }
  state.depth = Decrement(state.depth);
  if (wasActive) return LineOutcome::EndifActive;
  return state.active ? LineOutcome::EndifEndsRegion : LineOutcome::EndifInsideRegion;
}

}  // namespace kond
