// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The host script's edges: what explains a line when its cause is the run's first line or a region
// already closed, the optional fields of a request, the DOS tail at its limit, the command lines the
// join refuses, a failure of the host itself during a run, and the worker's side (serve) as the page
// talks to it. Runs both modules in node.
//
// usage: node host_test.js DIR   (DIR holds kond.wasm and kond-dos.wasm)
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const KondHost = require(path.join(__dirname, "..", "..", "web", "kond.js"));

const dir = process.argv[2];
const modules = {
  native: fs.readFileSync(path.join(dir, "kond.wasm")),
  dos: fs.readFileSync(path.join(dir, "kond-dos.wasm")),
};
const host = KondHost.create(modules);
const text = (bytes) => KondHost.binaryOf(bytes);
const at = (number) => ({ file: "a.c", number, input: 0 });

test("a line's cause on the run's first line is named; a region once closed explains nothing after it", async () => {
  const rows = [
    // [the file, the line asked about (from 1), what explains it]
    ["#define A 1\nA\n", 2, { definedAt: at(1) }],
    ["#ifdef X\nin\n#endif\n", 2, { by: at(1) }],
    ["#ifdef X\nin\n#endif\n", 3, { by: at(1) }],
    ["#ifdef X\n#ifdef Y\n#endif\n#endif\n", 2, { by: at(1) }],
    ["#ifdef X\n#define B 2\n#endif\n", 2, { insideLeftOutRegion: at(1) }],
    ["#ifdef X\nin\n#endif\n#define B 2\nB\n", 4, { insideLeftOutRegion: undefined }],
    ["#ifdef X\nin\n#endif\n#define B 2\nB\n", 5, { definedAt: at(4) }],
    ["#ifdef X\nin\n#endif\nout\n#ifdef Y\nin\n#endif\n", 6, { by: at(5) }],
  ];
  for (const rules of ["native", "dos"]) {
    for (const [file, number, want] of rows) {
      const lineEnd = rules === "dos" ? "\r" : "\n";
      const r = await host.run({ rules, args: ["a.c"], files: { "a.c": file.replace(/\n/g, lineEnd) } });
      const line = r.lines[number - 1];
      for (const [key, value] of Object.entries(want)) assert.deepEqual(line[key], value, `${rules} ${JSON.stringify(file)} line ${number}: ${key}`);
    }
  }
});

test("standard input, the files and the rules may be left out of a request", async () => {
  for (const request of [{ args: ["a.c"], files: { "a.c": "x\n" } }, { args: ["a.c"], files: { "a.c": "x\n" }, stdin: null }]) {
    const r = await host.run(request);
    assert.equal(r.status, 0);
    assert.equal(text(r.files["a.PAS"]), "x\r\n");
    const records = await host.runRecords(request);
    assert.equal(records.records.count, 1);
  }
  const none = await host.run({ args: ["a.c"] });
  assert.equal(none.end.kind, "input-name-refused");
});

test("a DOS command line holds up to the module's limit, and no more", async () => {
  const { limits } = await host.vocabulary("dos");
  const line = "a.c" + " ".repeat(limits.dosTail - 3);
  assert.equal(line.length, limits.dosTail);
  const r = await host.run({ rules: "dos", commandLine: line, files: { "a.c": "x\r" } });
  assert.deepEqual(r.inputs.map((i) => i.file), ["a.c"]);
  await assert.rejects(host.run({ rules: "dos", commandLine: line + " ", files: {} }),
    new RegExp(`at most ${limits.dosTail} characters \\(this one has ${limits.dosTail + 1}\\)`));
});

test("the join refuses the arguments its rules cannot write, which no command line splits into", async () => {
  const refused = [
    ["dos", [""]], ["dos", ["a", ""]], ["dos", ["a b"]], ["dos", ["a\tb"]], ["dos", ["a\rb"]],
    ["native", ["a\0b"]],
  ];
  for (const [rules, args] of refused) {
    assert.equal(KondHost.joinCommandLine(args, rules), null, `${rules} ${JSON.stringify(args)}`);
    // Written as they stand, they split into other arguments.
    const plain = args.join(" ").replace(/\0.*/, "");
    assert.notDeepEqual(await host.splitCommandLine(plain, rules), args, `${rules} ${JSON.stringify(args)}`);
  }
  assert.equal(KondHost.joinCommandLine(["a", "b.c"], "dos"), "a b.c");
});

test("a failure of the host during a run rejects the run; it is no exit status", async () => {
  const request = { args: ["gone.c"], files: {}, read() { throw new Error("the disk is gone"); } };
  await assert.rejects(host.run(request), /the disk is gone/);
  await assert.rejects(host.runRecords(request), /the disk is gone/);
});

test("a run the module cannot finish has status -1 and says why; the lines before it stay", async () => {
  // A trap inside the module reaches the host as a RuntimeError, as this one thrown where the module
  // opens its input does.
  const request = { args: ["a.c", "gone.c"], files: { "a.c": "x\n" }, read() { throw new WebAssembly.RuntimeError("unreachable"); } };
  for (const r of [await host.run(request), await host.runRecords(request)]) {
    assert.equal(r.status, -1);
    assert.equal(r.error, "the program stopped: unreachable");
    assert.deepEqual(r.inputs.map((i) => [i.file, i.complete]), [["a.c", true]]);
  }
});

// The worker's side: the page posts the modules, then requests; serve answers each with its id.
function worker(options = { progressEvery: 0 }) {
  const scope = { answers: [], waiting: new Map() };
  scope.postMessage = (message, moved) => {
    scope.answers.push({ message, moved: moved || [] });
    if (message.progress === undefined && scope.waiting.has(message.id)) scope.waiting.get(message.id)(message);
  };
  KondHost.serve(scope, options);
  scope.onmessage({ data: { modules } });
  scope.ask = (id, request) => new Promise((resolve) => {
    scope.waiting.set(id, resolve);
    scope.onmessage({ data: { id, request } });
  });
  return scope;
}

test("the worker answers each request with its id, its progress first, the buffers moved", async () => {
  const scope = worker();
  const lines = 20000;
  const file = "#define A 1\n" + "A\n".repeat(lines - 1);
  const answer = await scope.ask(7, { args: ["a.c"], files: { "a.c": new TextEncoder().encode(file) } });
  assert.equal(answer.id, 7);
  const { result } = answer;
  assert.equal(result.status, 0);
  assert.equal(result.records.count, lines);
  assert.equal(text(result.files["a.PAS"]), "1\r\n".repeat(lines - 1));
  assert.ok(result.workerMs >= 0);
  const progress = scope.answers.filter((a) => a.message.progress !== undefined).map((a) => a.message);
  assert.deepEqual(progress, [{ id: 7, progress: 8192 }, { id: 7, progress: 16384 }]);
  const { moved } = scope.answers.find((a) => a.message === answer);
  for (const buffer of [result.records.outcome.buffer, result.records.texts[0].buffer, result.files["a.PAS"].buffer, result.stdout.buffer]) {
    assert.ok(moved.includes(buffer), "a buffer of the result is moved, not copied");
  }
});

test("the worker's progress comes no more often than it is asked to", async () => {
  const file = new TextEncoder().encode("#define A 1\n" + "A\n".repeat(19999));
  const progressOf = async (options) => {
    const scope = worker(options);
    await scope.ask(1, { args: ["a.c"], files: { "a.c": file } });
    return scope.answers.filter((a) => a.message.progress !== undefined).map((a) => a.message.progress);
  };
  assert.deepEqual(await progressOf({ progressEvery: 0 }), [8192, 16384]);
  assert.deepEqual(await progressOf({ progressEvery: 60000 }), [], "a run of less than a minute tells no progress");
});

test("the worker reads a file posted as a Blob, and answers a refused request with its error", async () => {
  const scope = worker();
  const [byBlob, refused] = await Promise.all([
    scope.ask(1, { args: ["a.c"], files: { "a.c": new Blob(["#define A 2\nA\n"]) } }),
    scope.ask(2, { rules: "vms", files: {} }),
  ]);
  assert.equal(text(byBlob.result.files["a.PAS"]), "2\r\n");
  assert.equal(refused.id, 2);
  assert.equal(refused.result, undefined);
  assert.equal(refused.error.name, "RangeError");
  assert.match(refused.error.message, /rules must be "native" or "dos"/);
});

test("a result the worker cannot hand back, or a file it cannot read, is told as a failed run", async () => {
  const scope = worker();
  const post = scope.postMessage;
  // As the browser refuses a buffer too large to hand over.
  scope.postMessage = (message, moved) => {
    if (message.result) throw new RangeError("The ArrayBuffer/ArrayBufferView size exceeds the supported range.");
    post(message, moved);
  };
  const refused = await scope.ask(1, { args: ["a.c"], files: { "a.c": "#define A 2\nA\n" } });
  assert.equal(refused.result, undefined);
  assert.equal(refused.error.failed, true);
  assert.match(refused.error.message, /^the run ended, but its result could not be handed back to the page \(The ArrayBuffer.*range\.; the largest part, .*, holds \d+ bytes\)$/);
  scope.postMessage = post;
  const unreadable = new Blob(["x"]);
  unreadable.arrayBuffer = () => Promise.reject(new DOMException("the file changed on the disk", "NotReadableError"));
  const unread = await scope.ask(2, { args: ["a.c"], files: { "a.c": unreadable } });
  assert.deepEqual(unread.error, { name: "Error", message: "the file a.c could not be read (the file changed on the disk)", failed: true });
  const missing = await scope.ask(3, { args: ["gone.c"], files: {} });
  assert.equal(missing.error, undefined, "a run that names a missing file ends with its status");
  const failing = await scope.ask(5, { args: ["gone.c"], files: {}, read() { throw new Error("the disk is gone"); } });
  assert.deepEqual(failing.error, { name: "Error", message: "the disk is gone", failed: true }, "the host failed during the run");
  const invalid = await scope.ask(4, { rules: "vms", files: {} });
  assert.equal(invalid.error.failed, false, "a request refused before it began");
});

test("a file given as {size, read} is read a part at a time as the run asks, and given back as it was given", async () => {
  const text = "#define A 1\n" + "A and more\n".repeat(600000);
  const bytes = new TextEncoder().encode(text);
  const reads = [];
  const given = { size: bytes.length, read(at, end) { reads.push([at, end]); return bytes.subarray(at, end); } };
  const whole = await host.runRecords({ args: ["a.c"], files: { "a.c": bytes } });
  const parted = await host.runRecords({ args: ["a.c"], files: { "a.c": given } });
  assert.deepEqual(Buffer.from(parted.files["a.PAS"]), Buffer.from(whole.files["a.PAS"]));
  assert.equal(parted.records.count, whole.records.count);
  assert.equal(parted.files["a.c"], given);
  assert.ok(reads.length >= 2 && reads.length <= 4, `${reads.length} reads: ${JSON.stringify(reads)}`);
  assert.ok(reads.every(([at, end], k) => k === 0 || at >= reads[k - 1][0]), "each part read once, in order");
  const failing = { size: 100, read() { throw new Error("gone"); } };
  await assert.rejects(host.runRecords({ args: ["a.c"], files: { "a.c": failing } }), /gone/);
});

test("a worker that reads a Blob at once reads a posted file a part at a time; one that reads short fails the run", async () => {
  const bytes = new TextEncoder().encode("#define A 1\n" + "A\n".repeat(10));
  // A worker's own reader, over Blobs whose parts say where they stand.
  const sliced = (blob, short = 0) => Object.assign(blob, { slice: (at, end) => ({ at, end: end - short }) });
  globalThis.FileReaderSync = class {
    readAsArrayBuffer(part) {
      return bytes.slice(part.at, part.end).buffer;
    }
  };
  try {
    const scope = worker();
    const read = await scope.ask(1, { args: ["a.c"], files: { "a.c": sliced(new Blob([bytes])) } });
    assert.equal(text(read.result.files["a.PAS"]), "1\r\n".repeat(10));
    assert.equal(read.result.files["a.c"], undefined, "the file the page holds is not sent back");
    const short = await scope.ask(2, { args: ["a.c"], files: { "a.c": sliced(new Blob([bytes]), 1) } });
    assert.deepEqual(short.error, { name: "Error", failed: true,
      message: `the file a.c could not be read (it no longer holds the ${bytes.length} bytes it held when it was picked)` });
  } finally {
    delete globalThis.FileReaderSync;
  }
});
