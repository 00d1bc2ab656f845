// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The kept state: everything the fields hold, saved in the browser's storage a moment after each change
// of the work (not of the view), and at once when the page is left or hidden.

import { $, LineEnds, counts } from "./base.js";
import { cardOfBlob, onDisk, sizeOfCard } from "./card.js";
import { rules } from "./fields.js";

// The work kept: inputs, the cards (makeCards) and setCards, which puts cards in their place;
// setRules, which chooses the rules (makeFields).
export function makeKept({ inputs, setCards, setRules }) {

  // Everything the fields hold, as it is kept and linked: a file held as bytes as its bytes, or, when
  // the page holds no copy of them, as where the browser reads them (source, size and head).
  function pageState() {
    return {
      v: 1,
      rules: rules(),
      args: $("args").value,
      stdin: $("stdin").value,
      files: inputs.map((f) => (onDisk(f) ? { name: f.name, source: f.source, size: f.size, head: f.head }
        : f.kind === "bytes" ? { name: f.name, bytes: f.bytes } : { name: f.name, text: f.text, lineEnd: f.lineEnd })),
    };
  }

  function setPageState(state) {
    if (!state || state.v !== 1 || !Array.isArray(state.files)) throw new Error("not a state of this page");
    setCards(state.files.map((f) => ({ kept: f.kept, ...(f.bytes === undefined && f.source
      ? { name: String(f.name), kind: "bytes", source: f.source, size: f.size, head: f.head }
      : f.bytes !== undefined
        ? { name: String(f.name), kind: "bytes", bytes: f.bytes, ...(f.source ? { source: f.source } : {}) }
        : { name: String(f.name), kind: "text", text: String(f.text), lineEnd: LineEnds[f.lineEnd] ? f.lineEnd : "lf" }) })));
    if (inputs.length === 0) setCards([{ name: "", kind: "text", text: "", lineEnd: "lf" }]);
    $("args").value = String(state.args || "");
    $("stdin").value = String(state.stdin || "");
    setRules(state.rules);
  }


  // The last state, in IndexedDB: a head (rules, arguments, standard input and the keys of the files
  // in order) and each file as a record of its own, so that a save writes only the files that changed
  // since the last one; a file held as bytes is kept as its source (the picked File, which the browser
  // copies away from the page's thread) or as its bytes. When the browser refuses a save, the page says
  // so once, with the cause and the size, and the next change tries again.
  const HeadKey = "head";
  const storage = {
    db: null,
    handle: null,  // the database, once open
    refused: null,  // the cause told of the last refusal, while no save has been kept since
    nextKey: 1,
    kept: new Set(),  // the file keys the stored head names
    open() {
      if (this.db) return this.db;
      this.db = new Promise((resolve, reject) => {
        const req = indexedDB.open("kond-playground", 1);
        req.onupgradeneeded = () => req.result.createObjectStore("state");
        req.onsuccess = () => resolve(req.result);
        req.onerror = () => reject(req.error);
        req.onblocked = () => reject(new Error("blocked"));
      });
      // A database that would not open is asked again at the next save.
      this.db.catch(() => (this.db = null));
      return this.db;
    },
    // The transaction starts at once when the database is open already, so that a save made while
    // the page is being left is under way before it goes.
    transact(mode, work) {
      const begin = (db) => new Promise((resolve, reject) => {
        const tx = db.transaction("state", mode);
        const answer = work(tx.objectStore("state"));
        tx.oncomplete = () => resolve(typeof answer === "function" ? answer() : answer && answer.result);
        tx.onerror = () => reject(tx.error);
        tx.onabort = () => reject(tx.error || new Error("aborted"));
        if (mode === "readwrite" && tx.commit) tx.commit();
      });
      if (this.handle) return begin(this.handle);
      return this.open().then((db) => {
        this.handle = db;
        return begin(db);
      });
    },
    // Says once why the browser refused (a refusal for the same cause again is not told again).
    async refuse(e, doing, bytes) {
      const cause = `${e && e.name ? e.name : "Error"}${e && e.message ? `: ${e.message}` : ""}`;
      if (this.refused === cause) return;
      this.refused = cause;
      let room = "";
      try {
        const { quota, usage } = await navigator.storage.estimate();
        if (quota !== undefined) room = `; it lets this page keep about ${sizeOf(Math.max(0, quota - (usage || 0)))} more`;
      } catch (ignored) {
        // no estimate
      }
      const note = $("storage-note");
      note.textContent = doing === "read"
        ? `This browser's storage refused to give back the work kept before (${cause}${room}). The page tries to keep ` +
          "this work at each change."
        : `This browser's storage refused to keep the work, ${sizeOf(bytes)} of input files (${cause}${room}): a reload ` +
          "now would lose the changes since the last kept state. The next change tries again.";
      note.hidden = false;
    },
    // A save was kept after a refusal: the note says so.
    recovered(bytes) {
      if (this.refused === null) return;
      this.refused = null;
      $("storage-note").textContent = `The work is kept again (${sizeOf(bytes)} of input files).`;
    },
    // The kept state as pageState() gives it, or null; the state of an earlier page (one record) too.
    async load() {
      try {
        const found = await this.transact("readonly", (s) => {
          const got = { head: s.get(HeadKey), last: s.get("last"), files: [] };
          got.head.onsuccess = () => {
            const head = got.head.result;
            if (head && Array.isArray(head.files)) got.files = head.files.map((key) => s.get(key));
          };
          return () => ({ head: got.head.result, last: got.last.result, files: got.files.map((r) => r.result) });
        });
        if (!found.head) return found.last || null;
        const files = [];
        for (const [n, record] of found.files.entries()) {
          if (!record) throw new Error("a kept file is missing");
          // A file kept as a Blob comes back as one the browser reads from its storage: its source (a
          // large one is not read into the page).
          const file = record.blob ? { name: record.name, ...await cardOfBlob(record.name, record.blob) }
            : record.bytes ? { name: record.name, bytes: record.bytes }
              : { name: record.name, text: record.text, lineEnd: record.lineEnd };
          files.push({ ...file, kept: found.head.files[n] });
        }
        this.kept = new Set(found.head.files);
        for (const key of found.head.files) this.nextKey = Math.max(this.nextKey, Number(key.slice(5)) + 1);
        return { ...found.head, v: 1, files };
      } catch (e) {
        this.refuse(e, "read", 0);
        return null;
      }
    },
    // Writes the head and the files that have no record yet (a card's `kept` key goes when it is
    // edited), and drops the records no longer named.
    async save(files, head) {
      const fresh = [];
      for (const file of files) {
        if (file.kept && this.kept.has(file.kept)) continue;
        file.kept = `file:${this.nextKey++}`;
        fresh.push([file.kept, file.kind !== "bytes" ? { name: file.name, text: file.text, lineEnd: file.lineEnd }
          : file.source ? { name: file.name, blob: file.source } : { name: file.name, bytes: file.bytes }]);
      }
      const bytes = files.reduce((n, f) => n + sizeOfCard(f), 0);
      const keys = files.map((f) => f.kept);
      const gone = [...this.kept].filter((key) => !keys.includes(key));
      try {
        await this.transact("readwrite", (s) => {
          for (const [key, record] of fresh) s.put(record, key);
          s.put({ ...head, files: keys }, HeadKey);
          for (const key of gone) s.delete(key);
          s.delete("last");
        });
        this.kept = new Set(keys);
        this.recovered(bytes);
        document.body.dataset.saved = String(Number(document.body.dataset.saved || 0) + 1);
      } catch (e) {
        await this.refuse(e, "save", bytes);
      }
    },
  };

  const sizeOf = (n) => (n < 1024 * 1024 ? `${counts.format(Math.ceil(n / 1024))} kB` : `${counts.format(Math.round(n / (1024 * 1024)))} MB`);

  let saveTimer = null;
  let ready = false;
  let early = false;  // whether the work was changed before the page put its first state in
  const saveNow = () => {
    saveTimer = null;
    storage.save([...inputs], { v: 2, rules: rules(), args: $("args").value, stdin: $("stdin").value });
  };
  // The work changed: it is saved a moment later, in one go for a burst of changes.
  function changed() {
    if (!ready) {
      early = true;
      return;
    }
    clearTimeout(saveTimer);
    saveTimer = setTimeout(saveNow, 300);
  }
  // A save still waiting is made at once (the page is being left or hidden).
  function flush() {
    if (saveTimer === null) return;
    clearTimeout(saveTimer);
    saveNow();
  }

  // The page saves only once it has put its first state in the fields; what a person or a script put
  // in before that (touched() says so) is kept instead.
  const start = () => (ready = true);
  const touched = () => early;

  return { pageState, setPageState, storage, changed, flush, start, touched };
}
