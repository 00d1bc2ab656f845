// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// kond-lsp --compile with Free Pascal: node --test lsp/test/compile_test.js (the bundle KOND_LSP names,
// or the tree's server on the modules of KOND_WEB_BUILD; fpc from KOND_FPC or the path). Each case
// writes its sources into a folder of its own, runs KOND and the compiler there and checks the
// compiler's messages as they come out: on the source's lines and columns.
"use strict";

const nodeTest = require("node:test");
const test = (name, fn) => nodeTest(name, { timeout: 60000 }, fn);
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");

const server = process.env.KOND_LSP || path.join(__dirname, "..", "server", "main.js");
const fpc = process.env.KOND_FPC || "fpc";
const lines = (...l) => l.join("\n") + "\n";

// Runs kond-lsp --compile ARGV in a fresh folder holding files; TMPDIR is a folder of its own, so that
// what the run leaves in it shows.
function compile(files, argv, { input = "", setup, after } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-compile-test-"));
  const tmp = path.join(root, "tmp");
  const work = path.join(root, "work");
  fs.mkdirSync(tmp);
  fs.mkdirSync(work);
  try {
    for (const [name, text] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(work, name)), { recursive: true });
      fs.writeFileSync(path.join(work, name), text);
    }
    const extra = setup ? setup(root) : {};
    const r = spawnSync(process.execPath, [server, "--compile", ...argv(extra)], { cwd: work, input,
      env: { ...process.env, TMPDIR: tmp }, encoding: "latin1", timeout: 50000 });
    return { status: r.status, stdout: r.stdout, stderr: r.stderr, left: fs.readdirSync(tmp), made: fs.readdirSync(work).sort(),
      after: after ? after(extra) : undefined };
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

const { ended } = require("./ended");

// A program with errors after a replaced name and on lines that a #define line and a left-out region
// moved.
const example = fs.readFileSync(path.join(__dirname, "workspace", "compile.src"), "latin1");

const unit = lines(
  "unit util;",
  "interface",
  "#define GREETING 'hello'",
  "function Greet: string;",
  "implementation",
  "function Greet: string;",
  "begin",
  "  Greet := GREETING + Oops;",
  "end;",
  "end.");

// The messages of a compile: the lines of the compiler's that are messages, as printed.
const messages = (out) => out.split("\n").filter((l) => / (Fatal|Error|Warning|Note|Hint): /.test(l));

const cases = [
  { name: "the example: errors after a replaced name move back, lines moved by #define and a left-out region, the end past the output",
    files: { "main.src": example }, argv: () => [`"${fpc}" -vew`, "main.src"], status: 1,
    expect: ["main.src(5,21) Error: Identifier not found \"Missing\"", "main.src(5,28) Error: Illegal expression",
      "main.src(10,11) Error: Identifier not found \"Hed\"", "main.src(11) Fatal: There were 3 errors compiling module, stopping"],
    kept: ["Compiling main.PAS", "Fatal: Compilation aborted"] },
  { name: "an error before the replaced name keeps its column",
    files: { "p.src": lines("#define LONGNAME 'a much longer value'", "program P;", "begin", "  WriteLn(Nope, LONGNAME);", "end.") },
    argv: () => [`"${fpc}" -vew`, "p.src"], status: 1, first: "p.src(4,11) Error: Identifier not found \"Nope\"" },
  { name: "an error inside the value stands at the replaced name",
    files: { "p.src": lines("#define VALUE 1 + Unknown", "program P;", "begin", "  WriteLn(VALUE);", "end.") },
    argv: () => [`"${fpc}" -vew`, "p.src"], status: 1, first: "p.src(4,11) Error: Identifier not found \"Unknown\"" },
  { name: "after a value shorter than its name the column moves on",
    files: { "p.src": lines("#define VERYLONGNAME 1", "program P;", "begin", "  WriteLn(VERYLONGNAME + Oops);", "end.") },
    argv: () => [`"${fpc}" -vew`, "p.src"], status: 1, first: "p.src(4,26) Error: Identifier not found \"Oops\"" },
  { name: "a line moved by #define lines and a left-out region, a tab one column as the compiler counts it",
    files: { "p.src": lines("#define A 1", "#define B 2", "program P;", "#ifdef C", "  x := 1;", "  y := 2;", "#endif", "begin",
      "#ifndef C", "\tWriteLn(Zed);", "#endif", "end.") },
    argv: () => [`"${fpc}" -vew`, "-D", "D", "p.src"], status: 1, first: "p.src(10,10) Error: Identifier not found \"Zed\"" },
  { name: "a unit the program uses: its messages on its own source",
    files: { "util.src": unit, "main.src": lines("program Main;", "uses util;", "begin", "  WriteLn(Greet);", "end.") },
    argv: () => [`"${fpc}" -vew`, "-E", "pas", "util.src", "main.src"], status: 1,
    expect: ["util.src(8,23) Error: Identifier not found \"Oops\"", "util.src(10) Fatal: There were 1 errors compiling module, stopping"],
    kept: ["Compiling main.pas", "Compiling util.pas"] },
  { name: "units in a folder: the names as the compiler prints them",
    files: { "sub/util.src": unit, "sub/main.src": lines("program Main;", "uses util;", "begin", "  WriteLn(Greet);", "end.") },
    argv: () => [`"${fpc}" -vew`, "-E", "pas", "sub/util.src", "sub/main.src"], status: 1,
    first: "sub/util.src(8,23) Error: Identifier not found \"Oops\"" },
  { name: "a message past the output's end is on the source's last line",
    files: { "g.src": lines("program P;", "begin", "  WriteLn('x');", "#ifdef NEVER", "end.", "#endif") },
    argv: () => [`"${fpc}" -vew`, "g.src"], status: 1, expect: ["g.src(6) Fatal: Unexpected end of file"] },
  { name: "a warning after a replaced name and a note: the compiler's status 0",
    files: { "h.src": lines("#define START 0", "program P;", "procedure Q;", "var unusedthing: Integer;", "    y: Integer;", "begin",
      "  WriteLn(START + y);", "end;", "begin", "  Q;", "end.") },
    argv: () => [`"${fpc}" -vewn`, "h.src"], status: 0,
    expect: ["h.src(7,19) Warning: Local variable \"y\" does not seem to be initialized", "h.src(4,5) Note: Local variable \"unusedthing\" not used"] },
  { name: "the prompt for another name is answered from standard input",
    files: { "main.src": example }, argv: () => [`"${fpc}" -vew`, "gone.src"], input: "main.src\n", status: 1,
    first: "main.src(5,21) Error: Identifier not found \"Missing\"",
    check: (r) => assert.ok(r.stdout.startsWith("Input file gone.src cannot be opened. Enter new filename: "), r.stdout) },
];

for (const c of cases) {
  test(c.name, () => {
    const r = compile(c.files, c.argv, { input: c.input });
    const said = messages(r.stdout);
    if (c.expect) assert.deepEqual(said, c.expect, r.stdout + r.stderr);
    if (c.first) assert.equal(said[0], c.first, r.stdout + r.stderr);
    for (const k of c.kept || []) assert.ok(r.stdout.split("\n").includes(k), `${k} is kept:\n${r.stdout}`);
    assert.equal(r.status, c.status, r.stdout + r.stderr);
    if (c.check) c.check(r);
    assert.deepEqual(r.left, [], "the temporary folder is removed");
    assert.deepEqual(r.made, Object.keys(c.files).map((n) => n.split("/")[0]).filter((n, k, all) => all.indexOf(n) === k).sort(),
      "nothing is written beside the sources");
  });
}

test("a missing compiler is one message, status 127", () => {
  const r = compile({ "main.src": example }, () => ["kond-no-such-compiler -vew", "main.src"]);
  assert.equal(r.status, 127);
  assert.equal(r.stderr, "kond-lsp: the compiler kond-no-such-compiler cannot be started: no such program\n");
  assert.equal(r.stdout, "");
  assert.deepEqual(r.left, []);
});

test("a compiler that hangs is stopped at the time limit, with what it started", async () => {
  const r = compile({ "main.src": example }, ({ script }) => ["--time-limit", "1", script, "main.src"], {
    setup(root) {
      const script = path.join(root, "hang");
      const pid = path.join(root, "pid");
      fs.writeFileSync(script, `#!/bin/sh\necho "Compiling $1"\nsleep 120 &\necho $! > '${pid}'\nwait\n`, { mode: 0o755 });
      return { script, pid };
    },
    after: ({ pid }) => Number(fs.readFileSync(pid, "utf8")),
  });
  // What the compiler started has ended too.
  assert.ok(r.after > 0);
  await ended(r.after);
  assert.equal(r.status, 124, r.stderr);
  assert.match(r.stderr, /^kond-lsp: the compiler .*hang took longer than 1 seconds: it is stopped\n$/);
  assert.equal(r.stdout, "Compiling main.PAS\n");
  assert.deepEqual(r.left, []);
});

test("the command is words, never a shell's: the output's name comes last", () => {
  const r = compile({ "main.src": example }, () => ["echo $HOME;false 'two words' `id`", "main.src"]);
  assert.equal(r.stdout, "$HOME;false two words `id` main.PAS\n");
  assert.equal(r.status, 0);
});

test("a run that ends early compiles nothing", () => {
  const r = compile({}, () => [fpc, "gone.src"]);
  assert.equal(r.stdout, "Input file gone.src cannot be opened. Enter new filename: ");
  assert.match(r.stderr, /^kond-lsp: KOND ended before its last file: the input file cannot be opened, and the prompt for another name gets no answer; nothing is compiled\n$/);
  assert.equal(r.status, 1);
});

// The compiler's other forms and names, from a stand-in that prints them: a line and no column, a
// hint, a path into the folder, a name that is no output, a line that is no message.
test("messages by any name of the output, and lines that are none, as the compiler wrote them", () => {
  const r = compile({ "main.src": example }, ({ script }) => [script, "main.src"], {
    setup(root) {
      const script = path.join(root, "say");
      fs.writeFileSync(script, [
        "#!/bin/sh",
        "echo \"$PWD/$1(4,47) Hint: by its full path\"",
        "echo \"./$1(6) Warning: by ./\"",
        "echo \"other.pas(4,47) Error: not an output\"",
        "echo \"not a message\" >&2",
        "exit 3", ""].join("\n"), { mode: 0o755 });
      return { script };
    },
  });
  assert.equal(r.stdout, lines("main.src(5,21) Hint: by its full path", "main.src(10) Warning: by ./", "other.pas(4,47) Error: not an output"));
  assert.equal(r.stderr, "not a message\n");
  assert.equal(r.status, 3);
});

test("the compiler is the one of this machine", () => {
  const r = spawnSync(fpc, ["-iV"], { encoding: "utf8" });
  assert.equal(r.status, 0, `${fpc} runs: scripts/install-deps installs fp-compiler`);
});
