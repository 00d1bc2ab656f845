// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What the editor is sent after an analysis: each open file's diagnostics (left-out regions, warnings,
// the error where a run ended early) and, to clients that asked for them, its inactive regions. Only
// the files whose run, text or error changed are sent again.
"use strict";

const { diagnosticsOf, inactiveRegionsOf, linesRange, Severity } = require("./facts");
const { lineLengthIn, uriOfPath } = require("./workspace");
const { shown } = require("./text");
const { endWords } = require("../../web/words.js");

// How a run ended early: {message, input?, line?} (input: the input it ended in, line: 0-based; else
// it ended at an argument or before the run began), or null when it ended normally.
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
  const argument = end.argument !== undefined && result.args ? ` at argument ${end.argument} (${shown(Buffer.from(result.args[end.argument - 1] || "", "latin1"))})` : "";
  return { message: `The run ends${argument}: ${message}`, argument: end.argument };
}

// Where each error of an analysis is said, once: {path -> {line, message}}. The arguments' run's end
// on the line it ended in, or, ended at an argument, on the first open file it read (else the first
// open file); a file analysed alone, its own end only (in its lines, or at its own argument).
function errorsOf(state, open) {
  const out = new Map();
  const main = state.main;
  const mainEnd = main && endOf(main);
  if (mainEnd) {
    if (mainEnd.input !== undefined) {
      out.set(main.result.inputs[mainEnd.input].path, { line: mainEnd.line, message: mainEnd.message });
    } else {
      const place = open.find(({ file }) => main.result.reads && main.result.reads.has(file)) || open[0];
      if (place) out.set(place.file, { line: 0, message: mainEnd.message });
    }
  }
  for (const { file } of open) {
    const run = state.runs.get(file);
    if (!run || run === main) continue;
    const end = endOf(run);
    if (!end) continue;
    const own = end.input !== undefined ? run.result.inputs[end.input].path === file
      : end.argument === run.result.aloneArgument || (end.argument === undefined && !run.result.refused);
    if (own && !out.has(file)) out.set(file, { line: end.line || 0, message: end.message });
  }
  return out;
}

class Publisher {
  constructor(connection) {
    this.connection = connection;
    this.inactiveRegions = false;  // the client greys inactive regions itself
    this.sent = new Map();         // uri -> {run, version, error}: what was last sent for an open file
    this.compiles = null;          // the compiler's messages (an EditorCompiles), shown beside KOND's
  }

  // Sends what an analysis (state: {runs, main}) shows in each open file of the workspace whose run,
  // text or error changed since it was last sent.
  publish(state, workspace, settings) {
    const open = workspace.open();
    const errors = errorsOf(state, open);
    const now = new Map();
    for (const { doc, file } of open) {
      const run = state.runs.get(file);
      const error = errors.get(file);
      const compiled = this.compiles ? this.compiles.on(file) : [];
      const key = { run, version: doc.version, error: error ? `${error.line}:${error.message}` : "", compiled };
      now.set(doc.uri, key);
      const last = this.sent.get(doc.uri);
      if (last && last.run === key.run && last.version === key.version && last.error === key.error && last.compiled === compiled) continue;
      const lineLength = lineLengthIn(doc);
      const diagnostics = run ? diagnosticsOf(run, file, lineLength, settings) : [];
      if (error) {
        diagnostics.push({ range: linesRange(error.line, error.line, lineLength), severity: Severity.Error, source: "kond", message: error.message });
      }
      diagnostics.push(...compiled);
      this.connection.sendDiagnostics({ uri: doc.uri, version: doc.version, diagnostics });
      if (this.inactiveRegions) {
        this.connection.sendNotification("textDocument/inactiveRegions", {
          textDocument: { uri: doc.uri, version: doc.version },
          regions: run && settings.fadeLeftOut ? inactiveRegionsOf(run, file, lineLength) : [],
        });
      }
    }
    // The compiler's messages on sources that are not open.
    for (const file of this.compiles ? this.compiles.sources() : []) {
      const uri = uriOfPath(file);
      if (now.has(uri)) continue;
      const compiled = this.compiles.on(file);
      now.set(uri, { compiled });
      const last = this.sent.get(uri);
      if (!last || last.compiled !== compiled) this.connection.sendDiagnostics({ uri, diagnostics: compiled });
    }
    for (const uri of this.sent.keys()) if (!now.has(uri)) this.connection.sendDiagnostics({ uri, diagnostics: [] });
    this.sent = now;
  }
}

module.exports = { Publisher, endOf };
