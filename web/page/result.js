// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The result: the exit status, standard output, the output files, the definition table and the
// details of the selected line.

import { $, KondHost, ShownBytes, button, element, plural, showBytes, showText, textOf } from "./base.js";
import { stoppedText } from "./line_rows.js";
import { showOutputs } from "./outputs.js";
import { endText, kindsOfEvents, noteWords, outcomeWords } from "./words.js";

// The definition table the run built, as the core told each definition when it recorded it: the
// value as it stands in the table, and the record of its line (-1 for a -D argument).
function definitionsOf(result) {
  return result.defines.map((d) => ({ entry: d.entry, name: d.name, value: d.expanded,
    line: d.from.record !== undefined ? d.from.record : -1, argument: d.from.argument, sameNameAs: d.sameNameAs,
    keptBy: d.keptBy, replaces: d.replaces }));
}

// The definition table in box: entries as definitionsOf makes them; linkTo(line) makes the link to the
// definition line of a record.
function showDefinitions(box, entries, linkTo) {
  box.textContent = "";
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
      from.append(linkTo(e.line));
    } else {
      from.textContent = "-D";
      from.title = `argument ${e.argument}`;
    }
    const name = element("td", "mono");
    name.append(showText(e.name));
    // A name defined again: which entry replaces it, as the core told (the first of the name with a
    // value).
    if (e.keptBy) {
      row.classList.add("shadowed");
      name.append(element("span", "hint same-name", ` shadowed: entry ${e.keptBy} has this name and a value, and keeps replacing it`));
    } else if (e.sameNameAs && e.replaces) {
      name.append(element("span", "hint same-name", ` replaces: entry ${e.sameNameAs} has this name but no value`));
    } else if (e.sameNameAs) {
      name.append(element("span", "hint same-name", ` no value, as entry ${e.sameNameAs} of this name: nothing replaces it yet`));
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

// view: the line view (makeView), which the result fills and whose lines the details and the definition
// table select; downloads: the output files' links (makeDownloads).
// recycle(buffers), when given, takes the buffers of a result no longer shown.
export function makeResult({ view, downloads, recycle = () => {} }) {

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

  // A link to a line: selects it, and the keyboard's focus follows it into the pane.
  function goTo(line) {
    view.select(line, true);
    view.focus();
  }

  // Where the details stand below the panes (a narrow screen), a line tapped there brings them into view.
  const detailsBelow = window.matchMedia("(max-width: 900px)");

  function showDetails(i, tapped = false) {
    const body = $("details-body");
    body.textContent = "";
    if (i < 0) {
      body.append(element("p", "hint", "Select a line in either pane."));
      return;
    }
    if (tapped && detailsBelow.matches) requestAnimationFrame(() => $("line-details").scrollIntoView({ block: "nearest" }));
    const records = shown.result.records;
    const outcome = outcomeOf(i);
    const { kind, title, more } = outcomeWords(outcome);
    const place = placeOf(i);
    const input = shown.result.inputs[place.input];
    body.append(element("p", "where", `Line ${place.number} of ${textOf(place.file)}`));
    const chip = element("p");
    chip.append(element("span", `chip ${kind}`, title));
    body.append(chip);
    const text = element("p", "mono text-line");
    text.append(showText(recordText(i)));
    const jumpTo = (j, label) => button(label, "link", () => goTo(j));
    const note = (...parts) => {
      const p = element("p", "note");
      p.append(...parts);
      body.append(p);
    };
    body.append(text);
    const ref = KondHost.regionOf(records, i);
    if (more) note(more);
    switch (outcome) {
      case "substituted": {
        const at = KondHost.definedAtOf(shown.result, i);
        note(`entry ${records.entry[i]}, `, at >= 0 ? jumpTo(at, `defined in ${where(at)}`) : "defined by -D");
        const after = element("p", "mono text-line");
        after.append(element("span", "label", "after "), showText(KondHost.afterOfRecord(records, i)));
        body.append(after);
        break;
      }
      case "define":
        note(records.entry[i] > 0 ? `records entry ${records.entry[i]}` : "names nothing: records nothing");
        if (ref >= 0) note("recorded even inside the left-out region begun by ", jumpTo(ref, where(ref)));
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
    const said = noteWords(shown.result.names.notes[records.note[i]]);
    if (said) note(said);
    const part = KondHost.partOf(records, i);
    if (part) note(noteWords(shown.result.names.notes[part.note], textOf(recordText(i).subarray(part.at, part.at + part.length))));
    if (records.outLine[i] > 0) note(`written as line ${records.outLine[i]} of ${textOf(input.output || "")}`);
    else note("not written to the output");
  }

  // The buffers of the result on show that only it holds: its records, standard output and the files
  // the run wrote.
  function buffersOf(old) {
    const r = old.result;
    const buffers = new Set(Object.values(r.records).flat().filter((v) => ArrayBuffer.isView(v)).map((v) => v.buffer));
    buffers.add(r.stdout.buffer);
    for (const name of r.created) if (r.files[name] && !old.sent.files[name]) buffers.add(r.files[name].buffer);
    return [...buffers].filter((b) => b instanceof ArrayBuffer && b.byteLength > 0);
  }

  function showResult(result, sent) {
    downloads.forget();
    const before = shown;
    shown = { result, sent, defines: definitionsOf(result), kindOfEvent: kindsOfEvents(result.names) };
    $("results").hidden = false;
    $("stale-note").hidden = true;
    const status = $("status");
    const ended = endText(result.end, result.limits);
    status.textContent = result.error ? `Did not finish: ${result.error}` : `Exit status ${result.status}${ended ? `: ${ended}` : ""}`;
    // Green only for a run that went through all its work; a run that ended early with status 0 (at
    // a prompt, at the usage line) is told apart from it.
    const finished = !result.error && result.end && result.end.kind === "normal";
    status.className = `status ${result.status !== 0 || result.error ? "failed" : finished ? "ok" : "ended"}`;
    // The inputs a byte 0x1A ended before their last byte: the first few, and how many more.
    const stopped = result.inputs.filter((input) => input.complete && input.stopped);
    const stoppedNote = $("stopped-note");
    stoppedNote.textContent = stopped.slice(0, 5).map(stoppedText).join(" ") +
      (stopped.length > 5 ? ` ${plural(stopped.length - 5, "more input")} ended so too.` : "");
    stoppedNote.hidden = stopped.length === 0;

    const stdout = $("stdout");
    stdout.textContent = "";
    if (result.stdout.length === 0) stdout.append(element("span", "empty", "(nothing)"));
    else showBytes(stdout, result.stdout.subarray(0, ShownBytes));
    if (result.stdout.length > ShownBytes) stdout.append(element("span", "empty", `\n… the first ${plural(ShownBytes, "byte")} of ${plural(result.stdout.length, "byte")}`));

    const written = result.created.map((name) => [name, result.files[name]]);
    showOutputs($("outputs"), written, (name) => sent.files[name] !== undefined, downloads);
    shown.written = written;
    $("download-all").hidden = written.length === 0;
    view.build(shown);
    showDetails(-1);
    showDefinitions($("define-table"), shown.defines, (line) => button(where(line), "link", () => goTo(line)));
    if (before) recycle(buffersOf(before));
    return written.length;
  }

  // The output files of the result on show, [[name, bytes]] in the order the run created them.
  const written = () => (shown ? shown.written : []);

  return { showDetails, showResult, written };
}
