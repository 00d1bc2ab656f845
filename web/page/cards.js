// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The input files' list: a card for each file, or past a few hundred files rows in sight and one
// file's card above them.

import { $, counts, element, plural, rowsInSight } from "./base.js";
import { cardElement, cardOfBlob, fileRow, numberCard, sizeOfCard } from "./card.js";
import { makeEditor, showLine } from "./editor.js";
import { rules } from "./fields.js";

// changed() is called after each change of the work the cards make, edited() after each change typed
// in a card's editor, shown() after an editor is made for a card scrolled into sight; removed(file,
// index, put) after a card is removed, with what puts it back.
export function makeCards({ changed, edited = changed, shown = () => {}, removed = () => {} }) {
  // Past this many files the list is virtual: rows of this height, in a box about this high.
  const VirtualFrom = 300;
  const FileRowHeight = 40;
  const FileRowsHeight = 400;

  let nextId = 1;
  const inputs = [];

  // The list shows every file as its card up to VirtualFrom files; past that it is a list of one-line
  // rows of which only those in sight are in the page, and Edit shows one file's card above it.
  const list = {
    made: new Map(),  // file id -> its card element, for the cards in the page
    virtual: false,
    editing: null,  // in the virtual list, the file whose card is shown
    rows: null,  // {scroller, inner, range, frame} of the virtual list
  };
  const cardFor = (file) => list.made.get(file.id) || null;
  // The editor of a card in the page, or null (none yet: its card was not in sight).
  const viewOf = (file) => {
    const text = cardFor(file) && cardFor(file).querySelector(".file-text");
    return (text && text.kondView) || null;
  };

  // The first cards of a list get their editors at once; the others when they come near sight (an
  // editor costs a millisecond or more to make, hundreds at once a long task), a plain picture of their
  // first lines standing in for them until then.
  const EditorsAtOnce = 20;
  const ShownLines = 30;
  const editorNow = (file) => makeEditor(file, { edited: () => {
    file.kept = null;
    edited();
  }, goTo }).dom;
  const mount = (holder) => {
    if (!holder.isConnected || !holder.waiting) return;
    holder.waiting = null;
    waiting.unobserve(holder);
    const card = holder.closest(".file-card");
    holder.replaceWith(editorNow(card.file));
    numberCard(card, inputs.indexOf(card.file) + 1);
  };
  const waiting = typeof IntersectionObserver === "undefined" ? null : new IntersectionObserver((seen) => {
    const near = seen.filter((e) => e.isIntersecting).map((e) => e.target);
    for (const holder of near) mount(holder);
    if (near.length) shown();
  }, { rootMargin: "600px 0px" });
  function editorFor(file) {
    // The one card of the virtual list is there to be typed into at once.
    if (!waiting || inputs.indexOf(file) < EditorsAtOnce || file === list.editing) return editorNow(file);
    const holder = element("pre", "file-text waiting");
    holder.waiting = file;
    holder.setAttribute("aria-hidden", "true");
    holder.textContent = file.text.split("\n", ShownLines).join("\n");
    waiting.observe(holder);
    return holder;
  }
  // The editor of a card, made now if it was waiting.
  const editorOf = (file) => {
    const holder = cardFor(file) && cardFor(file).querySelector(".file-text.waiting");
    if (holder) mount(holder);
    return viewOf(file);
  };

  function addCard(card, focus) {
    const file = { id: nextId++, ...card };
    inputs.push(file);
    if (inputs.length > VirtualFrom) {
      list.editing = file;
      showList();
      revealRow(inputs.length - 1);
    } else {
      const made = cardElementOf(file);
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
      for (let i = from; i < inputs.length; i++) frag.append(cardElementOf(inputs[i]));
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
      for (const file of inputs) frag.append(cardElementOf(file));
      host.append(frag);
      numberCards(0);
      return;
    }
    if (list.editing && !inputs.includes(list.editing)) list.editing = null;
    host.append(element("p", "hint file-count", `${plural(inputs.length, "input file")}. Only the rows in sight are ` +
      "in the page; Edit shows a file's card here."));
    if (list.editing) {
      const card = cardElementOf(list.editing);
      card.classList.add("editing");
      host.append(card);
    }
    list.rows = rowsInSight({ className: "file-rows", label: "input files", count: () => inputs.length,
      rowHeight: FileRowHeight, boxHeight: FileRowsHeight,
      row: (i, top) => fileRow(inputs[i], i + 1, inputs.length, top, inputs[i] === list.editing, actions) });
    host.append(list.rows.scroller);
    numberCards(0);
    renderRows(true);
  }

  const renderRows = (force) => list.rows && list.rows.render(force);
  const revealRow = (index) => list.rows && list.rows.reveal(index);

  function editCard(file) {
    const top = list.rows ? list.rows.scroller.scrollTop : 0;
    list.editing = file;
    showList();
    list.rows.scroller.scrollTop = top;
    renderRows(true);
    cardFor(file).querySelector(".file-name").focus();
  }

  // Puts a removed card back where it stood.
  function insertCard(file, index) {
    const at = Math.min(index, inputs.length);
    inputs.splice(at, 0, file);
    if (inputs.length > VirtualFrom) list.editing = file;
    showList();
    if (list.rows) revealRow(at);
    cardFor(file).querySelector(".file-name").focus();
    changed();
  }

  function removeCard(file) {
    const index = inputs.indexOf(file);
    if (index < 0 || inputs.length === 1) return;
    // The file taken out keeps its text as it was typed (its editor goes with its card).
    if (file.kind === "text") Object.defineProperty(file, "text", { value: file.text, writable: true, enumerable: true, configurable: true });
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
    removed(file, index, () => insertCard(file, index));
  }

  // Shows the definition of an entry of the analysis ({target: {card, line} | null}): its line in the
  // card that holds it, or the arguments for a -D.
  function goTo(entry) {
    const file = entry.target && inputs[entry.target.card];
    if (!file || file.kind !== "text") {
      $("args").focus();
      return;
    }
    if (!cardFor(file)) editCard(file);
    showLine(editorOf(file), entry.target.line);
  }

  // The actions of a card and of a row: a name typed in either shows in the other.
  const nameIn = (made, selector) => made && made.querySelector(selector);
  const actions = {
    renamed(file) {
      const row = list.rows && nameIn(list.rows.inner, `.file-row[data-id="${file.id}"] .file-name`);
      const card = nameIn(cardFor(file), ".file-name");
      for (const field of [row, card]) if (field && field.value !== file.name) field.value = file.name;
    },
    remove: (file) => removeCard(file),
    edit: (file) => editCard(file),
    openInto: (file, blob) => openInto(file, blob),
    lineEndChanged: () => showHints(),
    editor: (file) => editorFor(file),
  };
  function cardElementOf(file) {
    const card = cardElement(file, actions);
    list.made.set(file.id, card);
    return card;
  }

  // Numbers the labels of the cards in the page from the index on and enables Remove where there is
  // more than one file.
  function numberCards(from) {
    for (let index = from; index < inputs.length; index++) {
      const card = cardFor(inputs[index]);
      if (card) numberCard(card, index + 1);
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
    const total = inputs.reduce((n, f) => n + sizeOfCard(f), 0);
    const note = $("size-note");
    note.hidden = total <= SizeNoteFrom;
    if (note.hidden) return;
    const mb = (n) => `${counts.format(Math.round(n / (1024 * 1024)))} MB`;
    const said = `These inputs hold ${mb(total)}. A run of them takes about ${mb(total * RunMemoryPerByte)} ` +
      "of this page's memory (the inputs, the outputs and the line view) and some seconds; close other tabs first if memory is short.";
    note.textContent = said;
    // Whether the browser's storage has room to keep them, as far as it tells.
    if (navigator.storage && navigator.storage.estimate) {
      navigator.storage.estimate().then(({ quota, usage }) => {
        if (note.textContent !== said || quota === undefined || quota - (usage || 0) >= total) return;
        note.textContent = `${said} This browser lets this page keep about ${mb(Math.max(0, quota - (usage || 0)))} more: ` +
          "these inputs may not be kept after a reload.";
      }, () => {});
    }
  }

  function showHints() {
    const dos = rules() === "dos";
    for (const card of list.made.values()) {
      const hint = card.querySelector(".line-end-hint");
      if (hint) hint.hidden = !(dos && card.file.lineEnd === "lf");
    }
  }

  async function openInto(file, blob) {
    const card = await cardOfBlob(blob.name, blob);
    const index = inputs.indexOf(file);
    if (index < 0) return;
    const replaced = { id: file.id, ...card };
    inputs[index] = replaced;
    if (list.virtual) {
      editCard(replaced);
    } else {
      const old = cardFor(file);
      old.replaceWith(cardElementOf(replaced));
      numberCards(index);
      cardFor(replaced).querySelector(".file-name").focus();
    }
    changed();
  }

  const isBlank = (file) => !file.name && file.kind === "text" && !file.text;

  const ReadsAtOnce = 64;
  // Files picked or dropped: read, then put in the list in one pass. The browser hands the page the
  // whole list of picked files at once, after a pause of its own that grows with their number (about a
  // second for 10,000 in chromium) and that the page cannot split; what the page does with them, it
  // splits: the files are read a few at a time, each batch a task of its own, and the count read is
  // told meanwhile.
  async function addFiles(picked) {
    const files = [...picked];
    if (files.length === 0) return;
    const note = $("pick-note");
    const many = files.length > ReadsAtOnce;
    // Read some at a time: starting thousands of reads at once is one long task of the page.
    const cards = [];
    for (let from = 0; from < files.length; from += ReadsAtOnce) {
      if (many) {
        note.textContent = `Reading ${plural(files.length, "file")}: ${counts.format(from)} read…`;
        note.hidden = false;
      }
      cards.push(...await Promise.all(files.slice(from, from + ReadsAtOnce).map((f) => cardOfBlob(f.name, f))));
    }
    note.hidden = true;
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

  return { inputs, addCard, setCards, showHints, addFiles, viewOf };
}
