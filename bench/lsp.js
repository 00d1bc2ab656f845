// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The language server's budget, in one run: for inputs of about 100 kB, 1 MB, 5 MB and 20 MB (Pascal-like
// text with definitions, substitutions and nested conditionals) opened in the server (build/lsp's
// bundle) with kond.arguments naming the file, it reports
//   pause->diag  from the end of the pause in typing (the change sent, plus the server's 150 ms pause)
//                to the published diagnostics, median of 10 one-line edits
//   core         the core's own time for the same run in this process (the module through web/kond.js)
//   native       the native program on the same input (median of 5 runs)
//   diagnostics  how many the server published
// and, on the 1 MB input, the server's resident memory after the first, the 50th and the 100th edit;
// the 20 MB inputs' pause->diag against the native program, ASCII text and text with a non-ASCII
// character every 8 kB alike (target: 3 times its time at most); a 99 MB binary file opened: the time
// to its first diagnostics and the server's peak memory (target: a small multiple of the file); and one
// edit with 1,000 files open against the same edit with its file alone open (target: within 50 ms).
// Target: diagnostics within 300 ms of the pause on 1 MB; memory that does not grow over 100 edits.
// Measured, not asserted. usage: node bench/lsp.js --server build/lsp/kond-lsp.js --web build/web
//   --kond build/native/kond
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { performance } = require("node:perf_hooks");

const argv = process.argv.slice(2);
const option = (name, fallback) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : fallback);
process.env.KOND_LSP = path.resolve(option("--server", "build/lsp/kond-lsp.js"));
const web = option("--web", "build/web");
const kond = path.resolve(option("--kond", "build/native/kond"));
const { Client, uriOf } = require(path.join(__dirname, "..", "lsp", "test", "client.js"));
const KondHost = require(path.join(__dirname, "..", "web", "kond.js"));
const Pause = 150;

// About `bytes` of text: a block of definitions, then procedures with substitutions and conditionals
// (with nonAscii, a comment with a non-ASCII character in every 40th).
function input(bytes, nonAscii = false) {
  const out = [];
  for (let n = 0; n < 100; n++) out.push(`#define NAME${n} value_${n} + ${n}`);
  let size = out.join("\n").length;
  for (let p = 0; size < bytes; p++) {
    const block = [
      `procedure Step${p};`, "begin",
      `#ifdef DEBUG${p % 7}`, `  WriteLn('step ${p}', NAME${p % 100});`, "#ifndef QUIET", "  Trace;", "#endif", "#endif",
      `  x := NAME${(p * 7) % 100} + y;`, `  z := Compute(x, ${p});`, "end;", "",
    ];
    if (nonAscii && p % 40 === 0) block.push("{ déjà vu }");
    out.push(...block);
    size += block.join("\n").length + 1;
  }
  return out.join("\n") + "\n";
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const rss = (pid) => {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
};

async function measure(size, edits, memoryAt, nonAscii = false) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-bench-lsp-"));
  const file = path.join(root, "big.src");
  const text = input(size, nonAscii);
  fs.writeFileSync(file, text);
  const client = new Client({ root, initializationOptions: { arguments: "big.src" } });
  await client.open(file, text);
  let diagnostics = await client.published(file);
  const times = [];
  const memory = [];
  for (let e = 1; e <= edits; e++) {
    const version = client.versions.get(uriOf(file)) + 1;
    client.versions.set(uriOf(file), version);
    const sent = performance.now();
    // A one-line edit: line 200 (a plain line of a procedure) changes, unsaved.
    client.notify("textDocument/didChange", { textDocument: { uri: uriOf(file), version },
      contentChanges: [{ range: { start: { line: 200, character: 0 }, end: { line: 200, character: 2 } }, text: e % 2 ? "  " : " \t" }] });
    diagnostics = await client.published(file);
    times.push(performance.now() - sent - Pause);
    if (memoryAt.includes(e)) memory.push([e, rss(client.child.pid)]);
  }
  await client.close();
  // The core alone, in this process, and the native program, on the same bytes.
  const host = KondHost.create({ native: fs.readFileSync(path.join(web, "kond.wasm")), dos: fs.readFileSync(path.join(web, "kond-dos.wasm")) });
  const core = [];
  for (let r = 0; r < 5; r++) core.push((await host.runRecords({ commandLine: "big.src", files: { "big.src": Buffer.from(text) } })).coreMs);
  const native = [];
  for (let r = 0; r < 5; r++) {
    const started = performance.now();
    execFileSync(kond, ["big.src"], { cwd: root, stdio: "ignore" });
    native.push(performance.now() - started);
  }
  fs.rmSync(root, { recursive: true, force: true });
  return { size: Buffer.byteLength(text), latency: median(times), worst: Math.max(...times), core: median(core), native: median(native),
    diagnostics: diagnostics.length, memory };
}

// A binary file of `size` random bytes opened as an editor shows it (UTF-8, U+FFFD for each byte that
// starts no valid sequence), with no settings: the time from the open to its first diagnostics and
// the server's peak resident memory.
async function binary(size) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-bench-lsp-bin-"));
  const file = path.join(root, "blob.src");
  const bytes = Buffer.alloc(size);
  for (let at = 0; at < size; at += 65536) require("node:crypto").randomFillSync(bytes, at, Math.min(65536, size - at));
  fs.writeFileSync(file, bytes);
  const text = new TextDecoder("utf-8").decode(bytes);
  const client = new Client({ root });
  await client.initialized;
  const sent = performance.now();
  await client.open(file, text);
  await client.published(file);
  const took = performance.now() - sent;
  const peak = Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${client.child.pid}/status`, "utf8"))[1]) / 1024;
  await client.close();
  fs.rmSync(root, { recursive: true, force: true });
  return { took, peak };
}

// One edit with `count` small files open (no settings: each analysed alone), against the same edit
// with that file alone open: the median of 10 edits, each from the change sent to its diagnostics.
async function many(count) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-bench-lsp-many-"));
  const text = input(2000);
  const names = Array.from({ length: count }, (_, n) => `f${n}.src`);
  for (const name of names) fs.writeFileSync(path.join(root, name), text);
  const edit = async (open) => {
    const client = new Client({ root });
    for (const name of open) await client.open(path.join(root, name), text);
    for (const name of open) await client.published(path.join(root, name));
    const file = path.join(root, open[0]);
    const times = [];
    for (let e = 1; e <= 10; e++) {
      const sent = performance.now();
      client.change(file, e % 2 ? text.replace("begin", "begin ") : text);
      await client.published(file);
      times.push(performance.now() - sent - Pause);
    }
    await client.close();
    return median(times);
  };
  const alone = await edit(names.slice(0, 1));
  const all = await edit(names);
  fs.rmSync(root, { recursive: true, force: true });
  return { alone, all };
}

(async () => {
  const rows = [];
  const only = option("--only", null);  // one row by its label (or "binary"), for a quick look
  for (const [label, size, nonAscii] of [["100 kB", 100e3], ["1 MB", 1e6], ["5 MB", 5e6], ["20 MB", 20e6], ["20 MB é", 20e6, true]]) {
    if (only && only !== label) continue;
    const oneMb = label === "1 MB";
    const row = await measure(size, oneMb ? 100 : size === 20e6 ? 5 : 10, oneMb ? [1, 50, 100] : [], nonAscii);
    rows.push([label, row]);
  }
  console.log("input    bytes      pause->diag (median, worst)  core     native   ratio  diagnostics");
  for (const [label, r] of rows) {
    console.log(`${label.padEnd(8)} ${String(r.size).padEnd(10)} ${r.latency.toFixed(0).padStart(6)} ms, ${r.worst.toFixed(0).padStart(5)} ms` +
      `           ${r.core.toFixed(1).padStart(6)} ms ${r.native.toFixed(1).padStart(6)} ms ${(r.latency / r.native).toFixed(1).padStart(5)}x ${r.diagnostics}`);
  }
  console.log("ratio: pause->diag over the native program on the same text (target at 20 MB, ASCII and \"20 MB é\", a non-ASCII");
  console.log("character every 8 kB: 3x at most)");
  for (const [label, r] of rows) {
    if (r.memory.length) console.log(`memory on ${label} (resident): ${r.memory.map(([e, mb]) => `after edit ${e}: ${mb.toFixed(0)} MB`).join(", ")}`);
  }
  if (only && only !== "binary") return;
  const b = await binary(99e6);
  console.log(`a 99 MB binary file opened: first diagnostics after ${(b.took / 1000).toFixed(1)} s, the server's peak memory ` +
    `${b.peak.toFixed(0)} MB (${(b.peak / 99).toFixed(1)} times the file)`);
  if (only) return;
  const m = await many(1000);
  console.log(`one edit, pause->diag: ${m.alone.toFixed(0)} ms with its file alone open, ${m.all.toFixed(0)} ms with 1,000 files open ` +
    `(${(m.all - m.alone).toFixed(0)} ms more; target: within 50 ms)`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
