// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What one run says about each file it read, in the protocol's terms: built from the line records and
// the events the core reported while it ran, never from a reading of the text of its own.
"use strict";

const path = require("path");
const { textOfRecord, afterOfRecord, inputOf, cutOf, unreplacedOf, replacedOf, regionOf, partOf } = require("../../web/kond.js");
const { noteWords, outcomeWords, definitionWords } = require("../../web/words.js");
const { shown } = require("./text");
const { Utf8, unitsOf, linesRange, lineRange, inside, shownLine } = require("./positions");

const OpenNames = new Set(["conditional-leaves-out", "conditional-keeps", "conditional-counted"]);
const CloseNames = new Set(["endif-ends-region", "endif-active", "endif-inside-region"]);

const Severity = { Error: 1, Warning: 2, Information: 3, Hint: 4 };
const Unnecessary = 1;
const UnnecessaryTags = Object.freeze([Unnecessary]);  // one array for every faded diagnostic

// The conditionals open, each by the nesting it brought the count to: depth -> its record. (Most
// nestings are small and not below 0: those are held in a typed array, any other in a map.)
class Opened {
  constructor() {
    this.low = new Int32Array(16).fill(-1);
    this.top = 0;  // past the highest nesting held in low
    this.other = new Map();
    this.size = 0;
  }
  set(depth, record) {
    if (depth >= 0 && depth < Opened.Low) {
      if (depth >= this.low.length) {
        const larger = new Int32Array(Math.min(Opened.Low, Math.max(2 * this.low.length, depth + 1))).fill(-1);
        larger.set(this.low);
        this.low = larger;
      }
      if (this.low[depth] < 0) this.size += 1;
      this.low[depth] = record;
      if (depth >= this.top) this.top = depth + 1;
      return;
    }
    if (!this.other.has(depth)) this.size += 1;
    this.other.set(depth, record);
  }
  // The record of the conditional open at depth, no longer held; -1 when none is.
  take(depth) {
    if (depth >= 0 && depth < Opened.Low) {
      const record = depth < this.low.length ? this.low[depth] : -1;
      if (record >= 0) {
        this.low[depth] = -1;
        this.size -= 1;
      }
      return record;
    }
    if (!this.other.has(depth)) return -1;
    const record = this.other.get(depth);
    this.other.delete(depth);
    this.size -= 1;
    return record;
  }
  values() {
    const out = [];
    for (let d = 0; d < this.top; d++) if (this.low[d] >= 0) out.push(this.low[d]);
    for (const record of this.other.values()) out.push(record);
    return out;
  }
}
Opened.Low = 1 << 16;

// The facts of a whole run: which record begins and ends what, across its files, each as the core
// reported it in the run's records (web/kond.js reads them).
class RunFacts {
  // unitsFor(path) -> (lineBytes, offset) -> the UTF-16 units the editor shows for the bytes before
  // offset in that file (by the file's encoding; UTF-8 unless it says otherwise).
  constructor(result, unitsFor = () => (bytes, offset) => unitsOf(bytes, offset, Utf8)) {
    this.result = result;
    this.unitsFor = unitsFor;
    const records = result.records;
    const n = records ? records.count : 0;
    const events = result.names ? result.names.events : [];
    const code = (name) => events.indexOf(name);
    // What each outcome does, by the core's number for it: opens or closes a conditional.
    const Opens = 1;
    const Closes = 2;
    const does = new Uint8Array(Math.max(1, events.length));
    for (const name of OpenNames) if (code(name) >= 0) does[code(name)] |= Opens;
    for (const name of CloseNames) if (code(name) >= 0) does[code(name)] |= Closes;
    const [endsRegion, substituted, define] = ["endif-ends-region", "substituted", "define"].map(code);
    this.regions = [];        // left-out pieces, per input: {input, first, last, by}
    // The conditionals opened and closed in one input: input, open, close, ... (folds: flat, as an
    // array when first asked for; kept as numbers in a typed array meanwhile, a large run has many).
    this.foldNumbers = new Int32Array(48);
    this.foldCount = 0;
    this.foldList = null;
    this.notes = [];          // warnings: {record, message, start?, end?} (start, end: byte offsets)
    this.substituted = substituted;
    this.referenceMap = null;     // entry -> records it replaced a name in (references: made when asked for)
    this.definitions = result.defines || [];  // the core's definition events, in entry order
    this.definedAt = new Map();   // entry -> the record of the line that recorded it
    for (const d of this.definitions) if (d.from && d.from.record !== undefined) this.definedAt.set(d.entry, d.from.record);
    // The conditionals open, by the nesting the core reported after the line that opened each: the
    // directive that brought the count to d is opened[d]; the one that closes it brings it back below.
    const opened = this.opened = new Opened();
    let input = -1;
    let inputFirst = 0;
    let inputEnd = 0;
    let piece = null;         // the left-out piece under way: {input, first, last, by}
    const notes = result.names ? result.names.notes : [];
    const none = notes.indexOf("none");
    // (The fields read straight, a line at a time: the region of record i is records.region[i], as
    // regionOf reads it; the records with a note on a part or cut at the line limit are listed in
    // order, walked beside.)
    const { outcome: outcomes, note: noted, depth: depths, region: regionStarts, unreplacedEntry: unreplaced } = n ? records : {};
    const { partRecord, cutRecord } = n ? records : {};
    let nextPart = 0;
    let nextCut = 0;
    for (let i = 0; i < n; i++) {
      while (i >= inputEnd) {
        if (input >= 0) this.closeInput(input, inputEnd);
        input += 1;
        const at = result.inputs[input];
        inputFirst = at.first;
        inputEnd = at.first + at.lines;
        piece = null;
      }
      const kind = outcomes[i];
      // A line handled inside a left-out region is left out, but the directive that ends it.
      const by = regionStarts[i];
      if (by >= 0 && kind !== endsRegion) {
        if (piece !== null && piece.by === by && piece.last === i - 1) piece.last = i;
        else this.regions.push(piece = { input, first: i, last: i, by });
      }
      const what = does[kind];
      if (what !== 0) {
        const depth = depths[i];
        if (what & Opens) opened.set(depth, i);
        if (what & Closes) {
          const open = opened.take(depth + 1);
          if (open >= 0 && open >= inputFirst) this.fold(input, open, i);
        }
      }
      if (noted[i] !== none) {
        const said = noteWords(notes[noted[i]]);
        if (said) this.notes.push({ record: i, message: said });
      }
      if (nextPart < partRecord.length && partRecord[nextPart] === i) {
        nextPart += 1;
        const part = partOf(records, i);
        const text = this.text(i).subarray(part.at, part.at + part.length);
        this.notes.push({ record: i, start: part.at, end: part.at + part.length, message: noteWords(notes[part.note], shown(text)) });
      }
      if (nextCut < cutRecord.length && cutRecord[nextCut] === i) {
        nextCut += 1;
        this.notes.push({ record: i, message: `This line is ${cutOf(records, i)} bytes long: KOND reads its first ${this.limit("line")} bytes and drops the rest.` });
      }
      if (kind === substituted && unreplaced[i] > 0) this.unreplaced(i);
      if (kind === define && by >= 0) this.notes.push({ record: i, message: definitionWords.insideRegion(records.entry[i]) });
    }
    if (input >= 0) this.closeInput(input, inputEnd);
    this.definitionNotes();
  }

  fold(input, open, close) {
    if (this.foldCount + 3 > this.foldNumbers.length) {
      const larger = new Int32Array(2 * this.foldNumbers.length);
      larger.set(this.foldNumbers);
      this.foldNumbers = larger;
    }
    this.foldNumbers[this.foldCount] = input;
    this.foldNumbers[this.foldCount + 1] = open;
    this.foldNumbers[this.foldCount + 2] = close;
    this.foldCount += 3;
  }
  get folds() {
    if (this.foldList === null) this.foldList = Array.from(this.foldNumbers.subarray(0, this.foldCount));
    return this.foldList;
  }

  // entry -> the records it replaced a name in, in order (made the first time it is asked for).
  get references() {
    if (this.referenceMap === null) {
      this.referenceMap = new Map();
      const records = this.result.records;
      const n = records ? records.count : 0;
      for (let i = 0; i < n; i++) {
        if (records.outcome[i] !== this.substituted) continue;
        const entry = records.entry[i];
        const refs = this.referenceMap.get(entry);
        if (refs) refs.push(i);
        else this.referenceMap.set(entry, [i]);
      }
    }
    return this.referenceMap;
  }

  limit(name) {
    return this.result.limits ? this.result.limits[name] : "?";
  }

  // A substitution that left a name unreplaced.
  unreplaced(i) {
    const records = this.result.records;
    const unreplaced = unreplacedOf(records, i);
    if (unreplaced) {
      const span = this.replaced(i);
      const name = shown(this.text(i).subarray(span.start, span.end));
      const other = this.definition(unreplaced.entry);
      const otherName = other ? other.name : "";
      this.notes.push({ record: i, start: unreplaced.at, end: unreplaced.at + otherName.length,
        message: `${shown(Buffer.from(otherName, "latin1"))} (entry ${unreplaced.entry}) is left unreplaced: KOND replaces one name per line, and ${name} was replaced first.` });
    }
  }

  // What the definitions' events say: names and values cut, a name defined a second time.
  definitionNotes() {
    for (const d of this.definitions) {
      const record = d.from && d.from.record !== undefined ? d.from.record : -1;
      if (record < 0) continue;  // a -D: no line to put it on
      const name = shown(Buffer.from(d.name, "latin1"));
      if (d.nameCut) this.notes.push({ record, message: `The name is cut to its first ${this.limit("name")} characters (${d.nameWritten} written): ${name}.` });
      if (d.valueCut) this.notes.push({ record, message: `The value is cut to ${this.limit("value")} characters (${d.valueWritten} written).` });
      if (d.sameNameAs) {
        // What the run did with the name, as the core told it: an earlier entry with a value keeps
        // replacing it; otherwise this entry replaces it if it has a value.
        const where = (entry) => {
          const e = this.definition(entry);
          if (!(e && e.from && e.from.record !== undefined)) return `-D, argument ${e && e.from ? e.from.argument : "?"}`;
          const at = this.place(e.from.record);
          return `line ${shownLine(at.line)}${at.path === this.place(record).path ? "" : ` of ${this.shownPath(at.path)}`}`;
        };
        const first = `entry ${d.sameNameAs} (${where(d.sameNameAs)})`;
        const message = d.keptBy
          ? `entry ${d.keptBy} (${where(d.keptBy)}) comes first with a value and keeps replacing ${name}; this entry never does.`
          : d.replaces
            ? `${first} comes first but has no value, so this entry replaces ${name}.`
            : `${first} comes first; neither it nor this entry has a value, so nothing replaces ${name}.`;
        this.notes.push({ record, message: `${name} is defined a second time: ${message}` });
      }
    }
  }

  // The end of an input: the conditionals it leaves open (each opening directive matched with its
  // closing one by the nesting the core reported; the count itself may have gone below 0 on a closing
  // directive with no region).
  closeInput(input, inputEnd) {
    const at = this.result.inputs[input];
    if (this.opened.size === 0) return;
    const open = this.opened.values().filter((i) => i >= at.first).sort((a, b) => a - b);
    for (const i of open) {
      this.notes.push({ record: i, message: "This region is still open at the end of the file: it carries into the next file." });
    }
    const earlier = this.opened.size - open.length;
    if (open.length === 0 && at.lines > 0) {
      this.notes.push({ record: inputEnd - 1, message: `The file ends inside ${earlier} open region${earlier > 1 ? "s" : ""} begun in an earlier file: ${earlier > 1 ? "they carry" : "it carries"} into the next file.` });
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
  outcome(i) { return this.result.names.events[this.result.records.outcome[i]]; }

  // The editor's column (UTF-16 units) of byte offset `offset` in record i's line as read.
  column(i, offset) { return this.unitsFor(this.place(i).path)(this.text(i), offset); }

  // The name of an entry, when the core reported its definition.
  definition(entry) { return this.definitions[entry - 1] || null; }

  // Where, in the line of record i, the name stands that the entry replaced: byte offsets [start, end).
  replaced(i) {
    const { at, length } = replacedOf(this.result.records, i);
    return { start: at, end: at + length };
  }

  // Where record i stands: its input and its line (0-based).
  place(i) {
    const inputs = this.result.inputs;
    const input = inputOf(inputs, i);
    return { input, path: inputs[input].path, line: i - inputs[input].first };
  }
}

// The lines of a file KOND never read: after a 0x1A byte that ended its input (the core says so at
// the file's end), up to the document's last line (lineCount lines in all, the empty one after a
// last line end not counted); null when none.
function unreadOf(run, input, lineCount, lineLength) {
  const at = run.result.inputs[input];
  if (!at.end || !at.end.endOfText) return null;
  const last = lineCount > 1 && lineLength(lineCount - 1) === 0 ? lineCount - 2 : lineCount - 1;
  return last >= at.lines ? { first: at.lines, last } : null;
}

// What a left-out region says: where its directive stands, and the directive (its bytes).
const leftOutWords = (where, directive) => `Left out: the condition of ${where}, "${shown(directive)}", does not hold.`;

// The diagnostics of one file: the left-out regions (faded unless fadeLeftOut is off), the lines
// never read, the warnings, and the error where the run ended early. lineCount: the document's lines.
// out: where they are pushed, in order, as objects, or (out.json) each as its JSON text (what the
// server sends: a large file's thousands of left-out regions are written as text at once, never made
// objects first). Returns out.
function diagnosticsOf(run, file, lineLength, options, lineCount, out = []) {
  const input = run.inputFor(file);
  const json = Boolean(out.json);
  if (input < 0) return out;
  // A hint over whole lines, first to last (0-based).
  const fade = Boolean(options.fadeLeftOut);
  const hintText = (first, last, code, message) =>
    `{"range":{"start":{"line":${first},"character":0},"end":{"line":${last},"character":${lineLength(last)}}},`
    + `"severity":${Severity.Hint},"source":"kond","code":${JSON.stringify(code)},"message":${JSON.stringify(message)}`
    + `${fade ? `,"tags":[${Unnecessary}]` : ""}}`;
  const hint = (first, last, code, message) => {
    if (json) {
      out.push(hintText(first, last, code, message));
      return;
    }
    const d = { range: linesRange(first, last, lineLength), severity: Severity.Hint, source: "kond", code, message };
    if (fade) d.tags = UnnecessaryTags;
    out.push(d);
  };
  const first = run.result.inputs[input].first;
  if (json && out.reserve) {
    // Room at once for the left-out regions' texts (each about 250 bytes).
    let regions = 0;
    for (const region of run.regions) if (region.input === input) regions += 1;
    out.reserve(regions * 256);
  }
  const unread = unreadOf(run, input, lineCount, lineLength);
  if (unread) {
    hint(unread.first, unread.last, "not-read",
      "Not read: KOND's input ends at a byte 0x1A (end of text), and this line and those after it are never read.");
  }
  const own = run.result.inputs[input];
  for (const region of run.regions) {
    if (region.input !== input) continue;
    // (Most regions begin in the file they leave out: their line is found at once.)
    const mine = region.by >= first && region.by < first + own.lines;
    const by = mine ? null : run.place(region.by);
    const sameFile = mine || by.path === file;
    const byLine = mine ? region.by - first : by.line;
    const text = run.text(region.by);
    const from = region.first - first;
    const to = region.last - first;
    // As JSON, a region begun in its own file is made of its lines, its last line's length, the
    // directive's line and bytes, and the fading alone: the same as before an edit, it is taken as
    // it was written then (out.reuse).
    if (json && sameFile) {
      if (!out.reuse(from, to, lineLength(to), byLine, fade ? 1 : 0, text)) out.made(hintText(from, to, "left-out", leftOutWords(`line ${shownLine(byLine)}`, text)));
      continue;
    }
    // (code: for clients that show hints as warnings (ALE), %code% in their format)
    hint(from, to, "left-out", leftOutWords(sameFile ? `line ${shownLine(byLine)}` : `${run.shownPath(by.path)}, line ${shownLine(byLine)}`, text));
  }
  for (const note of run.notes) {
    const place = run.place(note.record);
    if (place.input !== input) continue;
    const range = note.start !== undefined
      ? lineRange(place.line, run.column(note.record, note.start), run.column(note.record, note.end))
      : linesRange(place.line, place.line, lineLength);
    const d = { range, severity: Severity.Warning, source: "kond", message: note.message };
    out.push(json ? JSON.stringify(d) : d);
  }
  return out;
}

// The inactive regions of one file (the same left-out regions, for clients that grey them themselves).
function inactiveRegionsOf(run, file, lineLength, lineCount) {
  const input = run.inputFor(file);
  if (input < 0) return [];
  const first = run.result.inputs[input].first;
  const out = run.regions.filter((r) => r.input === input).map((r) => linesRange(r.first - first, r.last - first, lineLength));
  const unread = unreadOf(run, input, lineCount, lineLength);
  if (unread) out.push(linesRange(unread.first, unread.last, lineLength));
  return out;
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
  return lineRange(place.line, run.column(i, span.start), run.column(i, span.end));
}


function whereDefined(run, entry) {
  const definition = run.definition(entry);
  if (definition && definition.from && definition.from.argument !== undefined) return `defined by -D (argument ${definition.from.argument})`;
  if (!run.definedAt.has(entry)) return "defined by -D";
  const place = run.place(run.definedAt.get(entry));
  return `defined at ${run.shownPath(place.path)}, line ${shownLine(place.line)}`;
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
      const lines = [`**${name}** is replaced by entry ${entry}, ${whereDefined(run, entry)}.`];
      if (definition) {
        lines.push("", "value: `" + shown(Buffer.from(definition.expanded, "latin1")) + "`");
        if (definition.value !== definition.expanded) lines.push("", "as the source writes it: `" + shown(Buffer.from(definition.value, "latin1")) + "`");
      }
      lines.push("", "the line in the output: `" + shown(run.after(i)) + "`");
      return { contents: { kind: "markdown", value: lines.join("\n") }, range };
    }
  }
  const { title, more } = outcomeWords(outcome);
  const lines = [`**${more ? `${title}: ${more}` : title}**`];
  if (outcome === "define") {
    lines.push("", entry > 0 ? `records entry ${entry}, value: \`${shown(run.after(i))}\`` : "names nothing: records nothing");
  }
  if (outcome === "substituted") lines.push("", `by entry ${entry}, ${whereDefined(run, entry)}; the line in the output: \`${shown(run.after(i))}\``);
  const ref = regionOf(records, i);
  if (ref >= 0) {
    const by = run.place(ref);
    lines.push("", `${outcome === "define" ? "inside the left-out region begun by" : "by"} line ${shownLine(by.line)}${by.path === file ? "" : ` of ${run.shownPath(by.path)}`}: \`${shown(run.text(ref))}\``);
  }
  const outLine = records.outLine[i];
  const shownInput = run.result.inputs[run.place(i).input];
  const output = shownInput.shownOutput || shownInput.output;
  lines.push("", outLine > 0 && output ? `written as line ${outLine} of ${shown(Buffer.from(output, "latin1"))}` : "not written to the output");
  return { contents: { kind: "markdown", value: lines.join("\n") } };
}

module.exports = { RunFacts, diagnosticsOf, inactiveRegionsOf, hoverAt, recordAt, replacedRange, Severity };
