// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The editor's compile (kond.compile) over the protocol: node --test lsp/test/compile_editor_test.js
// (the bundle KOND_LSP names, or the tree's server on KOND_WEB_BUILD; fpc from KOND_FPC or the path).
// A save runs the compiler on the saved file's output; its messages come on the sources.
"use strict";

const nodeTest = require("node:test");
const test = (name, fn) => nodeTest(name, { timeout: 60000 }, fn);
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { Client, uriOf } = require("./client");

const fpc = process.env.KOND_FPC || "fpc";
const lines = (...l) => l.join("\n") + "\n";
// The server's temporary folders go into one of the test's own, to see that none is left.
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "kond-compile-tmp-"));
process.env.TMPDIR = tmp;
nodeTest.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

// A program with errors after a replaced name and on lines that a #define line and a left-out region
// moved.
const example = fs.readFileSync(path.join(__dirname, "workspace", "compile.src"), "latin1");

async function session({ files, settings, open, write }, check) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-compile-ws-"));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(root, name), text, { mode: name.endsWith(".sh") ? 0o755 : 0o644 });
  if (write) write(root);
  const client = new Client({ root, initializationOptions: settings });
  const shown = [];
  const logged = [];
  client.connection.onNotification("window/showMessage", (m) => {
    shown.push(m);
    client.wake();
  });
  client.connection.onNotification("window/logMessage", (m) => logged.push(m.message));
  try {
    const file = path.join(root, open);
    await client.open(file, fs.readFileSync(file, "utf8"));
    await client.published(file);
    const save = () => client.notify("textDocument/didSave", { textDocument: { uri: uriOf(file) } });
    await check({ client, root, file, save, shown, logged, of: (n) => path.join(root, n) });
    assert.equal(await client.close(), 0);
  } finally {
    if (client.child.exitCode === null) client.child.kill();
    fs.rmSync(root, { recursive: true, force: true });
  }
  assert.deepEqual(fs.readdirSync(tmp), [], "the compile's folder is removed");
}

// The diagnostics of a file from the compiler (its source is the command's program name).
const fromCompiler = (client, file, source) => {
  const p = client.diagnostics.get(uriOf(file));
  const ds = p ? p.diagnostics.filter((d) => d.source === source) : [];
  return ds.length ? ds : null;
};
const { ended } = require("./ended");
const at = (d) => [d.range.start.line, d.range.start.character, d.severity, d.message];

test("a save shows the compiler's errors at the source's lines and columns, beside KOND's own", async () => {
  await session({ files: { "main.src": example }, settings: { arguments: "main.src", compile: `"${fpc}" -vew` }, open: "main.src" },
    async ({ client, file, save, logged }) => {
      save();
      const ds = await client.until((c) => fromCompiler(c, file, path.basename(fpc)));
      assert.deepEqual(ds.map(at), [
        [4, 20, 1, "Identifier not found \"Missing\""],
        [4, 27, 1, "Illegal expression"],
        [9, 10, 1, "Identifier not found \"Hed\""],
        [10, 0, 1, "There were 3 errors compiling module, stopping"]]);
      assert.deepEqual(ds[0].range.end, { line: 4, character: 27 }, "the range holds the word");
      const own = client.diagnostics.get(uriOf(file)).diagnostics.filter((d) => d.source === "kond");
      assert.ok(own.some((d) => d.range.start.line === 7), "KOND's left-out region stays");
      assert.ok(logged.includes("Compiling main.PAS"), `the lines that are no message are in the log: ${logged}`);
    });
});

test("the command kond.compile, and messages about a unit on the unit's source", async () => {
  const files = {
    "util.src": lines("unit util;", "interface", "#define GREETING 'hello'", "function Greet: string;", "implementation",
      "function Greet: string;", "begin", "  Greet := GREETING + Oops;", "end;", "end."),
    "main.src": lines("program Main;", "uses util;", "begin", "  WriteLn(Greet);", "end."),
  };
  await session({ files, settings: { arguments: "-E pas util.src main.src", compile: [fpc, "-vew"] }, open: "main.src" },
    async ({ client, of }) => {
      const answer = await client.request("workspace/executeCommand", { command: "kond.compile", arguments: [uriOf(of("main.src"))] });
      assert.equal(answer.messages, 2);
      assert.notEqual(answer.status, 0);
      const ds = await client.until((c) => fromCompiler(c, of("util.src"), path.basename(fpc)));
      assert.deepEqual(ds.map(at), [[7, 22, 1, "Identifier not found \"Oops\""], [9, 0, 1, "There were 1 errors compiling module, stopping"]]);
    });
});

test("a warning and a note have their severities", async () => {
  const files = { "h.src": lines("#define START 0", "program P;", "procedure Q;", "var unusedthing: Integer;", "    y: Integer;", "begin",
    "  WriteLn(START + y);", "end;", "begin", "  Q;", "end.") };
  await session({ files, settings: { compile: `"${fpc}" -vewn` }, open: "h.src" }, async ({ client, of }) => {
    const answer = await client.request("workspace/executeCommand", { command: "kond.compile", arguments: [uriOf(of("h.src"))] });
    assert.equal(answer.status, 0);
    const ds = await client.until((c) => fromCompiler(c, of("h.src"), path.basename(fpc)));
    assert.deepEqual(ds.map(at), [[6, 18, 2, "Local variable \"y\" does not seem to be initialized"],
      [3, 4, 3, "Local variable \"unusedthing\" not used"]]);
  });
});

test("a newer save stops the compile under way", async () => {
  const files = { "main.src": example, "cc.sh": "" };
  await session({ files, settings: { compile: "", compileTimeLimit: 50 }, open: "main.src" }, async ({ client, root, save, of }) => {
    const pid = path.join(root, "pid");
    // The first compile hangs; the second says where it was.
    fs.writeFileSync(of("cc.sh"), lines("#!/bin/sh", `if [ ! -e '${pid}' ]; then echo $$ > '${pid}'; exec sleep 60; fi`,
      "echo \"$1(2,3) Warning: the second\""));
    client.notify("workspace/didChangeConfiguration", { settings: { kond: { compile: of("cc.sh") } } });
    save();
    // The compile under way sends nothing: the file it writes is looked for now and then.
    while (!(fs.existsSync(pid) && fs.readFileSync(pid, "utf8").trim())) await new Promise((resolve) => setTimeout(resolve, 50));
    const first = Number(fs.readFileSync(pid, "utf8"));
    save();
    const ds = await client.until((c) => fromCompiler(c, of("main.src"), "cc.sh"));
    assert.deepEqual(ds.map(at), [[2, 2, 2, "the second"]]);
    await ended(first);
  });
});

test("a compiler that hangs ends at the time limit, a missing one is one message", async () => {
  const files = { "main.src": example, "hang.sh": lines("#!/bin/sh", "exec sleep 60") };
  await session({ files, settings: { compileTimeLimit: 1 }, open: "main.src" }, async ({ client, save, shown, of }) => {
    client.notify("workspace/didChangeConfiguration", { settings: { kond: { compile: of("hang.sh") } } });
    save();
    await client.until(() => shown.length === 1);
    assert.equal(shown[0].type, 1);
    assert.equal(shown[0].message, `kond.compile: the compiler ${of("hang.sh")} took longer than 1 seconds: it is stopped`);
    client.notify("workspace/didChangeConfiguration", { settings: { kond: { compile: "kond-no-such-compiler -vew" } } });
    save();
    await client.until(() => shown.length === 2);
    assert.equal(shown[1].message, "kond.compile: the compiler kond-no-such-compiler cannot be started: no such program");
  });
});

test("with kond.compile empty a save runs nothing", async () => {
  await session({ files: { "main.src": example }, settings: {}, open: "main.src" }, async ({ client, of }) => {
    const answer = await client.request("workspace/executeCommand", { command: "kond.compile", arguments: [uriOf(of("main.src"))] });
    assert.equal(answer.problem, "kond.compile is not set");
  });
});

// The project of project.js: kond.arguments name the program, a unit and the include; the other unit
// lies beside them. A save of the unit no argument names compiles the program, and every file's
// message stands on it.
const { writeProject, Folder, Arguments } = require("./project");
const quoted = (args) => args.map((a) => (/\s/.test(a) ? `"${a}"` : a)).join(" ");
test("a project: a save of a unit compiles the program, each file's message on its line and column", async () => {
  let project;
  await session({ files: {}, write: (root) => { project = writeProject(root, "main.src"); },
    settings: { arguments: quoted(Arguments), compile: `"${fpc}" -vewn` }, open: `${Folder}/util.src` }, async ({ client, of, save }) => {
    save();
    const name = path.basename(fpc);
    const ds = await client.until((c) => fromCompiler(c, of(`${Folder}/main.src`), name));
    const { error, notes } = project;
    assert.deepEqual(ds.filter((d) => d.severity === 1 && d.range.start.character > 0).map(at),
      [[error.line - 1, error.column - 1, 1, `Identifier not found "${error.word}"`]]);
    for (const [file, note] of Object.entries(notes)) {
      const on = await client.until((c) => fromCompiler(c, of(`${Folder}/${file}`), name));
      assert.deepEqual(on.filter((d) => d.severity === 3).map(at), [[note.line - 1, note.column - 1, 3, `Local variable "${note.word}" not used`]], file);
    }
  });
});

// A stand-in compiler: what it prints, from the project's folder.
const standIn = (root, lines) => {
  const script = path.join(root, "cc.sh");
  fs.writeFileSync(script, ["#!/bin/sh", ...lines, ""].join("\n"), { mode: 0o755 });
  return script;
};

test("messages move with unsaved edits above them and go when their line changes; a plain file of the workspace has its own", async () => {
  const files = { "main.src": example, "lr_vers.inc": "const Version = '1.0';\n" };
  await session({ files, settings: { arguments: "main.src" }, open: "main.src" }, async ({ client, root, file, save, of }) => {
    const script = standIn(root, ["echo \"$1(4,47) Error: moved\"", "echo \"$1(6,1) Error: goes\"", "echo \"lr_vers.inc(1,7) Warning: plain\"", "exit 1"]);
    client.notify("workspace/didChangeConfiguration", { settings: { kond: { arguments: "main.src", compile: script } } });
    save();
    const ds = await client.until((c) => fromCompiler(c, file, "cc.sh"));
    assert.deepEqual(ds.map(at), [[4, 20, 1, "moved"], [9, 0, 1, "goes"]]);
    assert.deepEqual((await client.until((c) => fromCompiler(c, of("lr_vers.inc"), "cc.sh"))).map(at), [[0, 6, 2, "plain"]]);
    const text = fs.readFileSync(file, "utf8").split("\n");
    client.change(file, ["// a new first line", ...text].join("\n"));
    assert.deepEqual((await client.until((c) => {
      const now = fromCompiler(c, file, "cc.sh");
      return now && now[0].range.start.line === 5 && now;
    })).map(at), [[5, 20, 1, "moved"], [10, 0, 1, "goes"]]);
    text[9] = `${text[9]} { changed }`;
    client.change(file, ["// a new first line", ...text].join("\n"));
    assert.deepEqual((await client.until((c) => {
      const now = fromCompiler(c, file, "cc.sh");
      return now && now.length === 1 && now;
    })).map(at), [[5, 20, 1, "moved"]]);
  });
});

test("a compile that fails with nothing to show says so once, with its first lines", async () => {
  await session({ files: { "main.src": example }, settings: {}, open: "main.src" }, async ({ client, root, save, shown }) => {
    const script = standIn(root, ["echo first", "echo second", "echo 'other.pas(1,2) Error: elsewhere'", "exit 2"]);
    client.notify("workspace/didChangeConfiguration", { settings: { kond: { compile: script } } });
    save();
    await client.until(() => shown.length >= 1);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(shown.length, 1);
    assert.equal(shown[0].message, `kond.compile: the compiler ${script} failed (exit status 2) with no message on an open file; it said:\n`
      + "first\nsecond\nother.pas(1,2) Error: elsewhere");
  });
});

test("no settings: a save of a unit compiles the open program that uses it, each message once", async () => {
  const files = {
    "u1.src": lines("unit u1;", "interface", "#define ONE 1", "function One: Integer;", "implementation", "function One: Integer;",
      "var unusedA: Integer;", "begin", "  One := ONE;", "end;", "end."),
    "u2.src": lines("unit u2;", "interface", "uses u1;", "function Two: Integer;", "implementation", "function Two: Integer;", "begin",
      "  Two := One + One;", "end;", "end."),
    "main.src": lines("program M;", "#define TWO Two", "uses u1, u2;", "begin", "  WriteLn(One, TWO, Oops);", "end."),
  };
  await session({ files, settings: { compile: `"${fpc}" -vewn` }, open: "u2.src" }, async ({ client, of }) => {
    await client.open(of("main.src"), files["main.src"]);
    await client.open(of("u1.src"), files["u1.src"]);
    await client.published(of("u1.src"));
    const answer = await client.request("workspace/executeCommand", { command: "kond.compile", arguments: [uriOf(of("u1.src"))] });
    assert.notEqual(answer.status, 0);
    const name = path.basename(fpc);
    assert.deepEqual((await client.until((c) => fromCompiler(c, of("main.src"), name))).filter((d) => d.severity === 1).map(at),
      [[4, 20, 1, "Identifier not found \"Oops\""], [5, 0, 1, "There were 1 errors compiling module, stopping"]]);
    assert.deepEqual(fromCompiler(client, of("u1.src"), name).map(at), [[6, 4, 3, "Local variable \"unusedA\" not used"]]);
  });
});

test("an open program beside the saved file that does not reach it is not compiled", async () => {
  const files = { "main.src": example, "other.src": lines("program Other;", "begin", "end.") };
  await session({ files, settings: { arguments: "main.src", compile: `"${fpc}" -vew` }, open: "other.src" }, async ({ client, of, logged }) => {
    await client.open(of("main.src"), files["main.src"]);
    const answer = await client.request("workspace/executeCommand", { command: "kond.compile", arguments: [uriOf(of("main.src"))] });
    assert.equal(answer.messages, 4);
    assert.ok(logged.includes("Compiling main.PAS"), logged.join("\n"));
    assert.ok(!logged.includes("Compiling other.PAS"), logged.join("\n"));
  });
});

test("a unit whose name is longer than KOND reads is said once, and the compile goes on", async () => {
  const name = "u".repeat(100);
  const files = { "main.src": lines("program M;", `uses ${name};`, "begin", "end."), [`${name}.src`]: lines(`unit ${name};`, "interface", "implementation", "end.") };
  await session({ files, settings: {}, open: "main.src" }, async ({ client, root, file, shown, logged }) => {
    const script = standIn(root, ["ls", "exit 0"]);
    client.notify("workspace/didChangeConfiguration", { settings: { kond: { compile: script } } });
    const answer = await client.request("workspace/executeCommand", { command: "kond.compile", arguments: [uriOf(file)] });
    assert.equal(answer.status, 0);
    assert.equal(shown.length, 1, JSON.stringify(shown));
    const said = /^kond\.compile: (\S+) is used, but its name is longer than the (\d+) bytes KOND reads: it is not run$/.exec(shown[0].message);
    assert.ok(said, shown[0].message);
    assert.equal(said[1], `${name}.src`);
    assert.ok(Number(said[2]) < `${name}.src`.length);
    assert.ok(logged.includes("main.PAS") && !logged.some((l) => /^u+\.pas$/i.test(l)), logged.join("\n"));
  });
});
