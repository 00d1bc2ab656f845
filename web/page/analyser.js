// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The analysis while the work is typed: a moment after the last change, the cards, the arguments and
// the rules go to a worker of their own (analysis.js serves it), and the facts it makes of them go to
// the cards' editors. A newer change makes the facts of an older one count for nothing.

import { LargeFile, decodeBase64, pageScript } from "./base.js";
import { sizeOfCard } from "./card.js";
import { factsCame, handedOver } from "./editor.js";

// The pause in typing after which the work is analysed; past this many bytes of input files in all
// the work is not analysed while it is typed (Run still runs it).
export const Pause = 150;
export const AnalysedUpTo = LargeFile;

// inputs: the cards; viewOf(file): a card's editor, if it has one in the page; args(), rules(): the
// fields' values.
export function makeAnalyser({ inputs, viewOf, args, rules }) {
  let worker = null;
  let timer = null;
  let generation = 0;
  let handed = [];  // the editors of the last generation handed over

  // The worker's script, made once: a worker that failed is made again from it.
  const script = URL.createObjectURL(new Blob([pageScript], { type: "text/javascript" }));

  function start() {
    worker = new Worker(script, { name: "kond-analysis" });
    worker.postMessage({ modules: { native: decodeBase64(window.KOND_MODULES.native), dos: decodeBase64(window.KOND_MODULES.dos) } });
    worker.onmessage = (e) => {
      const { generation: of, facts, error } = e.data;
      if (error !== undefined) document.body.dataset.analysisError = error;
      if (of !== generation) return;
      for (const [index, view] of handed) factsCame(view, of, facts ? facts[index] || null : null);
      document.body.dataset.analysed = String(of);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      document.body.dataset.analysisError = e.message || "the analysis worker failed";
      worker = null;
    };
  }

  function analyse() {
    timer = null;
    const total = inputs.reduce((n, f) => n + sizeOfCard(f), 0);
    if (total > AnalysedUpTo) return;
    if (!worker) start();
    generation += 1;
    handed = [];
    const files = inputs.map((f, index) => {
      const view = f.kind === "text" ? viewOf(f) : null;
      if (view) {
        handed.push([index, view]);
        handedOver(view, generation);
      }
      return f.kind === "bytes" ? { name: f.name, kind: "bytes", bytes: f.bytes }
        : { name: f.name, kind: "text", text: f.text, lineEnd: f.lineEnd };
    });
    worker.postMessage({ analyse: { generation, args: args(), rules: rules(), files, shown: handed.map(([index]) => index) } });
    document.body.dataset.analysing = String(generation);
  }

  // The work changed: it is analysed after the pause.
  function changed() {
    clearTimeout(timer);
    timer = setTimeout(analyse, Pause);
  }

  return { changed };
}
