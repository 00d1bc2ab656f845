// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// A small project for the compiler's tests: a program, a unit beside it that no argument names, a unit
// the arguments name, an include that is a KOND output (-E inc) and a plain include beside them, each
// KOND source with a #define it uses, in a folder whose name holds a blank and a non-ASCII letter.
// Each KOND source has a planted note (an unused local variable, shown with -vewn); errorIn names the
// file that also has a planted error (an unknown identifier after the replaced name). Run as a script,
// it writes the project into a folder and prints what it wrote as JSON:
//   node project.js FOLDER [ERROR_IN]
"use strict";

const fs = require("fs");
const path = require("path");

const Folder = "my dir é";
// The arguments of the project's run, from the folder above the project's folder.
const Arguments = ["-E", "inc", `${Folder}/defs.src`, "-E", "PAS", `${Folder}/shapes.src`, `${Folder}/main.src`];

const sources = (errorIn) => ({
  "util.src": ["unit util;", "interface", "#define GREETING 'hello'", "function Greet: string;", "implementation",
    "function Greet: string;", "var unusedU: Integer;", "begin",
    errorIn === "util.src" ? "  Greet := GREETING + OopsU;" : "  Greet := GREETING + ' there';", "end;", "end."],
  "shapes.src": ["unit shapes;", "interface", "#define SIDES 4", "function Corners: Integer;", "implementation",
    "function Corners: Integer;", "var unusedS: Integer;", "begin",
    errorIn === "shapes.src" ? "  Corners := SIDES * OopsS;" : "  Corners := SIDES;", "end;", "end."],
  "defs.src": ["#define STEP 2", "procedure Bump(var x: Integer);", "var unusedD: Integer;", "begin",
    errorIn === "defs.src" ? "  x := x + STEP + OopsD;" : "  x := x + STEP;", "end;"],
  "lr_vers.inc": ["const Version = '1.0';"],
  "main.src": ["program Main;", "#define TITLE 'Main'", "uses util, shapes;", "{$I lr_vers.inc}", "{$I defs.inc}",
    "procedure Idle;", "var unusedM: Integer;", "begin", "end;", "var n: Integer;", "#ifdef NEVER", "  lost: Integer;", "#endif", "begin",
    "  n := 1;", "  Bump(n);", "  Idle;",
    errorIn === "main.src" ? "  WriteLn(TITLE, Greet, Corners, n, OopsM);" : "  WriteLn(TITLE, Greet, Corners, n, Version);", "end."],
});

// Where (line, column from 1) a word stands in a file of the project.
function where(lines, word) {
  const line = lines.findIndex((l) => l.includes(word));
  return { line: line + 1, column: Buffer.byteLength(lines[line].slice(0, lines[line].indexOf(word))) + 1 };
}

// Writes the project into root/Folder; returns {folder, args, files: {name: lines}, notes: {name:
// {line, column}}, error: {file, line, column, word} or null, plants: {name: {text, line, column,
// word}}: each file's planted error, the line's text and where it stands}.
function writeProject(root, errorIn = null) {
  const folder = path.join(root, Folder);
  fs.mkdirSync(folder, { recursive: true });
  const files = sources(errorIn);
  const notes = {};
  for (const [name, lines] of Object.entries(files)) {
    fs.writeFileSync(path.join(folder, name), lines.join("\n") + "\n");
    const unused = lines.find((l) => l.includes("var unused"));
    if (unused) notes[name] = { ...where(lines, unused.match(/unused\w/)[0]), word: unused.match(/unused\w/)[0] };
  }
  let error = null;
  if (errorIn) {
    const word = files[errorIn].find((l) => l.includes("Oops")).match(/Oops\w/)[0];
    error = { file: errorIn, word, ...where(files[errorIn], word) };
  }
  // Each file's planted error: the line that replaces one of its lines, and where the error stands.
  const plants = {};
  const plain = sources(null);
  for (const name of ["util.src", "shapes.src", "defs.src", "main.src"]) {
    const planted = sources(name)[name];
    const line = planted.findIndex((l, k) => l !== plain[name][k]);
    const word = planted[line].match(/Oops\w/)[0];
    plants[name] = { text: planted[line], word, ...where(planted, word) };
  }
  return { folder, args: Arguments, files, notes, error, plants };
}

module.exports = { writeProject, Folder, Arguments };

if (require.main === module) {
  process.stdout.write(JSON.stringify(writeProject(process.argv[2], process.argv[3] || null)) + "\n");
}
