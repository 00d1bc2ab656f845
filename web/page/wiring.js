// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The playground page: input files, arguments, rules and standard input in; exit status, standard
// output, output files and the line view out. All the work is done by the core, in a worker made from
// this page's own copy of kond.js; this script gathers the fields, keeps them (in the browser's storage
// and in links) and shows what the core reported.
//
// The wiring: the sections made and joined, the Run button, window.kond, the page's events and its start.

import { $, KondHost, LinkPrefix, button, plural } from "./base.js";
import { makeRunner } from "./runner.js";
import { makeCards } from "./cards.js";
import { makeFields } from "./fields.js";
import { makeKept } from "./kept.js";
import { makeView } from "./view.js";
import { makeResult } from "./result.js";
import { makeDownloads } from "./downloads.js";
import { makeSharing } from "./sharing.js";
import { makeAnalyser } from "./analyser.js";
import { makeUndo } from "./undo.js";
import { Examples } from "./examples.js";
import { rules } from "./fields.js";
import { offerInstall } from "./install.js";

// Each section is made with what it uses of those made before it. Where two talk back, the later one
// is reached through a callback: the cards tell the kept state of each change of the work, the line
// view tells the result which line was selected.
const { runner, Stopped, RunFailed, host } = makeRunner();
const undo = makeUndo();
const workChanged = () => {
  kept.changed();
  analyser.changed();
};
const cards = makeCards({ changed: workChanged, shown: () => analyser.changed(), edited: () => {
  undo.typed();
  workChanged();
}, removed: (file, index, put) => undo.did(`Input file ${index + 1}${file.name ? ` (${file.name})` : ""} was removed.`, put) });
const fields = makeFields({ cards, changed: workChanged });
const kept = makeKept({ inputs: cards.inputs, setCards: cards.setCards, setRules: fields.setRules });
const view = makeView({ onSelect: (line, tapped) => results.showDetails(line, tapped) });
const downloads = makeDownloads();
const results = makeResult({ view, downloads, recycle: (buffers) => runner.recycle(buffers) });
const { inputs, addCard, showHints, addFiles } = cards;
const { exampleFiles, request, postedFiles, load } = fields;
const { pageState, setPageState, storage } = kept;
// A change of the work: kept a moment later, and analysed.
const changed = workChanged;
const { showResult } = results;
const sharing = makeSharing({ pageState, request, host });
const { linkOf, stateOfLink } = sharing;
const analyser = makeAnalyser({ inputs, viewOf: cards.viewOf, args: () => $("args").value, rules });

// ---- Running ----------------------------------------------------------------------------------

let running = null;

// During a run Run stays focusable (a disabled button would drop the keyboard's focus) but does nothing.
function setRunning(on) {
  $("run").setAttribute("aria-disabled", on ? "true" : "false");
  if (!on && document.activeElement === $("stop")) $("run").focus();
  $("stop").hidden = !on;
  document.body.dataset.running = on ? "1" : "0";
  const progress = $("progress");
  if (on) {
    progress.textContent = "Running…";
    progress.classList.remove("error");
    progress.hidden = false;
  }
}

// After the next frame is painted; before, when given, runs in that frame before its layout.
const afterPaint = (before) => new Promise((resolve) => requestAnimationFrame(() => {
  if (before) before();
  setTimeout(resolve, 0);
}));

// A run that did not give a result: the one on show, if any, is said to be the last run's. Returns
// whether there is one.
function resultBefore(why) {
  const old = !$("results").hidden;
  const note = $("stale-note");
  note.textContent = `This is the result of the run before: ${why}.`;
  note.hidden = !old;
  return old;
}

// One run at a time: a second click or key press during a run starts nothing.
function run() {
  if (running) return running;
  const error = $("request-error");
  error.hidden = true;
  let sent;
  let posted;
  try {
    sent = request();
    posted = postedFiles(sent.files).then((files) => ({ ...sent, files }));
  } catch (e) {
    error.textContent = e.message;
    error.hidden = false;
    resultBefore("the last run was refused before it began");
    return Promise.resolve();
  }
  const clicked = performance.now();
  setRunning(true);
  $("announce").textContent = "Running.";
  running = posted.then((request) => runner.run(request, (lines) => {
    $("progress").textContent = `Running… ${plural(lines, "line")} done`;
  })).then(async (result) => {
    const received = performance.now() - clicked;
    let outputs;
    try {
      outputs = showResult(result, sent);
    } catch (e) {
      throw new RunFailed(`the run ended, but the page could not show its result (${e.message})`);
    }
    const rendered = performance.now() - clicked;
    const lines = result.records.count;
    $("progress").textContent = `Done: ${plural(lines, "line")} in ${Math.round(result.coreMs)} ms.`;
    // Scrolled to in the browser's next frame, where the page is laid out with the result anyway:
    // scrolling now would lay it out in this task, after all the rest (at 200 MB, a task of 200 ms).
    await afterPaint(() => $("results").scrollIntoView({ block: "start" }));
    $("announce").textContent = `${result.error ? "The run did not finish" : `Exit status ${result.status}`}: ` +
      `${plural(outputs, "output file")}, ${plural(lines, "line")} in the line view.`;
    // For the benchmark: the core's own time, the worker's, and from the click to the answer's
    // arrival, to the result built, to its paint.
    window.kond.timing = { coreMs: result.coreMs, workerMs: result.workerMs, receivedMs: received,
      renderedMs: rendered, shownMs: performance.now() - clicked, lines };
  }).catch((e) => {
    if (e instanceof Stopped) {
      const old = resultBefore("the last run was stopped before it finished");
      $("progress").textContent = "Stopped: the run was ended before it finished." +
        (old ? " The result below is the one of the run before." : "");
      $("announce").textContent = "The run was stopped.";
    } else if (e instanceof RunFailed) {
      const old = resultBefore("the last run did not finish");
      $("progress").textContent = `Did not finish: ${e.message}.` + (old ? " The result below is the one of the run before." : "");
      $("progress").classList.add("error");
      $("announce").textContent = `The run did not finish: ${e.message}.`;
    } else {
      $("progress").hidden = true;
      const old = resultBefore("the last run was refused before it began");
      error.textContent = e.message + (old ? " The result below is the one of the run before." : "");
      error.hidden = false;
    }
  }).finally(() => {
    running = null;
    setRunning(false);
    document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
  });
  return running;
}

// ---- The scripting surface --------------------------------------------------------------------

window.kond = {
  // The same run the Run button makes, without touching the fields: the answer of KondHost's run.
  run: (req, options) => runner.run(req).then((result) => KondHost.answer(result, options)),
  load,
  state: request,
  link: () => linkOf(pageState()),
  timing: null,
};

// ---- Events -----------------------------------------------------------------------------------

$("add-file").addEventListener("click", () => addCard({ name: "", kind: "text", text: "",
  lineEnd: inputs.length ? inputs[inputs.length - 1].lineEnd || "lf" : "lf" }, true));
$("open-files").addEventListener("click", () => $("file-picker").click());
$("file-picker").addEventListener("change", () => {
  addFiles($("file-picker").files).then(() => ($("file-picker").value = ""));
});
// An example chosen from the list takes the place of the work, which Undo puts back.
for (const example of Examples) {
  const option = document.createElement("option");
  option.value = example.key;
  option.textContent = example.title;
  $("example-pick").append(option);
}
const pickedExample = () => Examples.find((x) => x.key === $("example-pick").value) || Examples[0];
const sayExample = () => ($("example-what").textContent = pickedExample().what);
sayExample();
$("example-pick").addEventListener("change", sayExample);
$("load-example").addEventListener("click", () => {
  const example = pickedExample();
  // The work as it is, with what the kept state and the runs hold of each file besides.
  const before = { ...pageState(), files: inputs.map((f) => (f.kind === "bytes"
    ? { name: f.name, bytes: f.bytes, source: f.source, size: f.size, head: f.head, kept: f.kept }
    : { name: f.name, text: f.text, lineEnd: f.lineEnd, kept: f.kept })) };
  exampleFiles(example);
  undo.did(`The example “${example.title}” took the place of the work (${plural(before.files.length, "input file")}, ` +
    "the arguments and the rules).", () => {
    setPageState(before);
    changed();
  });
});
$("run").addEventListener("click", run);
$("stop").addEventListener("click", () => runner.stop());
document.querySelectorAll("input[name=rules]").forEach((r) => r.addEventListener("change", showHints));
// Only a change of the work is saved: the fields above the result, not the view of the result.
const ofTheWork = (e) => e.target instanceof Element && e.target.closest("#inputs, #command") !== null;
document.addEventListener("input", (e) => {
  if (!ofTheWork(e)) return;
  undo.typed();
  workChanged();
});
document.addEventListener("change", (e) => ofTheWork(e) && workChanged());
window.addEventListener("pagehide", () => kept.flush());
document.addEventListener("visibilitychange", () => document.visibilityState === "hidden" && kept.flush());
// Ctrl+Enter (or Cmd+Enter) anywhere runs; Enter in the Arguments field too. One handler, one run.
document.addEventListener("keydown", (e) => {
  // Escape stops a run under way.
  if (e.key === "Escape" && running) {
    e.preventDefault();
    runner.stop();
    return;
  }
  const modified = e.ctrlKey || e.metaKey;
  if (e.key === "Enter" && (modified || (e.target === $("args") && !e.altKey && !e.shiftKey))) {
    e.preventDefault();
    run();
  }
});
$("filter").addEventListener("change", () => view.filter());
$("jump-next").addEventListener("click", () => view.jump(1, $("jump-kind").value));
$("jump-prev").addEventListener("click", () => view.jump(-1, $("jump-kind").value));
$("download-all").addEventListener("click", () => downloads.downloadAll(results.written()));
$("copy-link").addEventListener("click", () => sharing.copyLink());
$("copy-command").addEventListener("click", () => sharing.copyCommand());

// Files dropped anywhere on the page become cards.
let dragDepth = 0;
const carriesFiles = (e) => e.dataTransfer && [...e.dataTransfer.types].includes("Files");
document.addEventListener("dragenter", (e) => {
  if (!carriesFiles(e)) return;
  dragDepth += 1;
  $("drop-zone").hidden = false;
});
document.addEventListener("dragleave", () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) $("drop-zone").hidden = true;
});
document.addEventListener("dragover", (e) => {
  if (carriesFiles(e)) e.preventDefault();
});
document.addEventListener("drop", (e) => {
  if (!carriesFiles(e)) return;
  e.preventDefault();
  dragDepth = 0;
  $("drop-zone").hidden = true;
  addFiles(e.dataTransfer.files);
});
window.addEventListener("hashchange", () => {
  if (location.hash.startsWith(LinkPrefix)) fromLink(pageState()).then((done) => done && changed());
});
window.addEventListener("resize", () => view.render(true));

// Two states hold the same work. A file the page holds no copy of is the same only as itself (its
// bytes are not read for this).
function sameState(a, b) {
  const sameBytes = (x, y) => x.length === y.length && x.every((v, i) => v === y[i]);
  const held = (f) => (f.bytes !== undefined ? "bytes" : f.source ? "source" : "text");
  const sameFile = (f, g) => f.name === g.name && held(f) === held(g) && (held(f) === "bytes" ? sameBytes(f.bytes, g.bytes)
    : held(f) === "source" ? f.source === g.source : f.text === g.text && f.lineEnd === g.lineEnd);
  return a.rules === b.rules && a.args === b.args && a.stdin === b.stdin && a.files.length === b.files.length &&
    a.files.every((f, i) => sameFile(f, b.files[i]));
}

// The work a link (or what was put in while the page started) replaced stays one step back: a note
// offers it until another state comes.
function keepBack(before, what = "This is the work of the link you opened.") {
  const note = $("link-note");
  note.textContent = `${what} The work this browser kept before is one step back: `;
  note.append(button("Back to it", "small", () => {
    setPageState(before);
    note.hidden = true;
    changed();
  }));
  note.hidden = false;
}

// A link's state becomes the page's work; the fragment is then dropped, so that a reload starts from
// the kept state (with the edits made since) rather than from the link again. before: the work the
// link replaces (null when there is none); unless(), when given and true once the link is read, keeps
// the work there is.
async function fromLink(before, unless = () => false) {
  try {
    const state = await stateOfLink(location.hash);
    if (unless()) return false;
    setPageState(state);
    history.replaceState(null, "", location.href.replace(/#.*$/, ""));
    if (before && !sameState(before, state)) keepBack(before);
    return true;
  } catch (e) {
    $("request-error").textContent = `This link could not be read (${e.message}); the page starts from its last work instead.`;
    $("request-error").hidden = false;
    return false;
  }
}

// A link's state first, else the kept state, else the example; but what a person typed or a script
// loaded (kond.load) before that came stays, and the kept work is offered one step back.
async function start() {
  let restored = false;
  const stored = await storage.load();
  const early = kept.touched;
  // Whether the work was put in early: asked before each state is put in (which itself counts as a change).
  let put = early();
  if (!put && location.hash.startsWith(LinkPrefix)) {
    restored = (await fromLink(stored, early)) && "link";
    if (!restored) put = early();
  }
  if (!restored && !put && stored) {
    try {
      setPageState(stored);
      restored = true;
    } catch (e) {
      restored = false;
    }
  }
  if (!restored && !put) exampleFiles();
  kept.start();
  if (restored === "link" || put) changed();
  // The editors show what the work they start with does.
  analyser.changed();
  if (put && stored && !sameState(stored, pageState())) keepBack(stored, "This is the work put in while the page started.");
  document.body.dataset.ready = "1";
  // The worker starts now, so that the first run does not wait for it.
  if (!runner.worker) runner.start();
  offerInstall();
}
start();
