// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What the editor is sent after an analysis: each open file's diagnostics (left-out regions, warnings,
// the error where a run ended early) and, to clients that asked for them, its inactive regions. Only
// the files whose run, text or error changed are sent again.
"use strict";

const { diagnosticsOf, inactiveRegionsOf, Severity } = require("./facts");
const { uriOfPath } = require("./workspace");
const { linesRange, lineLengthIn } = require("./positions");
const { shown } = require("./text");
const { pathOf } = require("./run");
const { endWords } = require("../../web/words.js");
const { JsonList } = require("./json");

// How a run ended early: {message, input?, line?, argument?} (input: the input it ended in, line:
// 0-based; argument: the argument it ended at; else it ended before the run began), or null when it
// ended normally. A file analysed alone that ends at its own argument (one the user did not type)
// ends "at this file".
function endOf(run) {
  const result = run.result;
  if (result.refused) return { message: `The run cannot start: ${result.refused}` };
  const end = result.end;
  if (!end) return result.error ? { message: `The run stopped: ${result.error}` } : null;
  if (end.kind === "normal") return null;
  if (end.kind === "usage" && end.argument === undefined) return null;  // no file named: a normal start
  const said = end.kind === "usage" ? "" : shown(result.stdout).replace(/(\\x0D)?\\x0A/g, " ").trim();
  const why = endWords(end, result.limits);
  const message = said ? `${why}: ${said}` : why;
  if (end.input !== undefined) return { message, input: end.input, line: Math.max(0, end.number - 1) };
  if (result.alone && end.argument === result.aloneArgument) return { message: `The run ends at this file: ${message}`, argument: end.argument };
  const argument = end.argument !== undefined && result.args ? ` at argument ${end.argument} (${shown(Buffer.from(result.args[end.argument - 1] || "", "latin1"))})` : "";
  return { message: `The run ends${argument}: ${message}`, argument: end.argument };
}

// The open file an early end of the arguments' run at an argument (or before it began) concerns: the
// first the arguments name from that argument on (the files it kept from being read), else the last
// it read; null when it concerns none of them.
function placeOf(main, end, open) {
  const result = main.result;
  const isOpen = new Set(open.map(({ file }) => file));
  const from = end.argument !== undefined ? end.argument - 1 : 0;
  for (const arg of (result.args || []).slice(from)) {
    const file = pathOf(result.root || "", arg);
    if (isOpen.has(file)) return file;
  }
  const read = result.inputs.map((input) => input.path).filter((file) => isOpen.has(file));
  return read.length ? read[read.length - 1] : null;
}

// Where each error of an analysis is said, once: {errors: path -> {line, message}, unplaced}. The
// arguments' run's end on the line it ended in, or, ended at an argument, on the open file it
// concerns (placeOf); concerning none, it is unplaced (said as a message of its own). A file
// analysed alone, its own end.
function errorsOf(state, open) {
  const out = new Map();
  let unplaced = null;
  const main = state.main;
  const mainEnd = main && endOf(main);
  if (mainEnd) {
    if (mainEnd.input !== undefined) {
      out.set(main.result.inputs[mainEnd.input].path, { line: mainEnd.line, message: mainEnd.message });
    } else {
      const place = placeOf(main, mainEnd, open);
      if (place) out.set(place, { line: 0, message: mainEnd.message });
      else unplaced = mainEnd.message;
    }
  }
  for (const { file } of open) {
    const run = state.runs.get(file);
    if (!run || run === main) continue;
    const end = endOf(run);
    if (!end) continue;
    // A file alone meets the arguments' own ends too, but then runs on its own (run.js): an end here
    // is the file's.
    if (!out.has(file)) out.set(file, { line: end.line || 0, message: end.message });
  }
  out.unplaced = unplaced;
  return out;
}

// What a file analysed alone is told of the arguments it was analysed after: an option at their end
// waiting for its value, left out.
function aloneNotesOf(run) {
  const dangling = run && run.result.alone && run.result.dangling;
  if (!dangling) return [];
  const option = shown(Buffer.from(dangling, "latin1"));
  return [`kond.arguments ends with ${option}, which waits for its value: this file is analysed after the arguments before ${option} (named after it, its name would be taken for the value).`];
}

class Publisher {
  constructor(connection) {
    this.connection = connection;
    this.inactiveRegions = false;  // the client greys inactive regions itself
    this.sent = new Map();         // uri -> {run, version, error}: what was last sent for an open file
    this.lists = new Map();        // uri -> the diagnostics last sent for an open file (a JsonList)
    this.unplaced = null;          // the early end last said as a message of its own
  }

  // A file closed: whatever comes next, it is sent again (its diagnostics cleared, or, opened again
  // before the next publication, sent anew, even for a run and a version unchanged: the client
  // dropped what it had on the close).
  closed(uri) {
    const last = this.sent.get(uri);
    if (last) this.sent.set(uri, { ...last, version: null });
  }

  // Sends what an analysis (state: {runs, main}) and the compiler's messages (compiled: {on(file, doc),
  // sources()}, or none) show in each open file of the workspace whose run, text, error or compiler's
  // messages changed since they were last sent, and the compiler's messages on files not open.
  publish(state, workspace, settings, compiled = null) {
    const open = workspace.open();
    const errors = errorsOf(state, open);
    const now = new Map();
    for (const { doc, file } of open) {
      const run = state.runs.get(file);
      const error = errors.get(file);
      const messages = compiled ? compiled.on(file, doc) : [];
      const key = { run, version: doc.version, error: error ? `${error.line}:${error.message}` : "", compiled: messages };
      now.set(doc.uri, key);
      const last = this.sent.get(doc.uri);
      if (last && last.run === key.run && last.version === key.version && last.error === key.error && last.compiled === messages) continue;
      const lineLength = lineLengthIn(doc);
      // Written as JSON at once (json.js): a large file has thousands.
      // (The list sent before for the document: what has not changed is taken from it.)
      const diagnostics = new JsonList(this.lists.get(doc.uri) || null);
      this.lists.set(doc.uri, diagnostics);
      if (run) diagnosticsOf(run, file, lineLength, settings, doc.lineCount, diagnostics);
      if (error) {
        diagnostics.push(JSON.stringify({ range: linesRange(error.line, error.line, lineLength), severity: Severity.Error, source: "kond",
          message: error.message }));
      }
      for (const message of aloneNotesOf(run)) {
        diagnostics.push(JSON.stringify({ range: linesRange(0, 0, lineLength), severity: Severity.Information, source: "kond", message }));
      }
      for (const message of messages) diagnostics.push(JSON.stringify(message));
      this.connection.sendDiagnostics({ uri: doc.uri, version: doc.version, diagnostics });
      if (this.inactiveRegions) {
        this.connection.sendNotification("textDocument/inactiveRegions", {
          textDocument: { uri: doc.uri, version: doc.version },
          regions: run && settings.fadeLeftOut ? inactiveRegionsOf(run, file, lineLength, doc.lineCount) : [],
        });
      }
    }
    // The compiler's messages on sources that are not open.
    for (const file of compiled ? compiled.sources() : []) {
      const uri = uriOfPath(file);
      if (now.has(uri) || workspace.docOf(file)) continue;  // open: its own folder's publisher sends them
      const messages = compiled.on(file, null);
      now.set(uri, { compiled: messages });
      const last = this.sent.get(uri);
      if (!last || last.compiled !== messages) this.connection.sendDiagnostics({ uri, diagnostics: messages });
    }
    for (const uri of this.sent.keys()) if (!now.has(uri)) this.connection.sendDiagnostics({ uri, diagnostics: [] });
    for (const uri of this.lists.keys()) if (!now.has(uri)) this.lists.delete(uri);
    this.sent = now;
    // An early end that concerns no open file: said once, as a message, until it changes.
    if (errors.unplaced && errors.unplaced !== this.unplaced) {
      this.connection.sendNotification("window/showMessage", { type: 1, message: `KOND: ${errors.unplaced}` });
    }
    this.unplaced = errors.unplaced;
  }
}

module.exports = { Publisher };
