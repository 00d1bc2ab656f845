// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The one table of words (web/words.js) that the page and the editor's server read: every name of
// both modules' vocabularies has words there, no words stand for a name the modules do not give, and
// a name that came without words is shown as itself by both readers, never dropped.
//
// usage: node words_test.js DIR   (DIR holds kond.wasm and kond-dos.wasm)
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const top = path.join(__dirname, "..", "..");
const KondHost = require(path.join(top, "web", "kond.js"));
const words = require(path.join(top, "web", "words.js"));
const { RunFacts } = require(path.join(top, "lsp", "server", "facts.js"));

const dir = process.argv[2];
const host = KondHost.create({
  native: fs.readFileSync(path.join(dir, "kond.wasm")),
  dos: fs.readFileSync(path.join(dir, "kond-dos.wasm")),
});

test("every name of both modules' vocabularies has words, and every word a name", async () => {
  for (const rules of ["native", "dos"]) {
    const { names } = await host.vocabulary(rules);
    assert.deepEqual(words.namesWithoutWords(names), [], rules);
    // Removing a name's words is seen: the names the module gives are the table's keys.
    const without = { ...names, notes: [...names.notes, "a-later-note"] };
    assert.deepEqual(words.namesWithoutWords(without), ["note a-later-note"]);
    assert.deepEqual(Object.keys(words.Outcomes).sort(), names.events.filter((n) => !words.FileEvents.includes(n)).sort(), rules);
    assert.deepEqual(Object.keys(words.Notes).sort(), [...names.notes].sort(), rules);
    assert.deepEqual(Object.keys(words.Ends).sort(), [...names.ends].sort(), rules);
  }
});

test("each early end is told, with the module's limits; a normal end is not", async () => {
  const { limits } = await host.vocabulary();
  assert.equal(words.endWords({ kind: "normal", status: 0 }, limits), null);
  assert.equal(words.endWords(null, limits), null);
  assert.match(words.endWords({ kind: "too-many-defines", argument: 2 }, limits), new RegExp(`beyond the ${limits.defines} `));
  assert.match(words.endWords({ kind: "usage", argument: 2 }, limits), new RegExp(`at most ${limits.extension} characters`));
  assert.match(words.endWords({ kind: "usage" }, limits), /no file is named/);
  assert.match(words.endWords({ kind: "failure", failure: 5, place: 0x01020304 }, limits), /failure 5 at place 01020304/);
});

test("a name without words is shown as itself, by the page's words and by the server's warnings", async () => {
  assert.match(words.noteWords("a-later-note"), /a-later-note/);
  assert.equal(words.noteWords("none"), null);
  assert.deepEqual(words.outcomeWords("a-later-outcome"), { kind: null, title: "a-later-outcome" });
  assert.match(words.endWords({ kind: "a-later-end" }, {}), /a-later-end/);
  // A run whose second line has a note, its name then one the table does not know.
  const result = await host.runRecords({ args: ["a.c"], files: { "a.c": "x\n#Endif\n" } });
  const noted = result.records.note[1];
  assert.equal(result.names.notes[noted], "other-letter-case");
  for (const input of result.inputs) input.path = input.file;
  const known = new RunFacts(result, () => (text, offset) => offset);
  assert.deepEqual(known.notes.map((n) => [n.record, n.message]), [[1, words.Notes["other-letter-case"]]]);
  const notes = result.names.notes.map((n, k) => (k === noted ? "a-later-note" : n));
  const later = new RunFacts({ ...result, names: { ...result.names, notes } }, () => (text, offset) => offset);
  assert.equal(later.notes.length, 1);
  assert.equal(later.notes[0].record, 1);
  assert.match(later.notes[0].message, /a-later-note/);
});

// The directives are spelled in the words alone: no other script of the page or of the editor's server
// writes one (in code, a message or a comment), so that what KOND calls a directive is said in one
// place and everything else reads the core's outcomes and notes. (The page's examples are input
// files, in web/examples/, not scripts.)
test("no script of the page or the server spells a directive but the words", () => {
  const directive = /#(define|ifdef|ifndef|endif)/;
  const folders = [path.join(top, "web"), path.join(top, "web", "page"), path.join(top, "lsp", "server")];
  const scripts = folders.flatMap((folder) => fs.readdirSync(folder).filter((name) => /\.(js|mjs)$/.test(name))
    .map((name) => path.join(folder, name)));
  assert.ok(scripts.length > 10, "the scripts are found");
  const allowed = [path.join(top, "web", "words.js")];
  const spelled = scripts.filter((file) => !allowed.includes(file))
    .flatMap((file) => fs.readFileSync(file, "utf8").split("\n").map((line, n) => [file, n + 1, line]))
    .filter(([, , line]) => directive.test(line)).map(([file, n]) => `${path.relative(top, file)}:${n}`);
  assert.deepEqual(spelled, []);
});
