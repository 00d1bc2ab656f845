// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The runner: requests run in a worker made from the page's own script (main.js serves them there).

import { KondHost, decodeBase64, pageScript } from "./base.js";

export function makeRunner() {
  const modules = { native: decodeBase64(window.KOND_MODULES.native), dos: decodeBase64(window.KOND_MODULES.dos) };
  // The page's own host of the modules, for what the page asks the core outside a run (the split of a
  // command line).
  const host = KondHost.create(modules);
  const workerUrl = URL.createObjectURL(new Blob([pageScript], { type: "text/javascript" }));

  class Stopped extends Error {
    constructor() {
      super("the run was stopped");
      this.name = "Stopped";
    }
  }

  // A run that began and did not come back: the worker failed, or its answer could not be handed
  // over or read. The message says what happened.
  class RunFailed extends Error {
    constructor(message) {
      super(message);
      this.name = "RunFailed";
    }
  }

  // Runs requests in a worker; stop() ends the worker and every run it had, and the next run starts a
  // fresh one.
  const runner = {
    worker: null,
    pending: new Map(),
    nextId: 1,
    start() {
      const worker = new Worker(workerUrl);
      worker.postMessage({ modules });
      worker.onmessage = (e) => {
        const job = this.pending.get(e.data.id);
        if (!job) return;
        if (e.data.progress !== undefined) {
          if (job.progress) job.progress(e.data.progress);
          return;
        }
        this.pending.delete(e.data.id);
        if (e.data.error && e.data.error.failed) {
          job.reject(new RunFailed(e.data.error.message));
        } else if (e.data.error) {
          const Kind = { TypeError, RangeError }[e.data.error.name] || Error;
          job.reject(new Kind(e.data.error.message));
        } else {
          job.resolve(e.data.result);
        }
      };
      worker.onerror = (e) => {
        e.preventDefault();
        this.fail(new RunFailed(`the worker failed (${e.message || "the browser did not say why"})`));
      };
      // An answer the page cannot take in (the browser could not rebuild it here): every run of the
      // worker is told so, and the next run starts a fresh worker.
      // (An event listener: chromium has no onmessageerror on a Worker.)
      worker.addEventListener("messageerror", () => this.fail(new RunFailed("the worker's answer could not be taken in by the page")));
      this.worker = worker;
    },
    run(request, progress) {
      if (!this.worker) this.start();
      const id = this.nextId++;
      return new Promise((resolve, reject) => {
        this.pending.set(id, { resolve, reject, progress });
        this.worker.postMessage({ id, request });
      });
    },
    fail(error) {
      if (this.worker) this.worker.terminate();
      this.worker = null;
      const jobs = [...this.pending.values()];
      this.pending.clear();
      for (const job of jobs) job.reject(error);
    },
    // Gives the worker back the buffers of a result the page no longer shows, for its next run.
    recycle(buffers) {
      if (this.worker && buffers.length > 0) this.worker.postMessage({ recycle: buffers }, buffers);
    },
    stop() {
      this.fail(new Stopped());
    },
  };

  return { runner, Stopped, RunFailed, host };
}
