// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The result: the exit status, standard output, the output files, the definition table and the
// details of the selected line.

const Outcomes = {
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
const Kinds = ["kept", "substituted", "directive", "left-out"];
const ShortNames = { kept: "kept", substituted: "subst", directive: "directive", "left-out": "left out" };
// By the module's event numbers (names.events): the kind's index in Kinds (-1 for the file events).
const kindsOfEvents = (names) => names.events.map((e) => (Outcomes[e] ? Kinds.indexOf(Outcomes[e][0]) : -1));

// What a line's note (names.notes) tells the reader.
const Notes = {
  "endif-without-region": "no region is open here: this #endif ends nothing",
  "no-blank-after-keyword": "not a directive: a directive's word must be followed by a blank",
  "other-letter-case": "not a directive: a directive is written in lower case",
  "blank-before-hash": "not a directive: a directive begins in the line's first column",
};

// How the run ended, from the core's end event, for the status line: "" for a normal end.
function endText(end, limits) {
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

function makeResult(page) {
  const view = page.view;
  const downloadLink = (...a) => page.downloads.downloadLink(...a);

  let shown = null;  // the result on show: {result, sent, defines, kindOfEvent}

  const recordText = (i) => KondHost.textOfRecord(shown.result.records, i);
  const outcomeOf = (i) => shown.result.names.events[shown.result.records.outcome[i]];
  function placeOf(i) {
    const inputs = shown.result.inputs;
    const input = KondHost.inputOf(inputs, i);
    return { input, number: i - inputs[input].first + 1, file: inputs[input].file };
  }
  function where(i) {
    const place = placeOf(i);
    return shown.result.inputs.length === 1 ? `line ${place.number}` : `line ${place.number} of ${textOf(place.file)}`;
  }

  // The definition table the run built, as the core told each definition when it recorded it: the
  // value as it stands in the table, and the record of its "#define " line (-1 for a -D argument).
  function definitionsOf(result) {
    return result.defines.map((d) => ({ entry: d.entry, name: d.name, value: d.expanded,
      line: d.from.record !== undefined ? d.from.record : -1, argument: d.from.argument, sameNameAs: d.sameNameAs }));
  }

  function showDefinitions() {
    const box = $("define-table");
    box.textContent = "";
    const entries = shown.defines;
    if (entries.length === 0) {
      box.append(element("p", "hint", "No definitions were made."));
      return;
    }
    const table = element("table", "defines");
    const head = element("tr");
    head.append(element("th", "", "#"), element("th", "", "Name"), element("th", "", "Value"), element("th", "", "From"));
    table.append(head);
    for (const e of entries) {
      const row = element("tr");
      row.dataset.entry = String(e.entry);
      const from = element("td");
      if (e.line >= 0) {
        from.append(button(where(e.line), "link", () => view.select(e.line, true)));
      } else {
        from.textContent = "-D";
        from.title = `argument ${e.argument}`;
      }
      const name = element("td", "mono");
      name.append(showText(e.name));
      // Entries are met from 1 upward: an earlier entry of the same name is met first.
      if (e.sameNameAs) {
        row.classList.add("shadowed");
        name.append(element("span", "hint shadowed-by", ` shadowed: entry ${e.sameNameAs} has this name and is met first`));
      }
      const value = element("td", "mono");
      if (e.value) value.append(showText(e.value));
      else value.append(element("span", "empty", "(empty)"));
      row.append(element("td", "number", String(e.entry)), name, value, from);
      table.append(row);
    }
    box.append(table);
    box.append(element("p", "hint", "Values as recorded: each took in the earlier entries' substitutions when its line was read."));
  }

  function showDetails(i) {
    const body = $("details-body");
    body.textContent = "";
    if (i < 0) {
      body.append(element("p", "hint", "Select a line in either pane."));
      return;
    }
    const records = shown.result.records;
    const outcome = outcomeOf(i);
    const [kind, title] = Outcomes[outcome];
    const place = placeOf(i);
    const input = shown.result.inputs[place.input];
    body.append(element("p", "where", `Line ${place.number} of ${textOf(place.file)}`));
    const chip = element("p");
    chip.append(element("span", `chip ${kind}`, title));
    body.append(chip);
    const text = element("p", "mono text-line");
    text.append(showText(recordText(i)));
    const jumpTo = (j, label) => button(label, "link", () => view.select(j, true));
    const note = (...parts) => {
      const p = element("p", "note");
      p.append(...parts);
      body.append(p);
    };
    body.append(text);
    const ref = records.ref[i];
    switch (outcome) {
      case "substituted": {
        note(`entry ${records.entry[i]}, `, ref >= 0 ? jumpTo(ref, `defined in ${where(ref)}`) : "defined by -D");
        const after = element("p", "mono text-line");
        after.append(element("span", "label", "after "), showText(KondHost.afterOfRecord(records, i)));
        body.append(after);
        break;
      }
      case "define":
        note(records.entry[i] > 0 ? `records entry ${records.entry[i]}` : "names nothing: records nothing");
        if (ref >= 0) note("recorded even inside the left-out region begun by ", jumpTo(ref, where(ref)));
        break;
      case "conditional-leaves-out":
        note("the lines up to its #endif are left out");
        break;
      case "endif-ends-region":
      case "conditional-counted":
      case "endif-inside-region":
      case "left-out":
        if (ref >= 0) note(outcome === "endif-ends-region" ? "the region begun by " : "by ", jumpTo(ref, `${where(ref)}: ${textOf(recordText(ref))}`));
        break;
    }
    if (KondHost.cutOf(records, i) > 0) {
      note(`${plural(KondHost.cutOf(records, i), "byte")} long as read: cut to the first ${shown.result.limits.line}`);
    }
    if (KondHost.unreplacedOf(records, i)) {
      const other = KondHost.unreplacedOf(records, i);
      const d = shown.defines[other.entry - 1];
      note(`left unreplaced: entry ${other.entry} (`, showText(d ? d.name : ""), "), one substitution a line");
    }
    if (shown.result.names.notes[records.note[i]] !== "none") note(Notes[shown.result.names.notes[records.note[i]]] || shown.result.names.notes[records.note[i]]);
    if (records.outLine[i] > 0) note(`written as line ${records.outLine[i]} of ${textOf(input.output || "")}`);
    else note("not written to the output");
  }

  // Past this many output files the result shows one file's card at a time, chosen from a list of
  // rows of this height, in a box about this high.
  const OutputCardsUpTo = 100;
  const OutputRowHeight = 40;
  const OutputRowsHeight = 400;

  // An output file's card: its name, size and Download, and its first ShownBytes bytes.
  function outputCard(name, bytes, wasInput) {
    const card = element("div", "output-file");
    card.dataset.name = name;
    const head = element("div", "file-head");
    head.append(element("span", "output-name", textOf(name)),
      element("span", "hint", `${plural(bytes.length, "byte")}${wasInput ? ", was an input" : ""}`),
      downloadLink(name, bytes));
    const pre = element("pre", "bytes");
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

  function showResult(result, sent) {
    page.downloads.forget();
    shown = { result, sent, defines: definitionsOf(result), kindOfEvent: kindsOfEvents(result.names) };
    $("results").hidden = false;
    $("stale-note").hidden = true;
    const status = $("status");
    const ended = endText(result.end, result.limits);
    status.textContent = result.error ? `Did not finish: ${result.error}` : `Exit status ${result.status}${ended ? `: ${ended}` : ""}`;
    status.className = `status ${result.status === 0 && !result.error ? "ok" : "failed"}`;

    const stdout = $("stdout");
    stdout.textContent = "";
    if (result.stdout.length === 0) stdout.append(element("span", "empty", "(nothing)"));
    else showBytes(stdout, result.stdout.subarray(0, ShownBytes));
    if (result.stdout.length > ShownBytes) stdout.append(element("span", "empty", `\n… the first ${plural(ShownBytes, "byte")} of ${plural(result.stdout.length, "byte")}`));

    const outputs = $("outputs");
    outputs.textContent = "";
    const written = result.created.map((name) => [name, result.files[name]]);
    const card = ([name, bytes]) => outputCard(name, bytes, sent.files[name] !== undefined);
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
    shown.written = written;
    $("download-all").hidden = written.length === 0;
    if (written.length === 0) outputs.append(element("p", "empty", "No file was created or changed."));
    view.build(result);
    showDetails(-1);
    showDefinitions();
    return written.length;
  }

  return {
    get shown() {
      return shown;
    },
    // By event number: the kind's index in Kinds, for the result on show.
    get kindOfEvent() {
      return shown.kindOfEvent;
    },
    recordText,
    outcomeOf,
    showDetails,
    showResult,
  };
}
