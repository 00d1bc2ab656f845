// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The page's use of the words the page and the editor's server share (web/words.js): the kinds the
// line view files the outcomes under, and how the status line tells a run's end.

import { textOf } from "./base.js";
import { endWords, noteWords, outcomeWords } from "../words.js";

export { noteWords, outcomeWords };

export const Kinds = ["kept", "substituted", "directive", "left-out"];
export const ShortNames = { kept: "kept", substituted: "subst", directive: "directive", "left-out": "left out" };
// By the module's event numbers (names.events): the kind's index in Kinds (-1 for the file events).
export const kindsOfEvents = (names) => names.events.map((e) => Kinds.indexOf(outcomeWords(e).kind));

// How the run ended, from the core's end event, for the status line: "" for a normal end.
export function endText(end, limits) {
  const why = endWords(end, limits);
  if (!why) return "";
  const where = end.file !== undefined ? ` (line ${end.number} of ${textOf(end.file)})`
    : end.argument !== undefined ? ` (argument ${end.argument})` : "";
  return `${why}${where}`;
}
