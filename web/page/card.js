// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// One input file: what its bytes become in a card, the card's element and its row in the long list.
// A card is {id, name, kind: "text", text, lineEnd}, {id, name, kind: "bytes", bytes, source?} or, for
// a file larger than an editor takes that the browser can read back from the disk or its own storage,
// {id, name, kind: "bytes", source, size, head}: no copy of its bytes in the page's memory, only the
// first of them (head, PreviewBytes at most) for its preview. source is a Blob the browser reads back
// from its own storage, not from memory (the picked File, or the copy the page kept), by which a large
// file goes to the worker and to storage.

import { LargeFile, LineEnds, PreviewBytes, button, element, encoder, plural, showBytes, strictDecoder } from "./base.js";

const lineEndOf = (text) => (text.includes("\r\n") ? "crlf" : text.includes("\r") ? "cr" : "lf");

// What a file's bytes become in an editor: {text, lineEnd} when the text with one kind of line end
// gives the same bytes back and the file is small enough to edit, otherwise {why} it is held as bytes.
const tooLarge = (size) => `Too large to edit here (${plural(size, "byte")}; the editor takes at most ${plural(LargeFile, "byte")})`;

export function textFormOf(bytes) {
  if (bytes.length > LargeFile) return { why: tooLarge(bytes.length) };
  let text;
  try {
    text = strictDecoder.decode(bytes);
  } catch (e) {
    return { why: "Not UTF-8, so not held as text" };
  }
  const lineEnd = lineEndOf(text);
  const plain = lineEnd === "lf" ? text : text.split(LineEnds[lineEnd][1]).join("\n");
  const again = encoder.encode(lineEnd === "lf" ? plain : plain.replace(/\n/g, LineEnds[lineEnd][1]));
  if (again.length !== bytes.length || !again.every((b, i) => b === bytes[i])) {
    return { why: "More than one kind of line end (the editor holds one kind)" };
  }
  return { text: plain, lineEnd };
}

// What a file's bytes become in a card: text with one kind of line end when that gives the same bytes
// back and the file is small enough to edit (textFormOf), bytes otherwise.
export function cardOf(name, bytes, source) {
  const form = textFormOf(bytes);
  if (form.text !== undefined) return { name, kind: "text", text: form.text, lineEnd: form.lineEnd };
  return source ? { name, kind: "bytes", bytes, source } : { name, kind: "bytes", bytes };
}

// What a Blob (a picked file, or one the browser's storage gave back) becomes in a card: past what an
// editor takes, a card that reads it from where the browser holds it (only its first bytes are read
// now); otherwise what its bytes become (cardOf).
export async function cardOfBlob(name, blob) {
  if (blob.size > LargeFile) {
    return { name, kind: "bytes", source: blob, size: blob.size, head: new Uint8Array(await blob.slice(0, PreviewBytes).arrayBuffer()) };
  }
  return cardOf(name, new Uint8Array(await blob.arrayBuffer()), blob);
}

// Whether the card holds no copy of the file's bytes, only where the browser reads them (its source).
export const onDisk = (file) => file.kind === "bytes" && file.bytes === undefined;

// The card's size as the page counts it: bytes, or the characters of its text.
export const sizeOfCard = (file) => (file.kind !== "bytes" ? file.text.length : onDisk(file) ? file.size : file.bytes.length);

// The file's bytes as the run takes them; for a card that holds no copy, its source (the worker reads
// it from there).
export const bytesOfCard = (file) => (file.kind === "bytes" ? (onDisk(file) ? file.source : file.bytes)
  : encoder.encode(file.lineEnd === "lf" ? file.text : file.text.replace(/\n/g, LineEnds[file.lineEnd][1])));

// A name field of the file: typing in it renames the file (its kept copy is then stale) and calls
// renamed(file).
function nameField(file, placeholder, renamed) {
  const name = element("input", "file-name");
  name.type = "text";
  name.value = file.name;
  name.spellcheck = false;
  name.placeholder = placeholder;
  name.addEventListener("input", () => {
    file.name = name.value;
    file.kept = null;
    renamed(file);
  });
  return name;
}

// The file's card. actions: renamed(file) after its name is typed, remove(file), openInto(file, blob)
// for a file picked to take its place, lineEndChanged() after its line ends are chosen, editor(file),
// the element that edits a file held as text.
export function cardElement(file, actions) {
  const card = element("div", "file-card");
  card.dataset.id = String(file.id);
  card.file = file;
  card.setAttribute("role", "group");
  const head = element("div", "file-head");
  head.append(nameField(file, "file name, e.g. prog.src", actions.renamed));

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
      actions.lineEndChanged();
    });
    head.append(ends);
  } else {
    head.append(element("span", "hint held", `${plural(sizeOfCard(file), "byte")}, held as bytes`));
  }

  // A real button, so that the keyboard reaches it; it opens the hidden file input.
  const picker = element("input");
  picker.type = "file";
  picker.hidden = true;
  picker.addEventListener("change", () => {
    if (picker.files[0]) actions.openInto(file, picker.files[0]);
    picker.value = "";
  });
  const open = button("Open…", "small open", () => picker.click());
  open.title = "Read a file from your computer into this card (it takes the file's name)";
  const remove = button("Remove", "small remove", () => actions.remove(file));
  remove.title = "Remove this input file";
  head.append(open, picker, remove);
  card.append(head);

  if (file.kind === "text") {
    card.append(actions.editor(file));
    const hint = element("p", "hint line-end-hint", "By the DOS rules only CR ends a line: " +
      "this file's LF line ends stay inside its lines.");
    card.append(hint);
  } else {
    const preview = element("pre", "bytes preview");
    preview.tabIndex = 0;
    const size = sizeOfCard(file);
    showBytes(preview, onDisk(file) ? file.head : file.bytes.subarray(0, PreviewBytes));
    if (size > PreviewBytes) preview.append(element("span", "empty", `\n… ${plural(size - PreviewBytes, "more byte")}`));
    const why = onDisk(file) ? tooLarge(size) : textFormOf(file.bytes).why;
    card.append(element("p", "hint held-why", `${why || "Held as bytes"}: its bytes go to the run as they are. The first bytes:`), preview);
  }
  return card;
}

// Labels the card's fields and buttons as those of input file n.
export function numberCard(card, n) {
  card.setAttribute("aria-label", `input file ${n}`);
  card.querySelector(".file-name").setAttribute("aria-label", `name of input file ${n}`);
  const ends = card.querySelector(".line-ends");
  if (ends) ends.setAttribute("aria-label", `line ends of input file ${n}`);
  // The editor's text is in its element that takes the keys.
  const text = card.querySelector(".file-text");
  if (text) (text.querySelector("[contenteditable]") || text).setAttribute("aria-label", `text of input file ${n}`);
  const preview = card.querySelector(".preview");
  if (preview) preview.setAttribute("aria-label", `first bytes of input file ${n}`);
  card.querySelector(".open").setAttribute("aria-label", `Open a file into input file ${n}`);
  card.querySelector(".remove").setAttribute("aria-label", `Remove input file ${n}`);
}

// One row of the long list, for file n of count, placed at top: its number, name, size, Edit and
// Remove. actions: renamed(file), edit(file), remove(file); editing: whether its card is the one shown.
export function fileRow(file, n, count, top, editing, actions) {
  const row = element("div", "file-row");
  row.dataset.id = String(file.id);
  row.setAttribute("role", "listitem");
  row.setAttribute("aria-setsize", String(count));
  row.setAttribute("aria-posinset", String(n));
  row.style.top = `${top}px`;
  if (editing) row.classList.add("editing");
  const name = nameField(file, "file name", actions.renamed);
  name.setAttribute("aria-label", `name of input file ${n}`);
  const size = file.kind === "bytes" ? `${plural(sizeOfCard(file), "byte")}, held as bytes`
    : `${plural(encoder.encode(file.text).length, "byte")} of text`;
  const edit = button("Edit", "small edit", () => actions.edit(file));
  edit.setAttribute("aria-label", `Edit input file ${n}`);
  const remove = button("Remove", "small remove", () => actions.remove(file));
  remove.setAttribute("aria-label", `Remove input file ${n}`);
  row.append(element("span", "num", String(n)), name, element("span", "hint", size), edit, remove);
  return row;
}
