// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The editor of a card held as text (CodeMirror): line numbers, control bytes as marks, its own undo
// for typing, and what the analysis of the work says of the card drawn on it: the lines left out
// faded (kond-left-out), the directives coloured, each replaced name marked with its value, the part
// of a line past its limit faded (kond-dropped), the warnings on their lines. A click on a value, or
// Ctrl+click or F12 on a replaced name, goes to the line that defines the name, in whichever card.
//
// The facts come a moment after the text they were made of: the editor keeps the changes made since,
// and draws each fact where its text now stands. Only the lines in sight are drawn, so a card of some
// megabytes costs no more per keystroke than a small one.

import { ChangeSet, EditorSelection, EditorState, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, ViewPlugin, WidgetType, drawSelection, highlightActiveLine,
  highlightActiveLineGutter, highlightSpecialChars, keymap, lineNumbers } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, insertNewline } from "@codemirror/commands";
import { element } from "./base.js";

// The text was handed to the analysis (generation); the facts of a generation came.
const sent = StateEffect.define();
const came = StateEffect.define();

// {facts, doc, changes}: the facts on show, the text they were made of and the changes since; sent:
// {generation, doc, changes} of the text last handed to the analysis.
const factsField = StateField.define({
  create: () => ({ facts: null, doc: null, changes: null, sent: null }),
  update(value, tr) {
    let next = value;
    if (tr.docChanged) {
      next = { ...next,
        changes: next.changes && next.changes.compose(tr.changes),
        sent: next.sent && { ...next.sent, changes: next.sent.changes.compose(tr.changes) } };
    }
    for (const effect of tr.effects) {
      if (effect.is(sent)) {
        next = { ...next, sent: { generation: effect.value, doc: tr.state.doc, changes: ChangeSet.empty(tr.state.doc.length) } };
      } else if (effect.is(came) && next.sent && effect.value.generation === next.sent.generation) {
        next = { ...next, facts: effect.value.facts, doc: next.sent.doc, changes: next.sent.changes };
      }
    }
    return next;
  },
});

// The first index in a sorted run of values (every step-th of array from offset) not below value.
function lowerBound(array, value, step = 1, offset = 0) {
  let low = 0;
  let high = array.length / step;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (array[mid * step + offset] < value) low = mid + 1;
    else high = mid;
  }
  return low;
}

class ValueWidget extends WidgetType {
  constructor(value, title) {
    super();
    this.value = value;
    this.title = title;
  }
  eq(other) { return other.value === this.value && other.title === this.title; }
  toDOM() {
    const span = element("span", "kond-value", `→ ${this.value}`);
    span.title = this.title;
    return span;
  }
  ignoreEvent() { return false; }
}

class WarningWidget extends WidgetType {
  constructor(message, warning) {
    super();
    this.message = message;
    this.warning = warning;
  }
  eq(other) { return other.message === this.message; }
  toDOM() {
    return element("span", this.warning ? "kond-warning-text" : "kond-note-text", `${this.warning ? "⚠ " : ""}${this.message}`);
  }
}

const directiveLine = Decoration.line({ class: "kond-directive" });
const warningLine = Decoration.line({ class: "kond-warning-line" });
const warningRange = Decoration.mark({ class: "kond-warning-range" });
const dropped = Decoration.mark({ class: "kond-dropped", attributes: { title: "Past the line's limit: KOND drops this part of the line." } });

// The replaced names of the facts that stand in the lines in sight: {from, to, entry} in the text now.
function namesInSight(state, ranges) {
  const { facts, doc, changes } = state.field(factsField);
  if (!facts) return [];
  const back = changes.empty ? null : changes.invert(doc);
  const out = [];
  const names = facts.names;
  for (const { from, to } of ranges) {
    const first = doc.lineAt(Math.min(doc.length, back ? back.mapPos(from, -1) : from)).number - 1;
    const last = doc.lineAt(Math.min(doc.length, back ? back.mapPos(to, 1) : to)).number - 1;
    for (let k = lowerBound(names, first, 4); k * 4 < names.length && names[k * 4] <= last; k++) {
      if (names[k * 4] >= doc.lines) break;
      const line = doc.line(names[k * 4] + 1);
      const start = Math.min(line.to, line.from + names[k * 4 + 1]);
      const end = Math.min(line.to, line.from + names[k * 4 + 2]);
      const a = changes.mapPos(start, 1);
      const b = changes.mapPos(end, -1);
      if (b > a) out.push({ from: a, to: b, entry: names[k * 4 + 3] });
    }
  }
  return out;
}

// The decorations of the lines in the page.
function decorationsOf(view) {
  const { facts, doc, changes } = view.state.field(factsField);
  if (!facts) return Decoration.none;
  const now = view.state.doc;
  const back = changes.empty ? null : changes.invert(doc);
  const atLine = (line) => now.lineAt(changes.mapPos(doc.line(line + 1).from, -1)).from;
  const out = [];
  const lines = new Map();  // line start now -> the classes and title of its line decoration
  const lineClass = (at, name, title) => {
    const had = lines.get(at) || { classes: new Set(), title: "" };
    had.classes.add(name);
    if (title && !had.title) had.title = title;
    lines.set(at, had);
  };
  // The lines the editor has in the page (those in sight and a margin): a change of them is told.
  const drawn = [view.viewport];
  for (const { from, to } of drawn) {
    const first = doc.lineAt(Math.min(doc.length, back ? back.mapPos(from, -1) : from)).number - 1;
    const last = doc.lineAt(Math.min(doc.length, back ? back.mapPos(to, 1) : to)).number - 1;
    const leftOut = facts.leftOut;
    for (let k = 0; k < leftOut.length; k += 2) {
      const a = Math.max(first, leftOut[k]);
      const b = Math.min(last, leftOut[k + 1], doc.lines - 1);
      for (let line = a; line <= b; line++) lineClass(atLine(line), "kond-left-out", facts.leftOutWhy[k / 2]);
    }
    const directives = facts.directives;
    for (let k = lowerBound(directives, first); k < directives.length && directives[k] <= last; k++) {
      if (directives[k] < doc.lines) lineClass(atLine(directives[k]), "kond-directive");
    }
    const cut = facts.cut;
    for (let k = lowerBound(cut, first, 2); k * 2 < cut.length && cut[k * 2] <= last; k++) {
      if (cut[k * 2] >= doc.lines) break;
      const line = doc.line(cut[k * 2] + 1);
      const a = changes.mapPos(Math.min(line.to, line.from + cut[k * 2 + 1]), 1);
      const b = changes.mapPos(line.to, -1);
      if (b > a) out.push(dropped.range(a, b));
    }
    const warnings = facts.warnings;
    let low = 0;
    for (let high = warnings.length; low < high;) {
      const mid = (low + high) >> 1;
      if (warnings[mid].line < first) low = mid + 1;
      else high = mid;
    }
    for (let k = low; k < warnings.length && warnings[k].line <= last; k++) {
      const w = warnings[k];
      if (w.line >= doc.lines) continue;
      const line = doc.line(w.line + 1);
      if (w.warning) lineClass(atLine(w.line), "kond-warning-line");
      if (w.from >= 0) {
        const a = changes.mapPos(Math.min(line.to, line.from + w.from), 1);
        const b = changes.mapPos(Math.min(line.to, line.from + w.to), -1);
        if (b > a) out.push(warningRange.range(a, b));
      }
      out.push(Decoration.widget({ widget: new WarningWidget(w.message, w.warning), side: 1 }).range(now.lineAt(changes.mapPos(line.to, 1)).to));
    }
  }
  for (const name of namesInSight(view.state, drawn)) {
    const entry = facts.entries[name.entry];
    if (!entry) continue;
    const title = `${entry.name} is replaced by entry ${name.entry}, ${entry.where}: ${entry.value}. ` +
      "Click the value, or press F12 on the name, to go to its definition.";
    out.push(Decoration.mark({ class: "kond-replaced", attributes: { title } }).range(name.from, name.to));
    out.push(Decoration.widget({ widget: new ValueWidget(entry.value, title), side: 1 }).range(name.to));
  }
  for (const [at, { classes, title }] of lines) {
    const spec = { class: [...classes].join(" ") };
    if (title) spec.attributes = { title };
    out.push((classes.size === 1 && classes.has("kond-directive") ? directiveLine
      : classes.size === 1 && classes.has("kond-warning-line") ? warningLine : Decoration.line(spec)).range(at));
  }
  return Decoration.set(out, true);
}

const factsDrawn = ViewPlugin.fromClass(class {
  constructor(view) { this.decorations = decorationsOf(view); }
  update(update) {
    const before = update.startState.field(factsField);
    const after = update.state.field(factsField);
    if (update.docChanged || update.viewportChanged || before.facts !== after.facts) this.decorations = decorationsOf(update.view);
  }
}, { decorations: (plugin) => plugin.decorations });

// The entry of the replaced name at a position of the text now, or null.
function entryAt(state, pos) {
  const { facts } = state.field(factsField);
  if (!facts) return null;
  const line = state.doc.lineAt(pos);
  const found = namesInSight(state, [{ from: line.from, to: line.to }]).find((n) => pos >= n.from && pos <= n.to);
  return found ? { number: found.entry, ...facts.entries[found.entry] } : null;
}

// Control bytes as the page's marks (their names, or their values in hex).
const ControlNames = { 0x00: "NUL", 0x0d: "CR", 0x1a: "1A" };
function controlMark(code) {
  const name = ControlNames[code] || code.toString(16).toUpperCase().padStart(2, "0");
  const span = element("span", "mark", name);
  span.title = `the byte 0x${code.toString(16).toUpperCase().padStart(2, "0")}`;
  return span;
}

// The editor of a text card. actions: edited() after each change of its text; goTo(entry), an entry of
// the facts ({name, target: {card, line} | null, where}), to show its definition.
export function makeEditor(file, actions) {
  let text = file.text;
  const goTo = (view, pos) => {
    const entry = entryAt(view.state, pos);
    if (!entry) return false;
    actions.goTo(entry);
    return true;
  };
  const view = new EditorView({
    state: EditorState.create({
      doc: text,
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        highlightSpecialChars({ render: controlMark, addSpecialChars: /[\x7f]/ }),
        history(),
        drawSelection(),
        highlightActiveLine(),
        EditorView.lineWrapping,
        // Enter breaks the line and adds nothing: the file holds what is typed.
        keymap.of([{ key: "Enter", run: insertNewline }, { key: "F12", run: (v) => goTo(v, v.state.selection.main.head) },
          ...historyKeymap, ...defaultKeymap]),
        // Reached by Tab as any field is (the text takes the keys, and so scrolls with them).
        EditorView.editorAttributes.of({ class: "file-text" }),
        EditorView.contentAttributes.of({ tabindex: "0", spellcheck: "false", autocapitalize: "off", autocorrect: "off" }),
        factsField,
        factsDrawn,
        EditorView.domEventHandlers({
          mousedown(event, v) {
            const onValue = event.target instanceof Element && event.target.closest(".kond-value");
            if (!onValue && !(event.ctrlKey || event.metaKey)) return false;
            const pos = onValue ? v.posAtDOM(onValue) : v.posAtCoords({ x: event.clientX, y: event.clientY });
            if (pos === null || !goTo(v, onValue ? pos - 1 : pos)) return false;
            event.preventDefault();
            return true;
          },
        }),
        EditorView.updateListener.of((update) => {
          if (!update.docChanged) return;
          text = null;
          actions.edited();
        }),
      ],
    }),
  });
  view.dom.kondView = view;
  // The card's text is the editor's (made into one string only when it is read).
  Object.defineProperty(file, "text", {
    configurable: true,
    enumerable: true,
    get: () => (text === null ? (text = view.state.doc.toString()) : text),
    set: (value) => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: value } }),
  });
  return view;
}

// The facts of the analysis: the text of the editor is handed over as of now (generation), and the
// facts of a generation arrive.
export const handedOver = (view, generation) => view.dispatch({ effects: sent.of(generation) });
export const factsCame = (view, generation, facts) => view.dispatch({ effects: came.of({ generation, facts }) });

// Shows a line of the editor: its text selected, in sight, the editor focused.
export function showLine(view, line) {
  const at = view.state.doc.line(Math.min(view.state.doc.lines, line + 1));
  view.dispatch({ selection: EditorSelection.range(at.from, at.to), scrollIntoView: true });
  view.focus();
}
