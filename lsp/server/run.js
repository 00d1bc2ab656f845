// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What a run is: the command line of the settings, run by the core's module on a fresh instance,
// reading the workspace folder (an open editor's unsaved text in place of the file on disk) and
// writing only into the host's in-memory folder. A file the arguments do not name is analysed alone,
// after the arguments' options: the run of the arguments and that file, where every other file it
// opens reads as empty (an empty file changes neither the definitions nor the conditional state).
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
// Runs the arguments; the result says which files it read (result.inputs[k].path).
async function runArguments(host, settings, workspace) {
  const read = (name) => workspace.bytesOf(pathOf(workspace.root, name));
  return runWith(host, settings, commandLineOf(settings), read, workspace.root);
}

// The settings' command line (text as the editor holds it) as the bytes the program gets: UTF-8.
const commandLineOf = (settings) => binaryOfBytes(Buffer.from(settings.arguments || "", "utf8"));

// The file `file` (an absolute path) alone, after the arguments' options.
async function runAlone(host, settings, workspace, file) {
  const own = runNameOf(workspace.root, file);
  const line = `${commandLineOf(settings)} ${host.KondHost.joinCommandLine([own], settings.rules) || own}`.trim();
  const read = (name) => (name === own ? workspace.bytesOf(file) || empty : empty);
  const result = await runWith(host, settings, line, read, workspace.root);
  result.alone = file;
  return result;
}

async function runWith(host, settings, commandLine, read, root) {
  const request = { commandLine, rules: settings.rules, files: {}, read };
  let result;
  try {
    result = await host.kond.runRecords(request);
  } catch (e) {
    // The host refuses a command line it cannot hand over (a DOS tail over 127 bytes, a character
    // that is not one byte): no run, the reason for the editor.
    return { refused: e && e.message ? e.message : String(e), inputs: [], records: null, files: {}, stdout: empty };
  }
  for (const input of result.inputs) input.path = pathOf(root, input.file);
  // The arguments, split by the module, to name the one a run ended at.
  if (result.end && result.end.argument !== undefined) result.args = await host.kond.splitCommandLine(commandLine, settings.rules);
  result.commandLine = commandLine;
  result.root = root;
  return result;
}

module.exports = { runArguments, runAlone, runNameOf, pathOf };
