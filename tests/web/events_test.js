// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What the host makes of the core's events: the definition table, how the run ended, the inputs'
// ends and the lines' facts, decoded from both modules in node; and the module's own names and split.
//
// usage: node events_test.js DIR   (DIR holds kond.wasm and kond-dos.wasm)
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
// The module's limits, from its vocabulary.
let limits;
test.before(async () => { limits = (await host.vocabulary("native")).limits; });
const table = (result) => result.defines.map((d) => [d.entry, d.name, d.expanded, d.from.argument || `${d.from.file}:${d.from.number}`]);

test("-E with a value too long, -D X a.c: ends at the usage line, and nothing was defined", async () => {
  for (const rules of ["native", "dos"]) {
    const long = "L".repeat(limits.extension + 1);
    const r = await host.run({ rules, commandLine: `-E ${long} -D X a.c`, files: { "a.c": "x\r" } });
    assert.deepEqual(r.end, { kind: "usage", status: 0, argument: 2 }, rules);
    assert.deepEqual(r.defines, [], rules);
  }
});

test("-D A missing.c -D B a.c with empty standard input ends at the prompt, and only A was defined", async () => {
  for (const rules of ["native", "dos"]) {
    const r = await host.run({ rules, commandLine: "-D A missing.c -D B a.c", files: { "a.c": "x\r" } });
    assert.deepEqual(r.end, { kind: "input-name-refused", status: 0, argument: 3 }, rules);
    assert.deepEqual(table(r), [[1, "A", "", 2]], rules);
  }
});

test("each ending, as the result tells it, with where the run was", async () => {
  const max = (await host.vocabulary("native")).limits.defines;
  const many = Array.from({ length: max + 1 }, (_, i) => `#define N${i} v\r\n`).join("");
  const files = { "a.c": "one\r\n", "x.c": "x\r\n", "many.c": many };
  const rows = [
    ["normal", { args: ["-D", "A", "a.c"] }, { kind: "normal", status: 0 }],
    ["usage, no file", { args: ["-D", "A"] }, { kind: "usage", status: 0 }],
    ["input name refused", { args: ["gone.c"], stdin: "\r\n" }, { kind: "input-name-refused", status: 0, argument: 1 }],
    // x.c is missing; the answer opens x.PAS, the very name the output would have: creating it is refused.
    ["output name refused", { args: ["x.c"], stdin: "x.PAS\r\n", files: { "x.PAS": "keep\r\n" } },
      { kind: "output-name-refused", status: 0, argument: 1 }],
    ["a definition past the limit", { args: ["a.c", "many.c"] },
      { kind: "too-many-defines", status: 0, argument: 2, file: "many.c", number: max + 1, input: 1 }],
    ["a definition past the limit by -D", { args: [].concat(...Array.from({ length: max + 1 }, (_, i) => ["-D", `N${i}`])) },
      { kind: "too-many-defines", status: 0, argument: 2 * (max + 1) }],
    ["same name", { args: ["-E", "c", "x.c"] }, { kind: "same-name", status: 0, argument: 3 }],
  ];
  for (const [what, request, end] of rows) {
    const r = await host.run({ files, ...request });
    assert.deepEqual(r.end, end, what);
  }
});

test("definitions tell where they came from, their cuts and an earlier entry of the same name", async () => {
  const name = "N".repeat(limits.name + 5);
  const value = "v".repeat(limits.value + 5);
  const r = await host.run({ args: ["-D", "A", "a.c"], files: { "a.c": `#define ${name} ${value}\n#define A x A\n#define C A-A\n` } });
  assert.deepEqual(r.defines, [
    { entry: 1, name: "A", value: "", expanded: "", from: { argument: 2 }, nameWritten: 1, valueWritten: 0, nameCut: false, valueCut: false,
      replaces: false },
    { entry: 2, name: "N".repeat(limits.name), value: "v".repeat(limits.value), expanded: "v".repeat(limits.value),
      from: { file: "a.c", number: 1, input: 0, record: 0 }, nameWritten: limits.name + 5, valueWritten: limits.value + 5,
      nameCut: true, valueCut: true, replaces: true },
    { entry: 3, name: "A", value: "x A", expanded: "x A", from: { file: "a.c", number: 2, input: 0, record: 1 },
      nameWritten: 1, valueWritten: 3, nameCut: false, valueCut: false, replaces: true, sameNameAs: 1 },
    { entry: 4, name: "C", value: "A-A", expanded: "x A-A", from: { file: "a.c", number: 3, input: 0, record: 2 },
      nameWritten: 1, valueWritten: 3, nameCut: false, valueCut: false, replaces: true },
  ]);
});

// Which entry of a name defined more than once replaces it, as the core tells it, beside what the run
// wrote for a line naming it: [command line, a.c, per entry [sameNameAs, keptBy, replaces], output].
test("a name defined again: which entry replaces it is what the run did", async () => {
  const rows = [
    ["-D X a.c", "#define X 5\r\nX\r\n", [[0, 0, false], [1, 0, true]], "5"],
    ["a.c", "#define X 5\r\n#define X 6\r\nX\r\n", [[0, 0, true], [1, 1, false]], "5"],
    ["-D X -D X a.c", "X\r\n", [[0, 0, false], [1, 0, false]], "X"],
    ["a.c", "#define X\r\n#define X 1\r\n#define X 2\r\nX\r\n", [[0, 0, false], [1, 0, true], [1, 2, false]], "1"],
    ["a.c -D X b.c", "#define X 5\r\n", [[0, 0, true], [1, 1, false]], "5"],
    ["a.c", "#define X 1\r\n#define XY\r\n#define XY 2\r\nX XY\r\n", [[0, 0, true], [0, 0, false], [2, 0, true]], "1 XY"],
  ];
  for (const rules of ["native", "dos"]) {
    for (const [line, text, entries, output] of rows) {
      const r = await host.run({ rules, commandLine: line, files: { "a.c": text, "b.c": "X\r\n" } });
      const what = `${rules}: ${line} with ${JSON.stringify(text)}`;
      assert.deepEqual(r.defines.map((d) => [d.sameNameAs || 0, d.keptBy || 0, d.replaces]), entries, what);
      const out = KondHost.binaryOf(r.files[line.endsWith("b.c") ? "b.PAS" : "a.PAS"]);
      assert.equal(out.split("\r\n").at(-2), output, what);
    }
    // An empty name never replaces, and no entry of another name keeps it.
    for (const args of [["-D", "", "a.c"], ["-D", "X", "-D", "", "a.c"]]) {
      const r = await host.run({ rules, args, files: { "a.c": "X\r\n" } });
      assert.deepEqual(r.defines.map((d) => [d.name, d.sameNameAs || 0, d.keptBy || 0, d.replaces]).at(-1), ["", 0, 0, false], `${rules}: ${args}`);
    }
  }
});

test("with lineFacts the lines carry what the core knows of them; the inputs their nesting at the end", async () => {
  const long = "z".repeat(300);
  const r = await host.run({ args: ["a.c"], files: { "a.c": `#define X 1\n#define Y 2\na X b Y\n${long}\n#endif\n #ifdef X\n#ifdef Q\n` } },
    { lineFacts: true });
  const facts = r.lines.map((l) => {
    const out = {};
    for (const key of ["replaced", "unreplaced", "cut", "note"]) if (l[key] !== undefined) out[key] = l[key];
    return out;
  });
  assert.deepEqual(facts, [
    {}, {},
    { replaced: { at: 2, length: 1 }, unreplaced: { entry: 2, at: 6 } },
    { cut: { lengthAsRead: 300 } },
    { note: "endif-without-region" },
    { replaced: { at: 8, length: 1 }, note: "blank-before-hash" },
    {},
  ]);
  assert.deepEqual(r.inputs, [{ file: "a.c", lines: 7, complete: true, end: { depth: 0, active: false } }]);
  // Without it, the lines are as they always were.
  const plain = await host.run({ args: ["a.c"], files: { "a.c": "#define X 1\nX\n" } });
  assert.deepEqual(plain.lines[1], { file: "a.c", input: 0, number: 2, outcome: "substituted", text: "X", entry: 1, after: "1",
    definedAt: { file: "a.c", number: 1, input: 0 } });
});

test("the records carry the facts for the page, named by the module", async () => {
  const r = await host.runRecords({ args: ["a.c"], files: { "a.c": "#define X 1\nX\n#Endif\n" } });
  assert.deepEqual([...r.records.replacedAt], [-1, 0, -1]);
  assert.deepEqual([...r.records.note].map((n) => r.names.notes[n]), ["none", "none", "other-letter-case"]);
  assert.deepEqual([...r.records.outcome].map((n) => r.names.events[n]), ["define", "substituted", "kept"]);
  assert.equal(r.limits.line, limits.line);
});

// The run's model as the core reports it, through both modules: each line's number in its output file
// (counted again from 1 in b.c), the record of the directive that began the left-out region it was
// handled in (a.c's last region carries into b.c), the nesting after it, and the notes about a part of
// a line (the text after an #endif, a name replaced inside a longer identifier).
test("the records carry each line's output line, region, nesting and notes on a part, as the core reports them", async () => {
  const a = "one\n#ifdef U\nx\n#ifdef V\n#endif\n#endif }\n#define M 1\nM_1\n#endif\n#ifndef M\n";
  const b = "y\n#endif;\nz\n";
  for (const rules of ["native", "dos"]) {
    const r = await host.runRecords({ rules, args: ["a.c", "b.c"], files: { "a.c": a.replace(/\n/g, "\r\n"), "b.c": b.replace(/\n/g, "\r\n") } });
    const { records } = r;
    assert.deepEqual([...records.outLine], [1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1], rules);
    assert.deepEqual([...records.region], [-1, -1, 1, 1, 1, 1, -1, -1, -1, -1, 9, 9, -1], rules);
    assert.deepEqual([0, 7, 12].map((i) => KondHost.definedAtOf(r, i)), [-1, 6, -1], rules);
    assert.deepEqual([...records.depth], [0, 1, 1, 2, 1, 0, 0, 0, -1, 0, 0, -1, -1], rules);
    assert.deepEqual([...records.replacedLength], [0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0], rules);
    assert.deepEqual(KondHost.replacedOf(records, 7), { at: 0, length: 1, tailAt: 1 }, rules);
    const parts = [...records.partRecord].map((i, k) => [i, r.names.notes[records.partNote[k]], records.partAt[k], records.partLength[k]]);
    assert.deepEqual(parts, [[5, "text-after-endif", 6, 2], [7, "replaced-inside-identifier", 0, 1], [11, "text-after-endif", 6, 1]], rules);
    assert.deepEqual(r.inputs.map((input) => input.written), [2, 1], rules);
  }
});

// Directives of other preprocessors, through both modules: each is noted as the core decides (an #else
// by what becomes of both branches); a directive line's name where it stands, as nameOf reads it, and a
// conditional that left out its region names the entry it found (0: not defined); the bytes of words.
test("the records note directives KOND does not know, and where a directive line's name stands", async () => {
  const a = "#define A 1\n#ifndef A\n#else\n#endif\n#ifdef  B\n#endif\n#ifdef A\n#else\n#endif\n#undef A\n#if 1\n";
  for (const rules of ["native", "dos"]) {
    const r = await host.runRecords({ rules, args: ["a.c"], files: { "a.c": a.replace(/\n/g, "\r\n") } });
    const { records } = r;
    assert.deepEqual([...records.note].map((n) => r.names.notes[n]), ["none", "none", "else-leaves-out-both", "none", "none", "none",
      "none", "else-keeps-both", "none", "unknown-directive", "unknown-directive"], rules);
    assert.deepEqual([0, 1, 4, 6, 9].map((i) => KondHost.nameOf(records, i)),
      [{ at: 8, length: 1 }, { at: 8, length: 1 }, { at: 8, length: 1 }, { at: 7, length: 1 }, null], rules);
    assert.deepEqual([1, 4].map((i) => records.entry[i]), [1, 0], rules);
    const words = (await host.vocabulary(rules)).wordBytes;
    assert.equal(String.fromCharCode(...words), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", rules);
  }
});

// Where a byte of a line as written came from in the line as read, by what the core reports of the
// substitution: a value longer and shorter than the name, and one the cut at the line limit drops.
test("an offset in a written line goes back to the line as read, through the substitution the core reports", async () => {
  const { line: limit, value: valueLimit } = (await host.vocabulary("native")).limits;
  const lead = ".".repeat(limit - 10);
  const r = await host.runRecords({ args: ["a.c"], files: { "a.c": `#define A 123\n#define LONG 1\n#define W ${"v".repeat(valueLimit)}\nx A y\nLONG;\n${lead} W tail\nplain\n` } });
  const back = (i, offsets) => offsets.map((o) => KondHost.readOffsetOf(r.records, i, o));
  // "x 123 y" from "x A y": before, inside the value, behind it.
  assert.deepEqual(back(3, [0, 1, 2, 3, 4, 5, 6]), [0, 1, 2, 2, 2, 3, 4]);
  // "1;" from "LONG;".
  assert.deepEqual(back(4, [0, 1]), [0, 4]);
  // The value runs past the line's end: every byte from the name on goes back to the name.
  assert.deepEqual(back(5, [limit - 10, limit - 9, limit - 1]), [limit - 10, limit - 9, limit - 9]);
  assert.deepEqual(back(6, [0, 3]), [0, 3]);
});

// What crosses from the worker: every part of the records that grows with the input is a typed array,
// so the answer moves as its buffers (nothing to copy object by object on the page's thread), and the
// facts still read back through the host's helpers after the move.
test("the records are typed arrays only (the texts a list of them), and the facts read back after they are moved", async () => {
  const long = "z".repeat(300);
  const r = await host.runRecords({ args: ["a.c"], files: { "a.c": `#define A 1\n#define B 2\nB A\n${long}\nA\n` } });
  const growing = Object.entries(r.records).filter(([, v]) => typeof v !== "number");
  assert.deepEqual(growing.filter(([, v]) => ![v].flat().every((part) => ArrayBuffer.isView(part))).map(([k]) => k), []);
  const buffers = [...new Set(growing.flatMap(([, v]) => [v].flat().map((part) => part.buffer)))];
  const moved = structuredClone(r.records, { transfer: buffers });
  assert.ok(buffers.every((b) => b.byteLength === 0), "the buffers moved");
  assert.deepEqual([0, 1, 2, 3, 4].map((i) => KondHost.unreplacedOf(moved, i)), [null, null, { entry: 2, at: 0 }, null, null]);
  assert.deepEqual([0, 1, 2, 3, 4].map((i) => KondHost.cutOf(moved, i)), [0, 0, 0, 300, 0]);
  assert.equal(KondHost.binaryOf(KondHost.afterOfRecord(moved, 2)), "B 1");
});

// The lines' texts are kept in parts of a most size, a batch of lines never split between two, so
// that no buffer grows past what a worker can hand back; every line reads back as with one part.
test("the lines' texts in parts: each line reads back from its part as from one buffer", async () => {
  const text = Array.from({ length: 40000 }, (_, n) => (n < 150 ? `#define N${n} v${n}` : `x N${n % 150} y${"-".repeat(n % 300)}`)).join("\n");
  const request = { args: ["a.c"], files: { "a.c": text } };
  const whole = await host.runRecords(request);
  const parted = await host.runRecords(request, { textPart: 65536 });
  assert.equal(whole.records.texts.length, 1);
  assert.ok(parted.records.texts.length > 20, `${parted.records.texts.length} parts`);
  assert.equal(parted.records.textFirst.length, parted.records.texts.length);
  assert.deepEqual(Buffer.concat(parted.records.texts), Buffer.concat(whole.records.texts));
  for (let i = 0; i < whole.records.count; i++) {
    for (const of of [KondHost.textOfRecord, KondHost.afterOfRecord]) {
      if (Buffer.compare(of(parted.records, i), of(whole.records, i)) !== 0) assert.fail(`record ${i}: ${of.name}`);
    }
  }
  // At a part's first record the line begins at the part's start.
  const k = 5;
  assert.equal(KondHost.textPartOf(parted.records, parted.records.textFirst[k]), k);
  assert.equal(KondHost.textPartOf(parted.records, parted.records.textFirst[k] - 1), k - 1);
});

// The room for the records is made from a guess at the lines (from the first bytes of each input):
// a guess far too large leaves fields no larger than a little more than the lines took.
test("records whose room was guessed far too large keep buffers near their size", async () => {
  const r = await host.runRecords({ args: ["a.c"], files: { "a.c": "a\n".repeat(32768) + `${"y".repeat(250)}\n`.repeat(8000) } });
  assert.equal(r.records.count, 40768);
  for (const field of ["outcome", "textEnd", "afterAt"]) {
    const held = r.records[field].buffer.byteLength;
    assert.ok(held <= 1.125 * r.records[field].byteLength + 65536, `${field}: ${held} bytes held`);
  }
});

// More lines than the line view's fields can hand back: refused before the run begins.
test("inputs of more lines than the line view holds are refused before the run", async () => {
  const many = new Uint8Array(600 * 1000 * 1000);
  many.fill(10, 0, 65536);
  await assert.rejects(host.runRecords({ args: ["a.c"], files: { "a.c": many } }), /^RangeError: these inputs hold about \d+ lines, and the line view holds at most \d+: the run would not fit$/);
});

// A result's buffers given back are what the next run writes into (no fresh memory to be cleared), and
// that run answers what a fresh one does.
test("buffers given back: the next run writes into them and answers as a fresh run", async () => {
  const text = Array.from({ length: 300000 }, (_, n) => (n < 150 ? `#define N${n} v${n}` : `x N${n % 150} N${(n + 3) % 150} y`)).join("\n");
  const request = { args: ["a.c"], files: { "a.c": text } };
  const fresh = await host.runRecords(request);
  const other = KondHost.create({ native: fs.readFileSync(path.join(dir, "kond.wasm")), dos: fs.readFileSync(path.join(dir, "kond-dos.wasm")) });
  const first = await other.runRecords(request);
  const given = [first.records.textEnd.buffer, first.records.region.buffer, first.files["a.PAS"].buffer];
  assert.ok(given.every((b) => b.byteLength >= 1024 * 1024), "buffers large enough to be worth giving back");
  other.recycle(given);
  const again = await other.runRecords(request);
  const used = new Set([...Object.values(again.records).filter((v) => ArrayBuffer.isView(v)), again.files["a.PAS"]].map((v) => v.buffer));
  assert.deepEqual(given.map((b) => used.has(b)), [true, true, true]);
  const same = (r) => [r.records.count, ...["outcome", "entry", "region", "textEnd", "afterAt", "outLine", "replacedAt", "replacedLength", "depth", "note",
    "unreplacedEntry", "unreplacedAt"].map((k) => Buffer.from(r.records[k].buffer, r.records[k].byteOffset, r.records[k].byteLength).toString("hex")),
  Buffer.concat(r.records.texts).toString("latin1"), Buffer.from(r.files["a.PAS"]).toString("latin1")];
  assert.ok(same(again).every((part, k) => part === same(fresh)[k]), "the same answer as a fresh run's");
});

// The module hands its line records over in batches: this run's lines fill several of them (by their
// count, and by their texts' bytes in the long lines), a definition comes on the first line of a batch
// and another with records pending, a file named at the prompt begins, the next one with records
// pending, and that one ends the run at its 201st definition with records pending. Every line must
// come out where it stood, with its texts and facts.
test("lines over many batches keep their order, texts, facts and places", async () => {
  const { line: lineLimit } = (await host.vocabulary("native")).limits;
  const a = [];
  const expected = [];
  const defineAt = new Map([[1, ["K", "kay"]], [2049, ["L", "el"]], [4100, ["Q", "cue"]]]);
  const defined = new Map();
  const substituted = (file, input, number, text, name, at) => {
    const d = defined.get(name);
    return { file, input, number, outcome: "substituted", text, entry: d.entry, after: text.slice(0, at) + d.value,
      definedAt: { file: d.file, number: d.number, input: d.input }, replaced: { at, length: 1 } };
  };
  const define = (file, input, number, name, value) => {
    defined.set(name, { entry: defined.size + 1, value, file, number, input });
    return { file, input, number, outcome: "define", text: `#define ${name} ${value}`, entry: defined.size, value };
  };
  for (let n = 1; n <= 6300; n++) {
    let line;
    if (defineAt.has(n)) {
      line = define("a.c", 0, n, ...defineAt.get(n));
    } else if (n >= 4200 && n < 4800) {
      // Long lines; every tenth is cut at the line limit.
      const text = (n % 10 === 0 ? "y".repeat(300) : "z".repeat(250)) + n;
      a.push(text);
      line = { file: "a.c", input: 0, number: n, outcome: "kept", text: text.slice(0, lineLimit) };
      if (text.length > lineLimit) line.cut = { lengthAsRead: text.length };
      expected.push(line);
      continue;
    } else {
      line = substituted("a.c", 0, n, `w${n} ${n < 2049 ? "K" : "L"}`, n < 2049 ? "K" : "L", `w${n} `.length);
    }
    a.push(line.text);
    expected.push(line);
  }
  const b = [];
  for (let n = 1; n <= 3000; n++) {
    const line = substituted("b.c", 1, n, `u${n} Q`, "Q", `u${n} `.length);
    b.push(line.text);
    expected.push(line);
  }
  const c = [];
  const inC = (line) => {
    c.push(line.text);
    expected.push(line);
  };
  inC(define("c.c", 2, 1, "C", "see"));
  inC(substituted("c.c", 2, 2, "C", "C", 0));
  const max = (await host.vocabulary("native")).limits.defines;
  for (let k = 5; k <= max; k++) inC(define("c.c", 2, k - 2, `E${k}`, "e"));
  inC(substituted("c.c", 2, max - 1, "tail C", "C", 5));
  c.push("#define F f");
  const lines = (list) => list.join("\r\n") + "\r\n";
  const files = { "a.c": lines(a), "b.c": lines(b), "c.c": lines(c) };
  const request = { args: ["a.c", "gone.c", "c.c"], stdin: "b.c\r\n", files };
  for (const rules of ["native", "dos"]) {
    const r = await host.run({ rules, ...request }, { lineFacts: true });
    assert.equal(r.lines.length, expected.length, rules);
    for (let i = 0; i < expected.length; i++) assert.deepEqual(r.lines[i], expected[i], `${rules}: record ${i}`);
    assert.deepEqual(r.defines.slice(0, 4).map((d) => [d.entry, d.name, d.from.number, d.from.record]),
      [[1, "K", 1, 0], [2, "L", 2049, 2048], [3, "Q", 4100, 4099], [4, "C", 1, 9300]], rules);
    assert.deepEqual(r.inputs.map((i) => [i.file, i.lines, i.complete]), [["a.c", 6300, true], ["b.c", 3000, true],
      ["c.c", max - 1, false]], rules);
    assert.deepEqual(r.end, { kind: "too-many-defines", status: 0, argument: 3, file: "c.c", number: max, input: 2 }, rules);
    const records = await host.runRecords({ rules, ...request });
    assert.equal(records.records.widest, limits.line, rules);
    assert.deepEqual(records.inputs.map((i) => [i.first, i.written]), [[0, 6297], [6300, 3000], [9300, 2]], rules);
  }
});

// Room for the lines' texts is made from what the folder holds; a run that reads little of it keeps
// no more than twice its texts' bytes.
test("the records' bytes keep a buffer near their size when the run reads little of the folder", async () => {
  const r = await host.runRecords({ args: ["a.c"], files: { "a.c": "one\r\n", "big.c": new Uint8Array(1 << 20) } });
  assert.equal(r.records.texts.length, 1);
  assert.equal(KondHost.binaryOf(r.records.texts[0]), "one");
  assert.ok(r.records.texts[0].buffer.byteLength <= 512, `${r.records.texts[0].buffer.byteLength} bytes held`);
});

// The module takes command lines longer than a Windows one (the module's commandRoom): a run named by
// the longest it takes reaches every file on it.
test("a command line near the module's room names every file on it", async () => {
  const { limits } = await host.vocabulary();
  const files = {};
  const names = [];
  for (let k = 1; names.join(" ").length + 12 < limits.commandRoom; k++) {
    const name = `f${String(k).padStart(5, "0")}.src`;
    names.push(name);
    files[name] = `line ${k}\r\n`;
  }
  const commandLine = names.join(" ");
  assert.ok(commandLine.length > 32767, "longer than a Windows command line");
  const r = await host.runRecords({ commandLine, files });
  assert.deepEqual(r.end, { kind: "normal", status: 0 });
  assert.equal(r.inputs.length, names.length);
  assert.equal(KondHost.binaryOf(r.files[`f${String(names.length).padStart(5, "0")}.PAS`]), `line ${names.length}\r\n`);
});

// The host reads a line record's fields where the module's vocabulary names them. A module that
// names them in the reverse order and writes its records so (the same modules, their words and their
// batches turned round in between) gives the same lines; one that leaves a field unnamed, of a record
// or of the batch, is refused.
test("the host reads a line record's fields by the names the module gives them", async () => {
  const real = WebAssembly.instantiate;
  const turned = (leaveOut) => async (module, imports) => {
    let instance = null;
    const kond = { ...imports.kond };
    const text = (at, length) => Buffer.from(instance.exports.memory.buffer, at, length).toString("latin1");
    // The batch's records, each with its fields in the reverse order.
    const turn = () => {
      const header = new Int32Array(instance.exports.memory.buffer, instance.exports.kond_line_batch(), 5);
      const records = new Int32Array(instance.exports.memory.buffer, header[3] >>> 0, header[0] * header[2]);
      for (let r = 0; r < header[0]; r++) records.subarray(r * header[2], (r + 1) * header[2]).reverse();
    };
    const fields = () => new Int32Array(instance.exports.memory.buffer, instance.exports.kond_line_batch(), 5)[2];
    kond.vocabulary_word = (group, groupLength, name, nameLength, value) => {
      if (text(group, groupLength) === "batchField" && text(name, nameLength) === leaveOut) return undefined;
      if (text(group, groupLength) !== "lineField") return imports.kond.vocabulary_word(group, groupLength, name, nameLength, value);
      if (text(name, nameLength) === leaveOut) return undefined;
      return imports.kond.vocabulary_word(group, groupLength, name, nameLength, fields() - 1 - value);
    };
    for (const name of ["observe_lines", "observe_file", "observe_define"]) {
      kond[name] = (...args) => {
        turn();
        return imports.kond[name](...args);
      };
    }
    const made = await real(module, { ...imports, kond });
    instance = made.instance || made;
    const exports = { ...instance.exports, kond_run: () => {
      try {
        instance.exports.kond_run();
      } finally {
        turn();
      }
    } };
    return made.instance ? { ...made, instance: { exports } } : { exports };
  };
  const modules = { native: fs.readFileSync(path.join(dir, "kond.wasm")) };
  const request = { args: ["-D", "B", "a.c"], files: { "a.c": "#define A v\n#ifdef B\nA x\n#endif\n" + "A B\n".repeat(3000) } };
  const want = await KondHost.create(modules).run(request, { lineFacts: true });
  try {
    WebAssembly.instantiate = turned(null);
    assert.deepEqual(await KondHost.create(modules).run(request, { lineFacts: true }), want);
    WebAssembly.instantiate = turned("note");
    await assert.rejects(KondHost.create(modules).run(request), /no field named note/);
    // The batch's own words are read by their names too.
    WebAssembly.instantiate = turned("textLength");
    await assert.rejects(KondHost.create(modules).run(request), /line batch has no field named textLength/);
  } finally {
    WebAssembly.instantiate = real;
  }
});
