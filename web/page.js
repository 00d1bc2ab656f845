// The playground page: input files, arguments, rules and standard input in; exit status, standard
// output, output files and the line view out. All the work is done by the core, in a worker made from
// this page's own copy of kond.js; this script gathers the fields, keeps them (in the browser's storage
// and in links) and shows what the core reported.
(function () {
  "use strict";

  const LineEnds = { lf: ["LF", "\n"], crlf: ["CR LF", "\r\n"], cr: ["CR", "\r"] };
  // A file larger than this is held as bytes with a read-only preview instead of a text area.
  const LargeFile = 512 * 1024;
  const PreviewBytes = 4096;
  // Standard output and each output file are shown up to this many bytes; the panes show every line.
  const ShownBytes = 16 * 1024;
  // A link holds at most this many bytes of compressed state.
  const LinkLimit = 64 * 1024;
  const LinkPrefix = "#k1=";
  const RowHeight = 22;
  // The most a pane's rows take in the page. Past it (about 45,000 rows) the scroll position stands
  // for a place in the list rather than a pixel, so that no element grows past what a browser lays out.
  const TallestRows = 1000000;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder("utf-8");
  const strictDecoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
  const $ = (id) => document.getElementById(id);
  const binaryOf = KondHost.binaryOf;
  const bytesOf = (text) => KondHost.bytesOf(text, "text");
  // Text typed in the page is stored as UTF-8.
  const utf8 = (text) => binaryOf(encoder.encode(text));
  const textOf = (bytes) => decoder.decode(typeof bytes === "string" ? bytesOf(bytes) : bytes);
  const plural = (n, one) => `${n.toLocaleString("en")} ${one}${n === 1 ? "" : "s"}`;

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

  function button(text, className, onClick) {
    const b = element("button", className, text);
    b.type = "button";
    if (onClick) b.addEventListener("click", onClick);
    return b;
  }

  // ---- The worker -------------------------------------------------------------------------------

  const modules = { native: decodeBase64(window.KOND_MODULES.native), dos: decodeBase64(window.KOND_MODULES.dos) };
  const workerUrl = URL.createObjectURL(new Blob([$("kond-host").textContent, "\nKondHost.serve(self);\n"],
    { type: "text/javascript" }));

  class Stopped extends Error {
    constructor() {
      super("the run was stopped");
      this.name = "Stopped";
    }
  }

  // Runs requests in a worker; stop() ends the worker and every run it had, and the next run starts a
  // fresh one.
  const runner = {
    worker: null,
    pending: new Map(),
    nextId: 1,
    start() {
      const worker = new Worker(workerUrl);
      worker.postMessage({ modules });
      worker.onmessage = (e) => {
        const job = this.pending.get(e.data.id);
        if (!job) return;
        if (e.data.progress !== undefined) {
          if (job.progress) job.progress(e.data.progress);
          return;
        }
        this.pending.delete(e.data.id);
        if (e.data.error) {
          const Kind = { TypeError, RangeError }[e.data.error.name] || Error;
          job.reject(new Kind(e.data.error.message));
        } else {
          job.resolve(e.data.result);
        }
      };
      worker.onerror = (e) => {
        e.preventDefault();
        this.fail(new Error(`the worker failed: ${e.message}`));
      };
      this.worker = worker;
    },
    run(request, progress) {
      if (!this.worker) this.start();
      const id = this.nextId++;
      return new Promise((resolve, reject) => {
        this.pending.set(id, { resolve, reject, progress });
        this.worker.postMessage({ id, request });
      });
    },
    fail(error) {
      if (this.worker) this.worker.terminate();
      this.worker = null;
      const jobs = [...this.pending.values()];
      this.pending.clear();
      for (const job of jobs) job.reject(error);
    },
    stop() {
      this.fail(new Stopped());
    },
  };

  // ---- Input files ----------------------------------------------------------------------------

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

  // ---- Kept state and links -------------------------------------------------------------------

  // Everything the fields hold, as it is kept and linked.
  function pageState() {
    return {
      v: 1,
      rules: rules(),
      args: $("args").value,
      stdin: $("stdin").value,
      files: inputs.map((f) => (f.kind === "bytes" ? { name: f.name, bytes: f.bytes }
        : { name: f.name, text: f.text, lineEnd: f.lineEnd })),
    };
  }

  function setPageState(state) {
    if (!state || state.v !== 1 || !Array.isArray(state.files)) throw new Error("not a state of this page");
    setCards(state.files.map((f) => (f.bytes !== undefined ? { name: String(f.name), kind: "bytes", bytes: f.bytes }
      : { name: String(f.name), kind: "text", text: String(f.text), lineEnd: LineEnds[f.lineEnd] ? f.lineEnd : "lf" })));
    if (inputs.length === 0) setCards([{ name: "", kind: "text", text: "", lineEnd: "lf" }]);
    $("args").value = String(state.args || "");
    $("stdin").value = String(state.stdin || "");
    setRules(state.rules);
  }

  function toBase64(bytes, url) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    const b64 = btoa(text);
    return url ? b64.replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "") : b64;
  }

  function fromBase64(text) {
    const b64 = text.replace(/-/g, "+").replace(/_/g, "/");
    return decodeBase64(b64 + "===".slice((b64.length + 3) % 4));
  }

  async function through(stream, bytes) {
    const out = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(out).arrayBuffer());
  }

  // The state as a link: JSON (bytes in base64), deflate-raw, base64url, in the fragment.
  async function linkOf(state) {
    const json = JSON.stringify({ ...state, files: state.files.map((f) => (f.bytes ? { name: f.name, bytes: toBase64(f.bytes) } : f)) });
    const packed = await through(new CompressionStream("deflate-raw"), encoder.encode(json));
    if (packed.length > LinkLimit) {
      const e = new RangeError(`This work is too large for a link: ${plural(packed.length, "byte")} compressed, ` +
        `a link holds at most ${plural(LinkLimit, "byte")}. It is kept in this browser; save the files to share them.`);
      e.size = packed.length;
      throw e;
    }
    return location.href.replace(/#.*$/, "") + LinkPrefix + toBase64(packed, true);
  }

  async function stateOfLink(hash) {
    const packed = fromBase64(hash.slice(LinkPrefix.length));
    const json = decoder.decode(await through(new DecompressionStream("deflate-raw"), packed));
    const state = JSON.parse(json);
    state.files = state.files.map((f) => (f.bytes !== undefined ? { name: f.name, bytes: decodeBase64(f.bytes) } : f));
    return state;
  }

  // The last state, in IndexedDB. When the browser refuses, the page says so once and goes on.
  const storage = {
    db: null,
    refused: false,
    open() {
      if (this.db) return this.db;
      this.db = new Promise((resolve, reject) => {
        const req = indexedDB.open("kond-playground", 1);
        req.onupgradeneeded = () => req.result.createObjectStore("state");
        req.onsuccess = () => resolve(req.result);
        req.onerror = () => reject(req.error);
        req.onblocked = () => reject(new Error("blocked"));
      });
      return this.db;
    },
    async transact(mode, work) {
      const db = await this.open();
      return new Promise((resolve, reject) => {
        const tx = db.transaction("state", mode);
        const answer = work(tx.objectStore("state"));
        tx.oncomplete = () => resolve(answer.result);
        tx.onerror = () => reject(tx.error);
        tx.onabort = () => reject(tx.error || new Error("aborted"));
      });
    },
    refuse(e) {
      if (this.refused) return;
      this.refused = true;
      const note = $("storage-note");
      note.textContent = `This browser does not keep the work (${e && e.name ? e.name : "storage refused"}): ` +
        "it will be gone after a reload. Copy a link to keep it.";
      note.hidden = false;
    },
    async load() {
      try {
        return (await this.transact("readonly", (s) => s.get("last"))) || null;
      } catch (e) {
        this.refuse(e);
        return null;
      }
    },
    async save(state) {
      if (this.refused) return;
      try {
        await this.transact("readwrite", (s) => s.put(state, "last"));
        document.body.dataset.saved = String(Number(document.body.dataset.saved || 0) + 1);
      } catch (e) {
        this.refuse(e);
      }
    },
  };

  let saveTimer = null;
  let ready = false;
  function changed() {
    if (!ready) return;
    clearTimeout(saveTimer);
    saveTimer = setTimeout(() => storage.save(pageState()), 300);
  }

  // ---- Showing bytes ----------------------------------------------------------------------------

  const ControlNames = { 0x09: "TAB", 0x0d: "CR", 0x0a: "LF", 0x00: "NUL", 0x1a: "1A" };

  function mark(byte) {
    const name = ControlNames[byte] || byte.toString(16).toUpperCase().padStart(2, "0");
    return element("span", "mark", name);
  }

  // Appends the bytes (a binary string or Uint8Array) to the element: text as UTF-8, control bytes
  // and line ends as marks; with breaks, a line end also breaks the line.
  function showBytes(target, data, breaks = true) {
    const bytes = typeof data === "string" ? bytesOf(data) : data;
    let start = 0;
    const flush = (end) => {
      if (end > start) target.append(document.createTextNode(decoder.decode(bytes.subarray(start, end))));
    };
    for (let i = 0; i < bytes.length; i++) {
      const b = bytes[i];
      if (b >= 0x20 && b !== 0x7f) continue;
      flush(i);
      target.append(mark(b));
      if (breaks && (b === 0x0a || (b === 0x0d && bytes[i + 1] !== 0x0a))) target.append(document.createTextNode("\n"));
      start = i + 1;
    }
    flush(bytes.length);
  }

  function showText(data) {
    const span = element("span", "text");
    showBytes(span, data, false);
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
  const Kinds = ["kept", "substituted", "directive", "left-out"];
  const ShortNames = { kept: "kept", substituted: "subst", directive: "directive", "left-out": "left out" };
  // Events index -> kind index in Kinds (-1 for the file events).
  const KindOfEvent = KondHost.Events.map((e) => (Outcomes[e] ? Kinds.indexOf(Outcomes[e][0]) : -1));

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

  // The two panes: a virtual list over the run's records (only the rows in sight, with a few screens
  // of margin, are in the page), the input lines on the left, what each became on the right, in the
  // same rows; both scroll together, and the selected line is marked in both.
  const view = {
    rows: new Int32Array(0),  // a record's index, or -(k + 1) for the heading of input k
    selected: -1,
    range: [0, 0],
    panes: null,
    build(result) {
      const host = $("line-view");
      host.textContent = "";
      this.selected = -1;
      this.range = [0, 0];
      if (result.inputs.length === 0) {
        this.panes = null;
        host.append(element("p", "empty", "No input file was processed, so there are no lines to show."));
        return;
      }
      const widest = result.records.widest;
      this.panes = ["input", "output"].map((side) => {
        const wrap = element("div", "pane-wrap");
        const title = element("div", "pane-title", side === "input" ? "Input lines" : "Output lines");
        title.title = side === "input" ? "Each input line and what became of it" : "Each output line beside the input line it came from";
        title.id = `${side}-pane-title`;
        const pane = element("div", `pane ${side}`);
        pane.id = `${side}-pane`;
        pane.tabIndex = 0;
        pane.setAttribute("role", "listbox");
        pane.setAttribute("aria-labelledby", title.id);
        const inner = element("div", "rows");
        inner.style.minWidth = `${Math.min(widest, 600) + 14}ch`;
        pane.append(inner);
        wrap.append(title, pane);
        host.append(wrap);
        pane.addEventListener("scroll", () => this.scrolled(pane));
        pane.addEventListener("click", (e) => {
          const row = e.target.closest(".row");
          if (row && row.dataset.line) this.select(Number(row.dataset.line), false);
        });
        pane.addEventListener("keydown", (e) => this.key(e));
        return { side, pane, inner };
      });
      // Panes just made are at their top: the first rows need no layout to be known.
      this.fresh = true;
      this.filter();
    },
    // The rows the filter lets through, with a heading for each input.
    filter() {
      if (!shown || !this.panes) return;
      const kinds = new Set([...document.querySelectorAll("#filter input:checked")].map((c) => Kinds.indexOf(c.value)));
      const wanted = Uint8Array.from(KindOfEvent, (k) => (kinds.has(k) ? 1 : 0));
      const { records, inputs } = shown.result;
      const outcome = records.outcome;
      const rows = new Int32Array(records.count + inputs.length);
      let n = 0;
      inputs.forEach((input, k) => {
        rows[n++] = -(k + 1);
        for (let i = input.first; i < input.first + input.lines; i++) {
          if (wanted[outcome[i]]) rows[n++] = i;
        }
      });
      this.rows = rows.subarray(0, n);
      this.total = n * RowHeight;
      this.height = Math.min(this.total, TallestRows);
      for (const p of this.panes) p.inner.style.height = `${this.height}px`;
      this.range = [0, 0];
      this.render(true, this.fresh ? 0 : undefined);
      this.fresh = false;
    },
    // Where a record stands in rows (or where it would), by bisection.
    rowOf(line) {
      const inputs = shown.result.inputs;
      const key = (r) => (this.rows[r] >= 0 ? this.rows[r] * 2 + 1 : inputs[-this.rows[r] - 1].first * 2);
      let low = 0;
      let high = this.rows.length;
      while (low < high) {
        const mid = (low + high) >> 1;
        if (key(mid) < line * 2 + 1) low = mid + 1;
        else high = mid;
      }
      return low;
    },
    scrolled(pane) {
      if (this.syncing) return;
      for (const p of this.panes) {
        if (p.pane !== pane && p.pane.scrollTop !== pane.scrollTop) {
          this.syncing = true;
          p.pane.scrollTop = pane.scrollTop;
          this.syncing = false;
        }
      }
      if (!this.frame) {
        this.frame = requestAnimationFrame(() => {
          this.frame = 0;
          this.render(false);
        });
      }
    },
    // The rows in sight and a few screens around them. top, when known, saves asking the page for the
    // scroll position (which would lay the page out first).
    render(force, top) {
      if (!this.panes) return;
      const pane = this.panes[0].pane;
      const scroll = top === undefined ? pane.scrollTop : top;
      const height = this.viewHeight(top !== undefined);
      const screen = Math.max(10, Math.ceil(height / RowHeight));
      const at = this.firstAt(scroll, height);
      const first = Math.floor(at);
      const scaled = this.total > this.height;
      const [from, to] = this.range;
      if (!force && !scaled && first >= from + screen && first + screen <= to - screen) return;
      // Scaled rows move with every scroll, so they are placed afresh each time, with less margin.
      const start = Math.max(0, first - (scaled ? 1 : 2) * screen);
      const end = Math.min(this.rows.length, first + (scaled ? 2 : 3) * screen);
      this.range = [start, end];
      const topOf = (r) => (scaled ? scroll + (r - at) * RowHeight : r * RowHeight);
      for (const p of this.panes) {
        const frag = document.createDocumentFragment();
        for (let r = start; r < end; r++) {
          const row = this.row(p.side, r);
          row.style.top = `${topOf(r)}px`;
          frag.append(row);
        }
        p.inner.textContent = "";
        p.inner.append(frag);
      }
      this.mark();
    },
    // The panes' height: min(60vh, 520px) in style.css, known without a layout for new panes.
    viewHeight(estimate) {
      return estimate ? Math.min(window.innerHeight * 0.6, 520) : this.panes[0].pane.clientHeight || 400;
    },
    // The row (with its fraction) at the top of the pane for a scroll position, and back.
    firstAt(scroll, height) {
      if (this.total <= this.height) return scroll / RowHeight;
      const room = this.height - height;
      return room > 0 ? (Math.min(scroll, room) / room) * ((this.total - height) / RowHeight) : 0;
    },
    scrollFor(r, height) {
      if (this.total <= this.height) return r * RowHeight;
      const rows = (this.total - height) / RowHeight;
      return rows > 0 ? (Math.max(0, Math.min(r, rows)) / rows) * (this.height - height) : 0;
    },
    row(side, r) {
      const value = this.rows[r];
      const div = element("div", "row");
      div.setAttribute("role", "option");
      const { records, inputs } = shown.result;
      if (value < 0) {
        const input = inputs[-value - 1];
        div.classList.add("heading");
        div.setAttribute("aria-disabled", "true");
        div.textContent = side === "input"
          ? `${textOf(input.file)}: ${plural(input.lines, "line")}${input.complete ? "" : " (the run ended inside it)"}`
          : `${textOf(input.output || "")}: ${plural(input.written, "line")} written`;
        return div;
      }
      const kind = Kinds[KindOfEvent[records.outcome[value]]];
      div.id = `${side}-row-${value}`;
      div.dataset.line = String(value);
      div.classList.add(kind);
      const place = value - inputs[KondHost.inputOf(inputs, value)].first + 1;
      if (side === "input") {
        div.append(element("span", "num", String(place)), element("span", `tag ${kind}`, ShortNames[kind]), showText(recordText(value)));
      } else if (records.outLine[value] > 0) {
        const text = outcomeOf(value) === "substituted" ? KondHost.afterOfRecord(records, value) : recordText(value);
        div.append(element("span", "num", String(records.outLine[value])), showText(text));
      } else {
        div.classList.add("gap");
        div.append(element("span", "num", ""), element("span", "gap-text", kind === "directive" ? "directive, not written" : "left out"));
      }
      return div;
    },
    mark() {
      for (const p of this.panes) {
        for (const old of p.inner.querySelectorAll(".row.selected")) {
          old.classList.remove("selected");
          old.setAttribute("aria-selected", "false");
        }
        const row = this.selected >= 0 && $(`${p.side}-row-${this.selected}`);
        if (row) {
          row.classList.add("selected");
          row.setAttribute("aria-selected", "true");
          p.pane.setAttribute("aria-activedescendant", row.id);
        } else {
          p.pane.removeAttribute("aria-activedescendant");
        }
      }
    },
    // Selects a record; reveal scrolls it into sight (and, when the filter hides it, shows all kinds).
    select(line, reveal) {
      if (!this.panes) return;
      this.selected = line;
      if (reveal) {
        let r = this.rowOf(line);
        if (this.rows[r] !== line) {
          for (const c of document.querySelectorAll("#filter input")) c.checked = true;
          this.filter();
          r = this.rowOf(line);
        }
        const pane = this.panes[0].pane;
        const height = this.viewHeight(false);
        const at = this.firstAt(pane.scrollTop, height);
        if (r < at || r + 1 > at + height / RowHeight) {
          pane.scrollTop = this.scrollFor(Math.max(0, r - height / RowHeight / 2), height);
          this.scrolled(pane);
        }
        this.render(true);
      }
      this.mark();
      showDetails(line);
    },
    // The next (step 1) or previous (-1) row after the selection that holds a line of the kind.
    jump(step, kind) {
      if (!this.panes) return false;
      const want = Kinds.indexOf(kind);
      const records = shown.result.records;
      let r = this.selected >= 0 ? this.rowOf(this.selected) : (step > 0 ? -1 : this.rows.length);
      for (r += step; r >= 0 && r < this.rows.length; r += step) {
        const line = this.rows[r];
        if (line >= 0 && (want < 0 || KindOfEvent[records.outcome[line]] === want)) {
          this.select(line, true);
          return true;
        }
      }
      $("announce").textContent = `No ${step > 0 ? "next" : "previous"} line of that kind.`;
      return false;
    },
    key(e) {
      const pageRows = Math.max(1, Math.floor(this.panes[0].pane.clientHeight / RowHeight) - 1);
      const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: pageRows, PageUp: -pageRows };
      if (e.key === "n" || e.key === "p") {
        this.jump(e.key === "n" ? 1 : -1, $("jump-kind").value);
      } else if (e.key in moves || e.key === "Home" || e.key === "End") {
        let r = this.selected >= 0 ? this.rowOf(this.selected) : -1;
        r = e.key === "Home" ? 0 : e.key === "End" ? this.rows.length - 1 : r + moves[e.key];
        r = Math.max(0, Math.min(this.rows.length - 1, r));
        const step = e.key === "ArrowUp" || e.key === "PageUp" || e.key === "End" ? -1 : 1;
        while (r >= 0 && r < this.rows.length && this.rows[r] < 0) r += step;
        if (r < 0 || r >= this.rows.length) r = this.rowOf(this.selected);
        if (this.rows[r] >= 0) this.select(this.rows[r], true);
      } else {
        return;
      }
      e.preventDefault();
    },
  };

  function downloadLink(name, bytes, label) {
    const link = element("a", "button small", label || "Download");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = textOf(name).replace(/.*[\\/]/, "") || "output";
    return link;
  }

  // ---- Zip (stored, no compression) for "Download all" -------------------------------------------

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }
  // files: [[name bytes, content bytes]]; one fixed time (1980-01-01), names flagged as UTF-8.
  function zip(files) {
    const parts = [];
    const central = [];
    let offset = 0;
    const header = (size) => new DataView(new ArrayBuffer(size));
    for (const [name, data] of files) {
      const crc = crc32(data);
      const local = header(30);
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, 20, true);
      local.setUint16(6, 0x0800, true);
      local.setUint16(12, 0x0021, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, data.length, true);
      local.setUint32(22, data.length, true);
      local.setUint16(26, name.length, true);
      parts.push(local, name, data);
      const entry = header(46);
      entry.setUint32(0, 0x02014b50, true);
      entry.setUint16(4, 20, true);
      entry.setUint16(6, 20, true);
      entry.setUint16(8, 0x0800, true);
      entry.setUint16(14, 0x0021, true);
      entry.setUint32(16, crc, true);
      entry.setUint32(20, data.length, true);
      entry.setUint32(24, data.length, true);
      entry.setUint16(28, name.length, true);
      entry.setUint32(42, offset, true);
      central.push(entry, name);
      offset += 30 + name.length + data.length;
    }
    const size = central.reduce((n, p) => n + p.byteLength, 0);
    const end = header(22);
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, size, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...central, end], { type: "application/zip" });
  }

  function showResult(result, sent) {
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

  $("download-all").addEventListener("click", () => {
    if (!shown || !shown.written.length) return;
    const link = element("a");
    link.href = URL.createObjectURL(zip(shown.written.map(([name, bytes]) => [bytesOf(name), bytes])));
    link.download = "kond-outputs.zip";
    document.body.append(link);
    link.click();
    link.remove();
  });

  // ---- Running ----------------------------------------------------------------------------------

  let running = null;

  // During a run Run stays focusable (a disabled button would drop the keyboard's focus) but does nothing.
  function setRunning(on) {
    $("run").setAttribute("aria-disabled", on ? "true" : "false");
    if (!on && document.activeElement === $("stop")) $("run").focus();
    $("stop").hidden = !on;
    document.body.dataset.running = on ? "1" : "0";
    const progress = $("progress");
    if (on) {
      progress.textContent = "Running…";
      progress.hidden = false;
    }
  }

  const afterPaint = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

  // One run at a time: a second click or key press during a run starts nothing.
  function run() {
    if (running) return running;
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
    const clicked = performance.now();
    setRunning(true);
    $("announce").textContent = "Running.";
    running = runner.run(sent, (lines) => {
      $("progress").textContent = `Running… ${plural(lines, "line")} done`;
    }).then(async (result) => {
      const received = performance.now() - clicked;
      const outputs = showResult(result, sent);
      const rendered = performance.now() - clicked;
      const lines = result.records.count;
      $("progress").textContent = `Done: ${plural(lines, "line")} in ${Math.round(result.coreMs)} ms.`;
      $("results").scrollIntoView({ block: "start" });
      $("announce").textContent = `${result.error ? "The run did not finish" : `Exit status ${result.status}`}: ` +
        `${plural(outputs, "output file")}, ${plural(lines, "line")} in the line view.`;
      await afterPaint();
      // For the benchmark: the core's own time, the worker's, and from the click to the answer's
      // arrival, to the result built, to its paint.
      window.kond.timing = { coreMs: result.coreMs, workerMs: result.workerMs, receivedMs: received,
        renderedMs: rendered, shownMs: performance.now() - clicked, lines };
    }, (e) => {
      if (e instanceof Stopped) {
        $("progress").textContent = "Stopped: the run was ended before it finished.";
        $("announce").textContent = "The run was stopped.";
      } else {
        $("progress").hidden = true;
        error.textContent = e.message;
        error.hidden = false;
      }
    }).finally(() => {
      running = null;
      setRunning(false);
      document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
    });
    changed();
    return running;
  }

  // ---- Sharing ----------------------------------------------------------------------------------

  async function copy(text, what) {
    const out = $("share-out");
    out.hidden = false;
    out.value = text;
    $("share-out").previousElementSibling.textContent = what;
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (e) {
      out.select();
      try {
        return document.execCommand("copy");
      } catch (e2) {
        return false;
      }
    }
  }

  // POSIX shell quoting for the native program.
  const shellWord = (arg) => (/^[A-Za-z0-9_@%+=:,.\/-]+$/.test(arg) ? arg : `'${arg.replace(/'/g, "'\\''")}'`);
  function printfText(bytes) {
    let out = "";
    for (const ch of bytes) {
      const c = ch.charCodeAt(0);
      if (ch === "\\") out += "\\\\";
      else if (ch === "%") out += "%%";
      else if (ch === "'") out += "'\\''";
      else if (c === 13) out += "\\r";
      else if (c === 10) out += "\\n";
      else if (c < 32 || c === 127) out += "\\" + c.toString(8).padStart(3, "0");
      else out += ch;
    }
    return textOf(out);
  }

  // The console command that does what Run does, with the input files saved in the current folder.
  function commandOf(req) {
    if (req.rules === "dos") {
      return `KOND-DOS ${textOf(req.commandLine)}` + (req.stdin.length ? " <ANSWERS.TXT" : "");
    }
    const args = KondHost.splitCommandLine(req.commandLine, "native").map((a) => shellWord(textOf(a)));
    const line = ["kond", ...args].join(" ");
    return req.stdin.length ? `printf '${printfText(req.stdin)}' | ${line}` : line;
  }

  $("copy-link").addEventListener("click", async () => {
    const note = $("share-note");
    try {
      const link = await linkOf(pageState());
      const copied = await copy(link, "The link");
      note.textContent = `${copied ? "Link copied" : "The link is below: copy it from there"} (${plural(link.length, "character")}). Opening it shows this work as it is now.`;
    } catch (e) {
      $("share-out").hidden = true;
      note.textContent = e.message;
    }
  });

  $("copy-command").addEventListener("click", async () => {
    const note = $("share-note");
    try {
      const req = request();
      const command = commandOf(req);
      const copied = await copy(command, "The command line");
      note.textContent = `${copied ? "Command line copied" : "The command line is below: copy it from there"}. ` +
        "Run it in a folder holding the input files" + (req.stdin.length && req.rules === "dos" ? ", with the standard input saved as ANSWERS.TXT." : ".");
    } catch (e) {
      note.textContent = e.message;
    }
  });

  // ---- The scripting surface --------------------------------------------------------------------

  window.kond = {
    // The same run the Run button makes, without touching the fields: the answer of KondHost's run.
    run: (req) => runner.run(req).then(KondHost.answer),
    load,
    state: request,
    link: () => linkOf(pageState()),
    timing: null,
  };

  // ---- Events -----------------------------------------------------------------------------------

  $("add-file").addEventListener("click", () => addCard({ name: "", kind: "text", text: "",
    lineEnd: inputs.length ? inputs[inputs.length - 1].lineEnd || "lf" : "lf" }, true));
  $("open-files").addEventListener("click", () => $("file-picker").click());
  $("file-picker").addEventListener("change", () => {
    addFiles($("file-picker").files).then(() => ($("file-picker").value = ""));
  });
  $("load-example").addEventListener("click", exampleFiles);
  $("run").addEventListener("click", run);
  $("stop").addEventListener("click", () => runner.stop());
  document.querySelectorAll("input[name=rules]").forEach((r) => r.addEventListener("change", showHints));
  document.addEventListener("input", changed);
  document.addEventListener("change", changed);
  // Ctrl+Enter (or Cmd+Enter) anywhere runs; Enter in the Arguments field too. One handler, one run.
  document.addEventListener("keydown", (e) => {
    const modified = e.ctrlKey || e.metaKey;
    if (e.key === "Enter" && (modified || (e.target === $("args") && !e.altKey && !e.shiftKey))) {
      e.preventDefault();
      run();
    }
  });
  $("filter").addEventListener("change", () => view.filter());
  $("jump-next").addEventListener("click", () => view.jump(1, $("jump-kind").value));
  $("jump-prev").addEventListener("click", () => view.jump(-1, $("jump-kind").value));

  // Files dropped anywhere on the page become cards.
  let dragDepth = 0;
  const carriesFiles = (e) => e.dataTransfer && [...e.dataTransfer.types].includes("Files");
  document.addEventListener("dragenter", (e) => {
    if (!carriesFiles(e)) return;
    dragDepth += 1;
    $("drop-zone").hidden = false;
  });
  document.addEventListener("dragleave", () => {
    dragDepth = Math.max(0, dragDepth - 1);
    if (dragDepth === 0) $("drop-zone").hidden = true;
  });
  document.addEventListener("dragover", (e) => {
    if (carriesFiles(e)) e.preventDefault();
  });
  document.addEventListener("drop", (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    dragDepth = 0;
    $("drop-zone").hidden = true;
    addFiles(e.dataTransfer.files);
  });
  window.addEventListener("hashchange", () => {
    if (location.hash.startsWith(LinkPrefix)) fromLink().then((done) => done && changed());
  });
  window.addEventListener("resize", () => view.render(true));

  // A link's state becomes the page's work; the fragment is then dropped, so that a reload starts from
  // the kept state (with the edits made since) rather than from the link again.
  async function fromLink() {
    try {
      setPageState(await stateOfLink(location.hash));
      history.replaceState(null, "", location.href.replace(/#.*$/, ""));
      return true;
    } catch (e) {
      $("request-error").textContent = `This link could not be read (${e.message}); the page starts from its last work instead.`;
      $("request-error").hidden = false;
      return false;
    }
  }

  // A link's state first, else the kept state, else the example.
  async function start() {
    let restored = false;
    if (location.hash.startsWith(LinkPrefix)) restored = (await fromLink()) && "link";
    if (!restored) {
      const kept = await storage.load();
      if (kept) {
        try {
          setPageState(kept);
          restored = true;
        } catch (e) {
          restored = false;
        }
      }
    }
    if (!restored) exampleFiles();
    ready = true;
    if (restored === "link") changed();
    document.body.dataset.ready = "1";
    // The worker starts now, so that the first run does not wait for it.
    if (!runner.worker) runner.start();
  }
  start();
})();
