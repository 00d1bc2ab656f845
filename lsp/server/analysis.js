// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// When runs happen: a change is analysed after a pause in typing, one analysis at a time, and a newer
// change drops the result of an older one. A change costs what it changes: the run of the arguments
// is made again only when a file it read (or tried to) changed, a file analysed alone only when it
// changed itself, everything when the settings changed. A change on disk to a file no run reads
// costs nothing and delays nothing; changes that keep coming are analysed at the latest Longest after
// the first of them. Requests wait for the analysis of the latest change (one given up after it threw
// every time it was tried refuses them, saying why).
"use strict";

const lsp = require("vscode-languageserver/node");
const { runArguments, runAlone } = require("./run");
const { RunFacts } = require("./facts");

// The pause in typing after which a change is analysed, and the longest a change waits however
// often others follow it.
const Pause = 150;
const Longest = 600;
// How many analyses that threw in a row are tried again.
const Retries = 3;

class Analysis {
  // host: {kond, KondHost}; workspace: a Workspace; settings: a Settings; done(state): called with
  // each analysis that counts; failed(error): a run that threw.
  constructor(host, workspace, settings, done, failed) {
    Object.assign(this, { host, workspace, settings, done, failed });
    this.generation = 0;      // bumped by every edit: a run's result counts only for its generation
    this.again = false;       // a file on disk changed: analysed again, what is under way still counts
    this.timer = null;
    this.since = 0;           // when the first change the timer waits for came
    this.watches = new Set(); // the runs under way, each the set of files changed while it runs
    this.running = null;      // the analysis under way (a promise)
    this.waiting = [];        // requests that wait for the analysis of the latest generation: {resolve, reject}
    this.main = null;         // the run of the arguments, while nothing it read changed
    this.expected = [];       // the names the last run of the arguments read
    this.reads = new Set();   // the paths the last run of the arguments asked for, kept or not
    this.alone = new Map();   // path -> the run of a file analysed alone, while it did not change
    this.runs = 0;            // runs made
    this.failures = 0;        // analyses that threw, in a row
    this.lastError = null;    // what the last of them threw
    this.trace = null;        // (line): each step of the scheduling and its state, for a trace
    this.state = { runs: new Map(), main: null, generation: -1 };
  }

  // Something changed: the settings, and so everything.
  changedAll() {
    for (const changes of this.watches) changes.all = true;
    this.expected = [];
    this.main = null;
    this.alone.clear();
    this.schedule();
    this.note("everything changed");
  }

  // A file changed (an absolute path; null for a document that is no file): its own run, and the
  // arguments' run when it read the file or tried to. An edit (onDisk false) drops the result of any
  // analysis under way; a change on disk has the runs that read the file made again, and costs
  // nothing when none does (the file is not open and the arguments' run did not ask for it).
  changed(file, onDisk = false) {
    if (file === null || file === undefined) return;
    for (const changes of this.watches) changes.add(file);
    const open = this.alone.has(file) || (this.workspace.owns(file) && !!this.workspace.docOf(file));
    const read = this.reads.has(file);
    if (!onDisk) this.schedule();
    else if (open || read) this.refresh();
    else return;
    this.alone.delete(file);
    if (read) this.main = null;
    this.note(`${file} changed${onDisk ? " on disk" : ""}`);
  }

  // An edit: analysed after the pause, whatever is under way dropped.
  schedule() {
    this.generation += 1;
    this.wait();
  }
  // A change on disk: analysed again after the pause.
  refresh() {
    this.again = true;
    this.wait();
  }
  // The pause after the latest change, but never longer than Longest after the first.
  wait() {
    const now = Date.now();
    if (this.timer) clearTimeout(this.timer);
    else this.since = now;
    this.timer = setTimeout(() => this.kick(), Math.max(0, Math.min(Pause, this.since + Longest - now)));
  }

  // A run, watched: the files that change while it runs (changes.all: the settings changed).
  async watched(run) {
    const changes = new Set();
    this.watches.add(changes);
    try {
      return { made: await run(), changes };
    } finally {
      this.watches.delete(changes);
    }
  }

  kick() {
    this.timer = null;
    if (this.running) return;  // the analysis under way starts the next when it ends
    const target = this.generation;
    this.again = false;
    this.running = this.analyse().then(() => {
      this.failures = 0;
    }, (e) => {
      this.failed(e);
      this.lastError = e;
      // A run that threw is tried again after the pause, a few times in a row at most, so that the
      // files and requests waiting for it are not left waiting for a change that may never come.
      this.failures += 1;
      if (this.failures <= Retries) this.refresh();
    }).then(() => {
      this.running = null;
      this.note(`the analysis of generation ${target} ended`);
      if ((this.generation !== target || this.again) && !this.timer) this.kick();
      else if (this.state.generation === this.generation) this.answer(null);
      else if (this.givenUp()) this.answer(this.givenUp());
    });
    this.note(`the analysis of generation ${target} starts`);
  }
  // The scheduling's state after a step, to the trace.
  note(step) {
    if (!this.trace) return;
    this.trace(`${step}: generation ${this.generation}, shown ${this.state.generation}, timer ${this.timer ? "set" : "none"}, `
      + `${this.running ? "running" : "idle"}${this.again ? ", again" : ""}, ${this.waiting.length} waiting, ${this.failures} failed`);
  }
  // Whether the analysis of the latest change was given up (it threw every time it was tried): the
  // error a request is refused with then, instead of waiting for a change that may never come; else null.
  givenUp() {
    if (this.failures <= Retries || this.timer || this.running || this.state.generation === this.generation) return null;
    const e = this.lastError;
    return new lsp.ResponseError(lsp.LSPErrorCodes.RequestFailed,
      `kond-lsp could not analyse the files (${Retries + 1} tries in a row; a change tries again): ${e && e.message ? e.message : e}`);
  }
  // The requests that wait: answered with the analysis, or refused with an error.
  answer(error) {
    const ready = this.waiting;
    this.waiting = [];
    for (const { resolve, reject } of ready) {
      if (error) reject(error);
      else resolve();
    }
  }

  facts(result) {
    this.runs += 1;
    return new RunFacts(result, (file) => this.workspace.unitsFor(file));
  }

  async analyse() {
    const mine = this.generation;
    const { host, workspace } = this;
    const settings = this.settings.value;
    // A run is kept unless something it may have read changed while it ran (then it is shown, and
    // made again); the analysis stops at a newer edit, whose analysis takes up the runs kept.
    let main = this.main;
    if (!main) {
      const { made, changes } = await this.watched(async () => this.facts(await runArguments(host, settings, workspace, this.expected)));
      if (changes.all) return;
      main = made;
      this.expected = main.result.inputs.map((input) => input.file);
      this.reads = main.result.reads;
      if ([...changes].some((file) => main.result.reads.has(file))) this.refresh();
      else this.main = main;
      if (mine !== this.generation) return;
    }
    const runs = new Map();
    for (const input of main.result.inputs) if (!runs.has(input.path)) runs.set(input.path, main);
    const open = workspace.open();
    for (const { file } of open) {
      if (runs.has(file)) continue;
      if (main.result.refused) {  // no command line of these settings can start
        runs.set(file, main);
        continue;
      }
      let run = this.alone.get(file);
      if (!run) {
        const { made, changes } = await this.watched(async () => this.facts(await runAlone(host, settings, workspace, file)));
        if (changes.all) return;
        run = made;
        if (!changes.has(file)) this.alone.set(file, run);
        if (mine !== this.generation) return;
      }
      runs.set(file, run);
    }
    // The runs of files no longer open go.
    for (const file of [...this.alone.keys()]) if (runs.get(file) !== this.alone.get(file)) this.alone.delete(file);
    this.state = { runs, main, generation: mine };
    this.done(this.state);
  }

  // The analysis of the latest change, once it is there.
  current() {
    if (this.state.generation === this.generation && !this.timer && !this.running) return Promise.resolve(this.state);
    const refused = this.givenUp();
    if (refused) return Promise.reject(refused);
    if (this.timer) {
      clearTimeout(this.timer);
      this.kick();
    }
    const waits = new Promise((resolve, reject) => this.waiting.push({ resolve, reject })).then(() => this.state);
    this.note("a request waits");
    return waits;
  }

  // The run that shows a document (by its URI), and the file's path.
  async runOf(uri) {
    const file = this.workspace.pathOf(uri);
    if (file === null) throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, "a file's URI is needed");
    const state = await this.current();
    const run = state.runs.get(file);
    if (!run) throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, `kond-lsp does not know ${uri}: it is neither open nor read by the run`);
    return { run, file };
  }
}

module.exports = { Analysis, Pause };
