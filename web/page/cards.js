// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The file cards and the other fields: what they hold, the request they make, and kond.load.

import { $, KondHost, LargeFile, LineEnds, PreviewBytes, binaryOf, button, bytesOf, counts, element, encoder, plural,
  rowsInSight, showBytes, strictDecoder, utf8 } from "./base.js";

// changed() is called after each change of the work the cards make.
export function makeCards({ changed }) {

  // Past this many files the list is virtual: rows of this height, in a box about this high.
  const VirtualFrom = 300;
  const FileRowHeight = 40;
  const FileRowsHeight = 400;

  // A card is {id, name, kind: "text", text, lineEnd} or {id, name, kind: "bytes", bytes}.
  let nextId = 1;
  const inputs = [];

  const lineEndOf = (text) => (text.includes("\r\n") ? "crlf" : text.includes("\r") ? "cr" : "lf");

  // What a file's bytes become in a card: text with one kind of line end when that gives the same
  // bytes back and the file is small enough to edit, bytes otherwise.
  function cardOf(name, bytes) {
    if (bytes.length <= LargeFile) {
      let text = null;
      try {
        text = strictDecoder.decode(bytes);
      } catch (e) {
        text = null;
      }
      if (text !== null) {
        const lineEnd = lineEndOf(text);
        const plain = lineEnd === "lf" ? text : text.split(LineEnds[lineEnd][1]).join("\n");
        const again = encoder.encode(lineEnd === "lf" ? plain : plain.replace(/\n/g, LineEnds[lineEnd][1]));
        if (again.length === bytes.length && again.every((b, i) => b === bytes[i])) {
          return { name, kind: "text", text: plain, lineEnd };
        }
      }
    }
    return { name, kind: "bytes", bytes };
  }

  // The list shows every file as its card up to VirtualFrom files; past that it is a list of one-line
  // rows of which only those in sight are in the page, and Edit shows one file's card above it.
  const list = {
    made: new Map(),  // file id -> its card element, for the cards in the page
    virtual: false,
    editing: null,  // in the virtual list, the file whose card is shown
    rows: null,  // {scroller, inner, range, frame} of the virtual list
  };
  const cardFor = (file) => list.made.get(file.id) || null;

  function addCard(card, focus) {
    const file = { id: nextId++, ...card };
    inputs.push(file);
    if (inputs.length > VirtualFrom) {
      list.editing = file;
      showList();
      revealRow(inputs.length - 1);
    } else {
      const made = cardElement(file);
      $("file-list").append(made);
      numberCards(inputs.length - 2);
    }
    if (focus) cardFor(file).querySelector(".file-name").focus();
    changed();
    return file;
  }

  // Puts these cards in place of all: one pass, whatever their count.
  function setCards(cards) {
    inputs.length = 0;
    for (const card of cards) inputs.push({ id: nextId++, ...card });
    list.editing = null;
    showList();
  }

  // Adds the cards after the others in one pass.
  function appendCards(cards) {
    const from = inputs.length;
    for (const card of cards) inputs.push({ id: nextId++, ...card });
    if (inputs.length > VirtualFrom) {
      list.editing = inputs[from];
      showList();
      revealRow(from);
    } else {
      const frag = document.createDocumentFragment();
      for (let i = from; i < inputs.length; i++) frag.append(cardElement(inputs[i]));
      $("file-list").append(frag);
      numberCards(Math.max(0, from - 1));
    }
    return inputs[from];
  }

  // Builds the list afresh: every card, or the virtual list's frame.
  function showList() {
    const host = $("file-list");
    host.textContent = "";
    list.made.clear();
    list.virtual = inputs.length > VirtualFrom;
    list.rows = null;
    if (!list.virtual) {
      list.editing = null;
      const frag = document.createDocumentFragment();
      for (const file of inputs) frag.append(cardElement(file));
      host.append(frag);
      numberCards(0);
      return;
    }
    if (list.editing && !inputs.includes(list.editing)) list.editing = null;
    host.append(element("p", "hint file-count", `${plural(inputs.length, "input file")}. Only the rows in sight are ` +
      "in the page; Edit shows a file's card here."));
    if (list.editing) {
      const card = cardElement(list.editing);
      card.classList.add("editing");
      host.append(card);
    }
    list.rows = rowsInSight({ className: "file-rows", label: "input files", count: () => inputs.length,
      rowHeight: FileRowHeight, boxHeight: FileRowsHeight, row: (i, top) => fileRow(inputs[i], i, top) });
    host.append(list.rows.scroller);
    numberCards(0);
    renderRows(true);
  }

  const renderRows = (force) => list.rows && list.rows.render(force);
  const revealRow = (index) => list.rows && list.rows.reveal(index);

  // One row of the virtual list: the file's number, name, size, Edit and Remove.
  function fileRow(file, index, top) {
    const n = index + 1;
    const row = element("div", "file-row");
    row.dataset.id = String(file.id);
    row.setAttribute("role", "listitem");
    row.setAttribute("aria-setsize", String(inputs.length));
    row.setAttribute("aria-posinset", String(n));
    row.style.top = `${top}px`;
    if (file === list.editing) row.classList.add("editing");
    const name = element("input", "file-name");
    name.type = "text";
    name.value = file.name;
    name.spellcheck = false;
    name.placeholder = "file name";
    name.setAttribute("aria-label", `name of input file ${n}`);
    name.addEventListener("input", () => {
      file.name = name.value;
      file.kept = null;
      const card = cardFor(file);
      if (card) card.querySelector(".file-name").value = name.value;
    });
    const size = file.kind === "bytes" ? `${plural(file.bytes.length, "byte")}, held as bytes`
      : `${plural(encoder.encode(file.text).length, "byte")} of text`;
    const edit = button("Edit", "small edit", () => editCard(file));
    edit.setAttribute("aria-label", `Edit input file ${n}`);
    const remove = button("Remove", "small remove", () => removeCard(file));
    remove.setAttribute("aria-label", `Remove input file ${n}`);
    row.append(element("span", "num", String(n)), name, element("span", "hint", size), edit, remove);
    return row;
  }

  function editCard(file) {
    const top = list.rows ? list.rows.scroller.scrollTop : 0;
    list.editing = file;
    showList();
    list.rows.scroller.scrollTop = top;
    renderRows(true);
    cardFor(file).querySelector(".file-name").focus();
  }

  function removeCard(file) {
    const index = inputs.indexOf(file);
    if (index < 0 || inputs.length === 1) return;
    inputs.splice(index, 1);
    const next = inputs[Math.min(index, inputs.length - 1)];
    if (list.virtual || inputs.length > VirtualFrom) {
      const top = list.rows ? list.rows.scroller.scrollTop : 0;
      if (list.editing === file) list.editing = null;
      showList();
      if (list.rows) {
        list.rows.scroller.scrollTop = top;
        revealRow(inputs.indexOf(next));
      }
    } else {
      cardFor(file).remove();
      list.made.delete(file.id);
      numberCards(index);
    }
    // Focus goes to the file that took its place, or the one before, never to the page.
    const row = list.rows && list.rows.inner.querySelector(`.file-row[data-id="${next.id}"] .file-name`);
    (row || cardFor(next).querySelector(".file-name")).focus();
    changed();
  }

  function exampleFiles() {
    const bytes = bytesOf(window.KOND_EXAMPLE.text);
    setCards([cardOf(window.KOND_EXAMPLE.name, bytes)]);
    $("args").value = "-D DEBUG " + window.KOND_EXAMPLE.name;
    $("stdin").value = "";
    setRules("native");
    changed();
  }

  function cardElement(file) {
    const card = element("div", "file-card");
    card.dataset.id = String(file.id);
    card.file = file;
    list.made.set(file.id, card);
    card.setAttribute("role", "group");
    const head = element("div", "file-head");

    const name = element("input", "file-name");
    name.type = "text";
    name.value = file.name;
    name.spellcheck = false;
    name.placeholder = "file name, e.g. prog.src";
    name.addEventListener("input", () => {
      file.name = name.value;
      file.kept = null;
      const row = list.rows && list.rows.inner.querySelector(`.file-row[data-id="${file.id}"] .file-name`);
      if (row) row.value = name.value;
    });
    head.append(name);

    if (file.kind === "text") {
      const ends = element("select", "line-ends");
      for (const [value, [label]] of Object.entries(LineEnds)) {
        const option = element("option", "", `${label} line ends`);
        option.value = value;
        ends.append(option);
      }
      ends.value = file.lineEnd;
      ends.addEventListener("change", () => {
        file.lineEnd = ends.value;
        file.kept = null;
        showHints();
      });
      head.append(ends);
    } else {
      head.append(element("span", "hint held", `${plural(file.bytes.length, "byte")}, held as bytes`));
    }

    // A real button, so that the keyboard reaches it; it opens the hidden file input.
    const picker = element("input");
    picker.type = "file";
    picker.hidden = true;
    picker.addEventListener("change", () => {
      if (picker.files[0]) openInto(file, picker.files[0]);
      picker.value = "";
    });
    const open = button("Open…", "small open", () => picker.click());
    open.title = "Read a file from your computer into this card (it takes the file's name)";
    const remove = button("Remove", "small remove", () => removeCard(file));
    remove.title = "Remove this input file";
    head.append(open, picker, remove);
    card.append(head);

    if (file.kind === "text") {
      const text = element("textarea", "file-text");
      text.value = file.text;
      text.spellcheck = false;
      text.rows = Math.min(24, Math.max(6, file.text.split("\n", 25).length + 1));
      text.addEventListener("input", () => {
        file.text = text.value;
        file.kept = null;
      });
      card.append(text);
      const hint = element("p", "hint line-end-hint", "By the DOS rules only CR ends a line: " +
        "this file's LF line ends stay inside its lines.");
      card.append(hint);
    } else {
      const preview = element("pre", "bytes preview");
      preview.tabIndex = 0;
      showBytes(preview, file.bytes.subarray(0, PreviewBytes));
      if (file.bytes.length > PreviewBytes) preview.append(element("span", "empty", `\n… ${plural(file.bytes.length - PreviewBytes, "more byte")}`));
      card.append(element("p", "hint", "Too large to edit here (or not plain text with one kind of line end): its bytes go to the run as they are. The first bytes:"), preview);
    }
    return card;
  }

  // Numbers the labels of the cards in the page from the index on and enables Remove where there is
  // more than one file.
  function numberCards(from) {
    for (let index = from; index < inputs.length; index++) {
      const card = cardFor(inputs[index]);
      if (!card) continue;
      const n = index + 1;
      card.setAttribute("aria-label", `input file ${n}`);
      card.querySelector(".file-name").setAttribute("aria-label", `name of input file ${n}`);
      const ends = card.querySelector(".line-ends");
      if (ends) ends.setAttribute("aria-label", `line ends of input file ${n}`);
      const text = card.querySelector(".file-text");
      if (text) text.setAttribute("aria-label", `text of input file ${n}`);
      const preview = card.querySelector(".preview");
      if (preview) preview.setAttribute("aria-label", `first bytes of input file ${n}`);
      card.querySelector(".open").setAttribute("aria-label", `Open a file into input file ${n}`);
      const remove = card.querySelector(".remove");
      remove.setAttribute("aria-label", `Remove input file ${n}`);
    }
    // Only the first card's Remove changes when the count goes from one to more, or back.
    const first = inputs.length > 0 && cardFor(inputs[0]);
    if (first) first.querySelector(".remove").disabled = inputs.length === 1;
    showHints();
    showSize();
  }

  // Above this many bytes of input the page says, before a run, what the run will take: a run holds
  // the inputs, the outputs and the line view's records, about eight times the input in all.
  const SizeNoteFrom = 50 * 1024 * 1024;
  const RunMemoryPerByte = 8;
  function showSize() {
    const total = inputs.reduce((n, f) => n + (f.kind === "bytes" ? f.bytes.length : f.text.length), 0);
    const note = $("size-note");
    note.hidden = total <= SizeNoteFrom;
    if (note.hidden) return;
    const mb = (n) => `${counts.format(Math.round(n / (1024 * 1024)))} MB`;
    note.textContent = `These inputs hold ${mb(total)}. A run of them takes about ${mb(total * RunMemoryPerByte)} ` +
      "of this page's memory (the inputs, the outputs and the line view) and some seconds; close other tabs first if memory is short.";
  }

  const rules = () => document.querySelector("input[name=rules]:checked").value;
  function setRules(value) {
    document.querySelector(`input[name=rules][value=${value === "dos" ? "dos" : "native"}]`).checked = true;
    showHints();
  }

  function showHints() {
    const dos = rules() === "dos";
    for (const card of list.made.values()) {
      const hint = card.querySelector(".line-end-hint");
      if (hint) hint.hidden = !(dos && card.file.lineEnd === "lf");
    }
  }

  async function openInto(file, blob) {
    const card = cardOf(blob.name, new Uint8Array(await blob.arrayBuffer()));
    const index = inputs.indexOf(file);
    if (index < 0) return;
    const replaced = { id: file.id, ...card };
    inputs[index] = replaced;
    if (list.virtual) {
      editCard(replaced);
    } else {
      const old = cardFor(file);
      old.replaceWith(cardElement(replaced));
      numberCards(index);
      cardFor(replaced).querySelector(".file-name").focus();
    }
    changed();
  }

  const isBlank = (file) => !file.name && file.kind === "text" && !file.text;

  const ReadsAtOnce = 64;
  // Files picked or dropped: read, then put in the list in one pass.
  async function addFiles(picked) {
    const files = [...picked];
    if (files.length === 0) return;
    // Read some at a time: starting thousands of reads at once is one long task of the page.
    const cards = [];
    for (let from = 0; from < files.length; from += ReadsAtOnce) {
      cards.push(...await Promise.all(files.slice(from, from + ReadsAtOnce).map(async (f) =>
        cardOf(f.name, new Uint8Array(await f.arrayBuffer())))));
    }
    let first;
    if (inputs.length === 1 && isBlank(inputs[0])) {
      setCards(cards);
      first = inputs[0];
      if (list.virtual) editCard(first);
    } else {
      first = appendCards(cards);
    }
    cardFor(first).querySelector(".file-name").focus();
    changed();
  }

  // ---- The request ------------------------------------------------------------------------------

  // The request the fields make: names, arguments and standard input as byte strings, files' bytes.
  function request() {
    const files = {};
    for (const file of inputs) {
      if (!file.name) throw new Error("every input file needs a name");
      // Names are compared as the bytes they become, not as typed.
      const key = utf8(file.name);
      if (Object.prototype.hasOwnProperty.call(files, key)) throw new Error(`two input files are named ${file.name}`);
      files[key] = file.kind === "bytes" ? file.bytes
        : encoder.encode(file.lineEnd === "lf" ? file.text : file.text.replace(/\n/g, LineEnds[file.lineEnd][1]));
    }
    return {
      commandLine: utf8($("args").value),
      files,
      stdin: utf8($("stdin").value.replace(/\n/g, "\r\n")),
      rules: rules(),
    };
  }

  const textField = (bytes, what) => {
    try {
      return strictDecoder.decode(bytes instanceof Uint8Array ? bytes : KondHost.bytesOf(bytes, what));
    } catch (e) {
      if (e instanceof TypeError && /string/.test(e.message)) throw e;
      throw new RangeError(`${what} must be UTF-8 to go into the page's fields`);
    }
  };

  // Puts a request's inputs into the fields (kond.load).
  function load(req) {
    const r = req.rules === undefined ? "native" : req.rules;
    if (r !== "native" && r !== "dos") throw new RangeError(`rules must be "native" or "dos", not ${JSON.stringify(r)}`);
    let line;
    if (req.args !== undefined) {
      if (req.commandLine !== undefined) throw new TypeError("give either args or commandLine, not both");
      line = KondHost.joinCommandLine(req.args.map((a, n) => binaryOf(KondHost.bytesOf(a, `args[${n}]`))), r);
      if (line === null) throw new RangeError("these arguments cannot be written as a command line by these rules");
    } else {
      line = req.commandLine || "";
    }
    const args = textField(line, "the command line");
    let stdin = req.stdin === undefined ? "" : textField(req.stdin, "stdin");
    if (/\r(?!\n)|(^|[^\r])\n/.test(stdin)) throw new RangeError("stdin must end its lines with CR LF to go into the page's field");
    stdin = stdin.replace(/\r\n/g, "\n");
    const cards = Object.entries(req.files || {}).map(([name, value]) =>
      cardOf(textField(name, "a file name"), value instanceof Uint8Array ? value : KondHost.bytesOf(value, "a file")));
    if (cards.length === 0) cards.push({ name: "", kind: "text", text: "", lineEnd: "lf" });
    setCards(cards);
    $("args").value = args;
    $("stdin").value = stdin;
    setRules(r);
    changed();
  }

  return { inputs, cardOf, addCard, setCards, exampleFiles, rules, setRules, showHints, addFiles, request, load };
}
