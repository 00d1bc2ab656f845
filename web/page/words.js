// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The page's words for what the core reports: what each outcome of a line is called and the kind it is
// shown as, what a line's note tells the reader, and how a run ended.

import { textOf } from "./base.js";

export const Outcomes = {
  "kept": ["kept", "kept"],
  "substituted": ["substituted", "kept, with a substitution"],
  "define": ["directive", "#define"],
  "conditional-leaves-out": ["directive", "starts a left-out region"],
  "conditional-keeps": ["directive", "condition holds: the region stays in"],
  "conditional-counted": ["left-out", "inside a left-out region: counted for the nesting only"],
  "endif-ends-region": ["directive", "ends the left-out region"],
  "endif-active": ["directive", "#endif in an active region: nothing to end"],
  "endif-inside-region": ["left-out", "inside a left-out region: ends a nested conditional only"],
  "left-out": ["left-out", "left out"],
};
export const Kinds = ["kept", "substituted", "directive", "left-out"];
export const ShortNames = { kept: "kept", substituted: "subst", directive: "directive", "left-out": "left out" };
// By the module's event numbers (names.events): the kind's index in Kinds (-1 for the file events).
export const kindsOfEvents = (names) => names.events.map((e) => (Outcomes[e] ? Kinds.indexOf(Outcomes[e][0]) : -1));

// What a line's note (names.notes) tells the reader.
export const Notes = {
  "endif-without-region": "no region is open here: this #endif ends nothing",
  "no-blank-after-keyword": "not a directive: a directive's word must be followed by a blank",
  "other-letter-case": "not a directive: a directive is written in lower case",
  "blank-before-hash": "not a directive: a directive begins in the line's first column",
};

// How the run ended, from the core's end event, for the status line: "" for a normal end.
export function endText(end, limits) {
  if (!end || end.kind === "normal") return "";
  const where = end.file !== undefined ? ` (line ${end.number} of ${textOf(end.file)})`
    : end.argument !== undefined ? ` (argument ${end.argument})` : "";
  switch (end.kind) {
    case "usage": return `ended at the usage line${where}`;
    case "input-name-refused": return `ended at the prompt for an input name: no name was given${where}`;
    case "output-name-refused": return `ended at the prompt for an output name: no name was given${where}`;
    case "too-many-defines": return `ended at a definition beyond the ${limits.defines} the table holds${where}`;
    case "same-name": return `ended: the output name is the input's${where}`;
    case "failure": return `ended at failure ${end.failure}, place ${end.place.toString(16).toUpperCase().padStart(8, "0")}${where}`;
  }
  return `ended (${end.kind})${where}`;
}
