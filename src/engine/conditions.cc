#include "engine/conditions.h"

namespace kond {

namespace {

// The step shared by "#ifdef " and "#ifndef ": counts the level and, in an active region, leaves the
// region out when the name's being defined is not what the directive asks for. A directive without a
// name counts for the nesting only.
void HandleConditional(ConditionState& state, const DefineTable& table, const LineBuffer& line, Counter start,
                       bool keepWhenDefined) {
  state.depth = Increment(state.depth);
  if (!state.active) return;
  TextView scanned;
  Counter behind;
  if (!ScanDirectiveName(line, start, &scanned, &behind)) return;
  DefineName name;
  name.Assign(scanned);
  if (IsDefined(table, name.View()) != keepWhenDefined) {
    state.active = false;
    state.skipDepth = state.depth;
  }
}

}  // namespace

void ResetConditionState(ConditionState& state) {
  state.active = true;
  state.depth = 0;
  state.skipDepth = 0;
}

void HandleIfdefLine(ConditionState& state, const DefineTable& table, const LineBuffer& line) {
  HandleConditional(state, table, line, 8, true);
}

void HandleIfndefLine(ConditionState& state, const DefineTable& table, const LineBuffer& line) {
  HandleConditional(state, table, line, 9, false);
}

void HandleEndifLine(ConditionState& state, const LineBuffer& /*line*/) {
  if (state.skipDepth == state.depth) {
    state.active = true;
    state.skipDepth = 0;
  }
  state.depth = Decrement(state.depth);
}

}  // namespace kond
