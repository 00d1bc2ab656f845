// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What the playground and the editor's server call what the core reports, by the names the module
// gives its numbers (kond_vocabulary): each outcome of a line, each note and each way a run ends.
// Both import this one table. Every name of the vocabulary has words here (tests/web/words_test.js
// holds both modules' names against it); a name that came without them is shown as itself, never
// dropped.
"use strict";

// The events that bound a file's lines: they stand for no line, and nothing is said of them.
const FileEvents = ["file-begins", "file-ends"];

// Each outcome of a line: the kind the page files it under (its filter and its colours), what it is
// called, and what more the reader is told of it.
const Outcomes = {
  "kept": { kind: "kept", title: "kept" },
  "substituted": { kind: "substituted", title: "kept, with a substitution" },
  "define": { kind: "directive", title: "#define" },
  "conditional-leaves-out": { kind: "directive", title: "starts a left-out region", more: "the lines up to its #endif are left out" },
  "conditional-keeps": { kind: "directive", title: "condition holds: the region stays in" },
  "conditional-counted": { kind: "left-out", title: "inside a left-out region: counted for the nesting only" },
  "endif-ends-region": { kind: "directive", title: "ends the left-out region" },
  "endif-active": { kind: "directive", title: "#endif in an active region: closes the innermost open #ifdef or #ifndef, if one is open; the lines after it stay in" },
  "endif-inside-region": { kind: "left-out", title: "inside a left-out region: ends a nested conditional only" },
  "left-out": { kind: "left-out", title: "left out" },
};

// What a line's note tells its writer ("none": the line has no note). A note about a part of a line
// (the record's partNote) is told of that part: its words take the part's text as shown.
const Notes = {
  "none": null,
  "endif-without-region": "This #endif has no region to end.",
  "no-blank-after-keyword": "This line looks like a directive but is an ordinary line: the keyword needs a blank after it.",
  "other-letter-case": "This line looks like a directive but is an ordinary line: directives are written in small letters.",
  "blank-before-hash": "This line looks like a directive but is an ordinary line: a directive starts in the first column.",
  "text-after-endif": (part) => `The whole #endif line is dropped: "${part}" after #endif is not written either.`,
  "replaced-inside-identifier": (part) =>
    `${part} is replaced inside a longer identifier: "_" and bytes from 0x80 up are not word characters for KOND.`,
  "unknown-directive": "KOND does not know this directive: it is an ordinary line, written as text where lines are kept (a defined name in it replaced) and never obeyed. KOND's directives are #define, #ifdef, #ifndef and #endif.",
  "else-keeps-both": "KOND does not know #else: it is an ordinary line, written as text, and the lines after it are kept as those before it are, so both branches are written, up to the #endif.",
  "else-leaves-out-both": "KOND does not know #else: it is an ordinary line, left out with its region, and the lines after it are left out as those before it are, so neither branch is written, up to the region's #endif.",
};

// What is said of a definition line's record beyond its note.
const DefinitionWords = {
  insideRegion: (entry) => (entry > 0
    ? `This #define is inside a left-out region, yet it is recorded (entry ${entry}).`
    : "This #define is inside a left-out region."),
};

// Why a run ended early, from the core's end event and the module's limits ("normal": it did not).
const Ends = {
  "normal": null,
  "usage": (end, limits) => (end.argument !== undefined
    ? `an extension holds at most ${limits.extension} characters, so KOND shows its usage line and ends`
    : "no file is named, so KOND shows its usage line and ends"),
  "input-name-refused": () => "the input file cannot be opened, and the prompt for another name gets no answer",
  "output-name-refused": () => "the output file cannot be created, and the prompt for another name gets no answer",
  "too-many-defines": (end, limits) => `a definition beyond the ${limits.defines} the table holds`,
  "same-name": () => "the output name is the input name",
  "failure": (end) => `input or output failure ${end.failure} at place ${(end.place >>> 0).toString(16).toUpperCase().padStart(8, "0")}`,
};

const has = (table, name) => Object.prototype.hasOwnProperty.call(table, name);

// An outcome's words: {kind, title, more?}; one without words is called by its name, of no kind.
function outcomeWords(name) {
  return has(Outcomes, name) ? Outcomes[name] : { kind: null, title: name };
}

// What a note tells the writer, or null for "none"; a note without words is told by its name. part:
// for a note about a part of the line, that part's text as shown.
function noteWords(name, part = "") {
  if (has(Notes, name)) return typeof Notes[name] === "function" ? Notes[name](part) : Notes[name];
  return `This line has a note this version does not describe: ${name}.`;
}

// Why the run ended early, or null when it ended normally; an end without words is told by its name.
function endWords(end, limits) {
  if (!end || !has(Ends, end.kind)) return end ? `the run ended: ${end.kind}` : null;
  return Ends[end.kind] ? Ends[end.kind](end, limits || {}) : null;
}

// The names of the vocabulary ({events, notes, ends}) that have no words here.
function namesWithoutWords(names) {
  return [
    ...names.events.filter((n) => !FileEvents.includes(n) && !has(Outcomes, n)).map((n) => `event ${n}`),
    ...names.notes.filter((n) => !has(Notes, n)).map((n) => `note ${n}`),
    ...names.ends.filter((n) => !has(Ends, n)).map((n) => `end ${n}`),
  ];
}

module.exports = { FileEvents, Outcomes, Notes, Ends, definitionWords: DefinitionWords, outcomeWords, noteWords, endWords,
  namesWithoutWords };
