// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The answers to the editor's requests about one file, from the run that shows it: definition,
// references, symbols, folding ranges and the output KOND would write (hovers are in facts.js).
"use strict";

const lsp = require("vscode-languageserver/node");
const { recordAt, replacedRange } = require("./facts");
const { linesRange, inside } = require("./positions");
const { uriOfPath } = require("./workspace");
const { shown } = require("./text");

// The entry whose name stands at a position: a replaced name, or the entry a definition line recorded.
function entryAt(run, file, position) {
  const i = recordAt(run, file, position.line);
  if (i < 0) return null;
  const records = run.result.records;
  const outcome = run.outcome(i);
  if (outcome === "substituted") {
    const range = replacedRange(run, i);
    if (inside(range, position)) return { entry: records.entry[i], record: i };
  }
  if (outcome === "define" && records.entry[i] > 0) return { entry: records.entry[i], record: i, define: true };
  return null;
}

// Where record i stands, as a location: its whole line unless a range is given.
const locationOf = (run, workspace, i, range) => {
  const place = run.place(i);
  return { uri: uriOfPath(place.path), range: range || linesRange(place.line, place.line, workspace.lineLengthOf(place.path)) };
};

function definition(run, file, params, workspace) {
  const found = entryAt(run, file, params.position);
  if (!found || !run.definedAt.has(found.entry)) return null;
  return locationOf(run, workspace, run.definedAt.get(found.entry));
}

function references(run, file, params, workspace) {
  const found = entryAt(run, file, params.position);
  if (!found) return [];
  const out = (run.references.get(found.entry) || []).map((i) => locationOf(run, workspace, i, replacedRange(run, i)));
  if (params.context && params.context.includeDeclaration && run.definedAt.has(found.entry)) {
    out.unshift(locationOf(run, workspace, run.definedAt.get(found.entry)));
  }
  return out;
}

function symbols(run, file, workspace) {
  const input = run.inputFor(file);
  const lineLength = workspace.lineLengthOf(file);
  const out = [];
  for (const [entry, i] of run.definedAt) {
    const place = run.place(i);
    if (place.input !== input) continue;
    const d = run.definition(entry);
    const range = linesRange(place.line, place.line, lineLength);
    out.push({ name: d && d.name !== undefined ? shown(Buffer.from(d.name, "latin1")) : shown(run.text(i)),
      detail: shown(run.after(i)), kind: lsp.SymbolKind.Constant, range, selectionRange: range });
  }
  return out.sort((a, b) => a.range.start.line - b.range.start.line);
}

function foldingRanges(run, file) {
  const input = run.inputFor(file);
  const first = input >= 0 ? run.result.inputs[input].first : 0;
  const out = [];
  for (let k = 0; k < run.folds.length; k += 3) {
    if (run.folds[k] === input) out.push({ startLine: run.folds[k + 1] - first, endLine: run.folds[k + 2] - first, kind: "region" });
  }
  return out;
}

// kond.showOutput: the output file the run wrote for the file, as text and as base64.
function output(run, file) {
  const input = run.result.inputs[run.inputFor(file)];
  const name = input && input.output;
  const bytes = name !== null && name !== undefined ? run.result.files[name] : undefined;
  if (!bytes) return { output: null, text: "", base64: "" };
  const buffer = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length);
  return { output: shown(Buffer.from(input.shownOutput || name, "latin1")), text: buffer.toString("utf8"), base64: buffer.toString("base64") };
}

// The URI a kond.showOutput call names: a string, or an object with uri or external (as editors hand
// a document).
const uriArgument = (params) => {
  const uri = params.arguments && params.arguments[0];
  return typeof uri === "object" && uri ? uri.uri || uri.external : uri;
};

module.exports = { definition, references, symbols, foldingRanges, output, uriArgument, entryAt };
