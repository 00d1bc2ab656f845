// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// kond-lsp over the protocol: node --test lsp/test/protocol_test.js (the tree's server, on the modules
// of KOND_WEB_BUILD; or the bundle KOND_LSP names). Each case writes a small workspace, opens some of
// its files and checks what the server publishes and answers.
"use strict";

const nodeTest = require("node:test");
// A case that waits for something the server never sends fails instead of waiting for ever.
const test = (name, fn) => nodeTest(name, { timeout: 30000 }, fn);
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn } = require("child_process");
const { Client, uriOf, serverCommand } = require("./client");

const Hint = 4;
const Warning = 2;
const ErrorSeverity = 1;
const Unnecessary = 1;

function workspace(files) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-lsp-"));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(root, name), text);
  return root;
}
const lines = (...l) => l.join("\n") + "\n";
const faded = (ds) => ds.filter((d) => d.severity === Hint).map((d) => `${d.range.start.line}-${d.range.end.line}`);
const warnings = (ds) => ds.filter((d) => d.severity === Warning).map((d) => [d.range.start.line, d.message]);
const errors = (ds) => ds.filter((d) => d.severity === ErrorSeverity).map((d) => [d.range.start.line, d.message]);

// Starts a server on a workspace, opens `open` (names, their text from the disk unless `texts` says
// otherwise) and hands the client and the diagnostics of the first open file to check.
async function session({ files, open, settings, texts = {}, capabilities, configuration }, check) {
  const root = workspace(files);
  const client = new Client({ root, initializationOptions: settings, capabilities, configuration });
  try {
    for (const name of open) {
      const file = path.join(root, name);
      await client.open(file, texts[name] !== undefined ? texts[name] : fs.readFileSync(file, "utf8"));
    }
    const first = await client.published(path.join(root, open[0]));
    await check({ client, root, first, file: (n) => path.join(root, n), uri: (n) => uriOf(path.join(root, n)) });
    assert.equal(await client.close(), 0);
  } finally {
    // A failed check leaves the server running: it must not keep the test runner waiting.
    if (client.child.exitCode === null) client.child.kill();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

const region = lines("#ifdef DEBUG", "  a := 1;", "  b := 2;", "#endif", "  c := 3;");

// What the diagnostics of the first open file are, for each run.
const diagnosticCases = [
  { name: "an #ifdef of an undefined name leaves its region out, faded",
    files: { "a.src": region }, args: "a.src",
    expect: (ds) => {
      assert.deepEqual(faded(ds), ["1-2"]);
      assert.deepEqual(ds[0].tags, [Unnecessary]);
      assert.equal(ds[0].message, 'Left out: the condition of line 1, "#ifdef DEBUG", does not hold.');
      assert.equal(ds[0].range.end.character, "  b := 2;".length);
    } },
  { name: "-D keeps the region", files: { "a.src": region }, args: "-D DEBUG a.src", expect: (ds) => assert.deepEqual(ds, []) },
  { name: "kond.fadeLeftOut off: the region is still told, not faded",
    files: { "a.src": region }, args: "a.src", fadeLeftOut: false,
    expect: (ds) => { assert.deepEqual(faded(ds), ["1-2"]); assert.equal(ds[0].tags, undefined); } },
  { name: "nested regions: one region, up to the outer #endif",
    files: { "a.src": lines("#ifdef U", "x", "#ifdef V", "y", "#endif", "z", "#endif", "w") }, args: "a.src",
    expect: (ds) => assert.deepEqual(faded(ds), ["1-5"]) },
  { name: "an empty region fades nothing",
    files: { "a.src": lines("#ifdef U", "#endif", "x") }, args: "a.src", expect: (ds) => assert.deepEqual(ds, []) },
  { name: "a #define inside a left-out region is still recorded: a warning on its line",
    files: { "a.src": lines("#ifdef U", "#define X 1", "#endif", "#ifdef X", "kept", "#endif") }, args: "a.src",
    expect: (ds) => {
      assert.deepEqual(faded(ds), ["1-1"]);
      assert.deepEqual(warnings(ds).map((w) => w[0]), [1]);
      assert.match(warnings(ds)[0][1], /left-out region, yet it is recorded \(entry 1\)/);
    } },
  { name: "an #endif with no region to end",
    files: { "a.src": lines("x", "#endif", "#ifdef U", "y", "#endif") }, args: "a.src",
    expect: (ds) => { assert.deepEqual(warnings(ds), [[1, "This #endif has no region to end."]]); assert.deepEqual(faded(ds), ["3-3"]); } },
  { name: "a region open at the end of the file carries into the next file",
    files: { "a.src": lines("#ifdef U", "x"), "b.src": lines("y", "#endif", "z") }, args: "a.src b.src", open: ["b.src", "a.src"],
    expect: async (ds, s) => {
      assert.deepEqual(faded(ds), ["0-0"]);
      assert.equal(ds[0].message, 'Left out: the condition of a.src, line 1, "#ifdef U", does not hold.');
      const a = await s.client.published(s.file("a.src"));
      assert.deepEqual(faded(a), ["1-1"]);
      assert.deepEqual(warnings(a).map((w) => w[0]), [0]);
      assert.match(warnings(a)[0][1], /still open at the end of the file/);
    } },
  { name: "a region left open after an #endif with no region to end",
    files: { "a.src": lines("#endif", "#ifdef U", "x") }, args: "a.src",
    expect: (ds) => { assert.deepEqual(warnings(ds).map((w) => w[0]), [0, 1]); assert.deepEqual(faded(ds), ["2-2"]); } },
  { name: "a file that ends inside a region begun in an earlier one",
    files: { "a.src": lines("#ifndef U", "x"), "b.src": lines("y", "z") }, args: "a.src b.src", open: ["b.src"],
    expect: (ds) => assert.deepEqual(warnings(ds), [[1, "The file ends inside 1 open region begun in an earlier file: it carries into the next file."]]) },
  { name: "a kept region still open at the end of the file is told too",
    files: { "a.src": lines("#ifndef U", "x") }, args: "a.src",
    expect: (ds) => assert.deepEqual(warnings(ds).map((w) => w[0]), [0]) },
  { name: "a name cut to 40 characters and a value cut to 70",
    files: { "a.src": lines(`#define ${"N".repeat(45)} 1`, `#define V ${"v".repeat(80)}`) }, args: "a.src",
    expect: (ds) => assert.deepEqual(warnings(ds), [
      [0, `The name is cut to its first 40 characters (45 written): ${"N".repeat(40)}.`],
      [1, "The value is cut to 70 characters (80 written)."]]) },
  { name: "a line cut at 255 bytes",
    files: { "a.src": lines("x".repeat(300), "y".repeat(255)) }, args: "a.src",
    expect: (ds) => assert.deepEqual(warnings(ds), [[0, "This line is 300 bytes long: KOND reads its first 255 bytes and drops the rest."]]) },
  { name: "a name defined a second time: the earlier entry keeps replacing it",
    files: { "a.src": lines("#define X 1", "#define Y 0", "#define X 2") }, args: "-D Z a.src",
    expect: (ds) => assert.deepEqual(warnings(ds), [[2, "X is defined a second time: entry 2 (line 1) comes first and keeps replacing X wherever it has a value."]]) },
  { name: "a second entry of a -D name",
    files: { "a.src": lines("#define Z 1") }, args: "-D Z a.src",
    expect: (ds) => assert.match(warnings(ds)[0][1], /entry 1 \(-D, argument 2\)/) },
  { name: "a name replaced inside a longer identifier (_ and non-ASCII are no word characters)",
    files: { "a.src": lines("#define MAX 1", "  MAX_SIZE := 0;", "  ÄMAX := 0;", "  MAX2 MAX := 0;") }, args: "a.src",
    expect: (ds) => {
      const w = ds.filter((d) => d.severity === Warning);
      assert.deepEqual(w.map((d) => [d.range.start.line, d.range.start.character, d.range.end.character]), [[1, 2, 5], [2, 3, 6]]);
      assert.match(w[0].message, /^MAX is replaced inside a longer identifier/);
    } },
  { name: "a second defined name in a line is left unreplaced",
    files: { "a.src": lines("#define A 1", "#define B 2", "x := B + A;") }, args: "a.src",
    expect: (ds) => {
      const w = ds.filter((d) => d.severity === Warning);
      assert.deepEqual(w.map((d) => [d.range.start.line, d.range.start.character, d.range.end.character]), [[2, 5, 6]]);
      assert.equal(w[0].message, "B (entry 2) is left unreplaced: KOND replaces one name per line, and A was replaced first.");
    } },
  { name: "text lines that look like directives but are not",
    files: { "a.src": lines("#ifdef", "#IFDEF X", " #ifdef X", "#ifdef\tX", "#define X", "#ifdef X", "#endif") }, args: "a.src",
    expect: (ds) => assert.deepEqual(warnings(ds).map((w) => w[0]), [0, 1, 2, 3]) },
  { name: "definitions carry from the files before: b.src sees a.src's #define",
    files: { "a.src": lines("#define D"), "b.src": region.replace("DEBUG", "D") }, args: "a.src b.src", open: ["b.src"],
    expect: (ds) => assert.deepEqual(ds, []) },
  { name: "a file the arguments do not name is analysed alone, after their options",
    files: { "a.src": lines("#define LOCAL"), "lone.src": lines("#ifdef DEBUG", "x", "#endif", "#ifdef LOCAL", "y", "#endif") },
    args: "-D DEBUG a.src", open: ["lone.src"],
    expect: (ds) => assert.deepEqual(faded(ds), ["4-4"]) },
  { name: "the unsaved text of an open file stands in for the disk",
    files: { "a.src": region }, args: "a.src", texts: { "a.src": lines("#ifndef DEBUG", "x", "#endif") },
    expect: (ds) => assert.deepEqual(ds, []) },
  { name: "the DOS rules: only CR ends a line",
    files: { "a.src": "#ifdef U\rx\r#endif\ry\r" }, args: "a.src", rules: "dos",
    expect: (ds) => assert.deepEqual(faded(ds), ["1-1"]) },
];

for (const c of diagnosticCases) {
  test(`diagnostics: ${c.name}`, () => session({
    files: c.files, open: c.open || Object.keys(c.files).slice(0, 1), texts: c.texts,
    settings: { arguments: c.args, rules: c.rules, fadeLeftOut: c.fadeLeftOut },
  }, async (s) => c.expect(s.first, s)));
}

// The module's limits, from its vocabulary (the modules of KOND_WEB_BUILD), for the cases that reach one.
const KondHost = require(path.join(__dirname, "..", "..", "web", "kond.js"));
let limits;
nodeTest.before(async () => {
  const web = process.env.KOND_WEB_BUILD;
  const host = KondHost.create({ native: fs.readFileSync(path.join(web, "kond.wasm")), dos: fs.readFileSync(path.join(web, "kond-dos.wasm")) });
  limits = (await host.vocabulary("native")).limits;
});

// Where a run ends early, with KOND's own message.
const endCases = [
  { name: "the definition past the limit ends the run on its line",
    get files() { return { "a.src": Array.from({ length: limits.defines + 2 }, (_, n) => `#define N${n} ${n}`).join("\n") + "\n" }; },
    args: "a.src",
    expect: (e) => assert.deepEqual(e, [[limits.defines, `a definition beyond the ${limits.defines} the table holds: ` +
      `KOND: Maximum # of defines (${limits.defines}) exceeded.`]]) },
  { name: "an -E value too long ends the run at its argument with the usage line", files: { "a.src": "x\n" }, args: "-E LONG a.src",
    expect: (e) => assert.deepEqual(e, [[0, "The run ends at argument 2 (LONG): KOND shows its usage line: usage: KOND [-E ext] [-D defname] flnm [flnm2] [flnm3] ..."]]) },
  { name: "an output name equal to its input", files: { "a.PAS": "x\n" }, args: "a.PAS",
    expect: (e) => { assert.equal(e.length, 1); assert.match(e[0][1], /Input and output filenames \(.*\) are same/); } },
  { name: "a file that cannot be opened ends the run at its prompt", files: { "a.src": "x\n" }, args: "missing.src a.src",
    expect: (e) => { assert.equal(e.length, 1); assert.equal(e[0][0], 0); } },
  { name: "a DOS command line over 127 bytes cannot start", files: { "a.src": "x\n" }, args: `${"-D X ".repeat(30)}a.src`, rules: "dos",
    expect: (e) => { assert.equal(e.length, 1); assert.match(e[0][1], /cannot start.*127/); } },
];
for (const c of endCases) {
  test(`run ends early: ${c.name}`, () => session({
    files: c.files, open: Object.keys(c.files).slice(0, 1), settings: { arguments: c.args, rules: c.rules },
  }, async (s) => c.expect(errors(s.first))));
}

const example = fs.readFileSync(path.join(__dirname, "..", "..", "examples", "report.src"), "utf8");

test("hover, definition, references, symbols and folding on the bundled example", () => session({
  files: { "report.src": example }, open: ["report.src"], settings: { arguments: "report.src" },
}, async (s) => {
  const at = (line, character) => ({ textDocument: { uri: s.uri("report.src") }, position: { line, character } });
  const hover = await s.client.request("textDocument/hover", at(6, 12));
  assert.match(hover.contents.value, /\*\*MAXLINES\*\* is replaced by entry 2, defined at report\.src, line 3/);
  assert.match(hover.contents.value, /Lines = 60;/);
  assert.deepEqual(hover.range, { start: { line: 6, character: 10 }, end: { line: 6, character: 18 } });
  const directive = await s.client.request("textDocument/hover", at(9, 2));
  assert.match(directive.contents.value, /starts a left-out region/);
  const leftOut = await s.client.request("textDocument/hover", at(10, 2));
  assert.match(leftOut.contents.value, /left out[\s\S]*by line 10: `#ifdef DEBUG`[\s\S]*not written/);
  assert.match((await s.client.request("textDocument/hover", at(6, 2))).contents.value, /written as line 4 of report\.PAS/);
  const definition = await s.client.request("textDocument/definition", at(6, 12));
  assert.equal(definition.uri, s.uri("report.src"));
  assert.equal(definition.range.start.line, 2);
  assert.equal(await s.client.request("textDocument/definition", at(6, 4)), null);
  const references = await s.client.request("textDocument/references", { ...at(2, 9), context: { includeDeclaration: false } });
  assert.deepEqual(references.map((r) => [r.range.start.line, r.range.start.character, r.range.end.character]), [[6, 10, 18]]);
  const withDeclaration = await s.client.request("textDocument/references", { ...at(2, 9), context: { includeDeclaration: true } });
  assert.deepEqual(withDeclaration.map((r) => r.range.start.line), [2, 6]);
  const symbols = await s.client.request("textDocument/documentSymbol", { textDocument: { uri: s.uri("report.src") } });
  assert.deepEqual(symbols.map((x) => [x.name, x.range.start.line]), [["VERSION", 1], ["MAXLINES", 2], ["PAGEHEAD", 3]]);
  assert.deepEqual(symbols.map((x) => x.detail), ["'1.4'", "60", "'Monthly report, version ' + '1.4'"]);
  const folds = await s.client.request("textDocument/foldingRange", { textDocument: { uri: s.uri("report.src") } });
  assert.deepEqual(folds.map((f) => [f.startLine, f.endLine]).sort((a, b) => a[0] - b[0]), [[9, 14], [11, 13], [15, 17]]);
}));

test("inactive regions go to clients that announce them, and follow kond.fadeLeftOut", () => session({
  files: { "a.src": region }, open: ["a.src"], settings: { arguments: "a.src" },
  capabilities: { textDocument: { inactiveRegionsCapabilities: { inactiveRegions: true } } },
}, async (s) => {
  const sent = await s.client.until((c) => c.inactive.get(s.uri("a.src")));
  assert.deepEqual(sent.regions.map((r) => [r.start.line, r.end.line]), [[1, 2]]);
  s.client.notify("workspace/didChangeConfiguration", { settings: { kond: { arguments: "a.src", fadeLeftOut: false } } });
  const off = await s.client.until((c) => { const p = c.inactive.get(s.uri("a.src")); return p && p.regions.length === 0 ? p : null; });
  assert.deepEqual(off.regions, []);
}));

test("a client that does not announce inactive regions gets none", () => session({
  files: { "a.src": region }, open: ["a.src"], settings: { arguments: "a.src" },
}, async (s) => assert.equal(s.client.inactive.size, 0)));

test("settings from workspace/configuration, and again on an empty didChangeConfiguration", () => {
  const configuration = { arguments: "a.src" };
  return session({ files: { "a.src": region }, open: ["a.src"], settings: {}, configuration }, async (s) => {
    await s.client.until((c) => { const p = c.diagnostics.get(s.uri("a.src")); return p && faded(p.diagnostics).length ? p : null; });
    s.client.configuration = { arguments: "-D DEBUG a.src" };
    s.client.notify("workspace/didChangeConfiguration", { settings: null });
    await s.client.until((c) => { const p = c.diagnostics.get(s.uri("a.src")); return p && faded(p.diagnostics).length === 0 ? p : null; });
  });
});

test("a change is analysed after the pause: quick edits publish only the last version", () => session({
  files: { "a.src": region }, open: ["a.src"], settings: { arguments: "a.src" },
}, async (s) => {
  const before = s.client.log.length;
  // Five edits 10 ms apart: typing, with no pause long enough for a run in between.
  for (let n = 0; n < 5; n++) {
    s.client.change(s.file("a.src"), n % 2 ? region : lines("x"));
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  const last = await s.client.published(s.file("a.src"));
  assert.deepEqual(faded(last), []);
  assert.deepEqual(s.client.log.slice(before).map((p) => p.version), [6]);
}));

test("the run never writes a file", () => session({
  files: { "a.src": region }, open: ["a.src"], settings: { arguments: "a.src" },
}, async (s) => {
  const output = await s.client.request("workspace/executeCommand", { command: "kond.showOutput", arguments: [s.uri("a.src")] });
  assert.equal(output.output, "a.PAS");
  assert.equal(output.text, "  c := 3;\r\n");
  assert.deepEqual(fs.readdirSync(s.root).sort(), ["a.src"]);
}));

// Bytes as KOND reads them, positions in UTF-16 units.
const byteCases = [
  { name: "UTF-16 columns after non-ASCII text", text: "#define N 1\nä€😀 := N;\n", line: 1, character: 8,
    expect: (h) => assert.deepEqual(h.range, { start: { line: 1, character: 8 }, end: { line: 1, character: 9 } }) },
  { name: "CR-only line ends", text: "#define N 1\r#ifdef U\rx\r#endif\ry := N;\r", line: 4, character: 5,
    expect: (h, ds) => { assert.match(h.contents.value, /`y := 1;`/); assert.deepEqual(faded(ds), ["2-2"]); } },
  { name: "NUL bytes and invalid UTF-8 shown as \\xNN", disk: Buffer.from("#define N 1\n\u0000\xff N\n", "latin1"), line: 1, character: 3,
    expect: (h) => assert.match(h.contents.value, /`\\x00\\xFF 1`/) },
  { name: "a 100 kB line is read as KOND reads it (cut)", text: `#define N 1\nN ${"x".repeat(100000)}\n#ifdef U\ny\n#endif\n`, line: 1, character: 0,
    expect: (h, ds) => { assert.match(h.contents.value, /`1 x+`/); assert.ok(h.contents.value.length < 1000); assert.deepEqual(faded(ds), ["3-3"]); } },
];
for (const c of byteCases) {
  test(`bytes: ${c.name}`, () => session({
    files: { "a.src": c.disk || c.text }, open: ["a.src"], settings: { arguments: "a.src" },
    texts: c.disk ? { "a.src": c.disk.toString("utf8") } : {},
  }, async (s) => {
    if (c.disk) {
      // The bytes that matter are the disk's: the open buffer is closed again, so the run reads them.
      s.client.notify("textDocument/didClose", { textDocument: { uri: s.uri("a.src") } });
      await s.client.open(s.file("b.src"), "");
      await s.client.published(s.file("b.src"));
    }
    const hover = await s.client.request("textDocument/hover", { textDocument: { uri: s.uri("a.src") }, position: { line: c.line, character: c.character } });
    c.expect(hover, s.first);
  }));
}

test("protocol errors: unknown methods, unknown files, unknown commands", () => session({
  files: { "a.src": region }, open: ["a.src"], settings: { arguments: "a.src" },
}, async (s) => {
  await assert.rejects(s.client.request("kond/nothing", {}), (e) => e.code === -32601);
  await assert.rejects(s.client.request("textDocument/hover", { textDocument: { uri: s.uri("other.src") }, position: { line: 0, character: 0 } }), (e) => e.code === -32602);
  await assert.rejects(s.client.request("textDocument/hover", {}), (e) => e.code === -32602);
  await assert.rejects(s.client.request("workspace/executeCommand", { command: "kond.other", arguments: [] }), (e) => e.code === -32602);
  s.client.notify("kond/unknownNotification", {});
  assert.ok(await s.client.request("textDocument/hover", { textDocument: { uri: s.uri("a.src") }, position: { line: 0, character: 0 } }));
}));

// Raw bytes to the server: a malformed message gets a parse error and the server goes on answering.
function raw(messages) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, serverCommand(), { stdio: ["pipe", "pipe", "pipe"] });
    let out = "";
    child.stdout.on("data", (d) => { out += d.toString("latin1"); });
    child.on("exit", (code) => resolve({ code, out }));
    for (const m of messages) {
      const body = Buffer.from(typeof m === "string" ? m : JSON.stringify(m));
      child.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
      child.stdin.write(body);
    }
  });
}

test("a malformed message gets a parse error; shutdown then exit ends with 0", async () => {
  const { code, out } = await raw([
    { jsonrpc: "2.0", id: 1, method: "initialize", params: { processId: null, rootUri: null, capabilities: {} } },
    "{this is not json",
    { jsonrpc: "2.0", id: 2, method: "shutdown" },
    { jsonrpc: "2.0", method: "exit" },
  ]);
  assert.match(out, /"id":1,"result":\{"capabilities"/);
  assert.match(out, /"code":-32700/);
  assert.match(out, /"id":2,"result":null/);
  assert.equal(code, 0);
});

test("exit without shutdown ends with 1", async () => {
  const { code } = await raw([
    { jsonrpc: "2.0", id: 1, method: "initialize", params: { processId: null, rootUri: null, capabilities: {} } },
    { jsonrpc: "2.0", method: "exit" },
  ]);
  assert.equal(code, 1);
});
