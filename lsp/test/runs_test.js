// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// A change costs what it changes: the server in this process on a host that counts its runs (node
// --test lsp/test/runs_test.js, with the modules of KOND_WEB_BUILD). Each case opens files, waits for
// their diagnostics, makes one change and counts the runs it cost.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const url = require("url");
const { realHost, serveInProcess } = require("./in_process");

const real = realHost();

// A server whose runs are counted (lines: the command lines run), and a client speaking to it.
async function serve(root, settings) {
  const lines = [];
  const kond = { ...real, runRecords(request) { lines.push(request.commandLine); return real.runRecords(request); } };
  return { ...(await serveInProcess(kond, root, settings)), lines };
}
const uriOf = (root, name) => url.pathToFileURL(path.join(root, name)).toString();
const settle = async (s) => {
  // The pause, a run, and a little more: whatever the change starts has ended.
  await s.client.sendRequest("textDocument/hover", { textDocument: { uri: s.anyUri }, position: { line: 0, character: 0 } });
  await new Promise((resolve) => setTimeout(resolve, 50));
};

const region = "#ifdef U\nx\n#endif\n";
const cases = [
  { name: "no settings: an edit runs the edited file alone, once", open: ["a.src", "b.src", "c.src"],
    change: (s) => s.edit("b.src", "y\n"), runs: ["b.src"] },
  { name: "the arguments' file edited: their run only", settings: { arguments: "a.src b.src" }, open: ["a.src", "b.src", "c.src"],
    change: (s) => s.edit("a.src", "y\n"), runs: ["a.src b.src"] },
  { name: "a file outside the arguments edited: its own run only", settings: { arguments: "a.src b.src" }, open: ["a.src", "b.src", "c.src"],
    change: (s) => s.edit("c.src", "y\n"), runs: ["a.src b.src c.src"] },
  { name: "a file the arguments read changed on disk: their run only", settings: { arguments: "a.src b.src" }, open: ["b.src", "c.src"],
    change: (s) => s.watched("a.src"), runs: ["a.src b.src"] },
  { name: "a file nobody read changed on disk: no run", settings: { arguments: "a.src" }, open: ["a.src", "c.src"],
    change: (s) => s.watched("d.src"), runs: [] },
  { name: "a file closed: no run", open: ["a.src", "b.src"], change: (s) => s.close("b.src"), runs: [] },
  { name: "the settings changed: everything, once each", settings: { arguments: "a.src" }, open: ["a.src", "b.src"],
    change: (s) => s.client.sendNotification("workspace/didChangeConfiguration", { settings: { kond: { arguments: "-D U a.src" } } }),
    runs: ["-D U a.src", "-D U a.src b.src"] },
];

for (const c of cases) {
  test(`runs: ${c.name}`, { timeout: 30000 }, async () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-lsp-runs-"));
    for (const name of ["a.src", "b.src", "c.src", "d.src"]) fs.writeFileSync(path.join(root, name), region);
    const s = await serve(root, c.settings);
    s.anyUri = uriOf(root, c.open[0]);
    const versions = new Map();
    s.edit = (name, text) => {
      versions.set(name, (versions.get(name) || 1) + 1);
      s.client.sendNotification("textDocument/didChange", { textDocument: { uri: uriOf(root, name), version: versions.get(name) }, contentChanges: [{ text }] });
    };
    s.watched = (name) => s.client.sendNotification("workspace/didChangeWatchedFiles", { changes: [{ uri: uriOf(root, name), type: 2 }] });
    s.close = (name) => s.client.sendNotification("textDocument/didClose", { textDocument: { uri: uriOf(root, name) } });
    for (const name of c.open) {
      s.client.sendNotification("textDocument/didOpen", { textDocument: { uri: uriOf(root, name), languageId: "kond", version: 1, text: region } });
    }
    await settle(s);
    const before = s.lines.length;
    c.change(s);
    await new Promise((resolve) => setTimeout(resolve, 20));
    await settle(s);
    assert.deepEqual(s.lines.slice(before).map((l) => l.trim()), c.runs);
    s.client.dispose();
    fs.rmSync(root, { recursive: true, force: true });
  });
}

// When analyses start, on a clock of the test's: events [ms, path, on disk] (a.src is open, the
// arguments' last run asked for b.src, no run reads build.log) and the moments analyses start.
const { Analysis } = require("../server/analysis");
const every20 = (file, onDisk) => Array.from({ length: 50 }, (_, k) => [10 + 20 * k, file, onDisk]);
const whenCases = [
  { name: "an edit, then a log no run reads written every 20 ms: analysed after the pause, as if alone",
    events: [[0, "/w/a.src", false], ...every20("/w/build.log", true)], starts: [150] },
  { name: "an edit every 20 ms for a second: analysed 600 ms after the first, and after the pause past the last",
    events: every20("/w/a.src", false), starts: [610, 1140] },
  { name: "a file the run reads written every 20 ms for a second: the same", events: every20("/w/b.src", true), starts: [610, 1140] },
  { name: "a file on disk that is neither open nor read: no analysis", events: every20("/w/c.src", true), starts: [] },
];
for (const c of whenCases) {
  test(`when: ${c.name}`, async (t) => {
    t.mock.timers.enable({ apis: ["setTimeout", "Date"] });
    const workspace = { owns: () => true, docOf: (file) => (file === "/w/a.src" ? {} : undefined) };
    const analysis = new Analysis(null, workspace, { value: {} }, () => {}, () => {});
    analysis.reads = new Set(["/w/b.src"]);
    const starts = [];
    analysis.analyse = async () => { starts.push(Date.now()); };
    for (let now = 0; now <= 2000; now += 10) {
      for (const [at, file, onDisk] of c.events) if (at === now) analysis.changed(file, onDisk);
      t.mock.timers.tick(10);
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.deepEqual(starts, c.starts);
  });
}

// An analysis that throws is tried again after the pause (three times in a row at most), and what waits
// for it gets the analysis that then succeeds.
test("an analysis that throws is tried again after the pause, and a request waiting for it is answered", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout", "Date"] });
  const workspace = { owns: () => true, docOf: () => ({}) };
  const failed = [];
  const analysis = new Analysis(null, workspace, { value: {} }, () => {}, (e) => failed.push(e.message));
  const starts = [];
  let throws = 1;
  analysis.analyse = async () => {
    starts.push(Date.now());
    if (throws-- > 0) throw new Error("a run that threw");
    analysis.state = { runs: new Map(), main: null, generation: analysis.generation };
  };
  analysis.changed("/w/a.src");
  let answered = false;
  analysis.current().then(() => { answered = true; });
  for (let now = 0; now <= 1000; now += 10) {
    t.mock.timers.tick(10);
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.deepEqual(failed, ["a run that threw"]);
  assert.equal(starts.length, 2);
  assert.ok(starts[1] - starts[0] >= 140, `tried again after the pause: ${starts}`);
  assert.equal(answered, true);
});

test("an analysis that always throws is given up after three more tries, and what waits for it is refused, saying why", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout", "Date"] });
  const workspace = { owns: () => true, docOf: () => ({}) };
  const analysis = new Analysis(null, workspace, { value: {} }, () => {}, () => {});
  let starts = 0;
  analysis.analyse = async () => {
    starts += 1;
    throw new Error("always");
  };
  const settled = [];
  const ask = () => analysis.current().then(() => settled.push("answered"), (e) => settled.push(`${e.code} ${e.message}`));
  const pass = async (ms) => {
    for (let now = 0; now <= ms; now += 10) {
      t.mock.timers.tick(10);
      await new Promise((resolve) => setImmediate(resolve));
    }
  };
  analysis.changed("/w/a.src");
  ask();
  await pass(3000);
  assert.equal(starts, 4);
  const refusal = "-32803 kond-lsp could not analyse the files (4 tries in a row; a change tries again): always";
  assert.deepEqual(settled, [refusal], "the request that waited");
  ask();
  await pass(10);
  assert.deepEqual(settled, [refusal, refusal], "a request made after it was given up");
  analysis.changed("/w/a.src");
  ask();
  await pass(1000);
  assert.equal(starts, 5, "a change tries again");
  assert.deepEqual(settled, [refusal, refusal, refusal]);
});
