// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// When runs happen: a change is analysed after a pause in typing, one analysis at a time, and a newer
// change drops the result of an older one. Requests wait for the analysis of the latest change.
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
    this.generation = 0;   // bumped by every change: a run's result counts only for its generation
    this.timer = null;
    this.running = null;   // the analysis under way (a promise)
    this.waiting = [];     // requests that wait for the analysis of the latest generation
    this.state = { runs: new Map(), main: null, generation: -1 };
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

  async analyse() {
    const mine = this.generation;
    const { host, workspace } = this;
    const settings = this.settings.value;
    const runs = new Map();
    const main = new RunFacts(await runArguments(host, settings, workspace));
    for (const input of main.result.inputs) if (!runs.has(input.path)) runs.set(input.path, main);
    for (const { file } of workspace.open()) {
      if (runs.has(file)) continue;
      if (main.result.refused) {  // no command line of these settings can start
        runs.set(file, main);
        continue;
      }
      runs.set(file, new RunFacts(await runAlone(host, settings, workspace, file)));
      if (mine !== this.generation) return;  // a newer change: this result no longer counts
    }
    if (mine !== this.generation) return;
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
    if (typeof uri !== "string") throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, "a document URI is needed");
    const state = await this.current();
    const file = this.workspace.pathOf(uri);
    const run = state.runs.get(file);
    if (!run) throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, `kond-lsp does not know ${uri}: it is neither open nor read by the run`);
    return { run, file };
  }
}

module.exports = { Analysis, Pause };
