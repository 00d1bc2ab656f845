// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The line view's rows: which records the filter lets through, with a heading for each input, where a
// record stands among them, and the element of one row in either pane.

import { KondHost, element, plural, showText, textOf } from "./base.js";
import { Kinds, ShortNames } from "./words.js";

// The inputs hold their records one after another, from the first record on.
function contiguous(inputs, count) {
  let next = 0;
  for (const input of inputs) {
    if (input.first !== next) return false;
    next += input.lines;
  }
  return next === count;
}

// The rows when every record is shown, with no array built for them (at 200 MB one would hold millions
// of rows, and take as long to fill as the rest of the result to show): input k's heading stands in
// row first + k, its records in the rows after it.
function everyRow(inputs, count) {
  return {
    length: count + inputs.length,
    at(r) {
      if (!(r >= 0 && r < this.length)) return undefined;
      let low = 0;
      let high = inputs.length - 1;
      while (low < high) {
        const mid = (low + high + 1) >> 1;
        if (inputs[mid].first + mid <= r) low = mid;
        else high = mid - 1;
      }
      return r === inputs[low].first + low ? -(low + 1) : r - low - 1;
    },
  };
}

// The rows of what is shown ({result, kindOfEvent}) that hold the kinds (indexes into Kinds) and the
// inputs' headings: a list with length and at(r), a record's index or -(k + 1) for input k's heading.
export function rowsOf(shown, kinds) {
  const { result, kindOfEvent } = shown;
  const wanted = Uint8Array.from(kindOfEvent, (k) => (kinds.has(k) ? 1 : 0));
  const { records, inputs } = result;
  const outcome = records.outcome;
  if (wanted.every((w, e) => w || kindOfEvent[e] < 0) && contiguous(inputs, records.count)) {
    return everyRow(inputs, records.count);
  }
  const rows = new Int32Array(records.count + inputs.length);
  let n = 0;
  for (let k = 0; k < inputs.length; k++) {
    const first = inputs[k].first;
    const end = first + inputs[k].lines;
    rows[n++] = -(k + 1);
    for (let i = first; i < end; i++) if (wanted[outcome[i]]) rows[n++] = i;
  }
  return rows.subarray(0, n);
}

// Where a record stands in rows (or where it would), by bisection.
export function rowOfRecord(rows, inputs, line) {
  const key = (r) => {
    const value = rows.at(r);
    return value >= 0 ? value * 2 + 1 : inputs[-value - 1].first * 2;
  };
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (key(mid) < line * 2 + 1) low = mid + 1;
    else high = mid;
  }
  return low;
}

// An input's heading: its name, the lines read from it, and where the run or a byte 0x1A ended it
// (stoppedText says the whole of it).
export function inputHeading(input) {
  const read = `${textOf(input.file)}: ${plural(input.lines, "line")}`;
  if (!input.complete) return `${read} (the run ended inside it)`;
  if (!input.stopped) return read;
  return `${read}, then a 0x1A byte ended the input`;
}

// What became of an input a byte 0x1A ended before its last byte: where, and that the rest went unread.
export function stoppedText(input) {
  const { after, unread } = input.stopped;
  return `${textOf(input.file)}: a 0x1A byte after line ${after} ended the input; the rest of the file (${plural(unread, "byte")}) was not read.`;
}

// Row r of the rows of what is shown, in the pane of side ("input" or "output").
export function rowElement(shown, rows, side, r) {
  const value = rows.at(r);
  const div = element("div", "row");
  div.setAttribute("role", "option");
  // Only the rows in sight are in the page: each says where it stands in the whole list.
  div.setAttribute("aria-setsize", String(rows.length));
  div.setAttribute("aria-posinset", String(r + 1));
  const { records, inputs, names } = shown.result;
  if (value < 0) {
    const input = inputs[-value - 1];
    div.classList.add("heading");
    div.setAttribute("aria-disabled", "true");
    div.textContent = side === "input" ? inputHeading(input) : `${textOf(input.output || "")}: ${plural(input.written, "line")} written`;
    div.title = div.textContent;
    return div;
  }
  const kind = Kinds[shown.kindOfEvent[records.outcome[value]]];
  const text = KondHost.textOfRecord(records, value);
  div.id = `${side}-row-${value}`;
  div.dataset.line = String(value);
  div.classList.add(kind);
  const place = value - inputs[KondHost.inputOf(inputs, value)].first + 1;
  if (side === "input") {
    div.append(element("span", "num", String(place)), element("span", `tag ${kind}`, ShortNames[kind]), showText(text));
  } else if (records.outLine[value] > 0) {
    const after = names.events[records.outcome[value]] === "substituted" ? KondHost.afterOfRecord(records, value) : text;
    div.append(element("span", "num", String(records.outLine[value])), showText(after));
  } else {
    div.classList.add("gap");
    div.append(element("span", "num", ""), element("span", "gap-text", kind === "directive" ? "directive, not written" : "left out"));
  }
  return div;
}
