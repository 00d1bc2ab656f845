// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// A compiler's messages on the source: the project a program reaches is run through KOND, its outputs
// are written into a private mirror of the source folders (the outputs where they would stand, every
// other file of those folders as a link to the user's), the compiler runs there in the mirror of the
// program's folder, and each message it prints about an output line is put back on the input line
// that became it (compile_map.js). Nothing is written into the user's folders.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn } = require("child_process");
const { endWords } = require("../../web/words.js");
const { parseMessage, formatMessage, OutputMap, reachedBy } = require("./compile_map");

// How long a compiler may take before it is stopped, in seconds, unless told otherwise.
const DefaultTimeLimit = 60;
// How long the output of a compiler that has ended is read on while something it started holds it.
const Drain = 500;

// Names as a run spells them (one character per byte) and as paths (UTF-8 text).
const textOf = (binary) => Buffer.from(binary, "latin1").toString("utf8");
const binaryOf = (text) => Buffer.from(text, "utf8").toString("latin1");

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

// The .src files of a folder by their lower-case names (read once per search).
function sourcesIn(folder, cache) {
  if (!cache.has(folder)) {
    const found = new Map();
    try {
      for (const name of fs.readdirSync(folder)) if (/\.src$/i.test(name)) found.set(name.toLowerCase(), path.join(folder, name));
    } catch (e) {
      // no folder: no sources
    }
    cache.set(folder, found);
  }
  return cache.get(folder);
}

// The project of a program: runs(extras, exts) runs the arguments with the KOND sources `extras`
// (absolute paths) after them, each source in exts with -E and its extension before it, and resolves
// to the run's result, where realOf(result, name) is the absolute path of a name the run opened or
// created. Every unit a uses clause of an output names whose .src lies beside the file that uses it or
// beside the program is added, and every file an output includes that is not there, when a .src of
// its name before the first "." lies beside it (written with the include's extension), until none is
// new. Resolves to {result, extras, units: [{unit, input}]}: the units the outputs use that are inputs
// of the run.
async function projectOf(runs, realOf, programOf) {
  let extras = [];
  const exts = new Map();
  let result = await runs(extras, exts);
  const cache = new Map();
  for (;;) {
    const program = result.inputs[programOf(result, extras)];
    if (!program || !result.end || result.end.kind !== "normal") break;
    const programFolder = path.dirname(realOf(result, program.file));
    const reals = new Set(result.inputs.map((input) => realOf(result, input.file)));
    const outputs = new Set(result.inputs.filter((input) => input.output !== null && input.output !== undefined)
      .map((input) => realOf(result, input.output)));
    const added = [];
    const adds = (file) => file && !reals.has(file) && !added.includes(file) && !extras.includes(file);
    for (const input of result.inputs) {
      const bytes = input.output !== null && input.output !== undefined ? result.files[input.output] : null;
      if (!bytes) continue;
      const folder = path.dirname(realOf(result, input.file));
      const { uses, includes } = reachedBy(Buffer.from(bytes).toString("latin1"));
      for (const unit of uses) {
        const file = sourcesIn(folder, cache).get(`${unit}.src`) || sourcesIn(programFolder, cache).get(`${unit}.src`);
        if (adds(file)) added.push(file);
      }
      for (const name of includes) {
        const wanted = path.resolve(folder, textOf(name));
        const m = /^([^.]+)\.([^.]{1,3})$/.exec(path.basename(wanted));
        if (!m || outputs.has(wanted) || fs.existsSync(wanted)) continue;
        const file = sourcesIn(path.dirname(wanted), cache).get(`${m[1].toLowerCase()}.src`);
        if (file && path.basename(file).split(".")[0] === m[1] && adds(file)) {
          added.push(file);
          exts.set(file, binaryOf(m[2]));
        }
      }
    }
    if (!added.length) break;
    const more = await runs([...extras, ...added], exts);
    if (!more.end || more.end.kind !== "normal") break;  // a file that ends the run early is left out
    extras = [...extras, ...added];
    result = more;
  }
  // The units used, by the inputs whose output is a unit's file.
  const units = [];
  for (const input of result.inputs) {
    const bytes = input.output !== null && input.output !== undefined ? result.files[input.output] : null;
    if (!bytes) continue;
    for (const unit of reachedBy(Buffer.from(bytes).toString("latin1")).uses) {
      const k = result.inputs.findIndex((i) => i.output && path.basename(textOf(i.output)).split(".")[0].toLowerCase() === unit);
      if (k >= 0 && !units.some((u) => u.unit === unit)) units.push({ unit, input: k });
    }
  }
  return { result, extras, units };
}

// What is said of a unit or an include found for a project whose name, as the run would be given it,
// is longer than the `limit` bytes of a file name KOND reads.
const tooLong = (name, limit) => `${name} is used, but its name is longer than the ${limit} bytes KOND reads: it is not run`;

// The sources added after the arguments in the order they are given: the units, then the includes,
// each after the -E of its extension.
const inOrder = (extras, exts) => [...extras.filter((f) => !exts.has(f)), ...extras.filter((f) => exts.has(f))];

// The private mirror of a project's folders, and what stands where in it. project: {result, realOf,
// program (the input compiled), writes(input) (whether its output is placed), within (the folder up to
// which the folders above a source are mirrored too), units}. Returns {folder, cwd (the mirror of the
// program's folder), target (the program's output from there), outputs: Map(binary path in the mirror
// -> output name)}.
function mirrorOf(project) {
  const { result, realOf, program, writes, within } = project;
  const folder = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), "kond-compile-")));
  const inMirror = (real) => path.join(folder, real);
  const outputs = new Map();
  const filled = new Set();
  const place = (real, bytes, name) => {
    const at = inMirror(real);
    if (outputs.has(binaryOf(at))) return;
    fs.mkdirSync(path.dirname(at), { recursive: true });
    fs.writeFileSync(at, bytes);
    outputs.set(binaryOf(at), name);
    filled.add(path.dirname(real));
  };
  const written = result.inputs.filter((input) => input.output !== null && input.output !== undefined && writes(input));
  for (const input of written) {
    const bytes = result.files[input.output];
    if (bytes) place(realOf(result, input.output), bytes, input.output);
  }
  // A unit's output also stands under the name the compiler looks for (its name in lower case, .pas),
  // in place of a file of that name in the folder (an old output, likely).
  for (const { unit, input: k } of project.units || []) {
    const input = result.inputs[k];
    if (!written.includes(input) || !result.files[input.output]) continue;
    const real = realOf(result, input.output);
    const alias = path.join(path.dirname(real), `${unit}.pas`);
    if (alias !== real) place(alias, result.files[input.output], input.output);
  }
  for (const input of written) filled.add(path.dirname(realOf(result, input.file)));
  // Each folder that holds a source or an output, and the folders above it inside `within`: the
  // user's files as links, beside the outputs.
  const fill = (real) => {
    const at = inMirror(real);
    fs.mkdirSync(at, { recursive: true });
    let names = [];
    try {
      names = fs.readdirSync(real);
    } catch (e) {
      return;
    }
    for (const name of names) {
      const link = path.join(at, name);
      try {
        fs.lstatSync(link);
      } catch (e) {
        fs.symlinkSync(path.join(real, name), link);
      }
    }
  };
  const done = new Set();
  for (const real of filled) {
    for (let f = real; ; f = path.dirname(f)) {
      if (!done.has(f)) {
        done.add(f);
        fill(f);
      }
      const up = path.relative(within, f);
      if (f === within || up === "" || up.startsWith("..") || path.isAbsolute(up) || path.dirname(f) === f) break;
    }
  }
  const source = result.inputs[program];
  const cwd = inMirror(path.dirname(realOf(result, source.file)));
  fs.mkdirSync(cwd, { recursive: true });
  const target = path.relative(cwd, inMirror(realOf(result, source.output)));
  return { folder, cwd, target, outputs };
}

const removeFolder = (folder) => fs.rmSync(folder, { recursive: true, force: true });

// Reads a stream's lines as they come, each once: onLine(text, end) (binary text without its line
// end; end "\r\n", "\n" or "" for the last), onChunk() after the lines of each chunk.
function lineReader(onLine, onChunk) {
  let pieces = [];  // the line under way, in pieces
  return {
    data(chunk) {
      let from = 0;
      for (let at = chunk.indexOf(10); at >= 0; at = chunk.indexOf(10, from)) {
        let line = chunk.subarray(from, at + 1);
        if (pieces.length) {
          pieces.push(line);
          line = Buffer.concat(pieces);
          pieces = [];
        }
        const cr = line.length > 1 && line[line.length - 2] === 13;
        onLine(line.toString("latin1", 0, line.length - (cr ? 2 : 1)), cr ? "\r\n" : "\n");
        from = at + 1;
      }
      if (from < chunk.length) pieces.push(chunk.subarray(from));
      onChunk();
    },
    end() {
      if (pieces.length) onLine(Buffer.concat(pieces).toString("latin1"), "");
      pieces = [];
      onChunk();
    },
  };
}

// Runs words[0] with the other words (no shell) in folder, in a process group of its own, its
// standard input empty; each line it writes goes to onLine(stream, text, end) as it comes, and
// onChunk(stream) follows the lines of each piece read. signal: an AbortSignal that stops it. The time
// limit and the signal end the whole group. The outcome is the compiler's own exit, whatever what it
// started still holds: what is left of its group is ended then, and its output read on for a moment.
// Resolves to {status, signal, timedOut, stopped, failed} (failed: the error that kept it from
// starting).
function runCompiler(words, folder, { timeLimit = DefaultTimeLimit, onLine = () => {}, onChunk = () => {}, signal } = {}) {
  return new Promise((resolve) => {
    let child;
    let done = false;
    let timedOut = false;
    let stopped = false;
    let exit = null;
    let drain = null;
    let open = 2;
    const finish = (outcome) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      clearTimeout(drain);
      if (signal) signal.removeEventListener("abort", abort);
      if (child) for (const s of [child.stdout, child.stderr]) if (s) s.destroy();
      resolve({ timedOut, stopped, ...outcome });
    };
    const group = process.platform !== "win32";
    const kill = () => {
      try {
        if (group) process.kill(-child.pid, "SIGKILL");
        else child.kill("SIGKILL");
      } catch (e) {
        // the group has ended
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
      child = spawn(words[0], words.slice(1), { cwd: folder, stdio: ["ignore", "pipe", "pipe"], shell: false, detached: group, windowsHide: true });
    } catch (e) {
      finish({ status: null, signal: null, failed: e });
      return;
    }
    const closed = () => {
      open -= 1;
      if (open === 0 && exit) finish(exit);
    };
    for (const stream of ["stdout", "stderr"]) {
      const reader = lineReader((text, end) => onLine(stream, text, end), () => onChunk(stream));
      child[stream].on("data", (chunk) => reader.data(chunk));
      child[stream].on("end", () => reader.end());
      child[stream].on("close", closed);
    }
    child.on("error", (e) => finish({ status: null, signal: null, failed: e }));
    child.on("exit", (status, sig) => {
      exit = { status, signal: sig };
      kill();
      if (open === 0) finish(exit);
      else drain = setTimeout(() => finish(exit), Drain);
    });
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

// Compiles a project's program: its mirror, words with the program's output added, each message
// mapped, the mirror removed. onLine(stream, line, end, at) hears each line of the compiler's, with
// at: {message, mapped} where mapped is {input, line, column, record, output} for a message on an
// output (the line rewritten on the source's name) and null for one on another file (its path: `real`,
// the line as printed), or at null for a line that is no message. Resolves to the compiler's outcome.
async function compileProject(project, words, options = {}) {
  const map = new OutputMap(project.result);
  const mirror = mirrorOf(project);
  const hear = options.onLine || (() => {});
  const cwd = binaryOf(mirror.cwd);
  const inside = binaryOf(mirror.folder) + path.sep;
  try {
    const onLine = (stream, text, end) => {
      const message = parseMessage(text);
      if (!message) {
        hear(stream, text, end, null);
        return;
      }
      const printed = path.resolve(cwd, message.name);
      const name = mirror.outputs.get(printed);
      const at = name !== undefined ? map.locate(name, message.line, message.column) : null;
      if (!at) {
        const real = textOf(printed.startsWith(inside) ? printed.slice(inside.length - 1) : printed);
        hear(stream, text, end, { message, mapped: null, real });
        return;
      }
      const source = project.result.inputs[at.input].file;
      const mapped = { ...at, output: name };
      hear(stream, formatMessage(message, source, at.line, at.column), end, { message, mapped });
    };
    return await runCompiler([...words, mirror.target], mirror.cwd, { ...options, onLine });
  } finally {
    removeFolder(mirror.folder);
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

const Usage = "usage: kond-lsp --compile [--time-limit SECONDS] [--program FILE] COMMAND ARGUMENTS...\n";

// kond-lsp --compile [--time-limit SECONDS] [--program FILE] COMMAND ARGUMENTS...: KOND on ARGUMENTS
// as the program runs (its messages, its prompts answered from standard input) and on the units
// beside them that the outputs use, COMMAND on the program's output (the last file's, or FILE's) in
// the private mirror, the compiler's messages put on the sources. Resolves to the exit status.
async function compileCommand(host, argv) {
  const say = (text) => writeAll(2, Buffer.from(`kond-lsp: ${text}\n`, "utf8"));
  let timeLimit = DefaultTimeLimit;
  let programName = null;
  let args = argv.slice();
  for (;;) {
    if (args[0] === "--time-limit") {
      timeLimit = Number(args[1]);
      args = args.slice(2);
      if (!(timeLimit > 0)) {
        say("--time-limit takes a number of seconds above 0");
        return 2;
      }
    } else if (args[0] === "--program") {
      programName = args[1];
      args = args.slice(2);
      if (!programName) {
        say("--program takes the file that is the program");
        return 2;
      }
    } else {
      break;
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
  const cwd = process.cwd();
  const realOf = (result, name) => path.resolve(cwd, textOf(name));
  const read = (name) => {
    const file = Buffer.from(name, "latin1");
    try {
      return fs.statSync(file).isFile() ? fs.readFileSync(file) : null;
    } catch (e) {
      return null;
    }
  };
  // The first run is the user's (its messages and prompts); the runs that add units answer the same
  // prompts the same way and say nothing.
  const answers = [];
  const given = args.slice(1).map((a) => binaryOf(a));
  const limits = (await host.kond.vocabulary("native")).limits;
  let first = true;
  const runs = async (extras, exts) => {
    const names = [];
    for (const file of inOrder(extras, exts)) {
      const name = binaryOf(path.relative(cwd, file));
      if (name.length > limits.fileName) {
        say(tooLong(path.relative(cwd, file), limits.fileName));
        continue;
      }
      if (exts.has(file)) names.push("-E", exts.get(file));
      names.push(name);
    }
    let replay = 0;
    const user = first;
    first = false;
    return host.kond.runRecords({
      args: [...given, ...names],
      rules: "native",
      read,
      input: user ? (size) => {
        const bytes = readInput(size);
        answers.push(Buffer.from(bytes));
        return bytes;
      } : () => answers[replay++] || new Uint8Array(0),
      output: user ? (bytes) => writeAll(1, bytes) : () => {},
    });
  };
  const programPath = programName === null ? null : path.resolve(cwd, programName);
  const programOf = (result, extras) => {
    let found = -1;
    result.inputs.forEach((input, k) => {
      if (input.output === null || input.output === undefined) return;
      const real = realOf(result, input.file);
      if (programPath === null ? !extras.includes(real) : real === programPath) found = k;
    });
    return found;
  };
  const project = await projectOf(runs, realOf, programOf);
  const result = project.result;
  if (result.error) {
    say(`KOND stopped: ${result.error}`);
    return 1;
  }
  if (!result.end || result.end.kind !== "normal") {
    say(`KOND ended before its last file: ${endWords(result.end, result.limits) || "it did not end normally"}; nothing is compiled`);
    return result.status > 0 ? result.status : 1;
  }
  const program = programOf(result, project.extras);
  if (program < 0) {
    say(programName === null ? "KOND wrote no output file: nothing to compile"
      : `${programName} is no file of the run that KOND wrote an output for: nothing to compile`);
    return 1;
  }
  const pending = { stdout: [], stderr: [] };
  const outcome = await compileProject({ result, realOf, program, writes: () => true, within: cwd, units: project.units }, words, {
    timeLimit,
    onLine: (stream, line, end) => pending[stream].push(line, end),
    onChunk: (stream) => {
      if (!pending[stream].length) return;
      writeAll(stream === "stdout" ? 1 : 2, Buffer.from(pending[stream].join(""), "latin1"));
      pending[stream] = [];
    },
  });
  if (outcome.failed) say(startFailure(words[0], outcome.failed));
  else if (outcome.timedOut) say(`the compiler ${words[0]} took longer than ${timeLimit} seconds: it is stopped`);
  return statusOf(outcome);
}

module.exports = { wordsOf, projectOf, inOrder, tooLong, lineReader, compileProject, compileCommand, startFailure, statusOf, DefaultTimeLimit, textOf };
