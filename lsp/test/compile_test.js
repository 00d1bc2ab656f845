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
      env: { ...process.env, TMPDIR: tmp }, encoding: "utf8", timeout: 50000 });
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
const messages = (out) => out.split("\n").filter((l) => / (Fatal|Error|Warning|Note|Hint): |:\d+: (error|warning|note|hint): /.test(l));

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
  { name: "any name: a blank, quotes and a non-ASCII letter in the folder and the file",
    files: { "dé x/it's \"é\".src": lines("#define WHO 'you'", "program P;", "begin", "  WriteLn(WHO, Nope);", "end.") },
    argv: () => [`"${fpc}" -vew`, "dé x/it's \"é\".src"], status: 1, first: "dé x/it's \"é\".src(4,16) Error: Identifier not found \"Nope\"" },
  { name: "Free Pascal's -vr form, on the stream it came on",
    files: { "p.src": lines("#define LONGNAME 1", "program P;", "begin", "  WriteLn(LONGNAME + Oops);", "end.") },
    argv: () => [`"${fpc}" -vewr`, "p.src"], status: 1, stream: "stderr", first: "p.src:4:22: error: Identifier not found \"Oops\"" },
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
    const said = messages(c.stream === "stderr" ? r.stderr : r.stdout);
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

// A project: a program, a unit beside it that no argument names, a unit the arguments name, an
// include that is a KOND output and a plain include beside them, in a folder named with a blank and a
// non-ASCII letter (project.js). The compiler stops at the first file with an error: one compile per
// planted error, and the notes of every file in one.
const { writeProject, Folder } = require("./project");
function compileProject(errorIn, command, args = null) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-compile-project-"));
  const tmp = path.join(root, "tmp");
  fs.mkdirSync(tmp);
  try {
    const project = writeProject(path.join(root, "work"), errorIn);
    const before = fs.readdirSync(project.folder).sort();
    const r = spawnSync(process.execPath, [server, "--compile", command, ...(args || project.args)], { cwd: path.join(root, "work"),
      env: { ...process.env, TMPDIR: tmp }, encoding: "utf8", timeout: 50000 });
    return { ...r, project, left: fs.readdirSync(tmp), same: JSON.stringify(fs.readdirSync(project.folder).sort()) === JSON.stringify(before) };
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

for (const file of ["main.src", "util.src", "shapes.src", "defs.src"]) {
  test(`a project: the error planted in ${file} is on its line and column`, () => {
    const r = compileProject(file, `${fpc} -vew`);
    const { error } = r.project;
    assert.deepEqual(messages(r.stdout).filter((l) => l.includes(" Error: ")),
      [`${Folder}/${file}(${error.line},${error.column}) Error: Identifier not found "${error.word}"`], r.stdout + r.stderr);
    assert.equal(r.status, 1);
    assert.ok(r.same, "nothing is written beside the sources");
    assert.deepEqual(r.left, [], "the mirror is removed");
  });
}

test("a project: an include no argument names, whose .src lies beside, is run with the include's extension", () => {
  const r = compileProject("defs.src", `${fpc} -vew`, [`${Folder}/main.src`]);
  const { error } = r.project;
  assert.deepEqual(messages(r.stdout).filter((l) => l.includes(" Error: ")),
    [`${Folder}/defs.src(${error.line},${error.column}) Error: Identifier not found "${error.word}"`], r.stdout + r.stderr);
  assert.ok(r.same, "nothing is written beside the sources");
});

test("a project: each file's note on its source, the plain include found", () => {
  const r = compileProject(null, `${fpc} -vewn`);
  const notes = messages(r.stdout).filter((l) => l.includes(" Note: ")).sort();
  assert.deepEqual(notes, Object.entries(r.project.notes).map(([file, at]) =>
    `${Folder}/${file}(${at.line},${at.column}) Note: Local variable "${at.word}" not used`).sort(), r.stdout + r.stderr);
  assert.equal(r.status, 0, r.stdout + r.stderr);
  assert.doesNotMatch(r.stdout, /Cannot open|Can't find/);
});

// A real multi-unit program nobody here wrote, from Debian's fpc-source: the pasjpeg demo and the two
// units beside it, copied in at test time as KOND sources: in each a #define replaces its first
// "begin", and plant names the file whose line after it is an unknown identifier.
const pasjpeg = (fs.readdirSync("/usr/share/fpcsrc").sort().map((v) => path.join("/usr/share/fpcsrc", v, "packages/pasjpeg/examples"))
  .filter((d) => fs.existsSync(path.join(d, "demo.pas"))).pop()) || null;
function pasjpegProject(plant) {
  const files = {};
  const planted = {};
  for (const name of ["demo", "test", "example"]) {
    const text = fs.readFileSync(path.join(pasjpeg, `${name}.pas`), "latin1").split(/\r?\n/);
    const at = text.findIndex((l) => l.trim().toLowerCase() === "begin");
    text[at] = text[at].replace(/begin/i, "KONDBEGIN");
    const out = ["#define KONDBEGIN begin", ...text];
    if (plant === name) {
      out.splice(at + 2, 0, "  KondPlanted;");
      planted.line = at + 3;
    }
    files[`${name}.src`] = out.join("\n");
  }
  return { files, planted };
}
for (const plant of ["demo", "test", "example"]) {
  test(`Debian's pasjpeg demo as KOND sources: the error planted in ${plant} lands where it was planted`, { skip: !pasjpeg && "no fpc-source" }, () => {
    const { files, planted } = pasjpegProject(plant);
    const r = compile(files, () => [`${fpc} -vew`, "demo.src"]);
    assert.deepEqual(messages(r.stdout).filter((l) => l.includes(" Error: ")),
      [`${plant}.src(${planted.line},3) Error: Identifier not found "KondPlanted"`], r.stdout + r.stderr);
    assert.equal(r.status, 1);
    assert.deepEqual(r.made, Object.keys(files).sort(), "nothing is written beside the sources");
  });
}
test("Debian's pasjpeg demo as KOND sources compiles", { skip: !pasjpeg && "no fpc-source" }, () => {
  const r = compile(pasjpegProject(null).files, () => [`${fpc} -vew`, "demo.src"]);
  assert.equal(r.status, 0, r.stdout + r.stderr);
  assert.match(r.stdout, /Linking demo/);
});

// Messages are tied to outputs by their paths, from a stand-in compiler that prints them.
function sayer(lines) {
  return (root) => {
    const script = path.join(root, "say");
    fs.writeFileSync(script, ["#!/bin/sh", ...lines, ""].join("\n"), { mode: 0o755 });
    return { script, root };
  };
}
test("the file being compiled wins over a namesake, a plain file is no output of the same base name", () => {
  const a = lines("program A;", "begin", "  a;", "end.");
  const b = lines("#define X 1", "program B;", "begin", "  b;", "end.");
  const r = compile({ "a/main.src": a, "b/main.src": b, "defs.src": lines("#define Q 2", "x := Q;") }, ({ script, root }) => [script, "-E", "inc", "defs.src",
    "-E", "PAS", "a/main.src", "b/main.src"], {
    setup: sayer(["echo \"$1(3,3) Error: on b\"", "mkdir -p \"$TMPDIR/../lib\"", "echo \"$(cd \"$TMPDIR/../lib\" && pwd)/defs.inc(1,6) Error: plain\"",
      "echo \"../defs.inc(1,6) Error: the output\"", "echo \"$PWD/../a/main.PAS(3,3) Error: on a\""]),
  });
  const said = r.stdout.split("\n");
  assert.equal(said[0], "b/main.src(4,3) Error: on b");
  assert.match(said[1], /\/lib\/defs\.inc\(1,6\) Error: plain$/);
  assert.equal(said[2], "defs.src(2,6) Error: the output");
  assert.equal(said[3], "a/main.src(3,3) Error: on a");
});

test("gcc's and clang's form: with a column, without, a fatal error", () => {
  const r = compile({ "main.src": example }, ({ script }) => [script, "main.src"], {
    setup: sayer(["echo \"$1:4:47: error: with a column\"", "echo \"$1:6: warning: without\" >&2", "echo \"$1:4:47: fatal error: fatal\"",
      "echo \"$1:x: error: not a message\""]),
  });
  assert.equal(r.stdout, lines("main.src:5:21: error: with a column", "main.src:5:21: fatal error: fatal", "main.PAS:x: error: not a message"));
  assert.equal(r.stderr, "main.src:10: warning: without\n");
});

// The compiler's own exit status, whatever what it started still holds of its output.
for (const [what, start] of [["a child in its group", "sleep 30 &"], ["a child in a session of its own", "setsid sleep 30 &"]]) {
  test(`the compiler's exit status with ${what} holding its output`, async () => {
    const r = compile({ "main.src": example }, ({ script }) => ["--time-limit", "20", script, "main.src"], {
      setup: (root) => {
        const s = sayer([`${start}`, "echo $! > \"$0.pid\"", "echo \"$1(6) Warning: said\"", "exit 3"])(root);
        return s;
      },
      after: ({ script }) => Number(fs.readFileSync(`${script}.pid`, "utf8")),
    });
    try {
      assert.equal(r.status, 3, r.stderr);
      assert.equal(r.stdout, "main.src(10) Warning: said\n");
    } finally {
      try { process.kill(r.after, "SIGKILL"); } catch (e) { /* ended */ }
    }
  });
}

test("--program picks the program among the files named; a file that is none of them is said", () => {
  const unit = lines("unit u;", "interface", "implementation", "end.");
  const prog = lines("#define X 1", "program P;", "begin", "end.");
  const r = compile({ "main.src": prog, "u.src": unit }, ({ script }) => ["--program", "main.src", script, "main.src", "u.src"], {
    setup: sayer(["echo \"$1(2,1) Error: compiled\""]) });
  assert.equal(r.stdout, "main.src(3,1) Error: compiled\n");
  const last = compile({ "main.src": prog, "u.src": unit }, ({ script }) => [script, "main.src", "u.src"], {
    setup: sayer(["echo \"$1(2,1) Error: compiled\""]) });
  assert.equal(last.stdout, "u.src(2,1) Error: compiled\n", "else the last file");
  const none = compile({ "main.src": prog }, () => ["--program", "other.src", "true", "main.src"]);
  assert.equal(none.stderr, "kond-lsp: other.src is no file of the run that KOND wrote an output for: nothing to compile\n");
  assert.equal(none.status, 1);
});

test("a unit's output stands in for an old file of the name the compiler looks for", () => {
  const r = compile({ "main.src": lines("program Main;", "uses util;", "begin", "  WriteLn(Greet);", "end."), "util.src": unit,
    "util.pas": lines("unit util;", "interface", "function Greet: string;", "implementation", "function Greet: string;", "begin",
      "  Greet := 'old';", "end;", "end.") }, () => [`"${fpc}" -vew`, "main.src"]);
  assert.equal(messages(r.stdout)[0], "util.src(8,23) Error: Identifier not found \"Oops\"", r.stdout);
  assert.equal(r.status, 1);
});

// A unit found beside the program whose name is longer than a file name KOND reads: said, and the
// compiler is run all the same (it then says what it lacks).
test("a unit whose name is longer than KOND reads is said, not run", () => {
  const name = "u".repeat(100);
  const r = compile({ "main.src": lines("program M;", `uses ${name};`, "begin", "end."), [`${name}.src`]: lines(`unit ${name};`, "interface", "implementation", "end.") },
    () => ["echo", "main.src"]);
  const said = /^kond-lsp: (\S+) is used, but its name is longer than the (\d+) bytes KOND reads: it is not run$/m.exec(r.stderr);
  assert.ok(said, r.stderr);
  assert.equal(said[1], `${name}.src`);
  assert.ok(Number(said[2]) < `${name}.src`.length);
  assert.equal(r.stdout, "main.PAS\n");
  assert.deepEqual(r.made, ["main.src", `${name}.src`]);
});
