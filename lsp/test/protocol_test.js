// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// kond-lsp over the protocol: node --test lsp/test/protocol_test.js (the tree's server, on the modules
// of KOND_WEB_BUILD; or the bundle KOND_LSP names). Each case writes a small workspace, opens some of
// its files and checks what the server publishes and answers.
"use strict";

const nodeTest = require("node:test");
// A case that waits for something the server never sends fails instead of waiting for ever. Each case
// has a workspace and a server of its own, so the cases run side by side (Cases at a time, in one
// suite at the end of this file).
const cases = [];
const test = (name, fn) => cases.push([name, fn]);
const Cases = 8;
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn } = require("child_process");
const url = require("url");
const { Client, uriOf, serverCommand } = require("./client");

const Hint = 4;
const Warning = 2;
const ErrorSeverity = 1;
const Unnecessary = 1;

function workspace(files) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-lsp-"));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    fs.writeFileSync(path.join(root, name), text);
  }
  return root;
}
const lines = (...l) => l.join("\n") + "\n";
const faded = (ds) => ds.filter((d) => d.severity === Hint).map((d) => `${d.range.start.line}-${d.range.end.line}`);
const warnings = (ds) => ds.filter((d) => d.severity === Warning).map((d) => [d.range.start.line, d.message]);
const Information = 3;
const informations = (ds) => ds.filter((d) => d.severity === Information).map((d) => [d.range.start.line, d.message]);
const errors = (ds) => ds.filter((d) => d.severity === ErrorSeverity).map((d) => [d.range.start.line, d.message]);

// Starts a server on a workspace, opens `open` (names, their text from the disk unless `texts` says
// otherwise) and hands the client and the diagnostics of the first open file to check.
async function session({ files, open, settings, texts = {}, capabilities, configuration }, check) {
  const root = workspace(files);
  const client = new Client({ root, initializationOptions: settings, capabilities, configuration });
  // A check that waits for what never comes ends with the case's time: the server must not outlive it.
  const stop = setTimeout(() => client.child.kill(), 28000);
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
    clearTimeout(stop);
    if (client.child.exitCode === null) client.child.kill();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

const region = lines("#ifdef DEBUG", "  a := 1;", "  b := 2;", "#endif", "  c := 3;");
// Deeper than any file name holds: a length is held in a byte.
const deep = `src/${"deeper/".repeat(37)}x.src`;
// An -E value one character longer than an extension holds.
const longExtension = () => "L".repeat(limits.extension + 1);

// What the diagnostics of the first open file are, for each run.
const diagnosticCases = [
  { name: "an #ifdef of an undefined name leaves its region out, faded",
    files: { "a.src": region }, args: "a.src",
    expect: (ds) => {
      assert.deepEqual(faded(ds), ["1-2"]);
      assert.deepEqual(ds[0].tags, [Unnecessary]);
      assert.equal(ds[0].message, 'Left out: the condition of line 1, "#ifdef DEBUG", does not hold.');
      assert.equal(ds[0].range.end.character, "  b := 2;".length);
      assert.equal(ds[0].code, "left-out");  // what tells it apart where hints are shown as warnings
    } },
  { name: "-D keeps the region", files: { "a.src": region }, args: "-D DEBUG a.src", expect: (ds) => assert.deepEqual(ds, []) },
  { name: "kond.arguments as a list, as neovim and Emacs users write them", files: { "a.src": region }, args: ["-D", "DEBUG", "a.src"],
    expect: (ds) => assert.deepEqual(ds, []) },
  // Each element of the list is one argument, blanks and all (split at the blank, the run of the
  // arguments would end at "my" or "B", said on the open file they name next, a.src).
  { name: "kond.arguments as a list: an element holding a blank is one file name",
    files: { "my a.src": region, "a.src": lines("x") }, open: ["my a.src", "a.src"], args: ["-D", "DEBUG", "my a.src"],
    expect: async (ds, s) => {
      assert.deepEqual(ds, []);
      assert.deepEqual(errors(await s.client.published(s.file("a.src"))), []);
    } },
  { name: "kond.arguments as a list: an element holding a blank is one -D name", files: { "a.src": region },
    args: ["-D", "A B", "-D", "DEBUG", "a.src"], expect: (ds) => assert.deepEqual(ds, []) },
  { name: "kond.arguments as a list with the DOS rules, which keep no blank in an argument: split at it",
    files: { "a.src": "#ifdef DEBUG\r  a := 1;\r#endif\r" }, args: ["-D", "DEBUG a.src"], rules: "dos", expect: (ds) => assert.deepEqual(ds, []) },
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
  { name: "a name cut to the characters a name keeps and a value cut to those a value keeps",
    get files() { return { "a.src": lines(`#define ${"N".repeat(limits.name + 5)} 1`, `#define V ${"v".repeat(limits.value + 10)}`) }; },
    args: "a.src",
    expect: (ds) => assert.deepEqual(warnings(ds), [
      [0, `The name is cut to its first ${limits.name} characters (${limits.name + 5} written): ${"N".repeat(limits.name)}.`],
      [1, `The value is cut to ${limits.value} characters (${limits.value + 10} written).`]]) },
  { name: "a line cut at the bytes a line keeps",
    get files() { return { "a.src": lines("x".repeat(limits.line + 45), "y".repeat(limits.line)) }; }, args: "a.src",
    expect: (ds) => assert.deepEqual(warnings(ds), [[0, `This line is ${limits.line + 45} bytes long: KOND reads its first ${limits.line} bytes and drops the rest.`]]) },
  // A name defined a second time: the warning says which entry replaces it, as the run did.
  ...[
    ["an earlier entry with a value keeps replacing it", "-D Z a.src", lines("#define X 1", "#define Y 0", "#define X 2"),
      [2, "X is defined a second time: entry 2 (line 1) comes first with a value and keeps replacing X; this entry never does."]],
    ["a -D entry has no value: the #define replaces", "-D X a.src", lines("#define X 5", "X"),
      [0, "X is defined a second time: entry 1 (-D, argument 2) comes first but has no value, so this entry replaces X."]],
    ["no value in either: nothing replaces", "a.src", lines("#define X", "#define X"),
      [1, "X is defined a second time: entry 1 (line 1) comes first; neither it nor this entry has a value, so nothing replaces X."]],
    ["no value, then a value, then another", "a.src", lines("#define X", "#define X 1", "#define X 2"),
      [1, "X is defined a second time: entry 1 (line 1) comes first but has no value, so this entry replaces X."],
      [2, "X is defined a second time: entry 2 (line 2) comes first with a value and keeps replacing X; this entry never does."]],
  ].map(([what, args, text, ...expected]) => ({ name: `a name defined a second time: ${what}`, files: { "a.src": text }, args,
    expect: (ds) => assert.deepEqual(warnings(ds), expected) })),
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
  { name: "an #endif line with more text: the whole line is dropped, and said so",
    files: { "a.src": lines("{ a comment", "#ifdef U", "x", "#endif}", "#ifdef V", "#endif \t", "#ifndef W", "#endif extra") }, args: "a.src",
    expect: (ds) => {
      const w = ds.filter((d) => d.severity === Warning);
      assert.deepEqual(w.map((d) => [d.range.start.line, d.range.start.character, d.range.end.character]), [[3, 6, 7], [7, 6, 12]]);
      assert.equal(w[0].message, 'The whole #endif line is dropped: "}" after #endif is not written either.');
    } },
  { name: "text lines that look like directives but are not",
    files: { "a.src": lines("#ifdef", "#IFDEF X", " #ifdef X", "#ifdef\tX", "#define X", "#ifdef X", "#endif") }, args: "a.src",
    expect: (ds) => assert.deepEqual(warnings(ds).map((w) => w[0]), [0, 1, 2, 3]) },
  // The tree of a user: #else, #if and the like at a line's start are text to KOND, each told where it
  // stands; #else by what becomes of both branches.
  { name: "directives KOND does not know: a warning on each, #else saying what becomes of both branches",
    files: { "a.src": lines("#define A 1", "#ifndef A", "x", "#else", "y", "#endif", "#ifdef A", "#else", "#endif", "#undef A",
      "#if A > 1", "#elif B", "#include <a.h>", "  #error no", "#else", "#elsewhere", "#13#10") }, args: "a.src",
    expect: (ds) => {
      const { Notes } = require("../../web/words.js");
      assert.deepEqual(warnings(ds), [[3, Notes["else-leaves-out-both"]], [7, Notes["else-keeps-both"]],
        ...[9, 10, 11, 12, 13, 14].map((line) => [line, Notes["unknown-directive"]])]);
      assert.match(Notes["else-keeps-both"], /both branches are written/);
      assert.match(Notes["else-leaves-out-both"], /neither branch is written/);
      assert.deepEqual(faded(ds), ["2-4"]);
    } },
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
  { name: "no settings: each open file is analysed alone, with no error",
    files: { "a.src": region }, expect: (ds) => { assert.deepEqual(faded(ds), ["1-2"]); assert.deepEqual(errors(ds), []); } },
  { name: "options only: the file alone after them, with no error",
    files: { "a.src": region }, args: "-D DEBUG", expect: (ds) => assert.deepEqual(ds, []) },
  { name: "arguments that name none of the open files: the file alone, with no error",
    files: { "a.src": region, "b.src": lines("#define DEBUG") }, args: "b.src",
    expect: (ds) => { assert.deepEqual(faded(ds), ["1-2"]); assert.deepEqual(errors(ds), []); } },
  // An option at the end of the arguments still waiting for its value (a moment while typing "-D DEBUG"):
  // the file is analysed after the arguments before it, and the option is told on it, once.
  ...[
    ["-D alone", "-D", ["1-2"]],
    ["-E alone", "-E", ["1-2"]],
    ["-D after a definition", "-D DEBUG -D", []],
    ["-D after a file the arguments name", "b.src -D", ["1-2"]],
  ].map(([what, args, fades]) => ({ name: `an option waiting for its value at the end of the arguments: ${what}`,
    files: { "a.src": region, "b.src": lines("x") }, args,
    expect: (ds) => {
      assert.deepEqual(faded(ds), fades);
      assert.deepEqual(errors(ds), []);
      const option = args.split(" ").pop();
      assert.deepEqual(informations(ds), [[0, `kond.arguments ends with ${option}, which waits for its value: this file is analysed after the arguments before ${option} (named after it, its name would be taken for the value).`]]);
    } })),
  { name: "a file deeper than a file name holds is read whole",
    files: { [deep]: lines("#define N 1", "#ifdef U", "x", "#endif", "y := N_;") }, open: [deep],
    expect: (ds) => { assert.deepEqual(faded(ds), ["2-2"]); assert.deepEqual(warnings(ds).map((w) => w[0]), [4]); assert.deepEqual(errors(ds), []); } },
  { name: "a file named deeper than a file name holds in the arguments: cut, as the program cuts it",
    files: { [deep]: region }, args: deep, open: [deep],
    expect: (ds) => {
      assert.deepEqual(faded(ds), ["1-2"]);  // and analysed alone besides
      assert.deepEqual(errors(ds).map((e) => e[0]), [0]);
      assert.ok(errors(ds)[0][1].includes(`Input file ${deep.slice(0, limits.fileName)} cannot be opened`), errors(ds)[0][1]);
    } },
  { name: "options that leave no room for the file's name in a DOS command line: the file on its own",
    files: { "a.src": "#ifdef U\rx\r#endif\ry\r" }, get args() { return `${"-D X ".repeat(Math.floor((limits.dosTail - 5) / 5))}-D YY`; }, rules: "dos",
    expect: (ds) => { assert.deepEqual(faded(ds), ["1-1"]); assert.deepEqual(errors(ds), []); } },
  { name: "after a 0x1A byte that ends the input, the lines never read are faded and say so",
    files: { "a.src": "x\n\x1a y\n#ifdef U\nz\n" }, args: "a.src",
    expect: (ds) => {
      assert.deepEqual(faded(ds), ["1-3"]);
      assert.deepEqual(ds[0].tags, [Unnecessary]);
      assert.match(ds[0].message, /^Not read: KOND's input ends at a byte 0x1A/);
      assert.equal(ds[0].code, "not-read");
    } },
  { name: "a 0x1A byte inside a line is text: nothing unread",
    files: { "a.src": "x \x1a y\nz\n" }, args: "a.src", expect: (ds) => assert.deepEqual(ds, []) },
  { name: "the DOS rules: only CR ends a line",
    files: { "a.src": "#ifdef U\rx\r#endif\ry\r" }, args: "a.src", rules: "dos",
    expect: (ds) => assert.deepEqual(faded(ds), ["1-1"]) },
];

for (const c of diagnosticCases) {
  test(`diagnostics: ${c.name}`, () => session({
    files: c.files, open: c.open || Object.keys(c.files).slice(0, 1), texts: c.texts,
    settings: c.args === undefined && !c.rules ? undefined : { arguments: c.args, rules: c.rules, fadeLeftOut: c.fadeLeftOut },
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
  { name: "an -E value too long ends the run at its argument, said without the usage line", files: { "a.src": "x\n" },
    get args() { return `-E ${longExtension()} a.src`; },
    expect: (e) => assert.deepEqual(e, [[0, `The run ends at argument 2 (${longExtension()}): an extension holds at most ${limits.extension} characters, so KOND shows its usage line and ends`]]) },
  { name: "an output name equal to its input", files: { "a.PAS": "x\n" }, args: "a.PAS",
    expect: (e) => { assert.equal(e.length, 1); assert.match(e[0][1], /Input and output filenames \(.*\) are same/); } },
  { name: "a file alone that ends at its own name: at this file, never at an argument the user did not type", files: { "a.PAS": "x\n" }, args: "-D X",
    expect: (e) => { assert.equal(e.length, 1); assert.match(e[0][1], /^The run ends at this file: .*Input and output filenames \(.*\) are same/); } },
  { name: "a file that cannot be opened ends the run at its prompt", files: { "a.src": "x\n" }, args: "missing.src a.src",
    expect: (e) => { assert.equal(e.length, 1); assert.equal(e[0][0], 0); } },
  { name: "a DOS command line over the bytes its tail holds cannot start", files: { "a.src": "x\n" },
    get args() { return `${"-D X ".repeat(Math.ceil(limits.dosTail / 5) + 1)}a.src`; }, rules: "dos",
    expect: (e) => { assert.equal(e.length, 1); assert.match(e[0][1], new RegExp(`cannot start.*${limits.dosTail}`)); } },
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
  // What the line becomes is the output's; what the value is written as, the source's.
  assert.match(hover.contents.value, /the line in the output: `  Lines = 60;`/);
  assert.doesNotMatch(hover.contents.value, /as written/);
  assert.deepEqual(hover.range, { start: { line: 6, character: 10 }, end: { line: 6, character: 18 } });
  const directive = await s.client.request("textDocument/hover", at(9, 2));
  assert.match(directive.contents.value, /starts a left-out region/);
  const leftOut = await s.client.request("textDocument/hover", at(10, 2));
  assert.match(leftOut.contents.value, /left out[\s\S]*by line 10: `#ifdef DEBUG`[\s\S]*not written/);
  const offName = (await s.client.request("textDocument/hover", at(6, 2))).contents.value;
  assert.match(offName, /written as line 4 of report\.PAS/);
  assert.match(offName, /by entry 2, defined at report\.src, line 3; the line in the output: `  Lines = 60;`/);
  // A value that names another entry: the value as used, and as the source writes it.
  const expanded = await s.client.request("textDocument/hover", at(7, 10));
  assert.match(expanded.contents.value, /value: `'Monthly report, version ' \+ '1\.4'`\n\nas the source writes it: `'Monthly report, version ' \+ VERSION`/);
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

// What an editor offers while one writes: inlay hints, completion, the code action, rename.
const doc = (s, name) => ({ textDocument: { uri: s.uri(name) } });
const all = { start: { line: 0, character: 0 }, end: { line: 99, character: 0 } };

test("inlay hints: each replaced name's value after it, in the range asked; kond.inlayHints off: none", () => session({
  files: { "report.src": example }, open: ["report.src"], settings: { arguments: "report.src" },
}, async (s) => {
  const hints = await s.client.request("textDocument/inlayHint", { ...doc(s, "report.src"), range: all });
  assert.deepEqual(hints.map((h) => [h.position.line, h.position.character, h.label]), [
    [6, 18, "= 60"], [7, 17, "= 'Monthly report, version ' + '1.4'"]]);
  assert.equal(hints[0].paddingLeft, true);
  assert.match(hints[0].tooltip, /^MAXLINES is replaced by entry 2 \(report\.src, line 3\)$/);
  const some = await s.client.request("textDocument/inlayHint", { ...doc(s, "report.src"), range: { start: { line: 7, character: 0 }, end: { line: 8, character: 0 } } });
  assert.deepEqual(some.map((h) => h.position.line), [7]);
  s.client.notify("workspace/didChangeConfiguration", { settings: { kond: { arguments: "report.src", inlayHints: false } } });
  await s.client.until(() => true);
  const off = await s.client.request("textDocument/inlayHint", { ...doc(s, "report.src"), range: all });
  assert.deepEqual(off, []);
}));

test("rename without a prepare step for a client that sends none", () => session({
  files: { "a.src": lines("#define X 1", "X") }, open: ["a.src"], settings: { arguments: "a.src" },
}, async (s) => {
  assert.equal((await s.client.initialized).capabilities.renameProvider, true);
}));

test("inlay hints: a client that can be told to ask again is told after a run", () => session({
  files: { "a.src": lines("#define X 1", "X") }, open: ["a.src"], settings: { arguments: "a.src" },
  capabilities: { workspace: { inlayHint: { refreshSupport: true } } },
}, async (s) => {
  let refreshed = 0;
  s.client.connection.onRequest("workspace/inlayHint/refresh", () => { refreshed += 1; return null; });
  s.client.change(s.file("a.src"), lines("#define X 2", "X"));
  await s.client.published(s.file("a.src"));
  await s.client.request("textDocument/hover", { ...doc(s, "a.src"), position: { line: 0, character: 0 } });
  assert.ok(refreshed >= 1, "workspace/inlayHint/refresh was sent");
}));

test("completion: the names defined before the line; every name after #ifdef, the names that replace in text", () => session({
  files: { "a.src": lines("#define A 1", "#define E", "#ifdef ", "x", "#endif", "#define B 2", "#define A 3", "#ifndef E", "#endif") },
  open: ["a.src"], settings: { arguments: "-D Q a.src" },
}, async (s) => {
  const at = async (line, character) => {
    const r = await s.client.request("textDocument/completion", { ...doc(s, "a.src"), position: { line, character } });
    return r.items.map((i) => [i.label, i.detail]);
  };
  // After "#ifdef ": -D Q (no value), A, E; B is defined later.
  assert.deepEqual(await at(2, 7), [["Q", "defined, with no value"], ["A", "1"], ["E", "defined, with no value"]]);
  // In text: only the names that replace, with the value they are replaced by.
  assert.deepEqual(await at(3, 1), [["A", "1"]]);
  // Later, A again (entry 1 keeps replacing it), and B; after #ifndef every name once.
  assert.deepEqual(await at(8, 0), [["A", "1"], ["B", "2"]]);
  assert.deepEqual((await at(7, 8)).map((i) => i[0]), ["Q", "A", "E", "B"]);
  const item = (await s.client.request("textDocument/completion", { ...doc(s, "a.src"), position: { line: 3, character: 0 } })).items[0];
  assert.equal(item.kind, 21);  // Constant
  assert.equal(item.documentation, "entry 2, a.src, line 1");
}));

test("code action on a left-out region: analyse as if its name were defined, which adds -D NAME", () => session({
  files: { "a.src": lines("#define E", "#ifdef DEBUG", "x", "#endif", "#ifndef E", "y", "#endif", "#ifdef DEBUG", "z", "#endif") },
  open: ["a.src"], settings: { arguments: "a.src" },
}, async (s) => {
  const actions = (line) => s.client.request("textDocument/codeAction", { ...doc(s, "a.src"),
    range: { start: { line, character: 0 }, end: { line, character: 0 } }, context: { diagnostics: s.first.filter((d) => d.range.start.line === line) } });
  const [action, ...more] = await actions(2);
  assert.deepEqual(more, []);
  assert.equal(action.title, "Analyse as if DEBUG were defined");
  assert.equal(action.kind, "quickfix");
  assert.deepEqual(action.diagnostics.map((d) => d.message), ['Left out: the condition of line 2, "#ifdef DEBUG", does not hold.']);
  assert.deepEqual(action.command, { title: action.title, command: "kond.analyseAsDefined", arguments: [s.uri("a.src"), "DEBUG"] });
  // An #ifndef's region: its name is defined, no -D brings it in. Outside any region: nothing. Asked for
  // other kinds only (a source action on save): nothing.
  assert.deepEqual(await actions(5), []);
  assert.deepEqual(await actions(0), []);
  assert.deepEqual(await s.client.request("textDocument/codeAction", { ...doc(s, "a.src"),
    range: { start: { line: 2, character: 0 }, end: { line: 2, character: 0 } }, context: { diagnostics: [], only: ["source.organizeImports"] } }), []);
  assert.equal((await s.client.request("textDocument/codeAction", { ...doc(s, "a.src"),
    range: { start: { line: 2, character: 0 }, end: { line: 2, character: 0 } }, context: { diagnostics: [], only: ["quickfix"] } })).length, 1);
  // The command: -D DEBUG before the arguments, and both DEBUG regions are in.
  const done = await s.client.request("workspace/executeCommand", action.command);
  assert.deepEqual(done, { arguments: "-D DEBUG a.src" });
  const after = await s.client.until((c) => { const p = c.diagnostics.get(s.uri("a.src")); return p && faded(p.diagnostics).join() === "5-5" ? p : null; });
  assert.deepEqual(faded(after.diagnostics), ["5-5"]);
}));

test("rename: the name as a whole word everywhere in the files of its run, left-out lines too; a -D name is refused", () => session({
  files: { "a.src": lines("#define A 0", "#define MAX 10", "x := MAX;", "#ifdef MAX", "#endif", "#ifdef NOPE", "y := MAX+MAX_SIZE+MAXIMUM;",
    "#define B MAX", "#endif"),
    "b.src": lines("#ifndef  MAX", "#endif", "MAX MAX", "#define MAXIMUM 1", "y := MAXIMUM + MAX;", "#define MAX 11", "A MAX") },
  open: ["b.src", "a.src"], settings: { arguments: "-D Q a.src b.src" },
  capabilities: { textDocument: { rename: { prepareSupport: true } } },
}, async (s) => {
  assert.deepEqual((await s.client.initialized).capabilities.renameProvider, { prepareProvider: true });
  const prepared = await s.client.request("textDocument/prepareRename", { ...doc(s, "b.src"), position: { line: 0, character: 10 } });
  assert.deepEqual(prepared, { range: { start: { line: 0, character: 9 }, end: { line: 0, character: 12 } }, placeholder: "MAX" });
  assert.equal(await s.client.request("textDocument/prepareRename", { ...doc(s, "b.src"), position: { line: 1, character: 2 } }), null);
  const edit = await s.client.request("textDocument/rename", { ...doc(s, "a.src"), position: { line: 2, character: 6 }, newName: "LIMIT" });
  const places = (uri) => (edit.changes[uri] || []).map((e) => [e.range.start.line, e.range.start.character, e.range.end.character, e.newText])
    .sort((p, q) => p[0] - q[0] || p[1] - q[1]);
  // In a left-out region too, and before "_" (no word character to KOND), never inside MAXIMUM.
  assert.deepEqual(places(s.uri("a.src")), [[1, 8, 11, "LIMIT"], [2, 5, 8, "LIMIT"], [3, 7, 10, "LIMIT"], [6, 5, 8, "LIMIT"],
    [6, 9, 12, "LIMIT"], [7, 10, 13, "LIMIT"]]);
  // Both of a line's (KOND replaces the first), and where another name was replaced first.
  assert.deepEqual(places(s.uri("b.src")), [[0, 9, 12, "LIMIT"], [2, 0, 3, "LIMIT"], [2, 4, 7, "LIMIT"], [4, 15, 18, "LIMIT"],
    [5, 8, 11, "LIMIT"], [6, 2, 5, "LIMIT"]]);
  await assert.rejects(s.client.request("textDocument/rename", { ...doc(s, "a.src"), position: { line: 2, character: 6 }, newName: "A B" }),
    /no blank/);
  s.client.notify("workspace/didChangeConfiguration", { settings: { kond: { arguments: "-D MAX a.src b.src" } } });
  await s.client.until((c) => { const p = c.diagnostics.get(s.uri("a.src")); return p && p.diagnostics.some((d) => /defined a second time/.test(d.message)); });
  await assert.rejects(s.client.request("textDocument/prepareRename", { ...doc(s, "a.src"), position: { line: 1, character: 9 } }),
    /MAX is defined by -D \(argument 2 of kond\.arguments\)/);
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
}, async (s) => {
  // A request answered after the diagnostics: whatever the server sent with them has arrived.
  await s.client.request("textDocument/hover", { textDocument: { uri: s.uri("a.src") }, position: { line: 0, character: 0 } });
  assert.equal(s.client.inactive.size, 0);
}));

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

// Churn on disk: a file of the workspace written (and told changed) every 20 ms while a file is edited.
// An edit's diagnostics come within a second whether the file written is read by no run or by the
// edited file's own run; typing that never pauses is analysed within a second too. (That a file no run
// reads delays nothing at all is pinned on the analysis's own clock, runs_test.js.)
const churnCases = [
  { name: "a log no run reads", settings: { arguments: "a.src" }, written: "build.log" },
  { name: "a file the edited file's run reads", settings: { arguments: "b.src a.src" }, written: "b.src" },
  { name: "the edited file itself, typed into every 20 ms", settings: { arguments: "a.src" }, typed: true },
];
for (const c of churnCases) {
  test(`churn: ${c.name}: diagnostics within a second`, () => session({
    files: { "a.src": region, "b.src": lines("#define OTHER"), "build.log": "" }, open: ["a.src"], settings: c.settings,
    capabilities: { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } },
  }, async (s) => {
    assert.deepEqual(faded(s.first), ["1-2"]);
    let n = 0;
    const write = () => {
      n += 1;
      if (c.typed) {
        s.client.change(s.file("a.src"), n % 2 ? lines("#define DEBUG", region) : lines("#define DEBUG", "", region));
        return;
      }
      fs.appendFileSync(s.file(c.written), c.written === "b.src" ? `#define X${n}\n` : `line ${n}\n`);
      s.client.notify("workspace/didChangeWatchedFiles", { changes: [{ uri: s.uri(c.written), type: 2 }] });
    };
    const churn = setInterval(write, 20);
    try {
      await new Promise((resolve) => setTimeout(resolve, 300));
      const sent = Date.now();
      if (!c.typed) s.client.change(s.file("a.src"), lines("#define DEBUG", region));
      const shown = await s.client.until((cl) => {
        const p = cl.diagnostics.get(s.uri("a.src"));
        return p && p.version > 1 && faded(p.diagnostics).length === 0 ? p : null;
      });
      assert.ok(shown);
      const took = Date.now() - sent;
      assert.ok(took < 1000, `diagnostics after ${took} ms`);
    } finally {
      clearInterval(churn);
    }
  }));
}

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
// messages: JSON values or texts (each sent with its right Content-Length), or {json, length} (a
// Content-Length that many bytes off) or {bytes}, {wait: a pattern of the output} or {pause: ms};
// then the input ends. args: the server's arguments after its script (--stdio unless given).
function raw(messages, args) {
  return new Promise((resolve) => {
    const command = serverCommand();
    const child = spawn(process.execPath, args ? [command[0], ...args] : command, { stdio: ["pipe", "pipe", "pipe"] });
    let out = "";
    let err = "";
    let heard = () => {};
    child.stdout.on("data", (d) => { out += d.toString("latin1"); heard(); });
    child.stderr.on("data", (d) => { err += d.toString("latin1"); });
    // A server that never ends is stopped before the case's time is up (the case then fails).
    const stop = setTimeout(() => child.kill(), 25000);
    child.on("close", (code, signal) => { clearTimeout(stop); resolve({ code, out, err, signal }); });
    (async () => {
      for (const m of messages) {
        if (m && m.wait !== undefined) {
          // As a client waits for an answer before it goes on.
          await new Promise((go) => { heard = () => { if (m.wait.test(out)) go(); }; heard(); });
          continue;
        }
        if (m && m.bytes !== undefined) {
          child.stdin.write(m.bytes);
          continue;
        }
        if (m && m.pause !== undefined) {
          await new Promise((go) => setTimeout(go, m.pause));
          continue;
        }
        const value = m && m.json !== undefined ? m.json : m;
        const body = Buffer.from(typeof value === "string" ? value : JSON.stringify(value));
        child.stdin.write(`Content-Length: ${body.length + ((m && m.length) || 0)}\r\n\r\n`);
        child.stdin.write(body);
      }
      child.stdin.end();
    })();
  });
}

test("a malformed message gets a parse error; shutdown then exit ends with 0", async () => {
  const { code, out } = await raw([
    { jsonrpc: "2.0", id: 1, method: "initialize", params: { processId: null, rootUri: null, capabilities: {} } },
    "{this is not json",
    { jsonrpc: "2.0", id: 2, method: "shutdown" },
    { wait: /"id":2,/ },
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

// Where an early end is said: once, where it ends.
const onceCases = [
  { name: "arguments that name no file and end at an argument: on no file, as a message of its own",
    get args() { return `-D X -E ${longExtension()}`; },
    files: { "a.src": "x\n", "b.src": "y\n" }, open: ["a.src", "b.src"], expect: { "a.src": [], "b.src": [] },
    get message() { return `KOND: The run ends at argument 4 (${longExtension()}): an extension holds at most ${limits.extension} characters, so KOND shows its usage line and ends`; } },
  { name: "arguments that end at an argument before a file they name: on that file", get args() { return `-E ${longExtension()} b.src`; },
    files: { "a.src": "x\n", "b.src": "y\n" }, open: ["a.src", "b.src"], expect: { "a.src": [], "b.src": [0] } },
  { name: "arguments that end at a prompt after a file they read: on that file, not another open one", args: "b.src nosuch.src",
    files: { "a.src": "x\n", "b.src": "y\n" }, open: ["a.src", "b.src"], expect: { "a.src": [], "b.src": [0] } },
  { name: "arguments that end at a prompt after a file that is not open: on no open file", args: "b.src nosuch.src",
    files: { "a.src": "x\n", "b.src": "y\n" }, open: ["a.src"], expect: { "a.src": [] }, message: /^KOND: The run ends at argument 2 \(nosuch\.src\)/ },
  { name: "arguments that end in a file's lines: on that line only", args: "a.src",
    get files() { return { "a.src": Array.from({ length: limits.defines + 2 }, (_, n) => `#define N${n} ${n}`).join("\n") + "\n", "b.src": "y\n" }; },
    open: ["b.src", "a.src"], get expect() { return { "a.src": [limits.defines], "b.src": [] }; } },
  { name: "a file alone that ends in its own lines: there", args: "-D X",
    get files() { return { "a.src": Array.from({ length: limits.defines + 1 }, (_, n) => `#define N${n} ${n}`).join("\n") + "\n", "b.src": "y\n" }; },
    open: ["b.src", "a.src"], get expect() { return { "a.src": [limits.defines - 1], "b.src": [] }; } },
  { name: "a file alone whose output name is its own name: on that file", args: "",
    files: { "a.PAS": "x\n", "b.src": "y\n" }, open: ["b.src", "a.PAS"], expect: { "a.PAS": [0], "b.src": [] } },
];
for (const c of onceCases) {
  test(`said once: ${c.name}`, () => session({ files: c.files, open: c.open, settings: { arguments: c.args } }, async (s) => {
    for (const [name, at] of Object.entries(c.expect)) {
      const ds = await s.client.published(s.file(name));
      assert.deepEqual(errors(ds).map((e) => e[0]), at, name);
    }
    // A request answered after the publication: any message sent with it has arrived.
    await s.client.request("textDocument/hover", { textDocument: { uri: s.uri(c.open[0]) }, position: { line: 0, character: 0 } });
    assert.equal(s.client.messages.length, c.message ? 1 : 0, JSON.stringify(s.client.messages));
    if (c.message) assert.match(s.client.messages[0].message, c.message instanceof RegExp ? c.message : new RegExp(`^${c.message.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`));
  }));
}

// kond.showOutput for files analysed alone: the output the program writes for the file in its folder.
const outputCases = [
  { name: "a deep file, named beside it", files: { [deep]: region }, open: deep,
    output: deep.replace(/\.src$/, ".PAS"), text: "  c := 3;\r\n" },
  { name: "a file name longer than a file name holds", files: { [`${"n".repeat(50)}.src`]: region }, open: `${"n".repeat(50)}.src`,
    output: `${"n".repeat(50)}.PAS`, text: "  c := 3;\r\n" },
  { name: "a long file name with two dots: its output keeps the part before the first", files: { [`${"n".repeat(50)}.v1.src`]: region },
    open: `${"n".repeat(50)}.v1.src`, output: `${"n".repeat(50)}.PAS`, text: "  c := 3;\r\n" },
  { name: "a file spelt like an argument reads its own bytes, not the argument's", args: "x.src",
    files: { "x.src": lines("#define X"), "sub/x.src": lines("#ifdef X", "a", "#endif", "#define X") }, open: "sub/x.src",
    output: "sub/x.PAS", text: "" },
  { name: "a file the arguments name that their run never reaches: no output, as the program writes none", args: "-E TOOLONG a.src",
    files: { "a.src": region }, open: "a.src", output: null, text: "" },
  { name: "an unedited Latin-1 file: its own bytes", files: { "l.src": Buffer.from("#define N 1\ncaf\xe9 N\n", "latin1") }, open: "l.src",
    texts: { "l.src": "#define N 1\ncaf\xe9 N\n" }, output: "l.PAS", bytes: Buffer.from("caf\xe9 1\r\n", "latin1") },
  { name: "a Latin-1 file the editor decoded as UTF-8: its own bytes", files: { "l.src": Buffer.from("caf\xe9\n", "latin1") }, open: "l.src",
    texts: { "l.src": "caf\ufffd\n" }, output: "l.PAS", bytes: Buffer.from("caf\xe9\r\n", "latin1") },
  { name: "a Latin-1 file with a byte from 0x80 to 0x9F, decoded as Latin-1: its own bytes", files: { "l.src": Buffer.from("a\x85b\n", "latin1") },
    open: "l.src", texts: { "l.src": "a\u0085b\n" }, output: "l.PAS", bytes: Buffer.from("a\x85b\r\n", "latin1") },
  { name: "the same byte decoded as windows-1252: its own bytes", files: { "l.src": Buffer.from("a\x85b\n", "latin1") },
    open: "l.src", texts: { "l.src": "a\u2026b\n" }, output: "l.PAS", bytes: Buffer.from("a\x85b\r\n", "latin1") },
  { name: "two lines whose different bytes the editor shows as the same U+FFFD: each its own bytes", files: { "l.src": Buffer.from("\xe9\n\xe8\n", "latin1") },
    open: "l.src", texts: { "l.src": "\ufffd\n\ufffd\n" }, output: "l.PAS", bytes: Buffer.from("\xe9\r\n\xe8\r\n", "latin1") },
  { name: "an edited Latin-1 buffer: encoded back in Latin-1", files: { "l.src": Buffer.from("caf\xe9\n", "latin1") }, open: "l.src",
    texts: { "l.src": "caf\xe9\n" }, edit: "caf\xe9\nd\xfcr\n", output: "l.PAS", bytes: Buffer.from("caf\xe9\r\nd\xfcr\r\n", "latin1") },
  { name: "an edited windows-1252 buffer: encoded back in windows-1252", files: { "w.src": Buffer.from("\x80 x\n", "latin1") }, open: "w.src",
    texts: { "w.src": "\u20ac x\n" }, edit: "\u20ac x\n\u201cy\u201d\n", output: "w.PAS", bytes: Buffer.from("\x80 x\r\n\x93y\x94\r\n", "latin1") },
  // The editor saves the buffer as UTF-8: the byte it showed as U+FFFD is that character now, beside the é typed.
  { name: "an edited buffer the editor decoded as UTF-8: UTF-8 whole, as the editor saves it", files: { "l.src": Buffer.from("caf\xe9\n", "latin1") },
    open: "l.src", texts: { "l.src": "caf\ufffd\n" }, edit: "caf\ufffd\n\u00e9\n", output: "l.PAS", bytes: Buffer.from("caf\xef\xbf\xbd\r\n\xc3\xa9\r\n", "latin1") },
];
for (const c of outputCases) {
  test(`output: ${c.name}`, () => session({ files: c.files, open: [c.open], texts: c.texts, settings: c.args === undefined ? undefined : { arguments: c.args } }, async (s) => {
    if (c.edit !== undefined) {
      s.client.change(s.file(c.open), c.edit);
      await s.client.published(s.file(c.open));
    }
    const out = await s.client.request("workspace/executeCommand", { command: "kond.showOutput", arguments: [s.uri(c.open)] });
    assert.equal(out.output, c.output);
    if (c.text !== undefined) assert.equal(out.text, c.text);
    if (c.bytes !== undefined) assert.deepEqual(Buffer.from(out.base64, "base64"), c.bytes);
  }));
}

// Columns and lengths in the editor's units, by the file's encoding.
const unitCases = [
  { name: "U+0080 to U+00BF and a 4-byte character in UTF-8", disk: "#define N 1\n\u00a9\u00bf\ud83d\ude00 N\n", line: 1, character: 5,
    expect: (h) => {
      assert.deepEqual(h.range, { start: { line: 1, character: 5 }, end: { line: 1, character: 6 } });
      assert.match(h.contents.value, /`\u00a9\u00bf\ud83d\ude00 1`/);
    } },
  { name: "a Latin-1 file: one unit a byte, no line cut that the program does not cut",
    disk: Buffer.from(`#define N 1\n${"\xe9".repeat(200)}\n\xe9 N\n`, "latin1"), text: `#define N 1\n${"\xe9".repeat(200)}\n\xe9 N\n`, line: 2, character: 2,
    expect: (h, ds) => {
      assert.deepEqual(h.range, { start: { line: 2, character: 2 }, end: { line: 2, character: 3 } });
      assert.deepEqual(warnings(ds), []);
    } },
  { name: "a UTF-8 file the editor was told to read as Latin-1: one unit a byte", disk: Buffer.from("#define N 1\n\xc3\xa9 N\n", "latin1"),
    text: "#define N 1\n\u00c3\u00a9 N\n", line: 1, character: 3,
    expect: (h) => assert.deepEqual(h.range, { start: { line: 1, character: 3 }, end: { line: 1, character: 4 } }) },
];
for (const c of unitCases) {
  test(`units: ${c.name}`, () => session({ files: { "a.src": c.disk }, open: ["a.src"], texts: c.text !== undefined ? { "a.src": c.text } : {} }, async (s) => {
    const hover = await s.client.request("textDocument/hover", { textDocument: { uri: s.uri("a.src") }, position: { line: c.line, character: c.character } });
    c.expect(hover, s.first);
  }));
}

test("line lengths of an unsaved buffer are the buffer's, not the disk's", () => session({
  files: { "a.src": lines("#define A 1", "#ifdef U", "x", "#endif") }, open: ["a.src"],
  texts: { "a.src": lines("#define A 12345", "#ifdef U", "xyz", "#endif") },
}, async (s) => {
  assert.equal(s.first.find((d) => d.severity === Hint).range.end.character, 3);
  const symbols = await s.client.request("textDocument/documentSymbol", { textDocument: { uri: s.uri("a.src") } });
  assert.equal(symbols[0].range.end.character, "#define A 12345".length);
}));

// A file whose bytes are no UTF-8: when the editor shows it as UTF-8 the server says which encoding
// to reopen it in, once; shown in that encoding, it says nothing.
const notUtf8Cases = [
  { name: "Latin-1 bytes shown as UTF-8", bytes: Buffer.from("{ Caf\xe9 }\nx\n", "latin1"), encoding: "utf8", said: /a\.src is not UTF-8 but shown as UTF-8: its bytes read as Latin-1 \(ISO 8859-1\)/ },
  { name: "windows-1252 bytes shown as UTF-8", bytes: Buffer.from("{ \x93quoted\x94 }\nx\n", "latin1"), encoding: "utf8", said: /its bytes read as windows-1252/ },
  { name: "Latin-1 bytes shown as Latin-1", bytes: Buffer.from("{ Caf\xe9 }\nx\n", "latin1"), encoding: "latin1", said: null },
  { name: "UTF-8 bytes", bytes: Buffer.from("{ Caf\u00e9 }\nx\n", "utf8"), encoding: "utf8", said: null },
];
for (const c of notUtf8Cases) {
  test(`not UTF-8: ${c.name}`, () => session({
    files: { "a.src": c.bytes }, open: ["a.src"], texts: { "a.src": c.encoding === "utf8" ? new TextDecoder().decode(c.bytes) : c.bytes.toString("latin1") },
  }, async (s) => {
    await s.client.request("textDocument/hover", { textDocument: { uri: s.uri("a.src") }, position: { line: 0, character: 0 } });
    const said = s.client.messages.filter((m) => /not UTF-8/.test(m.message));
    if (!c.said) return assert.deepEqual(said, []);
    assert.equal(said.length, 1);
    assert.equal(said[0].type, Warning);
    return assert.match(said[0].message, c.said);
  }));
}

// A workspace of two folders, each with its own settings (asked for with its URI): each file is run in
// its own folder, with that folder's arguments, its names relative to that folder.
test("several workspace folders: each its own root and settings; folders added and removed", async () => {
  const root = workspace({ "one/x.src": region, "one/defs.src": lines("#define DEBUG"), "two/x.src": region, "two/defs.src": "" });
  const one = path.join(root, "one");
  const two = path.join(root, "two");
  const asked = [];
  const client = new Client({ root: one, folders: [one, two], capabilities: { workspace: { configuration: true, workspaceFolders: true } },
    configuration: (item) => {
      asked.push(item.scopeUri);
      return item.scopeUri === uriOf(one) ? { arguments: "defs.src x.src" } : { arguments: "x.src" };
    } });
  const stop = setTimeout(() => client.child.kill(), 28000);
  try {
    const init = await client.initialized;
    assert.deepEqual(init.capabilities.workspace.workspaceFolders, { supported: true, changeNotifications: true });
    await client.open(path.join(one, "x.src"), region);
    await client.open(path.join(two, "x.src"), region);
    assert.deepEqual(faded(await client.published(path.join(one, "x.src"))), [], "one/x.src after one/defs.src, which defines DEBUG");
    assert.deepEqual(faded(await client.published(path.join(two, "x.src"))), ["1-2"], "two/x.src with two's arguments");
    assert.ok(asked.includes(uriOf(one)) && asked.includes(uriOf(two)), `settings asked for each folder: ${asked}`);
    // Folder two removed: its file now belongs to folder one, with one's arguments (x.src there is one's).
    const before = client.log.length;
    client.notify("workspace/didChangeWorkspaceFolders", { event: { added: [], removed: [{ uri: uriOf(two), name: "two" }] } });
    await client.until((c) => c.log.slice(before).some((p) => p.uri === uriOf(path.join(two, "x.src"))));
    const hover = await client.request("textDocument/hover", { textDocument: { uri: uriOf(path.join(two, "x.src")) }, position: { line: 0, character: 0 } });
    assert.match(hover.contents.value, /left-out region/, "two/x.src analysed alone in folder one");
    assert.equal(await client.close(), 0);
  } finally {
    clearTimeout(stop);
    if (client.child.exitCode === null) client.child.kill();
    fs.rmSync(root, { recursive: true, force: true });
  }
});

// An editor may write a path's URI with other escapes than the server would (neovim: %c3%a9 for é,
// where pathToFileURL gives %C3%A9): it is the same file, and its unsaved text is what the run reads.
test("a file opened by a URI escaped in small letters: its unsaved text is what the run reads", () => session({
  files: { "dé/b.src": region, "dé/a.src": lines("x") }, open: ["dé/a.src"],
}, async (s) => {
  const uri = s.uri("dé/b.src").replace(/%[0-9A-F]{2}/g, (e) => e.toLowerCase());
  assert.notEqual(uri, s.uri("dé/b.src"));
  const published = (pred) => s.client.until((c) => { const p = c.diagnostics.get(uri); return p && pred(p) ? p : null; });
  s.client.notify("textDocument/didOpen", { textDocument: { uri, languageId: "kond", version: 1, text: region } });
  assert.deepEqual(faded((await published((p) => p.version === 1)).diagnostics), ["1-2"]);
  s.client.notify("textDocument/didChange", { textDocument: { uri, version: 2 }, contentChanges: [{ text: lines("#define DEBUG") + region }] });
  assert.deepEqual(faded((await published((p) => p.version === 2)).diagnostics), []);
}));

test("a file closed: its diagnostics are cleared", () => session({
  files: { "a.src": region, "b.src": region }, open: ["a.src", "b.src"],
}, async (s) => {
  assert.deepEqual(faded(s.first), ["1-2"]);
  s.client.notify("textDocument/didClose", { textDocument: { uri: s.uri("a.src") } });
  const cleared = await s.client.until((c) => { const p = c.diagnostics.get(s.uri("a.src")); return p && p.diagnostics.length === 0 ? p : null; });
  assert.deepEqual(cleared.diagnostics, []);
}));

test("a file closed and opened again at once, under arguments that cannot start: its error is sent again", () => session({
  files: { "a.src": "x\n" }, open: ["a.src"],
  get settings() { return { rules: "dos", arguments: `${"-D X ".repeat(Math.ceil(limits.dosTail / 5) + 1)}a.src` }; },
}, async (s) => {
  assert.match(s.first[0].message, /cannot start/);
  s.client.notify("textDocument/didClose", { textDocument: { uri: s.uri("a.src") } });
  await s.client.open(s.file("a.src"), "x\n");
  assert.match((await s.client.published(s.file("a.src")))[0].message, /cannot start/);
}));

test("one edit: only the edited file is published again", () => session({
  files: { "a.src": region, "b.src": region, "c.src": region }, open: ["a.src", "b.src", "c.src"],
}, async (s) => {
  await s.client.published(s.file("b.src"));
  await s.client.published(s.file("c.src"));
  const before = s.client.log.length;
  s.client.change(s.file("b.src"), lines("x"));
  assert.deepEqual(await s.client.published(s.file("b.src")), []);
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.deepEqual(s.client.log.slice(before).map((p) => path.basename(url.fileURLToPath(p.uri))), ["b.src"]);
}));

test("files watched: registered when the client can, and a change on disk analysed again", () => session({
  files: { "a.src": lines("#define DEBUG"), "b.src": region }, open: ["b.src"], settings: { arguments: "a.src b.src" },
  capabilities: { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } },
}, async (s) => {
  assert.deepEqual(faded(s.first), []);
  const registered = await s.client.until((c) => c.registrations.find((r) => r.method === "workspace/didChangeWatchedFiles"));
  assert.ok(registered.registerOptions.watchers.length > 0);
  const before = s.client.log.length;
  fs.writeFileSync(s.file("a.src"), lines("#define OTHER"));
  s.client.notify("workspace/didChangeWatchedFiles", { changes: [{ uri: s.uri("a.src"), type: 2 }] });
  const again = await s.client.until((c) => c.log.length > before && c.log[c.log.length - 1].diagnostics);
  assert.deepEqual(faded(again), ["1-2"]);
}));

test("a client that cannot register watchers is not asked to", () => session({
  files: { "a.src": region }, open: ["a.src"],
}, async (s) => {
  await s.client.request("textDocument/hover", { textDocument: { uri: s.uri("a.src") }, position: { line: 0, character: 0 } });
  assert.deepEqual(s.client.registrations, []);
}));

test("hovers in the client's content format: plain text for a client that reads only that", () => session({
  files: { "a.src": region }, open: ["a.src"],
  capabilities: { textDocument: { hover: { contentFormat: ["plaintext"] } } },
}, async (s) => {
  const hover = await s.client.request("textDocument/hover", { textDocument: { uri: s.uri("a.src") }, position: { line: 0, character: 0 } });
  assert.equal(hover.contents.kind, "plaintext");
  assert.match(hover.contents.value, /^starts a left-out region/);
  assert.doesNotMatch(hover.contents.value, /\*\*|`/);
}));

// The server's own command line: what it says and how it ends.
const { spawnSync } = require("child_process");
const commandLineCases = [
  { name: "--help: the synopsis, then the version on a line of its own", args: ["--help"],
    expect: (r) => { assert.equal(r.status, 0); assert.match(r.stdout, /^usage: kond-lsp \[--stdio\]\n/); assert.match(r.stdout, /\(man kond-lsp\)\.\nkond-lsp [^\n]+\n$/); } },
  { name: "an unknown option: said on standard error with the synopsis, status 2", args: ["--bogus"],
    expect: (r) => { assert.equal(r.status, 2); assert.equal(r.stdout, ""); assert.match(r.stderr, /^kond-lsp: unknown option --bogus\nusage: kond-lsp \[--stdio\]\n/); } },
  { name: "an unknown option after --stdio", args: ["--stdio", "-x"], expect: (r) => { assert.equal(r.status, 2); assert.match(r.stderr, /unknown option -x/); } },
];
for (const c of commandLineCases) {
  test(`command line: ${c.name}`, () => c.expect(spawnSync(process.execPath, [serverCommand()[0], ...c.args], { encoding: "utf8", input: "", timeout: 20000 })));
}

// Hostile input, as bytes on the server's standard input: each case is answered as the protocol says
// and leaves the server answering. A message is {json, length (a wrong Content-Length)} or {bytes}.
const init = (id = 1, root = null) => ({ json: { jsonrpc: "2.0", id, method: "initialize", params: { processId: null, rootUri: root, capabilities: {} } } });
const request = (id, method, params) => ({ json: { jsonrpc: "2.0", id, method, params } });
const notice = (method, params) => ({ json: { jsonrpc: "2.0", method, params } });
const end = [request(90, "shutdown"), { wait: /"id":90,/ }, notice("exit")];
const open = (uri, text) => notice("textDocument/didOpen", { textDocument: { uri, languageId: "kond", version: 1, text } });
const hoverOf = (id, uri) => request(id, "textDocument/hover", { textDocument: { uri }, position: { line: 0, character: 0 } });
const answered = (out, id) => new RegExp(`"id":${id},"result":\\{`).test(out);
const hostileCases = [
  { name: "a request before initialize: -32002, and initialize still works",
    messages: () => [hoverOf(1, "file:///x"), init(2), ...end], expect: (out) => { assert.match(out, /"id":1,"error":\{"code":-32002/); assert.match(out, /"id":2,"result":\{"capabilities"/); } },
  { name: "a request after shutdown: -32600",
    messages: () => [init(), request(2, "shutdown"), hoverOf(3, "file:///x"), { wait: /"id":3,/ }, notice("exit")], expect: (out) => assert.match(out, /"id":3,"error":\{"code":-32600/) },
  { name: "a number as a document's uri: the next file still answered",
    messages: (root) => [init(1, uriOf(root)), open(5, "x\n"), open(uriOf(path.join(root, "a.src")), region), hoverOf(3, uriOf(path.join(root, "a.src"))), { wait: /"id":3,/ }, ...end],
    expect: (out) => assert.ok(answered(out, 3), out) },
  { name: "a document without its text: the next file still answered",
    messages: (root) => [init(1, uriOf(root)), notice("textDocument/didOpen", { textDocument: { uri: uriOf(path.join(root, "b.src")), version: 1 } }),
      open(uriOf(path.join(root, "a.src")), region), hoverOf(3, uriOf(path.join(root, "a.src"))), { wait: /"id":3,/ }, ...end],
    expect: (out) => assert.ok(answered(out, 3), out) },
  { name: "a hover whose position is no number: an error, and the next still answered",
    messages: (root) => [init(1, uriOf(root)), open(uriOf(path.join(root, "a.src")), region),
      request(3, "textDocument/hover", { textDocument: { uri: uriOf(path.join(root, "a.src")) }, position: { line: "x" } }), hoverOf(4, uriOf(path.join(root, "a.src"))), { wait: /"id":4,/ }, ...end],
    expect: (out) => { assert.match(out, /"id":3,"(error|result)"/); assert.ok(answered(out, 4), out); } },
  { name: "a Content-Length too long: recovered at the next header",
    messages: () => [init(), { json: request(2, "shutdown").json, length: +25 }, notice("exit")], expect: (out, code) => { assert.match(out, /"id":2,"result":null/); assert.equal(code, 0); } },
  { name: "a Content-Length too short: recovered at the next header",
    messages: () => [init(), { json: request(2, "shutdown").json, length: -6 }, notice("exit")], expect: (out, code) => { assert.match(out, /"id":2,"result":null/); assert.equal(code, 0); } },
  { name: "a text that holds the words of a header: read whole, by its Content-Length",
    messages: (root) => [init(1, uriOf(root)), open(uriOf(path.join(root, "a.src")), `#ifdef U\r\nContent-Length: 12\r\n\r\n{"id":7}\r\n#endif\r\n`),
      hoverOf(3, uriOf(path.join(root, "a.src"))), { wait: /"id":3,/ }, ...end],
    expect: (out) => { assert.ok(answered(out, 3), out); assert.match(out, /starts a left-out region/); assert.doesNotMatch(out, /-32700/); } },
  { name: "a text that holds the words of a header, its message cut after them: read whole",
    messages: (root) => {
      const text = `#ifdef U\nWriteLn('Content-Length: ', n);\n#endif\n`;
      const body = JSON.stringify(open(uriOf(path.join(root, "a.src")), text).json);
      const cut = Buffer.byteLength(body.slice(0, body.indexOf("Content-Length: ") + 16));
      const bytes = Buffer.concat([Buffer.from(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n`), Buffer.from(body)]);
      const at = bytes.length - Buffer.byteLength(body) + cut;
      return [init(1, uriOf(root)), { wait: /"id":1,/ }, { bytes: bytes.subarray(0, at) }, { pause: 300 }, { bytes: bytes.subarray(at) },
        hoverOf(3, uriOf(path.join(root, "a.src"))), { wait: /"id":3,/ }, ...end];
    },
    expect: (out) => { assert.ok(answered(out, 3), out); assert.match(out, /starts a left-out region/); assert.doesNotMatch(out, /-32700/); } },
  { name: "bytes that are no message before one: skipped",
    messages: () => [init(), { bytes: "garbage\r\n" }, ...end], expect: (out, code) => { assert.match(out, /"id":90,"result":null/); assert.equal(code, 0); } },
  { name: "a huge Content-Length with a short body: dropped, and the stream goes on",
    messages: (root) => [init(1, uriOf(root)), { bytes: 'Content-Length: 99999999999\r\n\r\n{"jsonrpc":"2.0","id":4,"method":"textDocument/hov' },
      open(uriOf(path.join(root, "a.src")), region), hoverOf(5, uriOf(path.join(root, "a.src"))), { wait: /"id":5,/ }, ...end],
    expect: (out, code) => { assert.ok(answered(out, 5), out); assert.doesNotMatch(out, /"id":4,/); assert.equal(code, 0); } },
  { name: "100 MB of bytes with no header: skipped (in linear time: within the case's 30 s), the next request answered",
    messages: () => [init(), { bytes: Buffer.alloc(100e6, "x") }, ...end], expect: (out, code) => { assert.match(out, /"id":90,"result":null/); assert.equal(code, 0); } },
  { name: "\"Content-Length:\" and 10 MB with no empty line: no header, the next request answered",
    messages: () => [init(), { bytes: "Content-Length: 12\r\n" }, { bytes: Buffer.alloc(10e6, "x") }, ...end],
    expect: (out, code) => { assert.match(out, /"id":90,"result":null/); assert.equal(code, 0); } },
  { name: "a batch array: -32600, and the next request answered",
    messages: () => [init(), { json: [request(2, "shutdown").json] }, ...end],
    expect: (out) => { assert.match(out, /"id":null,"error":\{"code":-32600,"message":"a batch of messages is not taken/); assert.match(out, /"id":90,"result":null/); } },
  { name: "a body that is JSON but no object: -32600", messages: () => [init(), { json: 5 }, ...end],
    expect: (out) => { assert.match(out, /"id":null,"error":\{"code":-32600/); assert.match(out, /"id":90,"result":null/); } },
  { name: "a method that is no string: -32600 with the request's id", messages: () => [init(), request(2, 5, {}), ...end],
    expect: (out) => { assert.match(out, /"id":2,"error":\{"code":-32600,"message":"a message's method is a string"/); assert.match(out, /"id":90,"result":null/); } },
  { name: "a message with neither a method nor a result: -32600", messages: () => [init(), { json: { jsonrpc: "2.0", id: 3 } }, ...end],
    expect: (out) => assert.match(out, /"id":3,"error":\{"code":-32600/) },
  { name: "params: null: -32602 in words, and a notification with them dropped",
    messages: (root) => [init(1, uriOf(root)), notice("textDocument/didOpen", null), request(2, "textDocument/hover", null),
      request(3, "workspace/executeCommand", 7), { wait: /"id":3,/ }, ...end],
    expect: (out) => {
      assert.match(out, /"id":2,"error":\{"code":-32602,"message":"the params of textDocument\/hover are an object or an array, not null"/);
      assert.match(out, /"id":3,"error":\{"code":-32602,"message":"the params of workspace\/executeCommand are an object or an array, not number"/);
      assert.doesNotMatch(out, /TypeError|Cannot read|undefined/);
    } },
  { name: "shutdown with params: null, as some clients send it: answered", messages: () => [init(), request(2, "shutdown", null), { wait: /"id":2,/ }, notice("exit", null)],
    expect: (out, code) => { assert.match(out, /"id":2,"result":null/); assert.equal(code, 0); } },
  { name: "a second initialize: -32600, and the settings of the first kept",
    messages: (root) => [{ json: { ...init(1, uriOf(root)).json, params: { ...init(1, uriOf(root)).json.params, initializationOptions: { arguments: "-D DEBUG a.src" } } } },
      init(2, uriOf(root)), open(uriOf(path.join(root, "a.src")), region), hoverOf(3, uriOf(path.join(root, "a.src"))), { wait: /"id":3,/ }, ...end],
    expect: (out) => {
      assert.match(out, /"id":2,"error":\{"code":-32600,"message":"the server is initialized already/);
      assert.match(out, /"id":3,"result":\{[^}]*the region stays in/, "the hover of line 1 says the region stays in, as -D DEBUG makes it");
    } },
  { name: "the end of the input without shutdown ends the server with 1",
    messages: () => [init()], expect: (out, code) => assert.equal(code, 1) },
  { name: "the end of the input after shutdown ends it with 0",
    messages: () => [init(), request(2, "shutdown")], expect: (out, code) => assert.equal(code, 0) },
  { name: "--stdio and the editor's process id, as VS Code passes them", args: ["--stdio", `--clientProcessId=${process.pid}`],
    messages: () => [init(), ...end], expect: (out, code) => { assert.match(out, /"id":1,"result":\{"capabilities"/); assert.equal(code, 0); } },
  { name: "the editor's process id as an argument of its own", args: ["--clientProcessId", `${process.pid}`],
    messages: () => [init(), ...end], expect: (out, code) => { assert.match(out, /"id":1,"result":\{"capabilities"/); assert.equal(code, 0); } },
  { name: "started without --stdio: it speaks on its standard streams all the same", args: [],
    messages: () => [init(), ...end], expect: (out, code) => { assert.match(out, /"id":1,"result":\{"capabilities"/); assert.equal(code, 0); } },
];
for (const c of hostileCases) {
  test(`hostile input: ${c.name}`, async () => {
    const root = workspace({ "a.src": region });
    try {
      const { code, out, err, signal } = await raw(c.messages(root), c.args);
      try {
        c.expect(out, code);
      } catch (e) {
        // What the server said on its standard error, and how it ended, beside the failure.
        e.message += `\n(the server ended with ${signal || code}; its standard error: ${JSON.stringify(err)})`;
        throw e;
      }
    } finally {
      fs.rmSync(root, { recursive: true, force: true });
    }
  });
}

// The server's reader on a stream cut into chunks anywhere: the same messages and errors as from the
// stream in one piece. (A pipe cuts where it will: a body holding the words of a header, as source
// texts do, cut after them once dropped the message, and a file's diagnostics never came.)
const { MessageReader } = require("../server/reader");
const { EventEmitter } = require("events");
const framed = (value, off = 0) => {
  const body = Buffer.from(typeof value === "string" ? value : JSON.stringify(value));
  return Buffer.concat([Buffer.from(`Content-Length: ${body.length + off}\r\n\r\n`), body]);
};
const didOpen = (text) => ({ jsonrpc: "2.0", method: "textDocument/didOpen", params: { textDocument: { uri: "file:///w/a.pp", languageId: "kond", version: 1, text } } });
const shutdown = { jsonrpc: "2.0", id: 2, method: "shutdown" };
// Reads the chunks: [the messages' methods, the number of errors].
function readChunks(chunks) {
  const stream = new EventEmitter();
  const reader = new MessageReader(stream);
  const got = [];
  let faults = 0;
  reader.onError(() => { faults += 1; });
  reader.listen((m) => got.push(m.method));
  for (const chunk of chunks) stream.emit("data", chunk);
  return [got, faults];
}
const readerCases = [
  { name: "a text that holds the words of a header, as a Pascal source writes them",
    bytes: Buffer.concat([framed(didOpen("  // WriteLn('Content-Length: ', BytesToRead);\r\n")), framed(shutdown)]),
    read: [["textDocument/didOpen", "shutdown"], 0] },
  { name: "a text that holds a whole header and a body",
    bytes: Buffer.concat([framed(didOpen('#ifdef U\r\nContent-Length: 12\r\n\r\n{"id":7}\r\n#endif\r\n')), framed(shutdown)]),
    read: [["textDocument/didOpen", "shutdown"], 0] },
  { name: "a text that holds the words of a header with blanks and digits, at its end",
    bytes: Buffer.concat([framed(didOpen("x Content-Length:  \t 123")), framed(shutdown)]), read: [["textDocument/didOpen", "shutdown"], 0] },
  { name: "a Content-Length too long: the message, recovered at the next header",
    bytes: Buffer.concat([framed(shutdown, 25), framed(didOpen("x\n"))]), read: [["shutdown", "textDocument/didOpen"], 0] },
  { name: "a huge Content-Length with a short body: dropped, the next message read",
    bytes: Buffer.concat([Buffer.from('Content-Length: 99999999999\r\n\r\n{"jsonrpc":"2.0","id":4,"method":"textDocument/hov'), framed(shutdown)]),
    read: [["shutdown"], 1] },
];
for (const c of readerCases) {
  nodeTest(`reader, cut anywhere: ${c.name}`, () => {
    assert.deepEqual(readChunks([c.bytes]), c.read, "in one piece");
    for (let cut = 1; cut < c.bytes.length; cut++) {
      assert.deepEqual(readChunks([c.bytes.subarray(0, cut), c.bytes.subarray(cut)]), c.read, `cut after byte ${cut}`);
    }
    const bytes = Array.from(c.bytes, (b) => Buffer.from([b]));
    assert.deepEqual(readChunks(bytes), c.read, "a byte at a time");
  });
}
nodeTest("reader: a 4 MB text full of the words of a header, cut before its end, read whole (in time linear in its length: "
  + "within the case's 30 s, where a search from each of the words again takes minutes)", () => {
  const bytes = framed(didOpen("content-length: x Content-Length: 1 ".repeat(110000)));
  const start = Date.now();
  for (const cut of [65536, bytes.length - 1000]) {
    assert.deepEqual(readChunks([bytes.subarray(0, cut), bytes.subarray(cut)]), [["textDocument/didOpen"], 0], `cut after byte ${cut}`);
  }
  assert.ok(Date.now() - start < 30000, `read in ${Date.now() - start} ms`);
});

nodeTest.describe("kond-lsp over the protocol", { concurrency: Cases }, () => {
  for (const [name, fn] of cases) nodeTest(name, { timeout: 30000 }, fn);
});
