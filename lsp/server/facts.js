// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What one run says about each file it read, in the protocol's terms: built from the line records and
// the events the core reported while it ran, never from a reading of the text of its own.
"use strict";

const { Events, textOfRecord, afterOfRecord } = require("../../web/kond.js");
const path = require("path");
const { columnOf, shown, binaryOfBytes } = require("./text");

const Outcome = Object.fromEntries(Events.map((name, n) => [name, n]));
const Opens = new Set([Outcome["conditional-leaves-out"], Outcome["conditional-keeps"], Outcome["conditional-counted"]]);
const Closes = new Set([Outcome["endif-ends-region"], Outcome["endif-active"], Outcome["endif-inside-region"]]);

// What the playground's line details call each outcome.
const Titles = {
  "kept": "kept",
  "substituted": "kept, with a substitution",
  "define": "#define",
  "conditional-leaves-out": "starts a left-out region: the lines up to its #endif are left out",
  "conditional-keeps": "condition holds: the region stays in",
  "conditional-counted": "inside a left-out region: counted for the nesting only",
  "endif-ends-region": "ends the left-out region",
  "endif-active": "#endif in an active region: nothing to end",
  "endif-inside-region": "inside a left-out region: ends a nested conditional only",
  "left-out": "left out",
};

const Severity = { Error: 1, Warning: 2, Information: 3, Hint: 4 };
const Unnecessary = 1;

// The facts of a whole run: which record begins and ends what, across its files.
class RunFacts {
  constructor(result) {
    this.result = result;
    const records = result.records;
    const n = records ? records.count : 0;
    this.regions = [];        // left-out pieces, per input: {input, first, last, by}
    this.folds = [];          // conditionals opened and closed in one input: {input, open, close}
    this.notes = [];          // warnings: {record, message}
    this.references = new Map();  // entry -> records it replaced a name in
    this.definedAt = new Map();   // entry -> the record of its "#define " line
    this.definitions = result.definitions || [];  // the core's definition events, when it reports them
    const stack = [];
    let region = null;
    let input = -1;
    let inputEnd = 0;
    const endPiece = (last) => {
      if (region && last >= region.first) this.regions.push({ input, first: region.first, last, by: region.by });
    };
    for (let i = 0; i < n; i++) {
      while (i >= inputEnd) {
        if (input >= 0) this.closeInput(input, stack, region, endPiece, inputEnd);
        input += 1;
        const at = result.inputs[input];
        inputEnd = at.first + at.lines;
        if (region) region.first = at.first;
      }
      const kind = records.outcome[i];
      if (kind === Outcome["conditional-leaves-out"]) region = { first: i + 1, by: i };
      if (kind === Outcome["endif-ends-region"] && region) {
        endPiece(i - 1);
        region = null;
      }
      if (Opens.has(kind)) stack.push(i);
      if (Closes.has(kind)) {
        if (stack.length === 0) {
          this.notes.push({ record: i, message: "This #endif has no region to end." });
        } else {
          const open = stack.pop();
          if (open >= result.inputs[input].first) this.folds.push({ input, open, close: i });
        }
      }
      if (kind === Outcome.substituted) {
        const entry = records.entry[i];
        if (!this.references.has(entry)) this.references.set(entry, []);
        this.references.get(entry).push(i);
      }
      if (kind === Outcome.define) {
        const entry = records.entry[i];
        if (entry > 0) this.definedAt.set(entry, i);
        if (records.ref[i] >= 0) {
          this.notes.push({ record: i, message: entry > 0
            ? `This #define is inside a left-out region, yet it is recorded (entry ${entry}).`
            : "This #define is inside a left-out region." });
        }
      }
    }
    if (input >= 0) this.closeInput(input, stack, region, endPiece, inputEnd);
  }

  closeInput(input, stack, region, endPiece, inputEnd) {
    endPiece(inputEnd - 1);
    const first = this.result.inputs[input].first;
    for (const open of stack) {
      if (open >= first) {
        this.notes.push({ record: open, message: "This region is still open at the end of the file: it carries into the next file." });
      }
    }
  }

  // A file's name for a message: relative to the workspace folder when it lies inside it.
  shownPath(file) {
    const relative = this.result.root ? path.relative(this.result.root, file) : file;
    return relative && !relative.startsWith("..") && !path.isAbsolute(relative) ? relative : file;
  }

  // The input of a file (an absolute path): the first that read it.
  inputFor(file) {
    return this.result.inputs.findIndex((input) => input.path === file);
  }

  // The bytes of record i, as read and after its substitution.
  text(i) { return textOfRecord(this.result.records, i); }
  after(i) { return afterOfRecord(this.result.records, i); }
  outcome(i) { return Events[this.result.records.outcome[i]]; }

  // The name of an entry, when the core reported its definition.
  definition(entry) { return this.definitions[entry - 1] || null; }

  // Where, in the line of record i, the name stands that the entry replaced: byte offsets [start, end).
  // From the core's report when it gives one; else the stretch where the line as read and as written
  // differ.
  replaced(i) {
    const facts = this.result.lineFacts && this.result.lineFacts.get(i);
    if (facts && facts.substitutedLength !== undefined) {
      return { start: facts.substitutedAt, end: facts.substitutedAt + facts.substitutedLength };
    }
    const before = this.text(i);
    const after = this.after(i);
    let p = 0;
    while (p < before.length && p < after.length && before[p] === after[p]) p++;
    let s = 0;
    while (s < before.length - p && s < after.length - p && before[before.length - 1 - s] === after[after.length - 1 - s]) s++;
    return { start: p, end: before.length - s };
  }

  // Where record i stands: its input and its line (0-based).
  place(i) {
    const inputs = this.result.inputs;
    let low = 0;
    let high = inputs.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (inputs[mid].first <= i) low = mid;
      else high = mid - 1;
    }
    return { input: low, path: inputs[low].path, line: i - inputs[low].first };
  }
}

// A range over whole lines of a document (lineLength(line) gives a line's length in UTF-16 units).
const linesRange = (first, last, lineLength) => ({
  start: { line: first, character: 0 },
  end: { line: last, character: lineLength(last) },
});

// The diagnostics of one file: the left-out regions (faded unless fadeLeftOut is off), the warnings,
// and the error where the run ended early.
function diagnosticsOf(run, file, lineLength, options) {
  const input = run.inputFor(file);
  const out = [];
  if (input < 0) return out;
  const first = run.result.inputs[input].first;
  for (const region of run.regions) {
    if (region.input !== input) continue;
    const by = run.place(region.by);
    const where = by.path === file ? `line ${by.line + 1}` : `${run.shownPath(by.path)}, line ${by.line + 1}`;
    const d = {
      range: linesRange(region.first - first, region.last - first, lineLength),
      severity: Severity.Hint,
      source: "kond",
      message: `Left out by ${where}: ${shown(run.text(region.by))}`,
    };
    if (options.fadeLeftOut) d.tags = [Unnecessary];
    out.push(d);
  }
  for (const note of run.notes) {
    const place = run.place(note.record);
    if (place.input !== input) continue;
    out.push({ range: linesRange(place.line, place.line, lineLength), severity: Severity.Warning, source: "kond", message: note.message });
  }
  return out;
}

// The inactive regions of one file (the same left-out regions, for clients that grey them themselves).
function inactiveRegionsOf(run, file, lineLength) {
  const input = run.inputFor(file);
  if (input < 0) return [];
  const first = run.result.inputs[input].first;
  return run.regions.filter((r) => r.input === input).map((r) => linesRange(r.first - first, r.last - first, lineLength));
}

// Record i of a file's line (0-based), or -1.
function recordAt(run, file, line) {
  const input = run.inputFor(file);
  if (input < 0) return -1;
  const at = run.result.inputs[input];
  return line >= 0 && line < at.lines ? at.first + line : -1;
}

// The replaced name's range in the editor (UTF-16 columns) for a substituted record.
function replacedRange(run, i) {
  const place = run.place(i);
  const span = run.replaced(i);
  const text = run.text(i);
  return { start: { line: place.line, character: columnOf(text, span.start) },
    end: { line: place.line, character: columnOf(text, span.end) } };
}

const inside = (range, position) => position.character >= range.start.character && position.character <= range.end.character;

function whereDefined(run, entry) {
  const definition = run.definition(entry);
  if (definition && definition.argument !== undefined) return `defined by the argument -D ${definition.argument}`;
  if (!run.definedAt.has(entry)) return "defined by -D";
  const place = run.place(run.definedAt.get(entry));
  return `defined at ${run.shownPath(place.path)}, line ${place.line + 1}`;
}

// The hover at a position: the replaced name's entry and value, or what the line's directive did.
function hoverAt(run, file, position) {
  const i = recordAt(run, file, position.line);
  if (i < 0) return null;
  const records = run.result.records;
  const outcome = run.outcome(i);
  const entry = records.entry[i];
  if (outcome === "substituted") {
    const range = replacedRange(run, i);
    if (inside(range, position)) {
      const name = shown(run.text(i).subarray(run.replaced(i).start, run.replaced(i).end));
      const definition = run.definition(entry);
      const value = definition && definition.value !== undefined ? definition.value : null;
      const lines = [`**${name}** is replaced by entry ${entry}, ${whereDefined(run, entry)}.`];
      if (value !== null) lines.push("", "value: `" + shown(value) + "`");
      lines.push("", "the line as written: `" + shown(run.after(i)) + "`");
      return { contents: { kind: "markdown", value: lines.join("\n") }, range };
    }
  }
  const lines = [`**${Titles[outcome]}**`];
  if (outcome === "define") {
    lines.push("", entry > 0 ? `records entry ${entry}, value: \`${shown(run.after(i))}\`` : "names nothing: records nothing");
  }
  if (outcome === "substituted") lines.push("", `entry ${entry}, ${whereDefined(run, entry)}: \`${shown(run.after(i))}\``);
  const ref = records.ref[i];
  if (ref >= 0 && outcome !== "substituted") {
    const by = run.place(ref);
    lines.push("", `${outcome === "define" ? "inside the left-out region begun by" : "by"} line ${by.line + 1}${by.path === file ? "" : ` of ${run.shownPath(by.path)}`}: \`${shown(run.text(ref))}\``);
  }
  const outLine = records.outLine[i];
  const output = run.result.inputs[run.place(i).input].output;
  lines.push("", outLine > 0 ? `written as line ${outLine} of ${shown(Buffer.from(output || "", "latin1"))}` : "not written to the output");
  return { contents: { kind: "markdown", value: lines.join("\n") } };
}

module.exports = { RunFacts, diagnosticsOf, inactiveRegionsOf, hoverAt, recordAt, replacedRange, linesRange, Severity, Titles, binaryOfBytes };
