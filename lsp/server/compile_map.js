// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The compile map: a compiler's message lines read and written back, and each output position put on
// the input line that became it. Pure: no file, no process. Every position comes from the run's line
// records (each line's number in its output, where a name was replaced and its length, and its
// value's length): nothing here reads a directive. Columns are bytes from 1, as the compiler counts them (a
// tab is one column). Lines are binary strings (one character per byte).
"use strict";

const { readOffsetOf } = require("../../web/kond.js");

// The two forms a message comes in. Pascal's: NAME(LINE,COL) KIND: TEXT or NAME(LINE) KIND: TEXT.
// gcc's and clang's (and Free Pascal's -vr): NAME:LINE:COL: kind: TEXT or NAME:LINE: kind: TEXT.
// The name is the shortest that makes a message: each "(" (or ":") is tried once, and the digits
// after it are read once, so a line costs time in proportion to its length.
const Forms = [
  { form: "pascal", open: "(", after: /\((\d+)(?:,(\d+))?\) (Fatal|Error|Warning|Note|Hint): /y },
  { form: "gnu", open: ":", after: /:(\d+)(?::(\d+))?: (fatal error|error|warning|note|remark|hint|fatal): /y },
];

// The message of one line of the compiler's output (without its line end), or null when it is none:
// {form, name, line, column (null when the message gives none), kind, text}.
function parseMessage(text) {
  let best = null;
  for (const { form, open, after } of Forms) {
    for (let at = text.indexOf(open, 1); at > 0; at = text.indexOf(open, at + 1)) {
      if (best && at >= best.at) break;
      after.lastIndex = at;
      const m = after.exec(text);
      if (!m) continue;
      best = { at, form, name: text.slice(0, at), line: Number(m[1]), column: m[2] === undefined ? null : Number(m[2]), kind: m[3],
        text: text.slice(at + m[0].length) };
      break;
    }
  }
  if (!best) return null;
  const { at, ...message } = best;
  return message;
}

// A message written back in its own form, at another name, line and column.
function formatMessage(message, name, line, column) {
  if (message.form === "gnu") return `${name}:${line}${column === null ? "" : `:${column}`}: ${message.kind}: ${message.text}`;
  return `${name}(${line}${column === null ? "" : `,${column}`}) ${message.kind}: ${message.text}`;
}

// The editor's severity of a message's kind (1 error, 2 warning, 3 information, 4 hint).
const SeverityOf = { fatal: 1, "fatal error": 1, error: 1, warning: 2, note: 3, remark: 3, hint: 4 };
const severityOf = (kind) => SeverityOf[kind.toLowerCase()] || 1;

// Which input line became each output line, from the records of a run (result of runRecords: each
// record's line in its output): for every output file the input it was last written for.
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

  // The column in the line as read of a column of its output line, by where the core says the
  // substitution put the text behind the name (readOffsetOf).
  columnIn(i, column) {
    return readOffsetOf(this.result.records, i, column - 1) + 1;
  }
}

// What a Pascal text reaches (a light reading for finding a project's files, not a compiler's): the
// units its uses clauses name (lower case) and the files its {$I name} and {$INCLUDE name}
// directives include, in the order they come. Comments and strings are skipped.
function reachedBy(text) {
  const uses = [];
  const includes = [];
  const n = text.length;
  let inUses = false;
  const directive = (body) => {
    const m = /^\$(i|include)\s+(.+?)\s*$/is.exec(body);
    if (!m || /^[+-]$/.test(m[2]) || m[2].startsWith("%")) return;
    includes.push(m[2].replace(/^'(.*)'$/s, "$1"));
  };
  for (let k = 0; k < n;) {
    const c = text[k];
    if (c === "{") {
      const end = text.indexOf("}", k + 1);
      const stop = end < 0 ? n : end;
      directive(text.slice(k + 1, stop));
      k = stop + 1;
    } else if (c === "(" && text[k + 1] === "*") {
      const end = text.indexOf("*)", k + 2);
      const stop = end < 0 ? n : end;
      directive(text.slice(k + 2, stop));
      k = stop + 2;
    } else if (c === "/" && text[k + 1] === "/") {
      const end = text.indexOf("\n", k);
      k = end < 0 ? n : end;
    } else if (c === "'") {
      const end = text.indexOf("'", k + 1);
      k = end < 0 ? n : end + 1;
    } else if (/[A-Za-z_]/.test(c)) {
      let e = k + 1;
      while (e < n && /[A-Za-z0-9_.]/.test(text[e])) e++;
      const word = text.slice(k, e).toLowerCase();
      if (inUses && word !== "in") uses.push(word);
      else if (word === "uses") inUses = true;
      k = e;
    } else {
      if (c === ";") inUses = false;
      k += 1;
    }
  }
  return { uses, includes };
}

module.exports = { parseMessage, formatMessage, severityOf, OutputMap, reachedBy };
