// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What a run is: the command line of the settings, run by the core's module on a fresh instance,
// reading the workspace folder (an open editor's unsaved text in place of the file on disk) and
// writing only into the host's in-memory folder. A file the arguments do not name is analysed alone,
// after the arguments' options: the run of the arguments and that file, where every other file it
// opens reads as empty (an empty file changes neither the definitions nor the conditional state).
// That file is handed to the core under a name of its own folder's (its own name, or, past the
// length a file name holds, a short one with the same part from the first "." on), so that a file at
// any depth is read whole; everything the run says about that name is mapped back to the real path.
"use strict";

const path = require("path");
const { binaryOfBytes, bytesOfBinary } = require("./text");

const empty = new Uint8Array(0);

// A file name as the run spells it (one character per byte) from an absolute path, relative to the
// folder when it lies inside it.
function runNameOf(root, file) {
  const relative = path.relative(root, file);
  const name = relative && !relative.startsWith("..") && !path.isAbsolute(relative) ? relative : file;
  return binaryOfBytes(Buffer.from(name, "utf8"));
}
// The absolute path of a name the run opened.
const pathOf = (root, name) => path.resolve(root, Buffer.from(bytesOfBinary(name)).toString("utf8"));

// workspace: {root, bytesOf(absolutePath) -> Uint8Array | null}; settings: {arguments, rules}.
// Runs the arguments; the result says which files it read (result.inputs[k].path) and which paths it
// asked for (result.reads, opened or not).
// expected: the names an earlier run of the same settings read (handed over at the start, so that the
// host makes room for their lines at once; a name not read again only adds to result.reads).
async function runArguments(host, settings, workspace, expected = []) {
  const reads = new Set();
  const files = {};
  for (const name of expected) {
    const bytes = workspace.bytesOf(pathOf(workspace.root, name));
    if (!bytes) continue;
    files[name] = bytes;
    reads.add(pathOf(workspace.root, name));
  }
  const read = (name) => {
    const file = pathOf(workspace.root, name);
    reads.add(file);
    return workspace.bytesOf(file);
  };
  const result = await runWith(host, settings, commandLineOf(settings), read, (name) => pathOf(workspace.root, name), workspace.root, files);
  // The arguments of a command line that cannot start, to find the files it names (a DOS line too
  // long to hand over is refused by the DOS split as well: the native one splits it at its blanks too).
  if (result.refused && !result.args) {
    const split = (rules) => host.kond.splitCommandLine(commandLineOf(settings), rules).catch(() => null);
    result.args = (await split(settings.rules)) || (await split("native")) || [];
  }
  result.reads = reads;
  return result;
}

// The settings' command line (text as the editor holds it) as the bytes the program gets: UTF-8.
const commandLineOf = (settings) => binaryOfBytes(Buffer.from(settings.arguments || "", "utf8"));

// The part of a name from its first "." on (what decides its output name), and the part before.
const splitAtDot = (name) => {
  const dot = name.indexOf(".");
  return dot < 0 ? { stem: name, rest: "" } : { stem: name.slice(0, dot), rest: name.slice(dot) };
};

// The name a file analysed alone is given: its own name when the core holds it whole and no argument
// of the settings is spelt so, else a short name with the same part from its first "." on.
function aloneNameOf(file, taken, longest) {
  const own = binaryOfBytes(Buffer.from(path.basename(file), "utf8"));
  if (own.length <= longest && !taken.has(own) && own !== "") return own;
  const { rest } = splitAtDot(own);
  const tail = rest.length < longest ? rest : "";
  for (let n = 0; ; n++) {
    const name = `${n ? `f${n}` : "f"}${tail}`;
    if (!taken.has(name)) return name;
  }
}

// Whether a run of arguments and a file's name last took that name for the value of the option before
// it: the run reached the name's argument (it ended normally, at the usage line, or at that argument
// as the usage line) and never read the file.
const nameTaken = (result, own, argument) => !result.refused && result.end
  && (result.end.kind === "normal" || result.end.kind === "usage") && result.end.input === undefined
  && (result.end.argument === undefined || result.end.argument === argument) && !result.inputs.some((input) => input.file === own);

// The file `file` (an absolute path) alone, after the arguments' options.
// extras: names of other files (as the run spells them, from the folder) read after it, as they are.
async function runAlone(host, settings, workspace, file, extras = []) {
  const before = commandLineOf(settings);
  const args = before ? await host.kond.splitCommandLine(before, settings.rules) : [];
  const taken = new Set(args);
  const limits = (await host.kond.vocabulary(settings.rules)).limits;
  const own = aloneNameOf(file, taken, limits.fileName);
  const join = (list) => host.KondHost.joinCommandLine(list, settings.rules);
  const line = `${before} ${join([own, ...extras]) || own}`.trim();
  const read = (name) => (name === own ? workspace.bytesOf(file) || empty : extras.includes(name) ? workspace.bytesOf(pathOf(workspace.root, name)) : empty);
  const files = { [own]: read(own) };
  const real = binaryOfBytes(Buffer.from(path.basename(file), "utf8"));
  const pathOfName = (name) => (name === own ? file : pathOf(workspace.root, name));
  let result = await runWith(host, settings, line, read, pathOfName, workspace.root, files);
  result.aloneArgument = args.length + 1;  // the argument that names the file
  // Arguments that end with an option waiting for its value (a moment while typing "-D NAME"): it
  // would take the file's name. The file is analysed after the arguments before that option, and
  // the option is told on it.
  let dangling = null;
  if (args.length > 0 && nameTaken(result, own, result.aloneArgument)) {
    dangling = args[args.length - 1];
    const kept = join([...args.slice(0, -1), own, ...extras]);
    if (kept !== null) {
      result = await runWith(host, settings, kept, read, pathOfName, workspace.root, files);
      result.aloneArgument = args.length;
    }
  }
  // Arguments that end the run before the file's turn, or that the file's name makes too long to hand
  // over (their own fault, said where they end): the file is analysed on its own.
  if (result.refused || (result.end && result.end.argument !== undefined && result.end.argument < result.aloneArgument)) {
    const alone = join([own, ...extras]) || own;
    result = await runWith(host, settings, alone, read, pathOfName, workspace.root, files);
    result.aloneArgument = 1;
  }
  if (dangling !== null) result.dangling = dangling;
  // A file the arguments name that their run never reached: the program writes no output for it.
  const named = args.some((arg) => pathOf(workspace.root, arg) === file);
  if (named) for (const input of result.inputs) if (input.file === own) input.output = null;
  result.alone = file;
  // The output name as it would stand beside the file: its own name's part before the first "." in
  // place of the short name's, in the file's folder.
  for (const input of result.inputs) {
    if (input.file !== own || input.output === null || input.output === undefined) continue;
    const mapped = own === real ? input.output : splitAtDot(real).stem + input.output.slice(splitAtDot(own).stem.length);
    input.shownOutput = runNameOf(workspace.root, path.join(path.dirname(file), Buffer.from(bytesOfBinary(mapped)).toString("utf8")));
  }
  return result;
}

async function runWith(host, settings, commandLine, read, pathOfName, root, files = {}) {
  const request = { commandLine, rules: settings.rules, files: { ...files }, read };
  let result;
  try {
    result = await host.kond.runRecords(request);
  } catch (e) {
    // The host refuses a command line it cannot hand over (a DOS tail over 127 bytes, a character
    // that is not one byte): no run, the reason for the editor.
    return { refused: e && e.message ? e.message : String(e), inputs: [], records: null, files: {}, stdout: empty, reads: new Set(), commandLine, root };
  }
  for (const input of result.inputs) input.path = pathOfName(input.file);
  // The arguments, split by the module, to name the one a run ended at.
  if (result.end && result.end.argument !== undefined) result.args = await host.kond.splitCommandLine(commandLine, settings.rules);
  result.commandLine = commandLine;
  result.root = root;
  return result;
}

module.exports = { runArguments, runAlone, runNameOf, pathOf };
