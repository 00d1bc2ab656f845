// The playground page: input files, arguments, rules and standard input in; exit status, standard
// output, output files and the line view out. All the work is done by the core (kond.js runs it);
// this script only gathers the fields and shows what the core reported.
(function () {
  "use strict";

  const host = KondHost.create({
    native: decodeBase64(window.KOND_MODULES.native),
    dos: decodeBase64(window.KOND_MODULES.dos),
  });
  // For tests and other tools: the same run the Run button makes.
  window.kond = { run: (request) => host.run(request) };

  const LineEnds = { lf: ["LF", "\n"], crlf: ["CR LF", "\r\n"], cr: ["CR", "\r"] };
  const encoder = new TextEncoder();
  const decoder = new TextDecoder("utf-8");
  const $ = (id) => document.getElementById(id);

  function decodeBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // ---- Input files ----------------------------------------------------------------------------

  let nextId = 1;
  const inputs = [];

  function addFile(name, text, lineEnd) {
    const file = { id: nextId++, name, text, lineEnd };
    inputs.push(file);
    renderFiles();
    return file;
  }

  function exampleFiles() {
    inputs.length = 0;
    const text = window.KOND_EXAMPLE.text;
    const lineEnd = text.includes("\r\n") ? "crlf" : text.includes("\r") ? "cr" : "lf";
    addFile(window.KOND_EXAMPLE.name, text.replace(/\r\n?/g, "\n"), lineEnd);
    $("args").value = "-D DEBUG " + window.KOND_EXAMPLE.name;
  }

  function renderFiles() {
    const list = $("file-list");
    list.textContent = "";
    inputs.forEach((file, index) => {
      const card = element("div", "file-card");
      card.dataset.index = String(index);
      const head = element("div", "file-head");

      const name = element("input", "file-name");
      name.type = "text";
      name.value = file.name;
      name.spellcheck = false;
      name.setAttribute("aria-label", `name of input file ${index + 1}`);
      name.placeholder = "file name, e.g. prog.src";
      name.addEventListener("input", () => (file.name = name.value));

      const ends = element("select", "line-ends");
      ends.setAttribute("aria-label", `line ends of input file ${index + 1}`);
      for (const [value, [label]] of Object.entries(LineEnds)) {
        const option = element("option", "", `${label} line ends`);
        option.value = value;
        ends.append(option);
      }
      ends.value = file.lineEnd;
      ends.addEventListener("change", () => {
        file.lineEnd = ends.value;
        showHints();
      });

      const open = element("label", "button small", "Open…");
      open.title = "Read a file from your computer into this field";
      const picker = element("input");
      picker.type = "file";
      picker.hidden = true;
      picker.addEventListener("change", () => loadInto(file, picker.files[0]));
      open.append(picker);

      const remove = element("button", "small remove", "Remove");
      remove.type = "button";
      remove.title = "Remove this input file";
      remove.disabled = inputs.length === 1;
      remove.addEventListener("click", () => {
        inputs.splice(index, 1);
        renderFiles();
      });

      head.append(name, ends, open, remove);
      const text = element("textarea", "file-text");
      text.value = file.text;
      text.spellcheck = false;
      text.rows = Math.min(24, Math.max(6, file.text.split("\n").length + 1));
      text.setAttribute("aria-label", `text of input file ${index + 1}`);
      text.addEventListener("input", () => (file.text = text.value));
      const hint = element("p", "hint line-end-hint", "By the DOS rules only CR ends a line: " +
        "this file's LF line ends stay inside its lines.");
      card.append(head, text, hint);
      list.append(card);
    });
    showHints();
  }

  const rules = () => document.querySelector("input[name=rules]:checked").value;

  function showHints() {
    document.querySelectorAll(".file-card").forEach((card) => {
      const file = inputs[Number(card.dataset.index)];
      card.querySelector(".line-end-hint").hidden = !(rules() === "dos" && file.lineEnd === "lf");
    });
  }

  function loadInto(file, blob) {
    if (!blob) return;
    blob.arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      let text;
      try {
        text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
      } catch (e) {
        text = KondHost.binaryOf(bytes);  // not UTF-8: one character per byte
      }
      file.lineEnd = text.includes("\r\n") ? "crlf" : text.includes("\r") ? "cr" : "lf";
      file.text = text.replace(/\r\n?/g, "\n");
      if (!file.name) file.name = blob.name;
      renderFiles();
    });
  }

  // Text typed in the page is stored as UTF-8, each line ended as the file's choice says.
  const bytesOfText = (text) => KondHost.binaryOf(encoder.encode(text));

  function request() {
    const files = {};
    for (const file of inputs) {
      if (!file.name) throw new Error("every input file needs a name");
      if (file.name in files) throw new Error(`two input files are named ${file.name}`);
      files[bytesOfText(file.name)] = bytesOfText(file.text.replace(/\n/g, LineEnds[file.lineEnd][1]));
    }
    return {
      commandLine: bytesOfText($("args").value),
      files,
      stdin: bytesOfText($("stdin").value.replace(/\n/g, "\r\n")),
      rules: rules(),
    };
  }

  // ---- Showing bytes ----------------------------------------------------------------------------

  const ControlNames = { 0x09: "TAB", 0x0d: "CR", 0x0a: "LF", 0x00: "NUL", 0x1a: "1A" };

  function mark(byte) {
    const name = ControlNames[byte] || byte.toString(16).toUpperCase().padStart(2, "0");
    return element("span", "mark", name);
  }

  // Appends the bytes (a binary string or Uint8Array) to the element: text as UTF-8, control bytes
  // and line ends as marks; a line end also breaks the line.
  function showBytes(target, data) {
    const bytes = typeof data === "string" ? KondHost.bytesOf(data, "text") : data;
    let start = 0;
    const flush = (end) => {
      if (end > start) target.append(document.createTextNode(decoder.decode(bytes.subarray(start, end))));
    };
    for (let i = 0; i < bytes.length; i++) {
      const b = bytes[i];
      if (b >= 0x20 && b !== 0x7f) continue;
      flush(i);
      target.append(mark(b));
      const breaks = b === 0x0a || (b === 0x0d && bytes[i + 1] !== 0x0a);
      if (breaks) target.append(document.createTextNode("\n"));
      start = i + 1;
    }
    flush(bytes.length);
  }

  function showText(data) {
    const span = element("span", "text");
    showBytes(span, data);
    return span;
  }

  // ---- The result -------------------------------------------------------------------------------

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

  function where(place, result) {
    if (!place) return "";
    const sameFile = result.inputs.length === 1;
    return sameFile ? `line ${place.number}` : `line ${place.number} of ${decodeName(place.file)}`;
  }

  const textOf = (text) => decoder.decode(KondHost.bytesOf(text, "text"));
  const decodeName = textOf;

  function lineAt(result, place) {
    return result.lines.find((l) => l.input === place.input && l.number === place.number);
  }

  function explain(line, result) {
    const cell = element("td", "outcome");
    const [kind, title] = Outcomes[line.outcome];
    cell.append(element("span", `chip ${kind}`, title));
    const note = (text) => cell.append(element("span", "note", text));
    switch (line.outcome) {
      case "substituted": {
        const definition = line.definedAt && lineAt(result, line.definedAt);
        note(`entry ${line.entry}, ` + (line.definedAt ? `defined in ${where(line.definedAt, result)}` : "defined by -D") +
          (definition ? `: ${textOf(definition.text)}` : ""));
        const change = element("div", "change");
        change.append(element("span", "label", "before"), showText(line.text), element("br"),
          element("span", "label", "after"), showText(line.after));
        cell.append(change);
        break;
      }
      case "define":
        note(line.entry > 0 ? `records entry ${line.entry}` : "names nothing: records nothing");
        if (line.insideLeftOutRegion) note("(recorded even inside a left-out region)");
        break;
      case "conditional-leaves-out":
        note("the lines up to its #endif are left out");
        break;
      case "endif-ends-region":
      case "conditional-counted":
      case "endif-inside-region":
      case "left-out":
        if (line.by) {
          const by = lineAt(result, line.by);
          note(`${line.outcome === "endif-ends-region" ? "the region begun by" : "by"} ${where(line.by, result)}` +
            (by ? `: ${textOf(by.text)}` : ""));
        }
        break;
    }
    return cell;
  }

  function showLineView(result) {
    const view = $("line-view");
    view.textContent = "";
    if (result.inputs.length === 0) {
      view.append(element("p", "empty", "No input file was processed, so there are no lines to show."));
      return;
    }
    const seen = {};
    result.inputs.forEach((input, index) => {
      seen[input.file] = (seen[input.file] || 0) + 1;
      const title = element("h4", "", decodeName(input.file));
      title.append(element("span", "hint", ` ${input.lines} line${input.lines === 1 ? "" : "s"}` +
        (seen[input.file] > 1 ? ", read again" : "")));
      view.append(title);
      const table = element("table", "lines");
      table.dataset.file = input.file;
      const head = element("tr");
      head.append(element("th", "number", "Line"), element("th", "", "Text as read"), element("th", "", "What became of it"));
      table.append(head);
      for (const line of result.lines.filter((l) => l.input === index)) {
        const row = element("tr", `line ${Outcomes[line.outcome][0]}`);
        row.dataset.outcome = line.outcome;
        row.dataset.number = String(line.number);
        const text = element("td", "source");
        text.append(showText(line.text));
        row.append(element("td", "number", String(line.number)), text, explain(line, result));
        table.append(row);
      }
      view.append(table);
      if (!input.complete) {
        view.append(element("p", "ended", "The run ended while this file was being read: the lines after the last one shown were not handled."));
      }
    });
  }

  function download(name, bytes) {
    const link = element("a", "button small", "Download");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = decodeName(name).replace(/.*[\\/]/, "") || "output";
    return link;
  }

  function showResult(result, sent) {
    $("results").hidden = false;
    const status = $("status");
    status.textContent = result.error ? `Did not finish: ${result.error}` : `Exit status ${result.status}`;
    status.className = `status ${result.status === 0 && !result.error ? "ok" : "failed"}`;

    const stdout = $("stdout");
    stdout.textContent = "";
    if (result.stdout.length === 0) stdout.append(element("span", "empty", "(nothing)"));
    else showBytes(stdout, result.stdout);

    const outputs = $("outputs");
    outputs.textContent = "";
    let shown = 0;
    for (const [name, bytes] of Object.entries(result.files)) {
      const before = sent.files[name];
      if (before !== undefined && before === KondHost.binaryOf(bytes)) continue;
      shown += 1;
      const card = element("div", "output-file");
      card.dataset.name = name;
      const head = element("div", "file-head");
      head.append(element("span", "output-name", decodeName(name)),
        element("span", "hint", `${bytes.length} byte${bytes.length === 1 ? "" : "s"}${before !== undefined ? ", was an input" : ""}`),
        download(name, bytes));
      const pre = element("pre", "bytes");
      if (bytes.length === 0) pre.append(element("span", "empty", "(empty)"));
      else showBytes(pre, bytes);
      card.append(head, pre);
      outputs.append(card);
    }
    if (shown === 0) outputs.append(element("p", "empty", "No file was created or changed."));
    showLineView(result);
  }

  function showLegend() {
    const legend = $("legend");
    for (const [kind, label] of [["kept", "kept"], ["substituted", "kept, with a substitution"],
      ["directive", "directive"], ["left-out", "left out"]]) {
      legend.append(element("span", `chip ${kind}`, label));
    }
  }

  function run() {
    const error = $("request-error");
    error.hidden = true;
    let sent;
    try {
      sent = request();
    } catch (e) {
      error.textContent = e.message;
      error.hidden = false;
      return Promise.resolve();
    }
    const button = $("run");
    button.disabled = true;
    return host.run(sent).then((result) => showResult(result, sent), (e) => {
      error.textContent = e.message;
      error.hidden = false;
    }).finally(() => {
      button.disabled = false;
      document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
    });
  }

  $("add-file").addEventListener("click", () => addFile("", "", inputs[inputs.length - 1].lineEnd));
  $("load-example").addEventListener("click", exampleFiles);
  $("run").addEventListener("click", run);
  document.querySelectorAll("input[name=rules]").forEach((r) => r.addEventListener("change", showHints));
  document.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      run();
    }
  });
  $("args").addEventListener("keydown", (e) => {
    if (e.key === "Enter") run();
  });
  showLegend();
  exampleFiles();
})();
