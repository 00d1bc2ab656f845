// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The analysis of the work while it is typed, in a worker of its own (main.js serves it there): the
// runs the language server makes (the arguments over the cards; a card they do not read alone, after
// their options) and the facts it takes from them (lsp/server/run.js and facts.js, as they are), made
// into what each card's editor draws: the lines left out, the directives, each replaced name with its
// value and where it is defined, the part of a line past its limit that KOND drops, and the warnings
// on their lines.
//
// Messages in: {modules: {native, dos}}; {analyse: {generation, args, rules, files: [card], shown:
// [index]}} (a card as {name, kind, text, lineEnd} or {name, kind: "bytes", bytes}; shown: the cards
// whose facts are wanted). Out: {generation, facts: {index: facts}} or {generation, error}. A request
// that comes while one is analysed waits; of several waiting only the newest is analysed.

import { KondHost, utf8 } from "./base.js";
import { cutOf } from "../kond.js";
import { bytesOfCard } from "./card.js";
import { outcomeWords } from "./words.js";
import { runArguments, runAlone, pathOf } from "../../lsp/server/run.js";
import { RunFacts, diagnosticsOf, replacedRange } from "../../lsp/server/facts.js";
import { shown } from "../../lsp/server/text.js";

// The folder the cards stand in, for the server's runs.
const Root = "/";
const Warning = 2;

// Where each line of a text begins (lines end at "\n", as the editor holds them).
function lineStarts(text) {
  const starts = [0];
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) starts.push(at + 1);
  return starts;
}

// The facts of one card (its path in the runs' folder, its text) from the run that shows it.
function factsOf(run, file, text, cardOfPath) {
  const starts = lineStarts(text);
  const lineLength = (line) => (line + 1 < starts.length ? starts[line + 1] - 1 : text.length) - starts[line];
  const leftOut = [];
  const leftOutWhy = [];
  const warnings = [];
  for (const d of diagnosticsOf(run, file, lineLength, { fadeLeftOut: true }, starts.length)) {
    if (d.tags) {
      leftOut.push(d.range.start.line, d.range.end.line);
      leftOutWhy.push(d.message);
    } else {
      const { start, end } = d.range;
      const whole = start.character === 0 && end.line === start.line && end.character === lineLength(start.line);
      warnings.push({ line: start.line, from: whole ? -1 : start.character, to: whole ? -1 : end.character,
        message: d.message, warning: d.severity === Warning });
    }
  }
  warnings.sort((a, b) => a.line - b.line);
  const directives = [];
  const names = [];  // line, from, to, entry: flat
  const cut = [];  // line, the column from which the line is dropped: flat
  const input = run.inputFor(file);
  if (input >= 0) {
    const at = run.result.inputs[input];
    const records = run.result.records;
    const cuts = records.cutRecord && records.cutRecord.length > 0;
    for (let i = at.first; i < at.first + at.lines; i++) {
      if (cuts && cutOf(records, i) > 0) cut.push(i - at.first, run.column(i, run.text(i).length));
      const outcome = run.outcome(i);
      if (outcomeWords(outcome).kind === "directive") directives.push(i - at.first);
      if (outcome === "substituted") {
        const range = replacedRange(run, i);
        names.push(range.start.line, range.start.character, range.end.character, run.result.records.entry[i]);
      }
    }
  }
  // Every entry the run recorded: its name and value as a reader sees them, and where it is defined.
  const entries = {};
  for (const d of run.definitions) {
    let where = `defined by -D (argument ${d.from && d.from.argument !== undefined ? d.from.argument : "?"})`;
    let target = null;
    if (d.from && d.from.record !== undefined) {
      const place = run.place(d.from.record);
      target = { card: cardOfPath.get(place.path), line: place.line };
      where = `defined in ${run.shownPath(place.path)}, line ${place.line + 1}`;
      if (target.card === undefined) target = null;
    }
    entries[d.entry] = { name: shown(d.name), value: shown(d.expanded), where, target };
  }
  return { leftOut: Int32Array.from(leftOut), leftOutWhy, directives: Int32Array.from(directives),
    names: Int32Array.from(names), cut: Int32Array.from(cut), entries, warnings };
}

async function analyse(host, job) {
  const bytes = new Map();
  const paths = [];
  for (const card of job.files) {
    const file = pathOf(Root, utf8(card.name));
    paths.push(file);
    if (!bytes.has(file)) bytes.set(file, card.kind === "bytes" ? card.bytes : bytesOfCard(card));
  }
  const cardOfPath = new Map();
  paths.forEach((file, index) => cardOfPath.has(file) || cardOfPath.set(file, index));
  const workspace = { root: Root, bytesOf: (file) => bytes.get(file) || null };
  const settings = { arguments: job.args, rules: job.rules };
  const main = new RunFacts(await runArguments(host, settings, workspace));
  const facts = {};
  for (const index of job.shown) {
    const card = job.files[index];
    if (card.kind === "bytes" || cardOfPath.get(paths[index]) !== index) continue;
    const file = paths[index];
    const run = main.inputFor(file) >= 0 || main.result.refused ? main
      : new RunFacts(await runAlone(host, settings, workspace, file));
    facts[index] = factsOf(run, file, card.text, cardOfPath);
  }
  return facts;
}

export function serveAnalysis(scope) {
  let host = null;
  let waiting = null;
  let busy = false;
  async function drain() {
    busy = true;
    while (waiting) {
      const job = waiting;
      waiting = null;
      try {
        scope.postMessage({ generation: job.generation, facts: await analyse(host, job) });
      } catch (e) {
        scope.postMessage({ generation: job.generation, error: e && e.message ? e.message : String(e) });
      }
    }
    busy = false;
  }
  scope.onmessage = (e) => {
    if (e.data.modules) {
      host = { kond: KondHost.create(e.data.modules), KondHost };
    } else if (e.data.analyse) {
      waiting = e.data.analyse;
      if (!busy) drain();
    }
  };
}
