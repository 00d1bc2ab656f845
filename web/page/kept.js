// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The kept state: everything the fields hold, saved in the browser's storage a moment after each change.

function makeKept(page) {
  const { inputs, setCards, rules, setRules } = page.cards;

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

  // The page saves only once it has put its first state in the fields.
  const start = () => (ready = true);

  return { pageState, setPageState, storage, changed, start };
}
