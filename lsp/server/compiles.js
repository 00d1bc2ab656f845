// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// kond.compile in the editor: a save of any file of a project compiles the program(s) it belongs to
// (the program of kond.arguments, or an open file analysed alone, whose project reaches the file;
// else the file itself), and the compiler's messages stand on the sources, and on other files of the
// workspace that they name. Messages move with the unsaved edits above them and go when their own
// line changes.
"use strict";

const path = require("path");
const { runAlone, runNameOf, pathOf } = require("./run");
const { RunFacts } = require("./facts");
const { binaryOfBytes } = require("./text");
const { wordsOf, projectOf, inOrder, tooLong, compileProject, startFailure, statusOf, DefaultTimeLimit, textOf } = require("./compile");
const { severityOf, reachedBy } = require("./compile_map");
const { rangeOn, protocolLine } = require("./positions");

const None = Object.freeze([]);
// How many of a failing compiler's first lines are said when it shows nothing on an open file.
const FirstLines = 5;

const inside = (root, file) => {
  const r = path.relative(root, file);
  return r !== "" && !r.startsWith("..") && !path.isAbsolute(r);
};
const splitLines = (text) => text.split(/\r\n|\n|\r/);

// The diagnostics `list` of a text that was `before` (its lines) and is now `after`: the lines both
// begin and end with keep theirs (those at the end move by the lines added or removed), the others go.
function moved(list, before, after) {
  const most = Math.min(before.length, after.length);
  let head = 0;
  while (head < most && before[head] === after[head]) head++;
  let tail = 0;
  while (tail < most - head && before[before.length - 1 - tail] === after[after.length - 1 - tail]) tail++;
  const shift = after.length - before.length;
  const out = [];
  for (const d of list) {
    if (d.range.end.line < head) out.push(d);
    else if (d.range.start.line >= before.length - tail) {
      out.push({ ...d, range: { start: { ...d.range.start, line: d.range.start.line + shift }, end: { ...d.range.end, line: d.range.end.line + shift } } });
    }
  }
  return out;
}

// The sources of inOrder(extras, exts) as the run in `root` names them, each after the -E of its
// extension; a source whose name is longer than a file name KOND reads is left out, and what is said
// of it goes into `unread` (a Set).
async function namesFor(ctx, root, extras, exts, unread) {
  const limit = (await ctx.host.kond.vocabulary(ctx.settings.rules)).limits.fileName;
  const names = [];
  for (const file of inOrder(extras, exts)) {
    const name = runNameOf(root, file);
    if (name.length > limit) unread.add(tooLong(path.relative(root, file), limit));
    else names.push(...(exts.has(file) ? ["-E", exts.get(file)] : []), name);
  }
  return names;
}

// The projects of an editor's settings. ctx: {host, settings, workspace}. The arguments' run with the
// extras after it, and the program: the last file of the arguments, or `program` (appended after the
// arguments when they do not name it).
function mainProject(ctx, program, appended = false) {
  const { host, settings, workspace } = ctx;
  const root = workspace.root;
  const realOf = (result, name) => pathOf(root, name);
  const unread = new Set();
  const runs = async (extras, exts) => {
    const names = [...(appended ? [runNameOf(root, program)] : []), ...await namesFor(ctx, root, extras, exts, unread)];
    const joined = names.length ? host.KondHost.joinCommandLine(names, settings.rules) : "";
    const commandLine = `${binaryOfBytes(Buffer.from(settings.arguments || "", "utf8"))} ${joined || ""}`.trim();
    const result = await host.kond.runRecords({ commandLine, rules: settings.rules, files: {},
      read: (name) => workspace.bytesOf(pathOf(root, name)) });
    for (const input of result.inputs) input.path = pathOf(root, input.file);
    return result;
  };
  const programOf = (result, extras) => {
    let found = -1;
    result.inputs.forEach((input, k) => {
      if (input.output !== null && input.output !== undefined && (program ? input.path === program : !extras.includes(input.path))) found = k;
    });
    return found;
  };
  return { runs, realOf, programOf, writes: () => true, within: root, all: !program, unread };
}

// A file analysed alone (run.js), when the arguments cannot take it after them: only its own output
// and its units' are written.
function aloneProject(ctx, file) {
  const { host, settings, workspace } = ctx;
  const root = workspace.root;
  const unread = new Set();
  const runs = async (extras, exts) => {
    const names = await namesFor(ctx, root, extras, exts, unread);
    const result = await runAlone(host, settings, workspace, file, names);
    // Where each name of the run stands: the file's output beside the file.
    result.reals = new Map();
    for (const input of result.inputs) {
      result.reals.set(input.file, input.path);
      if (input.output !== null && input.output !== undefined) {
        result.reals.set(input.output, pathOf(root, input.shownOutput !== undefined ? input.shownOutput : input.output));
      }
    }
    result.extras = extras;
    return result;
  };
  const realOf = (result, name) => result.reals.get(name) || pathOf(root, name);
  const programOf = (result) => result.inputs.findIndex((input) => input.path === file && input.output !== null && input.output !== undefined);
  const writes = (input, result) => input.path === file || result.extras.includes(input.path);
  return { runs, realOf, programOf, writes, within: inside(root, file) ? root : path.dirname(file), unread };
}

// The inputs a program reaches: itself, the units its outputs use and the outputs they include, and
// theirs in turn (by the paths of the run's files).
function reachedFrom(result, program, realOf) {
  const stem = (name) => path.basename(textOf(name)).split(".")[0].toLowerCase();
  const written = result.inputs.map((input, k) => k).filter((k) => result.inputs[k].output !== null && result.inputs[k].output !== undefined);
  const seen = new Set([program]);
  const queue = [program];
  while (queue.length) {
    const k = queue.shift();
    const input = result.inputs[k];
    const bytes = result.files[input.output];
    if (!bytes) continue;
    const { uses, includes } = reachedBy(Buffer.from(bytes).toString("latin1"));
    const folder = path.dirname(realOf(result, input.file));
    const reals = includes.map((name) => path.resolve(folder, textOf(name)));
    for (const j of written) {
      if (seen.has(j)) continue;
      const output = result.inputs[j].output;
      if (uses.includes(stem(output)) || reals.includes(realOf(result, output))) {
        seen.add(j);
        queue.push(j);
      }
    }
  }
  return new Set([...seen].map((k) => result.inputs[k].path));
}

async function built(ctx, kind) {
  const project = await projectOf(kind.runs, kind.realOf, kind.programOf);
  const result = project.result;
  if (result.refused || !result.end || result.end.kind !== "normal") return null;
  const program = kind.programOf(result, project.extras);
  if (program < 0) return null;
  // The files of the project: every file of the arguments' own program; else those its program reaches.
  const members = kind.all ? new Set(result.inputs.map((input) => input.path)) : reachedFrom(result, program, kind.realOf);
  return { result, realOf: kind.realOf, program, writes: (input) => kind.writes(input, result), within: kind.within, units: project.units,
    members, facts: new RunFacts(result, (f) => ctx.workspace.unitsFor(f)), unread: kind.unread };
}

// The projects a save of `file` compiles. ctx: {host, settings, workspace, main (the arguments' run,
// RunFacts or null), open (the paths of the open files)}. An open file analysed alone reaches only
// the units beside it, so only those beside the saved file are looked at; a program another one
// reaches is compiled by that one.
async function projectsFor(file, ctx) {
  const mainInputs = ctx.main && ctx.main.result.inputs ? ctx.main.result.inputs.map((input) => input.path) : [];
  const candidates = [];
  if (mainInputs.length) candidates.push({ kind: mainProject(ctx, null), program: null });
  for (const f of ctx.open) if (!mainInputs.includes(f) && path.dirname(f) === path.dirname(file)) candidates.push({ program: f });
  const reaches = (project, f) => project.members.has(f);
  // A program the arguments do not name: after them, else alone.
  const appended = async (f) => (await built(ctx, mainProject(ctx, f, true))) || built(ctx, aloneProject(ctx, f));
  let found = [];
  for (const { kind, program } of candidates) {
    const project = kind ? await built(ctx, kind) : await appended(program);
    if (project && reaches(project, file)) found.push(project);
  }
  const programOf = (project) => project.result.inputs[project.program].path;
  found = found.filter((project) => !found.some((other) => other !== project && reaches(other, programOf(project))
    && !reaches(project, programOf(other))));
  if (found.length) return found;
  const own = mainInputs.includes(file) ? await built(ctx, mainProject(ctx, file)) : await appended(file);
  return own ? [own] : [];
}

// The compile of one project for the editor: {diagnostics: Map(path -> [diagnostic]), log, said (the
// compiler's first lines), problem, status, stopped}. Columns become the editor's units.
async function compileForEditor(project, words, ctx, options) {
  const { workspace } = ctx;
  const diagnostics = new Map();
  const log = [];
  const said = [];
  const source = path.basename(words[0]);
  const add = (file, d) => {
    if (!diagnostics.has(file)) diagnostics.set(file, []);
    diagnostics.get(file).push(d);
  };
  const outcome = await compileProject(project, words, {
    timeLimit: options.timeLimit,
    signal: options.signal,
    onLine: (stream, line, end, at) => {
      if (said.length < FirstLines && line !== "") said.push(textOf(line));
      if (!at) {
        if (line !== "") log.push(line);
        return;
      }
      const { message, mapped } = at;
      const d = { severity: severityOf(message.kind), source, message: textOf(message.text) };
      if (mapped) {
        const facts = project.facts;
        const text = mapped.record >= 0 ? facts.text(mapped.record) : null;
        d.range = rangeOn(text, protocolLine(mapped.line), mapped.column, (offset) => facts.column(mapped.record, offset));
        add(project.result.inputs[mapped.input].path, d);
        return;
      }
      // A file of the workspace that is no KOND output: the message as the compiler put it.
      const bytes = inside(workspace.root, at.real) ? workspace.bytesOf(at.real) : null;
      if (!bytes) {
        log.push(line);
        return;
      }
      const lines = splitLines(Buffer.from(bytes).toString("latin1"));
      const text = message.line >= 1 && message.line <= lines.length ? Buffer.from(lines[protocolLine(message.line)], "latin1") : null;
      const units = workspace.unitsFor(at.real);
      d.range = rangeOn(text, protocolLine(message.line), message.column, (offset) => units(text, offset));
      add(at.real, d);
    },
  });
  let problem = null;
  if (outcome.failed) problem = startFailure(words[0], outcome.failed);
  else if (outcome.timedOut) problem = `the compiler ${words[0]} took longer than ${options.timeLimit} seconds: it is stopped`;
  return { diagnostics, log, said, problem, status: statusOf(outcome), stopped: outcome.stopped, unread: [...project.unread] };
}

// The compiles of an editor: one at a time (a newer one stops the one under way), the messages of the
// latest by the absolute path of the file they stand on. hooks: {log(line), problem(text)}.
class EditorCompiles {
  constructor(hooks) {
    this.hooks = hooks;
    this.diagnostics = new Map();  // path -> {list, lines (the text's lines the list is on, or null), version}
    this.controller = null;
  }

  // The compile's diagnostics on a file (an absolute path), moved to the text of its open document
  // (doc, or none); the same list while the text stays.
  on(file, doc) {
    const entry = this.diagnostics.get(file);
    if (!entry) return None;
    if (!doc || entry.version === doc.version) return entry.list;
    const now = splitLines(doc.getText());
    if (entry.lines) entry.list = moved(entry.list, entry.lines, now);
    entry.lines = now;
    entry.version = doc.version;
    return entry.list;
  }
  sources() { return [...this.diagnostics.keys()]; }

  // Compiles what a save of `file` compiles (ctx: as projectsFor's, with compile and compileTimeLimit
  // of the settings); resolves to {status, messages, problem} or, when a newer compile stopped it,
  // {stopped: true}. publish() is called with the new messages.
  async compile(file, ctx, publish) {
    if (this.controller) this.controller.abort();
    const controller = new AbortController();
    this.controller = controller;
    const words = wordsOf(ctx.settings.compile);
    const timeLimit = ctx.settings.compileTimeLimit || DefaultTimeLimit;
    // The texts the compile reads: the messages stand on these lines.
    const texts = new Map();
    for (const { doc, file: f } of ctx.workspace.open()) texts.set(f, { lines: splitLines(doc.getText()), version: doc.version });
    const open = new Set(texts.keys());
    const outs = [];
    try {
      const projects = await projectsFor(file, { ...ctx, open: [...open] });
      if (!projects.length) outs.push({ diagnostics: new Map(), log: [], said: [], problem: "the run writes no output for this file: nothing to compile", status: null });
      for (const project of projects) {
        if (controller.signal.aborted) break;
        outs.push(await compileForEditor(project, words, ctx, { timeLimit, signal: controller.signal }));
      }
    } catch (e) {
      outs.push({ diagnostics: new Map(), log: [], said: [], problem: e && e.message ? e.message : String(e), status: null });
    }
    if (controller !== this.controller) return { stopped: true };
    this.controller = null;
    const diagnostics = new Map();
    let messages = 0;
    let status = null;
    const problems = [];
    for (const out of outs) {
      for (const line of out.log) this.hooks.log(textOf(line));
      for (const text of out.unread || []) if (!problems.includes(text)) problems.push(text);
      if (out.problem) problems.push(out.problem);
      // The same message from two programs' compiles (a unit both use) stands once.
      for (const [f, list] of out.diagnostics) {
        if (!diagnostics.has(f)) diagnostics.set(f, { list: [], seen: new Set() });
        const on = diagnostics.get(f);
        for (const d of list) {
          const key = JSON.stringify([d.range, d.severity, d.message]);
          if (on.seen.has(key)) continue;
          on.seen.add(key);
          on.list.push(d);
          messages += 1;
        }
      }
      if (out.status !== null && (status === null || status === 0)) status = out.status;
      // A compile that failed and shows nothing on an open file says so, with its first lines.
      const shown = [...out.diagnostics.keys()].some((f) => open.has(f));
      if (!out.problem && out.status !== null && out.status !== 0 && !shown) {
        problems.push(`the compiler ${words[0]} failed (exit status ${out.status}) with no message on an open file${out.said.length
          ? `; it said:\n${out.said.join("\n")}` : ", and it said nothing"}`);
      }
    }
    for (const problem of problems) this.hooks.problem(`kond.compile: ${problem}`);
    this.diagnostics = new Map();
    for (const [f, { list }] of diagnostics) {
      const text = texts.get(f);
      this.diagnostics.set(f, { list, lines: text ? text.lines : null, version: text ? text.version : null });
    }
    publish();
    return { status, messages, problem: problems.length ? problems.join("\n") : null };
  }

  // No compile: its messages go.
  clear() {
    if (this.controller) this.controller.abort();
    this.controller = null;
    this.diagnostics = new Map();
  }
}

module.exports = { EditorCompiles, moved };
