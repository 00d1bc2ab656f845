// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What the editor offers while one writes, from the run that shows a file: the value of each replaced
// name as an inlay hint, the defined names to complete, the code action that analyses a left-out region
// as if its name were defined, and the rename of a defined name across the files of its run. Every
// position comes from the core's line records (the replaced name, the name a directive line names),
// and the module's word bytes, never from a reading of the text of its own.
"use strict";

const lsp = require("vscode-languageserver/node");
const { nameOf } = require("../../web/kond.js");
const { recordAt, replacedRange } = require("./facts");
const { uriOfPath } = require("./workspace");
const { shown } = require("./text");
const { inside, lineRange, shownLine } = require("./positions");

// The command of the code action: analyse with "-D NAME" before the arguments.
const DefineCommand = "kond.analyseAsDefined";

const nameText = (name) => shown(Buffer.from(name, "latin1"));

// Where the run's definition of entry k comes from, in words.
function origin(run, definition) {
  if (!definition || !definition.from) return "";
  if (definition.from.record === undefined) return `-D, argument ${definition.from.argument}`;
  const place = run.place(definition.from.record);
  return `${run.shownPath(place.path)}, line ${shownLine(place.line)}`;
}

// The inlay hints of a file's lines in the range: after each replaced name, "= value".
function inlayHints(run, file, params) {
  const input = run.inputFor(file);
  if (input < 0) return [];
  const at = run.result.inputs[input];
  const range = params && params.range;
  const first = Math.max(0, range ? range.start.line : 0);
  const last = Math.min(at.lines - 1, range ? range.end.line : at.lines - 1);
  const records = run.result.records;
  const substituted = run.result.names.events.indexOf("substituted");
  const out = [];
  for (let line = first; line <= last; line++) {
    const i = at.first + line;
    if (records.outcome[i] !== substituted) continue;
    const definition = run.definition(records.entry[i]);
    if (!definition) continue;
    out.push({ position: replacedRange(run, i).end, label: `= ${nameText(definition.expanded)}`, paddingLeft: true,
      tooltip: `${nameText(definition.name)} is replaced by entry ${records.entry[i]} (${origin(run, definition)})` });
  }
  return out;
}

// The definitions in effect at record i (all of them at -1): every -D, and the definition lines before it.
const inEffect = (run, i) => run.definitions.filter((d) => d.from && (d.from.record === undefined || i < 0 || d.from.record < i));

// Completion: the names defined before the line. On a conditional's line, every name (a name with no
// value counts as defined); elsewhere the names that replace, each with the value it is replaced by.
function completion(run, file, params) {
  const i = recordAt(run, file, params.position.line);
  const outcome = i >= 0 ? run.outcome(i) : null;
  const conditional = outcome === "conditional-leaves-out" || outcome === "conditional-keeps" || outcome === "conditional-counted";
  const seen = new Set();
  const items = [];
  for (const d of inEffect(run, i)) {
    if (seen.has(d.name) || (!conditional && !d.replaces)) continue;
    seen.add(d.name);
    const label = nameText(d.name);
    items.push({ label, kind: lsp.CompletionItemKind.Constant,
      detail: d.expanded.length ? nameText(d.expanded) : "defined, with no value",
      documentation: `entry ${d.entry}, ${origin(run, d)}` });
  }
  return { isIncomplete: false, items };
}

// The code actions on the lines of a range: for each left-out region there that a conditional asking for an
// undefined name began, "Analyse as if NAME were defined" (-D NAME before the arguments).
function codeActions(run, file, params, uri) {
  const input = run.inputFor(file);
  if (input < 0 || !params.range) return [];
  // A client that asks for other kinds only (a source action on save): none of these.
  const only = params.context && Array.isArray(params.context.only) ? params.context.only : null;
  if (only && !only.some((kind) => kind === lsp.CodeActionKind.QuickFix || kind === "")) return [];
  const first = run.result.inputs[input].first;
  const records = run.result.records;
  const out = [];
  const offered = new Set();
  for (const region of run.regions) {
    if (region.input !== input) continue;
    if (region.last - first < params.range.start.line || region.first - first > params.range.end.line) continue;
    // A region begun by a conditional asking for a name to be undefined has its name defined (entry > 0): no -D brings it in.
    const by = region.by;
    const name = nameOf(records, by);
    if (records.entry[by] !== 0 || !name) continue;
    const bytes = run.text(by).subarray(name.at, name.at + name.length);
    const text = shown(bytes);
    if (offered.has(text)) continue;
    offered.add(text);
    const title = `Analyse as if ${text} were defined`;
    const diagnostics = ((params.context && params.context.diagnostics) || [])
      .filter((d) => d && d.source === "kond" && d.range && d.range.start.line === region.first - first);
    out.push({ title, kind: lsp.CodeActionKind.QuickFix, diagnostics,
      command: { title, command: DefineCommand, arguments: [uri, Buffer.from(bytes).toString("latin1")] } });
  }
  return out;
}

// The arguments with "-D NAME" before them (NAME: the bytes as a binary string), as the settings hold
// them (text).
function argumentsDefining(settings, name) {
  const text = Buffer.from(name, "latin1").toString("utf8");
  return `-D ${text}${settings.arguments ? ` ${settings.arguments}` : ""}`;
}

// The defined name at a position: {name (binary), range} for a replaced name, the name of a
// definition line or of a conditional; null elsewhere.
function nameAt(run, file, position) {
  const i = recordAt(run, file, position.line);
  if (i < 0) return null;
  const records = run.result.records;
  if (run.outcome(i) === "substituted") {
    const range = replacedRange(run, i);
    const definition = run.definition(records.entry[i]);
    return definition && inside(range, position) ? { name: definition.name, range } : null;
  }
  const named = nameOf(records, i);
  if (!named) return null;
  const range = rangeIn(run, i, named.at, named.length);
  if (!inside(range, position)) return null;
  const name = Buffer.from(run.text(i).subarray(named.at, named.at + named.length)).toString("latin1");
  return run.definitions.some((d) => d.name === name) ? { name, range } : null;
}

function rangeIn(run, i, at, length) {
  return lineRange(run.place(i).line, run.column(i, at), run.column(i, at + length));
}

// A name from a -D cannot be renamed in the files alone.
function renamable(run, found) {
  const d = run.definitions.find((x) => x.name === found.name && x.from && x.from.record === undefined);
  if (d) {
    throw new lsp.ResponseError(lsp.ErrorCodes.InvalidRequest,
      `${nameText(found.name)} is defined by -D (argument ${d.from.argument} of kond.arguments): rename it there first`);
  }
}

function prepareRename(run, file, params) {
  const found = nameAt(run, file, params.position);
  if (!found) return null;
  renamable(run, found);
  return { range: found.range, placeholder: nameText(found.name) };
}

// Every place of the run where the name stands as a whole word (wordBytes: the module's bytes that make
// up words), across its files: in text and in left-out lines alike, a definition line's name and value,
// and the name a conditional names; never in a line that ends a conditional, nor in a directive's keyword.
function rename(run, file, params, wordBytes) {
  const found = nameAt(run, file, params.position);
  if (!found) return null;
  renamable(run, found);
  if (typeof params.newName !== "string" || params.newName === "" || /[ \t]/.test(params.newName)) {
    throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, "a name holds no blank or tab and is not empty");
  }
  const word = new Uint8Array(256);
  for (const b of wordBytes) word[b] = 1;
  const records = run.result.records;
  const name = Buffer.from(found.name, "latin1");
  const changes = {};
  const seen = new Set();
  const edit = (i, at) => {
    const range = rangeIn(run, i, at, name.length);
    const uri = uriOfPath(run.place(i).path);
    const key = `${uri} ${range.start.line} ${range.start.character}`;
    if (seen.has(key)) return;  // a file the run read twice
    seen.add(key);
    (changes[uri] = changes[uri] || []).push({ range, newText: params.newName });
  };
  const events = run.result.names.events;
  const directive = new Set(["define", "conditional-leaves-out", "conditional-keeps", "conditional-counted"].map((n) => events.indexOf(n)));
  const endifs = new Set(["endif-ends-region", "endif-active", "endif-inside-region"].map((n) => events.indexOf(n)));
  for (let i = 0; i < records.count; i++) {
    const kind = records.outcome[i];
    if (endifs.has(kind)) continue;
    const text = Buffer.from(run.text(i));
    let from = 0;
    if (directive.has(kind)) {
      const named = nameOf(records, i);
      if (!named) continue;
      from = named.at;
    }
    for (let at = text.indexOf(name, from); at >= 0; at = text.indexOf(name, at + 1)) {
      const behind = at + name.length;
      if ((at > 0 && word[text[at - 1]]) || (behind < text.length && word[text[behind]])) continue;
      edit(i, at);
    }
  }
  return { changes };
}

module.exports = { inlayHints, completion, codeActions, prepareRename, rename, argumentsDefining, DefineCommand };
