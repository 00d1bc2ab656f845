// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The messages the server writes, as JSON: a list of values each already written as JSON text (a
// JsonList, what a file's diagnostics are sent as) goes into its message as that text, never made
// objects and written again. Anything that writes a message in the usual way (JSON.stringify) gets
// the same values from the list's toJSON.
"use strict";

class JsonList {
  // previous: the list made before for the same document, whose values this one may take as they
  // are (reusable); it is let go once this one is sent.
  constructor(previous = null) {
    this.json = true;  // what is pushed is JSON text (facts.js: diagnosticsOf)
    // The bytes: room for the start of the message the list is sent in (messageBytes), then "[" and
    // each value's text, after a comma but the first.
    this.bytes = Buffer.allocUnsafe(JsonList.Head + 4096);
    this.bytes[JsonList.Head] = 0x5b;
    this.size = JsonList.Head + 1;
    this.length = 0;
    this.pending = [];  // the texts pushed and not yet written
    this.previous = previous;
    // The reusable values, in order: what each was made of (Keys numbers, and bytes up to keyEnds[k]
    // in keyBytes) and where its text stands in bytes (spans: start, end).
    this.reusables = 0;
    this.keys = new Int32Array(64 * JsonList.Keys);
    this.keyBytes = new Uint8Array(1024);
    this.keyEnds = new Int32Array(64);
    this.spans = new Int32Array(128);
    this.reused = 0;    // how many were taken from the previous list
    this.copying = null;  // those taken and not yet copied: {start, end} there, at: where here
  }
  // Room for about `more` bytes of values more, at once.
  reserve(more) {
    this.flush();
    if (this.size + more > this.bytes.length) this.grow(this.size + more);
  }
  grow(size) {
    const larger = Buffer.allocUnsafe(size);
    this.bytes.copy(larger, 0, 0, this.size);
    this.bytes = larger;
  }
  // A value's JSON text, written at the end (as UTF-8). The texts are written a few hundred at a
  // time, joined: one write of many is quicker than many writes of one each.
  push(text) {
    this.pending.push(text);
    this.length += 1;
    if (this.pending.length === JsonList.Together) this.flush();
  }
  flush() {
    if (this.pending.length === 0) return;
    const text = this.pending.join(",");
    this.pending = [];
    const most = 3 * text.length + 1;
    if (this.size + most > this.bytes.length) this.grow(Math.max(2 * this.bytes.length, this.size + most));
    if (this.size > JsonList.Head + 1) this.bytes[this.size++] = 0x2c;
    this.size += this.bytes.write(text, this.size);
  }
  // A value whose text is made of nothing but Keys numbers (integers) and some bytes: reuse(...)
  // takes it from the previous list when the value at the same place there was made of the same
  // (true), else (false) made(text) must follow with its JSON text. A large file's left-out regions
  // stay as they were after most edits.
  reuse(n0, n1, n2, n3, n4, bytes) {
    this.flush();
    const k = this.reusables;
    const previous = this.previous;
    let start = -1;
    let end = -1;
    if (previous !== null && k < previous.reusables) {
      const K = JsonList.Keys;
      const keys = previous.keys;
      let same = keys[k * K] === n0 && keys[k * K + 1] === n1 && keys[k * K + 2] === n2 && keys[k * K + 3] === n3 && keys[k * K + 4] === n4;
      const from = k > 0 ? previous.keyEnds[k - 1] : 0;
      if (same && previous.keyEnds[k] - from === bytes.length) {
        const held = previous.keyBytes;
        for (let b = 0; b < bytes.length && same; b++) same = held[from + b] === bytes[b];
      } else {
        same = false;
      }
      if (same) {
        start = previous.spans[2 * k];
        end = previous.spans[2 * k + 1];
      }
    }
    this.remember(n0, n1, n2, n3, n4, bytes);
    if (start < 0) return false;
    const comma = this.length > 0;
    this.length += 1;
    // Taken as it stands there: values taken one after another are copied together, later.
    this.room(end - start + 1);
    const c = this.copying;
    let at;
    if (c !== null && start === c.end + 1) {
      at = c.at + (start - c.start);
      c.end = end;
    } else {
      this.copied();
      if (comma) this.bytes[this.size++] = 0x2c;
      at = this.size;
      this.copying = { start, end, at };
    }
    this.size = at + (end - start);
    this.reused += 1;
    this.spans[2 * k] = at;
    this.spans[2 * k + 1] = this.size;
    return true;
  }
  made(text) {
    const k = this.reusables - 1;
    this.room(3 * text.length + 1);
    if (this.length > 0) this.bytes[this.size++] = 0x2c;
    this.length += 1;
    this.spans[2 * k] = this.size;
    this.size += this.bytes.write(text, this.size);
    this.spans[2 * k + 1] = this.size;
  }
  // The values taken from the previous list and not yet copied, copied (their room is made).
  copied() {
    const c = this.copying;
    if (c === null) return;
    this.previous.bytes.copy(this.bytes, c.at, c.start, c.end);
    this.copying = null;
  }
  remember(n0, n1, n2, n3, n4, bytes) {
    const k = this.reusables;
    const K = JsonList.Keys;
    if (k === this.keyEnds.length) {
      this.keyEnds = larger(this.keyEnds, 2 * k);
      this.keys = larger(this.keys, 2 * k * K);
      this.spans = larger(this.spans, 4 * k);
    }
    const keys = this.keys;
    keys[k * K] = n0;
    keys[k * K + 1] = n1;
    keys[k * K + 2] = n2;
    keys[k * K + 3] = n3;
    keys[k * K + 4] = n4;
    const from = k > 0 ? this.keyEnds[k - 1] : 0;
    if (from + bytes.length > this.keyBytes.length) this.keyBytes = larger(this.keyBytes, Math.max(2 * this.keyBytes.length, from + bytes.length));
    const held = this.keyBytes;
    for (let b = 0; b < bytes.length; b++) held[from + b] = bytes[b];
    this.keyEnds[k] = from + bytes.length;
    this.reusables = k + 1;
  }
  room(more) {
    if (this.size + more > this.bytes.length) this.grow(Math.max(2 * this.bytes.length, this.size + more));
  }

  // The list's JSON text as UTF-8 bytes, in "[...]", with `before` (a text) before it and `after`
  // after it: in the list's own buffer when they fit there.
  within(before, after = "") {
    this.flush();
    this.copied();
    this.previous = null;
    const head = Buffer.from(before, "utf8");
    const tail = Buffer.from(`]${after}`, "utf8");
    const values = this.bytes.subarray(JsonList.Head, this.size);
    if (head.length > JsonList.Head || this.size + tail.length > this.bytes.length) return Buffer.concat([head, values, tail]);
    head.copy(this.bytes, JsonList.Head - head.length);
    tail.copy(this.bytes, this.size);
    return this.bytes.subarray(JsonList.Head - head.length, this.size + tail.length);
  }
  toJSON() {
    return JSON.parse(this.within("").toString("utf8"));
  }
}
// The room kept for the start of a message (a notification's method and a document's URI).
JsonList.Head = 1024;
JsonList.Together = 256;
JsonList.Keys = 5;  // the numbers a reusable value is made of

// A typed array's values in a larger one of the same type.
function larger(array, size) {
  const out = new array.constructor(size);
  out.set(array);
  return out;
}

// An object's JSON text with one more field, its value's text given, at its end.
function withField(objectText, name, valueText) {
  const field = `${JSON.stringify(name)}:${valueText}`;
  return objectText === "{}" ? `{${field}}` : `${objectText.slice(0, -1)},${field}}`;
}

// The JSON text of a message of the protocol, as UTF-8 bytes: a notification whose params hold a
// JsonList as their diagnostics has it put in as its bytes.
function messageBytes(message) {
  const params = message && message.params;
  const list = params && typeof params === "object" ? params.diagnostics : undefined;
  if (!(list instanceof JsonList)) return Buffer.from(JSON.stringify(message), "utf8");
  const { diagnostics, ...rest } = params;
  const others = { ...message };
  delete others.params;
  // The message's text with the list's last (withField puts it at the end): "...,"diagnostics":@}}".
  const text = withField(JSON.stringify(others), "params", withField(JSON.stringify(rest), "diagnostics", "@"));
  return list.within(text.slice(0, -3), "}}");
}

// The encoder of the protocol library's message writer (its contentTypeEncoder option; the
// server's messages are UTF-8).
const encoder = Object.freeze({
  name: "application/json",
  encode(message, options) {
    try {
      return Promise.resolve(messageBytes(message));
    } catch (e) {
      return Promise.reject(e);
    }
  },
});

module.exports = { JsonList, messageBytes, encoder };
