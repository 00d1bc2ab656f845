// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What the playground's host makes of a run: the line view built from the core's reports, the
// in-memory folder and the request's checks. Runs both modules in node.
//
// usage: node line_view_test.js DIR   (DIR holds kond.wasm and kond-dos.wasm)
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const KondHost = require(path.join(__dirname, "..", "..", "web", "kond.js"));

const dir = process.argv[2];
const host = KondHost.create({
  native: fs.readFileSync(path.join(dir, "kond.wasm")),
  dos: fs.readFileSync(path.join(dir, "kond-dos.wasm")),
});
const text = (bytes) => KondHost.binaryOf(bytes);
// The line view as [file, number, outcome, extra] rows, extra being what the outcome carries.
const rows = (result) => result.lines.map((l) => {
  const row = [l.file, l.number, l.outcome];
  if ("entry" in l) row.push(`entry ${l.entry}`);
  if (l.after !== undefined) row.push(`after ${l.after}`);
  if (l.definedAt !== undefined) row.push(l.definedAt ? `defined ${l.definedAt.file}:${l.definedAt.number}` : "defined by -D");
  if (l.by) row.push(`by ${l.by.file}:${l.by.number}`);
  if (l.insideLeftOutRegion) row.push("inside");
  return row;
});

test("a definition's record carries the value it recorded, earlier entries brought in", async () => {
  const r = await host.run({ args: ["a.c"], files: { "a.c": "#define X 1\n#define E\n#define Y X+X\n#define \n" } });
  assert.equal(r.status, 0);
  assert.deepEqual(r.lines.map((l) => [l.entry, l.value]), [[1, "1"], [2, ""], [3, "1+X"], [0, undefined]]);
});

test("every outcome, with left-out regions and definitions carried from one file to the next", async () => {
  const r = await host.run({
    args: ["-D", "X", "a.c", "b.c"],
    files: {
      "a.c": "#define V 1\n#define \nX V\n#ifdef U\nhidden\n#ifndef X\n#define W 2\n#endif\n",
      "b.c": "still hidden\n#endif\n#endif\n#ifndef X\nno\n#endif\nW\n",
    },
  });
  assert.equal(r.status, 0);
  assert.equal(text(r.files["a.PAS"]), "X 1\r\n");
  assert.equal(text(r.files["b.PAS"]), "2\r\n");
  assert.deepEqual(rows(r), [
    ["a.c", 1, "define", "entry 2"],
    ["a.c", 2, "define", "entry 0"],
    ["a.c", 3, "substituted", "entry 2", "after X 1", "defined a.c:1"],
    ["a.c", 4, "conditional-leaves-out"],
    ["a.c", 5, "left-out", "by a.c:4"],
    ["a.c", 6, "conditional-counted", "by a.c:4"],
    ["a.c", 7, "define", "entry 3", "inside"],
    ["a.c", 8, "endif-inside-region", "by a.c:4"],
    ["b.c", 1, "left-out", "by a.c:4"],
    ["b.c", 2, "endif-ends-region", "by a.c:4"],
    ["b.c", 3, "endif-active"],
    ["b.c", 4, "conditional-leaves-out"],
    ["b.c", 5, "left-out", "by b.c:4"],
    ["b.c", 6, "endif-ends-region", "by b.c:4"],
    ["b.c", 7, "substituted", "entry 3", "after 2", "defined a.c:7"],
  ]);
  // a.c ends inside the region its line 4 began: it carries into b.c, which ends one "#endif" short.
  assert.deepEqual(r.inputs, [{ file: "a.c", lines: 8, complete: true, end: { depth: 1, active: false } },
    { file: "b.c", lines: 7, complete: true, end: { depth: -1, active: true } }]);
});

test("a -D entry that substitutes, an #ifdef that keeps, and a line kept unchanged", async () => {
  // -D gives an empty value; the same name defined later with a value replaces.
  const r = await host.run({ commandLine: "-D N x", files: { x: "#ifdef N\n#define N 5\nN\nplain" } });
  assert.deepEqual(rows(r), [
    ["x", 1, "conditional-keeps"],
    ["x", 2, "define", "entry 2"],
    ["x", 3, "substituted", "entry 2", "after 5", "defined x:2"],
    ["x", 4, "kept"],
  ]);
});

test("the file is the one the typed answer opened; a run that ends inside a file says so", async () => {
  const max = (await host.vocabulary("native")).limits.defines;
  const defines = "#define D\r\n".repeat(max + 1);
  const r = await host.run({
    args: ["missing.c"],
    stdin: "real.c\r\n",
    files: { "real.c": "first\r\n" + defines + "never\r\n" },
  });
  assert.equal(text(r.stdout), "Input file missing.c cannot be opened. Enter new filename: " +
    `KOND: Maximum # of defines (${max}) exceeded.\r\n`);
  assert.equal(text(r.files["missing.PAS"]), "first\r\n");
  // The definition past the limit ends the run: it is not in the view, and the file did not end.
  assert.deepEqual(r.inputs, [{ file: "real.c", lines: max + 1, complete: false }]);
  assert.equal(r.lines[max].entry, max);
});

test("the output cannot be created over the open input: status 5, asked again", async () => {
  const r = await host.run({ args: ["x.c"], stdin: "x.PAS\r\n", files: { "x.PAS": "keep\r\n" } });
  assert.equal(text(r.stdout), "Input file x.c cannot be opened. Enter new filename: " +
    "Output file x.PAS cannot be opened. Enter new file name: ");
  assert.deepEqual(Object.keys(r.files), ["x.PAS"]);
  assert.equal(text(r.files["x.PAS"]), "keep\r\n");
});

test("names compare byte for byte; every file of the folder comes back", async () => {
  const r = await host.run({ args: ["-E", "c", "x.C"], files: { "x.C": "a\n", "other": "\x00\xff" } });
  assert.deepEqual(Object.keys(r.files).sort(), ["other", "x.C", "x.c"]);
  assert.equal(text(r.files.other), "\x00\xff");
  assert.equal(text(r.files["x.c"]), "a\r\n");
});

test("the command line: split as KOND.EXE splits it, or as the DOS tail", async () => {
  const files = { "my file.c": "in\n", "my": "m\r", "file.c": "f\r" };
  const windows = await host.run({ commandLine: '"my file.c"', files });
  assert.equal(text(windows.files["my file.PAS"]), "in\r\n");
  const dos = await host.run({ rules: "dos", commandLine: ' "my file.c"', files: { '"my': "m\r", 'file.c"': "f\r" } });
  assert.equal(text(dos.stdout), "");
  assert.deepEqual(dos.inputs.map((i) => i.file), ['"my', 'file.c"']);
  const args = await host.run({ args: ["my file.c"], files });
  assert.equal(text(args.files["my file.PAS"]), "in\r\n");
});

test("the DOS rules: CR ends a line, 0x1A ends the input", async () => {
  const r = await host.run({ rules: "dos", commandLine: "a", files: { a: "one\ntwo\rthree\r\x1arest\r" } });
  assert.equal(text(r.files["a.PAS"]), "one\ntwo\r\nthree\r\n");
  assert.deepEqual(r.lines.map((l) => l.text), ["one\ntwo", "three"]);
});

test("a fresh module per run: no state is left from the run before", async () => {
  await host.run({ args: ["-D", "X", "a"], files: { a: "#define Y 1\n" } });
  const r = await host.run({ args: ["a"], files: { a: "#ifdef X\nx\n#endif\nY\n" } });
  assert.equal(text(r.files["a.PAS"]), "Y\r\n");
});

test("requests the program could not be given are refused", async () => {
  await assert.rejects(host.run({ args: ["a\0b"], files: {} }), /NUL/);
  await assert.rejects(host.run({ args: ["\u0100"], files: {} }), /one byte/);
  await assert.rejects(host.run({ args: [], commandLine: "", files: {} }), /either/);
  const { dosTail } = (await host.vocabulary("dos")).limits;
  await assert.rejects(host.run({ rules: "dos", commandLine: "x".repeat(dosTail + 1), files: {} }), new RegExp(`at most ${dosTail}\\b`));
  await assert.rejects(host.run({ rules: "vms", files: {} }), /rules/);
});

test("the module's split of a command line is the run's, and joining gives the arguments back", async () => {
  const lines = [
    'a.c  b.c', '"my file.c" x', "'it''s' \"q\"\"r\"", '"a"\'b\' c', '"" x', "a\tb\x01c", '"open ended', "d'e\"f g'h",
  ];
  for (const rules of ["native", "dos"]) {
    for (const line of lines) {
      const args = await host.splitCommandLine(line, rules);
      const files = {};
      for (const arg of args) files[arg] = "x\n";
      const byLine = await host.run({ rules, commandLine: line, files });
      const byArgs = await host.run({ rules, args, files });
      assert.deepEqual(byLine.inputs, byArgs.inputs, `${rules}: ${line}`);
      assert.deepEqual(Object.keys(byLine.files).sort(), Object.keys(byArgs.files).sort(), `${rules}: ${line}`);
      assert.equal(text(byLine.stdout), text(byArgs.stdout), `${rules}: ${line}`);
      // An empty name cannot be opened: the run asks for another and ends at the end of stdin.
      assert.equal(byLine.inputs.length > 0, !args.includes(""), `${rules}: ${line}`);
      const joined = KondHost.joinCommandLine(args, rules);
      if (joined !== null) assert.deepEqual(await host.splitCommandLine(joined, rules), args, `${rules}: ${line}`);
      else assert.equal(rules, "dos");
    }
  }
  assert.equal(KondHost.joinCommandLine(["a b"], "dos"), null);
  assert.deepEqual(await host.splitCommandLine(KondHost.joinCommandLine(["", "a b", "'\"", "x\"y'z"], "native"), "native"),
    ["", "a b", "'\"", "x\"y'z"]);
});

// The one test of UTF-8 that the page and the editor's server make: each lead byte's bounds and the
// bounds of its second byte, at both ends of what is well-formed.
test("a UTF-8 sequence is well-formed up to U+10FFFF and no further, with no surrogate and no longer form", () => {
  const rows = [
    // [bytes, length, code point]
    [[0x41], 1, 0x41], [[0x7f], 1, 0x7f], [[0x80], 0], [[0xc1, 0xbf], 0], [[0xc2, 0x80], 2, 0x80], [[0xdf, 0xbf], 2, 0x7ff],
    [[0xc2, 0x7f], 0], [[0xc2, 0xc0], 0], [[0xc2], 0],
    [[0xe0, 0x9f, 0xbf], 0], [[0xe0, 0xa0, 0x80], 3, 0x800], [[0xed, 0x9f, 0xbf], 3, 0xd7ff], [[0xed, 0xa0, 0x80], 0],
    [[0xef, 0xbf, 0xbf], 3, 0xffff], [[0xe1, 0x80], 0],
    [[0xf0, 0x8f, 0xbf, 0xbf], 0], [[0xf0, 0x90, 0x80, 0x80], 4, 0x10000], [[0xf4, 0x80, 0x80, 0x80], 4, 0x100000],
    [[0xf4, 0x8f, 0xbf, 0xbf], 4, 0x10ffff], [[0xf4, 0x90, 0x80, 0x80], 0], [[0xf5, 0x80, 0x80, 0x80], 0],
    [[0xf3, 0xbf, 0xbf, 0xbf], 4, 0xfffff], [[0xf1, 0x80, 0x80], 0], [[0xff], 0],
  ];
  for (const [list, length, code] of rows) {
    const bytes = Uint8Array.from([0x20, ...list]);
    const what = list.map((b) => b.toString(16)).join(" ");
    assert.equal(KondHost.utf8LengthAt(bytes, 1), length, what);
    if (length > 0) assert.equal(KondHost.codePointAt(bytes, 1, length), code, what);
  }
});

test("the records hold what the lines say, and where each input's records begin", async () => {
  const r = await host.runRecords({ args: ["-D", "A", "a", "b"], files: { a: "#define B 2\nB\n#ifndef A\nno\n#endif\n", b: "kept\n" } });
  const records = r.records;
  assert.equal(records.count, 6);
  assert.deepEqual(r.inputs.map((i) => [i.file, i.output, i.first, i.lines, i.written]), [["a", "a.PAS", 0, 5, 1], ["b", "b.PAS", 5, 1, 1]]);
  assert.deepEqual([...records.outLine], [0, 1, 0, 0, 0, 1]);
  assert.deepEqual([...records.region], [-1, -1, -1, 2, 2, -1]);
  assert.equal(KondHost.definedAtOf(r, 1), 0);
  assert.equal(text(KondHost.afterOfRecord(records, 1)), "2");
  assert.equal(KondHost.inputOf(r.inputs, 5), 1);
  assert.ok(r.coreMs >= 0);
});

test("a byte 0x1A that ends an input with bytes after it is found, after the lines read, with the bytes left unread", async () => {
  const long = "x".repeat(300);
  const cases = [
    // [rules, file, lines read, stopped]
    ["native", "a\r\n\x1a\r\nb\r\n#define Q 1\r\nQ\r\n", 1, { after: 1, at: 3, unread: 21 }],
    ["native", "ab\x1acd\r\nef", 2, undefined],
    ["native", "\x1ax", 1, undefined],
    ["native", "a\r\nb\r\n\x1a", 2, undefined],
    ["native", "a\rb\n\r\n\x1ay", 3, { after: 3, at: 6, unread: 1 }],
    ["native", `a\r\n${long}\n\x1ajunk`, 2, { after: 2, at: 304, unread: 4 }],
    ["dos", "a\r\n\x1a\r\nb\r\n", 1, { after: 1, at: 3, unread: 5 }],
    ["dos", "ab\x1acd\r\nef", 1, { after: 1, at: 2, unread: 6 }],
    ["dos", "\x1ax", 1, { after: 1, at: 0, unread: 1 }],
    ["dos", "a\nb\r\n\x1ay", 1, { after: 1, at: 5, unread: 1 }],
    ["dos", `${long}\r\n\x1ay`, 1, { after: 1, at: 302, unread: 1 }],
  ];
  for (const [rules, file, lines, stopped] of cases) {
    const r = await host.run({ rules, args: ["s.src"], files: { "s.src": file } });
    const what = `${rules} ${JSON.stringify(file.slice(0, 20))}`;
    assert.equal(r.status, 0, what);
    assert.equal(r.inputs[0].lines, lines, what);
    assert.deepEqual(r.inputs[0].stopped, stopped, what);
  }
  // Each input's own: the second file is read whole.
  const two = await host.run({ args: ["a.c", "b.c"], files: { "a.c": "1\n\x1a2\n", "b.c": "3\n" } });
  assert.deepEqual(two.inputs.map((i) => i.stopped), [{ after: 1, at: 2, unread: 2 }, undefined]);
});
