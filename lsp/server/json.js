// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The messages the server writes, as JSON: a list of values each already written as JSON text (a
// JsonList, what a file's diagnostics are sent as) goes into its message as that text, never made
// objects and written again. Anything that writes a message in the usual way (JSON.stringify) gets
// the same values from the list's toJSON.
"use strict";

class JsonList {
  constructor() {
    this.json = true;  // what is pushed is JSON text (facts.js: diagnosticsOf)
    // The bytes: room for the start of the message the list is sent in (messageBytes), then "[" and
    // each value's text, after a comma but the first.
    this.bytes = Buffer.allocUnsafe(JsonList.Head + 4096);
    this.bytes[JsonList.Head] = 0x5b;
    this.size = JsonList.Head + 1;
    this.length = 0;
    this.pending = [];  // the texts pushed and not yet written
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
  // The list's JSON text as UTF-8 bytes, in "[...]", with `before` (a text) before it and `after`
  // after it: in the list's own buffer when they fit there.
  within(before, after = "") {
    this.flush();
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
