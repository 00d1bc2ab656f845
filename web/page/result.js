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
// Events index -> kind index in Kinds (-1 for the file events).
const KindOfEvent = KondHost.Events.map((e) => (Outcomes[e] ? Kinds.indexOf(Outcomes[e][0]) : -1));

function makeResult(page) {
  const view = page.view;
  const downloadLink = (...a) => page.downloads.downloadLink(...a);

  let shown = null;  // the result on show: {result, sent, defines}

  const recordText = (i) => KondHost.textOfRecord(shown.result.records, i);
  const outcomeOf = (i) => KondHost.Events[shown.result.records.outcome[i]];
  function placeOf(i) {
    const inputs = shown.result.inputs;
    const input = KondHost.inputOf(inputs, i);
    return { input, number: i - inputs[input].first + 1, file: inputs[input].file };
  }
  function where(i) {
    const place = placeOf(i);
    return shown.result.inputs.length === 1 ? `line ${place.number}` : `line ${place.number} of ${textOf(place.file)}`;
  }

  // The definition table the run built: the entries its "#define " lines recorded and, in the
  // places between them, those of the -D arguments, with their names as the command line gives them.
  function definitionsOf(result, sent) {
    const records = result.records;
    const byEntry = new Map();
    for (let i = 0; i < records.count; i++) {
      if (records.outcome[i] === 4 && records.entry[i] > 0) byEntry.set(records.entry[i], i);
    }
    const args = KondHost.splitCommandLine(sent.commandLine, sent.rules);
    const fromOptions = [];
    let expect = null;
    for (const arg of args) {
      if (expect === "e") expect = null;
      else if (expect === "d") {
        fromOptions.push(arg);
        expect = null;
      } else if (/^-[eE]/.test(arg)) expect = "e";
      else if (/^-[dD]/.test(arg)) expect = "d";
    }
    const entries = [];
    let option = 0;
    const last = Math.max(0, ...byEntry.keys());
    for (let k = 1; k <= 200 && (k <= last || option < fromOptions.length); k++) {
      if (byEntry.has(k)) {
        const line = binaryOf(recordText(byEntry.get(k)));
        const m = /^#define[ \t]*([^ \t]*)[ \t]*(.*)$/s.exec(line);
        const value = binaryOf(KondHost.afterOfRecord(records, byEntry.get(k)));
        entries.push({ entry: k, name: m[1].slice(0, 40), value, line: byEntry.get(k) });
      } else if (option < fromOptions.length) {
        entries.push({ entry: k, name: fromOptions[option++].slice(0, 40), value: "", line: -1 });
      } else {
        break;
      }
    }
    return entries;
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
      if (e.line >= 0) from.append(button(where(e.line), "link", () => view.select(e.line, true)));
      else from.textContent = "-D";
      const name = element("td", "mono");
      name.append(showText(e.name));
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
    if (records.outLine[i] > 0) note(`written as line ${records.outLine[i]} of ${textOf(input.output || "")}`);
    else note("not written to the output");
  }

  function showResult(result, sent) {
    page.downloads.forget();
    shown = { result, sent, defines: [] };
    shown.defines = definitionsOf(result, sent);
    $("results").hidden = false;
    const status = $("status");
    status.textContent = result.error ? `Did not finish: ${result.error}` : `Exit status ${result.status}`;
    status.className = `status ${result.status === 0 && !result.error ? "ok" : "failed"}`;

    const stdout = $("stdout");
    stdout.textContent = "";
    if (result.stdout.length === 0) stdout.append(element("span", "empty", "(nothing)"));
    else showBytes(stdout, result.stdout.subarray(0, ShownBytes));
    if (result.stdout.length > ShownBytes) stdout.append(element("span", "empty", `\n… the first ${plural(ShownBytes, "byte")} of ${plural(result.stdout.length, "byte")}`));

    const outputs = $("outputs");
    outputs.textContent = "";
    const written = [];
    for (const name of result.created) {
      const bytes = result.files[name];
      const before = sent.files[name];
      written.push([name, bytes]);
      const card = element("div", "output-file");
      card.dataset.name = name;
      const head = element("div", "file-head");
      head.append(element("span", "output-name", textOf(name)),
        element("span", "hint", `${plural(bytes.length, "byte")}${before !== undefined ? ", was an input" : ""}`),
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
      outputs.append(card);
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
    recordText,
    outcomeOf,
    showDetails,
    showResult,
  };
}
