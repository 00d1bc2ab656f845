// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The output files of a run: a card for each, or past a hundred a list of rows in sight and the card
// of the file chosen in it.

import { ShownBytes, button, element, plural, rowsInSight, showBytes, textOf } from "./base.js";

// Past this many output files the result shows one file's card at a time, chosen from a list of
// rows of this height, in a box about this high.
const OutputCardsUpTo = 100;
const OutputRowHeight = 40;
const OutputRowsHeight = 400;

// An output file's card: its name, size, Copy and Download, and its first ShownBytes bytes.
function outputCard(name, bytes, wasInput, { downloadLink, copyButton }) {
  const card = element("div", "output-file");
  card.dataset.name = name;
  const head = element("div", "file-head");
  const pre = element("pre", "bytes");
  head.append(element("span", "output-name", textOf(name)),
    element("span", "hint", `${plural(bytes.length, "byte")}${wasInput ? ", was an input" : ""}`),
    copyButton(name, bytes, pre), downloadLink(name, bytes));
  pre.tabIndex = 0;
  pre.setAttribute("aria-label", `contents of ${textOf(name)}`);
  if (bytes.length === 0) pre.append(element("span", "empty", "(empty)"));
  else showBytes(pre, bytes.subarray(0, ShownBytes));
  if (bytes.length > ShownBytes) {
    pre.append(element("span", "empty", `\n… the first ${plural(ShownBytes, "byte")} of ${plural(bytes.length, "byte")}: the output pane shows every line, Download gives the file`));
  }
  card.append(head, pre);
  return card;
}

// Shows the output files (written: [[name, bytes]]) in the box outputs; wasInput(name) says whether
// the run read a file of that name; links: {downloadLink(name, bytes), copyButton(name, bytes, shown)}
// make a file's Download link and its Copy button (makeDownloads).
export function showOutputs(outputs, written, wasInput, links) {
  outputs.textContent = "";
  const { downloadLink } = links;
  const card = ([name, bytes]) => outputCard(name, bytes, wasInput(name), links);
  if (written.length <= OutputCardsUpTo) {
    for (const file of written) outputs.append(card(file));
  } else {
    // Thousands of cards would take the page seconds to lay out: a list of rows in sight instead,
    // and the card of the file chosen in it.
    let current = card(written[0]);
    let chosen = 0;
    const choose = (k) => {
      const next = card(written[k]);
      current.replaceWith(next);
      current = next;
      chosen = k;
      list.render(true);
    };
    const list = rowsInSight({ className: "output-rows", label: "output files", count: () => written.length,
      rowHeight: OutputRowHeight, boxHeight: OutputRowsHeight, row: (k, top) => {
        const [name, bytes] = written[k];
        const row = element("div", `output-row${k === chosen ? " chosen" : ""}`);
        row.setAttribute("role", "listitem");
        row.setAttribute("aria-setsize", String(written.length));
        row.setAttribute("aria-posinset", String(k + 1));
        row.style.top = `${top}px`;
        const show = button("Show", "small", () => choose(k));
        show.setAttribute("aria-label", `Show ${textOf(name)}`);
        row.append(element("span", "num", String(k + 1)), element("span", "output-name", textOf(name)),
          element("span", "hint", plural(bytes.length, "byte")), show, downloadLink(name, bytes));
        return row;
      } });
    outputs.append(element("p", "hint output-count", `${plural(written.length, "output file")}. Only the rows in sight ` +
      "are in the page; Show puts a file's card here, Download all gives them all."), current, list.scroller);
    list.render(true);
  }
  if (written.length === 0) outputs.append(element("p", "empty", "No file was created or changed."));
}
