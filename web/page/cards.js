// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The file cards and the other fields: what they hold, the request they make, and kond.load.

function makeCards(page) {
  const changed = () => page.kept.changed();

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

  function addCard(card, focus) {
    const file = { id: nextId++, ...card };
    inputs.push(file);
    $("file-list").append(cardElement(file));
    updateCards();
    if (focus) cardOf_(file).querySelector(".file-name").focus();
    changed();
    return file;
  }

  const cardOf_ = (file) => document.querySelector(`.file-card[data-id="${file.id}"]`);

  function setCards(cards) {
    inputs.length = 0;
    $("file-list").textContent = "";
    for (const card of cards) {
      const file = { id: nextId++, ...card };
      inputs.push(file);
      $("file-list").append(cardElement(file));
    }
    updateCards();
  }

  function removeCard(file) {
    const index = inputs.indexOf(file);
    if (index < 0 || inputs.length === 1) return;
    inputs.splice(index, 1);
    cardOf_(file).remove();
    updateCards();
    // Focus goes to the card that took its place, or the one before, never to the page.
    const next = inputs[Math.min(index, inputs.length - 1)];
    cardOf_(next).querySelector(".file-name").focus();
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
    card.setAttribute("role", "group");
    const head = element("div", "file-head");

    const name = element("input", "file-name");
    name.type = "text";
    name.value = file.name;
    name.spellcheck = false;
    name.placeholder = "file name, e.g. prog.src";
    name.addEventListener("input", () => (file.name = name.value));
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
      text.addEventListener("input", () => (file.text = text.value));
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

  // Numbers the cards' labels and enables Remove where there is more than one card.
  function updateCards() {
    inputs.forEach((file, index) => {
      const card = cardOf_(file);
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
      remove.disabled = inputs.length === 1;
    });
    showHints();
  }

  const rules = () => document.querySelector("input[name=rules]:checked").value;
  function setRules(value) {
    document.querySelector(`input[name=rules][value=${value === "dos" ? "dos" : "native"}]`).checked = true;
    showHints();
  }

  function showHints() {
    for (const file of inputs) {
      const hint = cardOf_(file).querySelector(".line-end-hint");
      if (hint) hint.hidden = !(rules() === "dos" && file.lineEnd === "lf");
    }
  }

  async function openInto(file, blob) {
    const card = cardOf(blob.name, new Uint8Array(await blob.arrayBuffer()));
    const index = inputs.indexOf(file);
    if (index < 0) return;
    const replaced = { id: file.id, ...card };
    inputs[index] = replaced;
    const old = cardOf_(file);
    old.replaceWith(cardElement(replaced));
    updateCards();
    cardOf_(replaced).querySelector(".file-name").focus();
    changed();
  }

  const isBlank = (file) => !file.name && file.kind === "text" && !file.text;

  async function addFiles(list) {
    const files = [...list];
    if (files.length === 0) return;
    const cards = await Promise.all(files.map(async (f) => cardOf(f.name, new Uint8Array(await f.arrayBuffer()))));
    if (inputs.length === 1 && isBlank(inputs[0])) setCards([]);
    cards.forEach((card, n) => addCard(card, n === 0));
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
