// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What the editor is sent after an analysis: each open file's diagnostics (left-out regions, warnings,
// the error where a run ended early) and, to clients that asked for them, its inactive regions.
"use strict";

const { diagnosticsOf, inactiveRegionsOf, linesRange, Severity } = require("./facts");
const { lineLengthIn } = require("./workspace");
const { shown } = require("./text");

// Why a run ended early, by the core's name for its end.
const endReasons = {
  "usage": () => "KOND shows its usage line",
  "input-name-refused": () => "the input file cannot be opened, and the prompt for another name gets no answer",
  "output-name-refused": () => "the output file cannot be created, and the prompt for another name gets no answer",
  "too-many-defines": (end, limits) => `a definition beyond the ${limits.defines} the table holds`,
  "same-name": () => "the output name is the input name",
  "failure": (end) => `input or output failure ${end.failure}`,
};

// The error where the run ended early (the core's end event), with KOND's own message: on the line
// it ended in, or, when it ended at an argument, on the first line of each file of the run.
function endOf(run, file, lineLength) {
  const result = run.result;
  const at = (line, message) => [{ range: linesRange(line, line, lineLength), severity: Severity.Error, source: "kond", message }];
  if (result.refused) return at(0, `The run cannot start: ${result.refused}`);
  const end = result.end;
  if (!end) return result.error ? at(0, `The run stopped: ${result.error}`) : [];
  if (end.kind === "normal") return [];
  const said = shown(result.stdout).replace(/(\\x0D)?\\x0A/g, " ").trim();
  const why = endReasons[end.kind] ? endReasons[end.kind](end, result.limits || {}) : end.kind;
  const message = said ? `${why}: ${said}` : why;
  if (end.input !== undefined) {
    const input = result.inputs[end.input];
    return input.path === file ? at(Math.max(0, end.number - 1), message) : [];
  }
  const argument = end.argument !== undefined && result.args ? ` at argument ${end.argument} (${shown(Buffer.from(result.args[end.argument - 1] || "", "latin1"))})` : "";
  return at(0, `The run ends${argument}: ${message}`);
}

class Publisher {
  constructor(connection) {
    this.connection = connection;
    this.inactiveRegions = false;  // the client greys inactive regions itself
    this.published = new Set();    // the URIs that hold diagnostics from us
  }

  // Sends what an analysis (state: {runs, main}) shows in each open file of the workspace.
  publish(state, workspace, settings) {
    const now = new Set();
    for (const { doc, file } of workspace.open()) {
      const lineLength = lineLengthIn(doc);
      const run = state.runs.get(file);
      const diagnostics = run ? diagnosticsOf(run, file, lineLength, settings) : [];
      if (run) diagnostics.push(...endOf(run, file, lineLength));
      // A file outside the run of the arguments still hears when that run ends early.
      if (run && run !== state.main && state.main) {
        const own = new Set(diagnostics.map((d) => d.message));
        for (const d of endOf(state.main, file, lineLength)) {
          if (!own.has(d.message)) diagnostics.push({ ...d, message: `kond.arguments: ${d.message}` });
        }
      }
      this.connection.sendDiagnostics({ uri: doc.uri, version: doc.version, diagnostics });
      if (this.inactiveRegions) {
        this.connection.sendNotification("textDocument/inactiveRegions", {
          textDocument: { uri: doc.uri, version: doc.version },
          regions: run && settings.fadeLeftOut ? inactiveRegionsOf(run, file, lineLength) : [],
        });
      }
      now.add(doc.uri);
    }
    for (const uri of this.published) if (!now.has(uri)) this.connection.sendDiagnostics({ uri, diagnostics: [] });
    this.published = now;
  }
}

module.exports = { Publisher, endOf };
