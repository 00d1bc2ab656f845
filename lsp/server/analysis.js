// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// When runs happen: a change is analysed after a pause in typing, one analysis at a time, and a newer
// change drops the result of an older one. A change costs what it changes: the run of the arguments
// is made again only when a file it read (or tried to) changed, a file analysed alone only when it
// changed itself, everything when the settings changed. Requests wait for the analysis of the latest
// change.
"use strict";

const lsp = require("vscode-languageserver/node");
const { runArguments, runAlone } = require("./run");
const { RunFacts } = require("./facts");

// The pause in typing after which a change is analysed.
const Pause = 150;

class Analysis {
  // host: {kond, KondHost}; workspace: a Workspace; settings: a Settings; done(state): called with
  // each analysis that counts; failed(error): a run that threw.
  constructor(host, workspace, settings, done, failed) {
    Object.assign(this, { host, workspace, settings, done, failed });
    this.generation = 0;      // bumped by every change: a run's result counts only for its generation
    this.timer = null;
    this.running = null;      // the analysis under way (a promise)
    this.waiting = [];        // requests that wait for the analysis of the latest generation
    this.main = null;         // the run of the arguments, while nothing it read changed
    this.expected = [];       // the names the last run of the arguments read
    this.alone = new Map();   // path -> the run of a file analysed alone, while it did not change
    this.epoch = 0;           // bumped whenever a run kept above is dropped: a run made meanwhile is not kept
    this.runs = 0;            // runs made
    this.state = { runs: new Map(), main: null, generation: -1 };
  }

  // Something changed: the settings, and so everything.
  changedAll() {
    this.epoch += 1;
    this.expected = [];
    this.main = null;
    this.alone.clear();
    this.schedule();
  }

  // A file changed (an absolute path; null for a document that is no file): its own run, and the
  // arguments' run when it read the file or tried to.
  changed(file) {
    if (file === null || file === undefined) return;
    this.epoch += 1;
    this.alone.delete(file);
    if (this.main && this.main.result.reads.has(file)) this.main = null;
    this.schedule();
  }

  schedule() {
    this.generation += 1;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => this.kick(), Pause);
  }

  kick() {
    this.timer = null;
    if (this.running) return;  // the analysis under way starts the next when it ends
    const target = this.generation;
    this.running = this.analyse().catch(this.failed).then(() => {
      this.running = null;
      if (this.generation !== target && !this.timer) this.kick();
      else if (this.state.generation === this.generation) {
        const ready = this.waiting;
        this.waiting = [];
        for (const resolve of ready) resolve();
      }
    });
  }

  facts(result) {
    this.runs += 1;
    return new RunFacts(result, (file) => this.workspace.unitsFor(file));
  }

  async analyse() {
    const mine = this.generation;
    const { host, workspace } = this;
    const settings = this.settings.value;
    // A run is kept unless something it may have read changed while it ran; the analysis stops at a
    // newer change, whose analysis takes up the runs kept.
    if (!this.main) {
      const epoch = this.epoch;
      const main = this.facts(await runArguments(host, settings, workspace, this.expected));
      this.expected = main.result.inputs.map((input) => input.file);
      if (epoch === this.epoch) this.main = main;
      if (mine !== this.generation) return;
    }
    const main = this.main;
    const runs = new Map();
    for (const input of main.result.inputs) if (!runs.has(input.path)) runs.set(input.path, main);
    const open = workspace.open();
    for (const { file } of open) {
      if (runs.has(file)) continue;
      if (main.result.refused) {  // no command line of these settings can start
        runs.set(file, main);
        continue;
      }
      if (!this.alone.has(file)) {
        const epoch = this.epoch;
        const run = this.facts(await runAlone(host, settings, workspace, file));
        if (epoch === this.epoch) this.alone.set(file, run);
        if (mine !== this.generation) return;
      }
      runs.set(file, this.alone.get(file));
    }
    // The runs of files no longer open go.
    for (const file of this.alone.keys()) if (runs.get(file) !== this.alone.get(file)) this.alone.delete(file);
    this.state = { runs, main, generation: mine };
    this.done(this.state);
  }

  // The analysis of the latest change, once it is there.
  current() {
    if (this.state.generation === this.generation && !this.timer && !this.running) return Promise.resolve(this.state);
    if (this.timer) {
      clearTimeout(this.timer);
      this.kick();
    }
    return new Promise((resolve) => this.waiting.push(resolve)).then(() => this.state);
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
