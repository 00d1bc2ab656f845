// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// A compiler's messages on the source: KOND's outputs are written into a private temporary folder, a
// compiler runs there on one of them, and each message it prints about an output line is put back on
// the input line that became it. Every position comes from the run's line records (which input line
// became each output line, where a name was replaced, its length and its value's): nothing here reads
// a directive. Columns are bytes from 1, as the compiler counts them (a tab is one column).
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn } = require("child_process");
const { endWords } = require("../../web/words.js");

// How long a compiler may take before it is stopped, in seconds, unless told otherwise.
const DefaultTimeLimit = 60;

// A message as the compiler writes it: NAME(LINE,COL) KIND: TEXT or NAME(LINE) KIND: TEXT.
const MessagePattern = /^(.+?)\((\d+)(?:,(\d+))?\) (Fatal|Error|Warning|Note|Hint): (.*)$/;

// The message of one line of the compiler's output (without its line end), or null when it is none:
// {name, line, column (null when the message gives none), kind, text}.
function parseMessage(text) {
  const m = MessagePattern.exec(text);
  if (!m) return null;
  return { name: m[1], line: Number(m[2]), column: m[3] === undefined ? null : Number(m[3]), kind: m[4], text: m[5] };
}

// A message written back in the compiler's own form.
const formatMessage = (name, line, column, kind, text) =>
  `${name}(${line}${column === null ? "" : `,${column}`}) ${kind}: ${text}`;

// A command line as words: blanks separate them, "..." and '...' hold blanks; nothing else is special
// (no variables, no patterns, no shell). An array is taken as its words already.
function wordsOf(command) {
  if (Array.isArray(command)) return command.map(String);
  const words = [];
  let word = null;
  let quote = null;
  for (const ch of String(command || "")) {
    if (quote) {
      if (ch === quote) quote = null;
      else word += ch;
    } else if (ch === '"' || ch === "'") {
      quote = ch;
      if (word === null) word = "";
    } else if (/\s/.test(ch)) {
      if (word !== null) words.push(word);
      word = null;
    } else {
      word = (word === null ? "" : word) + ch;
    }
  }
  if (quote) throw new Error(`the command ${JSON.stringify(command)} has a ${quote} that is not closed`);
  if (word !== null) words.push(word);
  return words;
}

// Which input line became each output line, from the records of a run (result of runRecords): for
// every output file the input it was last written for.
class OutputMap {
  constructor(result) {
    this.result = result;
    this.outputs = new Map();  // output name -> {input, records: the record of each output line (from 1)}
    const records = result.records;
    result.inputs.forEach((input, k) => {
      if (input.output === null || input.output === undefined) return;
      const lines = [0];
      for (let i = input.first; i < input.first + input.lines; i++) if (records.outLine[i] > 0) lines[records.outLine[i]] = i;
      this.outputs.set(input.output, { input: k, records: lines });
    });
  }

  // Where line `line` and byte column `column` (both from 1; column null for none) of the output
  // `name` stand in its input: {input, line, column, record (-1 past the output's end)}, or null for a
  // name that is no output of the run.
  locate(name, line, column) {
    const output = this.outputs.get(name);
    if (!output) return null;
    const input = this.result.inputs[output.input];
    const i = line >= 1 && line < output.records.length ? output.records[line] : -1;
    if (i < 0) return { input: output.input, line: Math.max(1, input.lines), column, record: -1 };
    return { input: output.input, line: i - input.first + 1, column: column === null ? null : this.columnIn(i, column), record: i };
  }

  // The column in the line as read of a column of its output line: before the replaced name the same,
  // inside the value that replaced it the name's first column, after it moved back by the difference
  // of the value's length and the name's.
  columnIn(i, column) {
    const records = this.result.records;
    const at = records.replacedAt[i];
    const definition = at >= 0 ? this.result.defines[records.entry[i] - 1] : null;
    if (!definition) return column;
    const offset = column - 1;
    const valueLength = definition.expanded.length;
    if (offset < at) return column;
    if (offset < at + valueLength) return at + 1;
    return column - (valueLength - definition.name.length);
  }
}

// A run's outputs written into folder (created private): each file the run created, by its name, or by
// its last part when its name leads out of the folder. Returns name -> the name written in the folder.
function writeOutputs(result, folder) {
  const placed = new Map();
  const binaryFolder = Buffer.from(folder, "utf8").toString("latin1");
  for (const name of result.created || []) {
    const bytes = result.files[name];
    if (!bytes) continue;
    let inside = path.normalize(name);
    if (path.isAbsolute(inside) || inside === ".." || inside.startsWith(`..${path.sep}`)) inside = path.basename(name);
    const full = path.join(binaryFolder, inside);
    fs.mkdirSync(Buffer.from(path.dirname(full), "latin1"), { recursive: true });
    fs.writeFileSync(Buffer.from(full, "latin1"), bytes);
    placed.set(name, inside);
  }
  return placed;
}

// A private temporary folder, and its removal.
const makeFolder = () => fs.mkdtempSync(path.join(os.tmpdir(), "kond-compile-"));
const removeFolder = (folder) => fs.rmSync(folder, { recursive: true, force: true });

// The output a name the compiler printed stands for: the name itself, the name in the folder, a path
// into the folder, or the one output whose last part it is.
function resolverOf(placed, folder) {
  const byPlace = new Map();
  for (const [name, inside] of placed) byPlace.set(inside, name);
  const binaryFolder = Buffer.from(folder, "utf8").toString("latin1");
  return (printed) => {
    if (placed.has(printed)) return printed;
    const normal = path.normalize(printed);
    if (byPlace.has(normal)) return byPlace.get(normal);
    if (path.isAbsolute(printed)) {
      const relative = path.relative(binaryFolder, printed);
      if (byPlace.has(relative)) return byPlace.get(relative);
    }
    const base = path.basename(printed);
    const same = [...byPlace.keys()].filter((inside) => path.basename(inside) === base);
    return same.length === 1 ? byPlace.get(same[0]) : null;
  };
}

// Runs words[0] with the other words (no shell) in folder, its standard input empty; each line it
// writes goes to onLine(stream, text, end) as it comes (text without its line end, end the line end).
// signal: an AbortSignal that stops it. Resolves to {status, signal, timedOut, stopped, failed}
// (failed: the error that kept it from starting).
function runCompiler(words, folder, { timeLimit = DefaultTimeLimit, onLine = () => {}, signal } = {}) {
  return new Promise((resolve) => {
    let child;
    let done = false;
    let timedOut = false;
    let stopped = false;
    const finish = (outcome) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (signal) signal.removeEventListener("abort", abort);
      resolve({ timedOut, stopped, ...outcome });
    };
    // The compiler and whatever it started: its own process group.
    const kill = () => {
      try {
        if (process.platform !== "win32") process.kill(-child.pid, "SIGKILL");
        else child.kill("SIGKILL");
      } catch (e) {
        try { child.kill("SIGKILL"); } catch (f) { /* it has ended */ }
      }
    };
    const abort = () => {
      stopped = true;
      if (child) kill();
    };
    const timer = setTimeout(() => {
      timedOut = true;
      if (child) kill();
    }, timeLimit * 1000);
    if (signal) {
      if (signal.aborted) {
        stopped = true;
        finish({ status: null, signal: null });
        return;
      }
      signal.addEventListener("abort", abort);
    }
    try {
      child = spawn(words[0], words.slice(1), { cwd: folder, stdio: ["ignore", "pipe", "pipe"], shell: false,
        detached: process.platform !== "win32", windowsHide: true });
    } catch (e) {
      finish({ status: null, signal: null, failed: e });
      return;
    }
    const reader = (stream) => {
      let pending = "";
      child[stream].on("data", (chunk) => {
        pending += chunk.toString("latin1");
        let at;
        while ((at = pending.indexOf("\n")) >= 0) {
          const line = pending.slice(0, at + 1);
          pending = pending.slice(at + 1);
          const end = line.endsWith("\r\n") ? "\r\n" : "\n";
          onLine(stream, line.slice(0, line.length - end.length), end);
        }
      });
      child[stream].on("end", () => {
        if (pending) onLine(stream, pending, "");
        pending = "";
      });
    };
    reader("stdout");
    reader("stderr");
    child.on("error", (e) => finish({ status: null, signal: null, failed: e }));
    child.on("close", (status, sig) => finish({ status, signal: sig }));
  });
}

// Why a compiler did not start, in a few words.
function startFailure(program, e) {
  const why = { ENOENT: "no such program", EACCES: "not allowed to run it" }[e && e.code] || (e && e.message) || String(e);
  return `the compiler ${program} cannot be started: ${why}`;
}

// The exit status of a compiler's outcome (a shell's: 127 not started, 124 time limit, 128 + signal).
function statusOf(outcome) {
  if (outcome.failed) return 127;
  if (outcome.timedOut) return 124;
  if (outcome.signal) return 128 + (os.constants.signals[outcome.signal] || 0);
  return outcome.status === null ? 1 : outcome.status;
}

// Compiles output `target` of a run: writes its outputs into a private folder, runs words with the
// target's name in the folder added, maps each message, removes the folder. onLine(stream, line, end,
// message) hears each line of the compiler's, the message mapped ({kind, text, input, line, column,
// record, output}, the line rewritten on the source's name) or null. Resolves to the compiler's outcome.
async function compileRun(result, words, target, options = {}) {
  const map = new OutputMap(result);
  const folder = makeFolder();
  try {
    const placed = writeOutputs(result, folder);
    const resolve = resolverOf(placed, folder);
    const onLine = (stream, text, end) => {
      const message = parseMessage(text);
      const name = message && resolve(message.name);
      const at = name !== null && name !== undefined ? map.locate(name, message.line, message.column) : null;
      if (!at) {
        (options.onLine || (() => {}))(stream, text, end, null);
        return;
      }
      const source = result.inputs[at.input].file;
      const mapped = { kind: message.kind, text: message.text, input: at.input, line: at.line, column: at.column, record: at.record, output: name };
      (options.onLine || (() => {}))(stream, formatMessage(source, at.line, at.column, message.kind, message.text), end, mapped);
    };
    return await runCompiler([...words, placed.get(target) || target], folder, { ...options, onLine });
  } finally {
    removeFolder(folder);
  }
}

// Writes bytes to a file descriptor whole, waiting out a full pipe.
function writeAll(fd, bytes) {
  let at = 0;
  while (at < bytes.length) {
    try {
      at += fs.writeSync(fd, bytes, at, bytes.length - at);
    } catch (e) {
      if (e.code !== "EAGAIN") throw e;
    }
  }
}

// Standard input read when the program reads it (a prompt's answer), so that a terminal sees the
// prompt first; no more input or none at all reads as its end.
function readInput(size) {
  const buffer = Buffer.alloc(size);
  for (;;) {
    try {
      return buffer.subarray(0, fs.readSync(0, buffer, 0, size, null));
    } catch (e) {
      if (e.code !== "EAGAIN") return buffer.subarray(0, 0);
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 10);
    }
  }
}

const Usage = "usage: kond-lsp --compile [--time-limit SECONDS] COMMAND ARGUMENTS...\n";

// kond-lsp --compile [--time-limit SECONDS] COMMAND ARGUMENTS...: KOND on ARGUMENTS as the program
// runs (its messages, its prompts answered from standard input), its outputs into a temporary folder,
// COMMAND on the last file's output there, the compiler's messages put on the source. Resolves to
// the exit status.
async function compileCommand(host, argv) {
  const say = (text) => writeAll(2, Buffer.from(`kond-lsp: ${text}\n`, "utf8"));
  let timeLimit = DefaultTimeLimit;
  let args = argv.slice();
  if (args[0] === "--time-limit") {
    timeLimit = Number(args[1]);
    args = args.slice(2);
    if (!(timeLimit > 0)) {
      say("--time-limit takes a number of seconds above 0");
      return 2;
    }
  }
  if (args.length < 1) {
    writeAll(2, Buffer.from(Usage));
    return 2;
  }
  let words;
  try {
    words = wordsOf(args[0]);
  } catch (e) {
    say(e.message);
    return 2;
  }
  if (words.length === 0) {
    writeAll(2, Buffer.from(Usage));
    return 2;
  }
  const result = await host.kond.runRecords({
    args: args.slice(1).map((a) => Buffer.from(a, "utf8").toString("latin1")),
    rules: "native",
    read(name) {
      const file = Buffer.from(name, "latin1");
      try {
        return fs.statSync(file).isFile() ? fs.readFileSync(file) : null;
      } catch (e) {
        return null;
      }
    },
    input: readInput,
    output: (bytes) => writeAll(1, bytes),
  });
  if (result.error) {
    say(`KOND stopped: ${result.error}`);
    return 1;
  }
  if (!result.end || result.end.kind !== "normal") {
    say(`KOND ended before its last file: ${endWords(result.end, result.limits) || "it did not end normally"}; nothing is compiled`);
    return result.status > 0 ? result.status : 1;
  }
  const last = [...result.inputs].reverse().find((input) => input.output !== null && input.output !== undefined);
  if (!last) {
    say("KOND wrote no output file: nothing to compile");
    return 1;
  }
  const outcome = await compileRun(result, words, last.output, {
    timeLimit,
    onLine: (stream, line, end) => writeAll(stream === "stdout" ? 1 : 2, Buffer.from(line + end, "latin1")),
  });
  if (outcome.failed) say(startFailure(words[0], outcome.failed));
  else if (outcome.timedOut) say(`the compiler ${words[0]} took longer than ${timeLimit} seconds: it is stopped`);
  return statusOf(outcome);
}

// The editor's side: the compile of one file of a run (run: its RunFacts). Resolves to {diagnostics:
// Map(absolute path -> [diagnostic]), log: [lines that are no message], problem: a sentence when the
// compiler did not run to its end, status, stopped}. The columns become the editor's (the UTF-16
// units it shows for the bytes of the line as read).
const EditorSeverity = { Fatal: 1, Error: 1, Warning: 2, Note: 3, Hint: 4 };

async function compileForEditor(run, file, command, options = {}) {
  const result = run.result;
  const words = wordsOf(command);
  const diagnostics = new Map();
  const log = [];
  const input = result.inputs.find((i) => i.path === file && i.output !== null && i.output !== undefined);
  if (!words.length) return { diagnostics, log, problem: null, status: null };
  if (!input) return { diagnostics, log, problem: "the run writes no output for this file: nothing to compile", status: null };
  const sourceName = path.basename(words[0]);
  const outcome = await compileRun(result, words, input.output, {
    timeLimit: options.timeLimit || DefaultTimeLimit,
    signal: options.signal,
    onLine: (stream, line, end, message) => {
      if (!message) {
        if (line !== "") log.push(line);
        return;
      }
      const d = { range: rangeOf(run, message), severity: EditorSeverity[message.kind], source: sourceName,
        message: Buffer.from(message.text, "latin1").toString("utf8") };
      const source = result.inputs[message.input].path;
      if (!diagnostics.has(source)) diagnostics.set(source, []);
      diagnostics.get(source).push(d);
    },
  });
  let problem = null;
  if (outcome.failed) problem = startFailure(words[0], outcome.failed);
  else if (outcome.timedOut) problem = `the compiler ${words[0]} took longer than ${options.timeLimit || DefaultTimeLimit} seconds: it is stopped`;
  return { diagnostics, log, problem, status: statusOf(outcome), stopped: outcome.stopped };
}

// A message's range in the editor: from its column to the end of the word that starts there (at least
// one character); a message without a column, its whole line; one past the output's end, the start
// of the input's last line. A column past the line's end counts on in bytes.
function rangeOf(run, message) {
  const line = message.line - 1;
  if (message.record < 0) return { start: { line, character: 0 }, end: { line, character: 0 } };
  const text = run.text(message.record);
  const units = (offset) => run.column(message.record, Math.min(offset, text.length)) + Math.max(0, offset - text.length);
  if (message.column === null) return { start: { line, character: 0 }, end: { line, character: units(text.length) } };
  const from = message.column - 1;
  const word = (b) => (b >= 0x30 && b <= 0x39) || (b >= 0x41 && b <= 0x5a) || (b >= 0x61 && b <= 0x7a) || b === 0x5f || b >= 0x80;
  let to = from + 1;
  if (from < text.length && word(text[from])) while (to < text.length && word(text[to])) to++;
  return { start: { line, character: units(from) }, end: { line, character: from < text.length ? units(to) : units(from) } };
}

const None = Object.freeze([]);

// The compiles of an editor: one at a time (a newer one stops the one under way), the messages of the
// latest by the absolute path of the source they stand on. hooks: {publish(), log(line), problem(text)}.
class EditorCompiles {
  constructor(hooks) {
    this.hooks = hooks;
    this.diagnostics = new Map();
    this.controller = null;
  }

  // The compile's diagnostics on a source (an absolute path; the same list until the next compile),
  // and the sources that have some.
  on(file) { return this.diagnostics.get(file) || None; }
  sources() { return [...this.diagnostics.keys()]; }

  // Compiles the output of file (an absolute path) of a run (its RunFacts) with the command; resolves to
  // {status, messages, problem} or, when a newer compile stopped it, {stopped: true}.
  async compile(run, file, command, timeLimit) {
    if (this.controller) this.controller.abort();
    const controller = new AbortController();
    this.controller = controller;
    let out;
    try {
      out = await compileForEditor(run, file, command, { timeLimit, signal: controller.signal });
    } catch (e) {
      out = { diagnostics: new Map(), log: [], problem: e && e.message ? e.message : String(e), status: null };
    }
    if (controller !== this.controller) return { stopped: true };
    this.controller = null;
    for (const line of out.log) this.hooks.log(Buffer.from(line, "latin1").toString("utf8"));
    if (out.problem) this.hooks.problem(`kond.compile: ${out.problem}`);
    this.diagnostics = out.diagnostics;
    this.hooks.publish();
    let messages = 0;
    for (const list of out.diagnostics.values()) messages += list.length;
    return { status: out.status, messages, problem: out.problem };
  }

  // No compile: its messages go.
  clear() {
    if (this.controller) this.controller.abort();
    this.controller = null;
    this.diagnostics = new Map();
  }
}

module.exports = { EditorCompiles, parseMessage, formatMessage, wordsOf, OutputMap, writeOutputs, runCompiler, compileRun, compileCommand,
  compileForEditor, statusOf, DefaultTimeLimit, EditorSeverity };
