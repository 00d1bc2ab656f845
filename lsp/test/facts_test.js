// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The server's analysis of one run, without the protocol: node lsp/test/facts_test.js (on the modules of
// KOND_WEB_BUILD, else build/web). A run of the core's module, the facts the server makes of its records
// (lsp/server/facts.js), and what they give the editor: the left-out regions, the folds, the warnings
// with their ranges and the hovers. Runs in well under a second.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("path");
const { realHost } = require("./in_process");
const { RunFacts, diagnosticsOf, inactiveRegionsOf, hoverAt, recordAt, replacedRange } = require("../server/facts");
const { JsonList, messageBytes } = require("../server/json");

const host = realHost();
const root = "/w";
const lines = (...l) => l.join("\n") + "\n";

// The facts of a run of args over files (names to texts), as the server makes them.
async function factsOf(args, files) {
  const result = await host.runRecords({ args, files });
  for (const input of result.inputs) input.path = path.join(root, input.file);
  result.root = root;
  return new RunFacts(result);
}

// The document's lines, for the ranges that span whole lines.
const lineLengthOf = (text) => (line) => (text.split("\n")[line] || "").length;
const diagnostics = (run, name, text) =>
  diagnosticsOf(run, path.join(root, name), lineLengthOf(text), { fadeLeftOut: true }, text.split("\n").length);
const span = (d) => [d.range.start.line, d.range.start.character, d.range.end.line, d.range.end.character];

const a = lines("one", "#ifdef U", "x", "#ifdef V", "#define D", "#endif", "#endif }", "two", "#ifndef D", "y");
const b = lines("z", "#endif", "w");

test("the left-out regions: each piece by the directive that began it, across files, the ending line not faded", async () => {
  const run = await factsOf(["a.src", "b.src"], { "a.src": a, "b.src": b });
  const hints = (name, text) => diagnostics(run, name, text).filter((d) => d.severity === 4);
  assert.deepEqual(hints("a.src", a).map(span), [[2, 0, 5, 6], [9, 0, 9, 1]]);
  assert.match(hints("a.src", a)[0].message, /^Left out: the condition of line 2, "#ifdef U", does not hold\.$/);
  // b.src's first line is in the region a.src's last directive began; b.src's "#endif" ends it.
  assert.deepEqual(hints("b.src", b).map(span), [[0, 0, 0, 1]]);
  assert.match(hints("b.src", b)[0].message, /the condition of a\.src, line 9, "#ifndef D"/);
  assert.deepEqual(inactiveRegionsOf(run, path.join(root, "b.src"), lineLengthOf(b), 4).map((r) => [r.start.line, r.end.line]), [[0, 0]]);
});

test("the folds match each conditional with the directive that closes it, in its own file", async () => {
  const run = await factsOf(["a.src", "b.src"], { "a.src": a, "b.src": b });
  assert.deepEqual(run.folds, [0, 3, 5, 0, 1, 6]);
  // The conditional a.src leaves open is told at its line; b.src is told it ends inside none.
  const warned = (name, text) => diagnostics(run, name, text).filter((d) => d.severity === 2).map((d) => [d.range.start.line, d.message]);
  assert.deepEqual(warned("a.src", a).filter(([, m]) => /still open/.test(m)), [[8, "This region is still open at the end of the file: it carries into the next file."]]);
  assert.deepEqual(warned("b.src", b), []);
});

test("a closing directive with no region open leaves the count below 0, and later conditionals still match", async () => {
  const text = lines("#endif", "#ifdef U", "x", "#endif", "#ifndef U", "#ifdef Q");
  const run = await factsOf(["a.src"], { "a.src": text });
  assert.deepEqual(run.folds, [0, 1, 3]);
  const warned = diagnostics(run, "a.src", text).filter((d) => d.severity === 2).map((d) => [d.range.start.line, d.message]);
  assert.deepEqual(warned, [[0, "This #endif has no region to end."],
    [4, "This region is still open at the end of the file: it carries into the next file."],
    [5, "This region is still open at the end of the file: it carries into the next file."]]);
});

test("notes on a part of a line have that part's range: the text after an #endif, a name replaced inside an identifier", async () => {
  const text = lines("#define MAX 1", "  MAX_SIZE", "\u00c4MAX", "#ifdef MAX", "#endif }", "#ifdef MAX", "#endif \t");
  const run = await factsOf(["a.src"], { "a.src": text });
  const warned = diagnostics(run, "a.src", text).filter((d) => d.severity === 2);
  assert.deepEqual(warned.map(span), [[1, 2, 1, 5], [2, 1, 2, 4], [4, 6, 4, 8]]);
  assert.deepEqual(warned.map((d) => d.message), [
    'MAX is replaced inside a longer identifier: "_" and bytes from 0x80 up are not word characters for KOND.',
    'MAX is replaced inside a longer identifier: "_" and bytes from 0x80 up are not word characters for KOND.',
    'The whole #endif line is dropped: " }" after #endif is not written either.',
  ]);
});

test("a definition inside a left-out region is told, recorded or not", async () => {
  const text = lines("#ifdef U", "#define X 1", "#define ", "#endif");
  const run = await factsOf(["a.src"], { "a.src": text });
  const warned = diagnostics(run, "a.src", text).filter((d) => d.severity === 2).map((d) => [d.range.start.line, d.message]);
  assert.deepEqual(warned, [[1, "This #define is inside a left-out region, yet it is recorded (entry 1)."],
    [2, "This #define is inside a left-out region."]]);
});

test("the hover tells the output line, the region and the entry, as the records say", async () => {
  const text = lines("#define N 5", "x", "#ifdef U", "y", "#endif", "n := N;");
  const run = await factsOf(["a.src"], { "a.src": text });
  const file = path.join(root, "a.src");
  const hover = (line, character = 0) => hoverAt(run, file, { line, character }).contents.value;
  assert.match(hover(1), /written as line 1 of a\.PAS/);
  assert.match(hover(3), /by line 3: `#ifdef U`/);
  assert.match(hover(3), /not written to the output/);
  assert.match(hover(4), /ends the left-out region[\s\S]*by line 3/);
  assert.match(hover(5, 6), /^\*\*N\*\* is replaced by entry 1, defined at a\.src, line 1\./);
  assert.match(hover(5, 0), /written as line 2 of a\.PAS/);
  assert.equal(recordAt(run, file, 6), -1);
});

test("a replaced name's range counts UTF-16 units before it, whatever the bytes", async () => {
  const text = lines("#define N 5", "\u00e9\u{1F600} N");
  const run = await factsOf(["a.src"], { "a.src": Buffer.from(text, "utf8").toString("latin1") });
  const range = replacedRange(run, recordAt(run, path.join(root, "a.src"), 1));
  assert.deepEqual([range.start.character, range.end.character], [4, 5]);
});

// What the server sends: each diagnostic as its JSON text (json.js), the same values as the objects.
test("the diagnostics as JSON texts are the objects' values, fading on and off", async () => {
  // b.src leaves a region open into a.src; a.src has one of its own (its directive with a quote, a
  // backslash and "é"), a warning on a part of a line after "é", a definition inside a region and,
  // after a 0x1A that starts a line, lines never read.
  const b2 = lines("z", "#ifdef U");
  const a2 = lines("y", "#endif", "#ifdef \"\\\u00c3\u00a9", "#define Q 1", "#endif \u00c3\u00a9 }", "x", "\x1a y", "never", "read");
  const run = await factsOf(["b.src", "a.src"], { "a.src": a2, "b.src": b2 });
  for (const [name, text] of [["a.src", a2], ["b.src", b2]]) {
    for (const fadeLeftOut of [true, false]) {
      const args = [run, path.join(root, name), lineLengthOf(text), { fadeLeftOut }, text.split("\n").length];
      const objects = diagnosticsOf(...args);
      const list = diagnosticsOf(...args, new JsonList());
      assert.deepEqual(JSON.parse(list.within("").toString("utf8")), JSON.parse(JSON.stringify(objects)), `${name}, fading ${fadeLeftOut}`);
      assert.equal(list.length, objects.length);
    }
  }
});

test("a message carrying a list of JSON texts is written as the same JSON as its values", () => {
  const values = [{ message: "\u00e9 \u0000 \"\\ \u{1F600}", n: 1 }, [], "x", null];
  const filled = (texts) => {
    const list = new JsonList();
    for (const t of texts) list.push(t);
    return list;
  };
  const cases = [
    ["values of every kind", { uri: "file:///a%20b/c.src", version: 3 }, values],
    ["no values", { uri: "file:///a.src", version: 1 }, []],
    ["no version", { uri: "file:///a.src" }, values],
    ["a URI longer than the room kept before the list", { uri: `file:///${"d/".repeat(1000)}a.src`, version: 2 }, values],
    ["nothing beside the list", {}, values],
    ["more values than are written at once", { uri: "file:///a.src", version: 9 }, Array.from({ length: 600 }, (_, k) => ({ k, s: "\u00e9".repeat(k % 3) }))],
  ];
  for (const [name, params, list] of cases) {
    const message = { jsonrpc: "2.0", method: "textDocument/publishDiagnostics", params: { ...params, diagnostics: list } };
    const sent = { ...message, params: { ...params, diagnostics: filled(list.map((v) => JSON.stringify(v))) } };
    assert.equal(messageBytes(sent).toString("utf8"), JSON.stringify(message), name);
    // Written the usual way (a writer of the protocol library's own), the list gives its values.
    assert.equal(JSON.stringify(sent), JSON.stringify(message), `${name}, by JSON.stringify`);
  }
  const answer = { jsonrpc: "2.0", id: 4, result: { diagnostics: [1] } };
  assert.equal(messageBytes(answer).toString("utf8"), JSON.stringify(answer), "a message with no list");
});

test("a file's diagnostics as JSON after an edit: the regions that stayed as they were taken from those sent before, the same bytes", async () => {
  const base = lines("#ifdef A", "x", "#endif", "#ifdef B", "y", "#endif", "#ifdef C", "z", "#endif");
  const listOf = async (text, previous, fadeLeftOut = true) => {
    const run = await factsOf(["a.src"], { "a.src": text });
    return diagnosticsOf(run, path.join(root, "a.src"), lineLengthOf(text), { fadeLeftOut }, text.split("\n").length, new JsonList(previous));
  };
  const edits = [
    // [what, text, fading, how many regions taken as they were]
    ["a line outside the regions added at the end", base + "w\n", true, 3],
    ["a line added before the second region: those after it move", base.replace("#ifdef B", "v\n#ifdef B"), true, 1],
    ["the second directive's name changed, its length kept", base.replace("#ifdef B", "#ifdef Q"), true, 2],
    ["the second region's last line longer", base.replace("y\n", "yy\n"), true, 2],
    ["fading off", base, false, 0],
  ];
  for (const [what, text, fade, reused] of edits) {
    const before = await listOf(base, null);
    before.within("");  // as it is sent
    const after = await listOf(text, before, fade);
    assert.equal(after.within("").toString("utf8"), (await listOf(text, null, fade)).within("").toString("utf8"), what);
    assert.equal(after.reused, reused, `${what}: regions taken as they were`);
  }
});
