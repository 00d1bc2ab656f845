// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The protocol's messages from a byte stream (headers, an empty line, a body of Content-Length bytes),
// read so that a fault costs one message: a body that is no JSON gets a parse error, bytes before a
// header are skipped (in time linear in their number), and a Content-Length that is wrong is recovered
// at the next header line. A body that is JSON but no message object (a batch array, a number) is
// handed on as an invalid message, answered -32600 by inOrder. The end of the stream is told
// (onClose). However the stream is cut into chunks, the same messages come out.
"use strict";

const rpc = require("vscode-jsonrpc/node");

const HeadersEnd = Buffer.from("\r\n\r\n", "latin1");

// Where the next "Content-Length:" header starts in bytes from `from` on (as clients spell it), or -1.
const Spellings = ["Content-Length:", "content-length:", "CONTENT-LENGTH:"].map((h) => Buffer.from(h, "latin1"));
function headerAt(bytes, from) {
  let found = -1;
  for (const h of Spellings) {
    const at = bytes.indexOf(h, from);
    if (at >= 0 && (found < 0 || at < found)) found = at;
  }
  return found;
}

// The longest headers taken: past this, bytes after "Content-Length:" with no empty line are no header.
const LongestHeaders = 4096;

// Where the next header line starts in bytes from `from` on: "Content-Length:", blanks, digits,
// blanks and a line end. A body that is JSON never holds one (those words stand only inside a string,
// where a line end is always escaped), so a header line before the end a Content-Length announced
// says that length is wrong; the words alone, as a source text holds them, say nothing. Gives {at}
// (-1: none) and {open}: where such words stand whose line has not ended with the bytes (-1: none),
// to be looked at again when more come. Each spelling is looked for once through the bytes, so that
// a body full of the words costs time linear in its length.
const Blank = (b) => b === 0x20 || b === 0x09;
const Digit = (b) => b >= 0x30 && b <= 0x39;
// The line after the words at `at`: "header", "open" (it goes on past the bytes) or "no".
function lineAt(bytes, at) {
  let k = at + Spellings[0].length;
  const limit = Math.min(bytes.length, at + LongestHeaders);
  while (k < limit && Blank(bytes[k])) k++;
  const digits = k;
  while (k < limit && Digit(bytes[k])) k++;
  const number = k > digits;
  while (k < limit && number && Blank(bytes[k])) k++;
  if (k === bytes.length && k < at + LongestHeaders) return "open";
  return number && bytes[k] === 0x0d ? "header" : "no";
}
function headerLineAt(bytes, from) {
  let found = -1;
  let open = -1;
  for (const h of Spellings) {
    for (let at = bytes.indexOf(h, from); at >= 0 && (found < 0 || at < found); at = bytes.indexOf(h, at + 1)) {
      const line = lineAt(bytes, at);
      if (line === "header") found = at;
      if (line === "open") open = at;
      if (line !== "no") break;
    }
  }
  return found >= 0 ? { at: found, open: -1 } : { at: -1, open };
}
// The bytes of a buffer from `at` on; a few copied, so that they do not keep a large message's bytes.
const rest = (bytes, at) => (bytes.length - at < 65536 ? Buffer.from(bytes.subarray(at)) : bytes.subarray(at));

// The longest message gathered in one buffer made at its start (longer ones in pieces).
const LargestRoom = 1 << 30;
// What stands for a body that is JSON but no message object.
const Invalid = Symbol("invalid");

// A body as a message, an invalid message ({[Invalid]: words}) when it is JSON but no object, or null
// when it is no JSON.
function parse(body) {
  let value;
  try {
    value = JSON.parse(body.toString("utf8"));
  } catch (e) {
    return null;
  }
  if (Array.isArray(value)) return { [Invalid]: "a batch of messages is not taken: send each message on its own" };
  if (!value || typeof value !== "object") return { [Invalid]: "a message is a JSON object" };
  return value;
}

class MessageReader extends rpc.AbstractMessageReader {
  constructor(stream) {
    super();
    this.stream = stream;
    this.buffer = Buffer.alloc(0);
    this.coming = null;  // {pieces, size, needed}: a body not yet whole
  }

  listen(callback) {
    this.callback = callback;
    const data = (chunk) => {
      // While a body is coming, only the new bytes are looked at (for a header among them), and they
      // are gathered in one buffer of the length announced (in pieces, joined at the end, when that
      // length is too large to make room for at once).
      const c = this.coming;
      if (!c) {
        this.buffer = this.buffer.length ? Buffer.concat([this.buffer, chunk]) : chunk;
        this.take();
        return;
      }
      // The bytes looked at for a header line: the new ones, and before them the few that may begin
      // one, or the words of a header whose line had not ended.
      const edge = Buffer.concat([c.tail, chunk]);
      const next = headerLineAt(edge, 0);
      c.tail = edge.subarray(next.open >= 0 ? next.open : Math.max(0, edge.length - Spellings[0].length + 1));
      let extra = chunk;
      if (c.whole) {
        const fits = Math.min(chunk.length, c.needed - c.size);
        chunk.copy(c.whole, c.size, 0, fits);
        c.size += fits;
        extra = chunk.subarray(fits);
      } else {
        c.pieces.push(chunk);
        c.size += chunk.length;
        extra = null;
      }
      if (c.size < c.needed && next.at < 0) return;
      this.coming = null;
      if (c.whole && c.size === c.needed) {
        this.buffer = c.whole;
        c.whole = null;
        this.take();
        if (extra.length) data(extra);
        return;
      }
      this.buffer = c.whole ? Buffer.concat([c.whole.subarray(0, c.size), extra]) : Buffer.concat(c.pieces);
      this.take();
    };
    const end = () => this.fireClose();
    this.stream.on("data", data);
    this.stream.on("end", end);
    this.stream.on("close", end);
    this.stream.on("error", (e) => this.fireError(e));
    return { dispose: () => { this.stream.off("data", data); this.stream.off("end", end); this.stream.off("close", end); } };
  }

  // Takes every whole message the buffer holds.
  take() {
    for (;;) {
      const start = headerAt(this.buffer, 0);
      if (start < 0) {
        // Bytes before a header: skipped, but for the few that may begin one.
        this.buffer = this.buffer.subarray(Math.max(0, this.buffer.length - Spellings[0].length + 1));
        return;
      }
      if (start > 0) this.buffer = this.buffer.subarray(start);  // bytes before a header: skipped
      const headersEnd = this.buffer.indexOf(HeadersEnd);
      if (headersEnd < 0 || headersEnd > LongestHeaders) {
        if (headersEnd < 0 && this.buffer.length <= LongestHeaders) return;  // the headers are still coming
        this.fault("the headers have no end", 1);
        continue;
      }
      const headers = this.buffer.toString("latin1", 0, headersEnd);
      const found = /^content-length:[ \t]*(\d+)[ \t]*$/im.exec(headers);
      const bodyAt = headersEnd + HeadersEnd.length;
      if (!found) {
        this.fault("Content-Length is no number", bodyAt);
        continue;
      }
      const length = Number(found[1]);
      const bodyEnd = bodyAt + length;
      const full = this.buffer.length >= bodyEnd;
      const whole = full ? parse(this.buffer.subarray(bodyAt, bodyEnd)) : null;
      if (whole) {  // a body may hold the words of a header in a string: the length decides first
        this.buffer = rest(this.buffer, bodyEnd);
        this.callback(whole);
        continue;
      }
      // The next header line, and the bytes before it, when the length announced is wrong.
      const { at: next, open } = headerLineAt(this.buffer, bodyAt);
      if (next >= 0) {
        const message = parse(this.buffer.subarray(bodyAt, next));
        if (message) {
          this.buffer = rest(this.buffer, next);
          this.callback(message);
          continue;
        }
      }
      if (!full && next < 0) {  // the body is still coming
        const whole = bodyEnd <= LargestRoom ? Buffer.allocUnsafe(bodyEnd) : null;
        if (whole) this.buffer.copy(whole);
        const tail = open >= 0 ? open : Math.max(bodyAt, this.buffer.length - Spellings[0].length + 1);
        this.coming = { whole, pieces: whole ? null : [this.buffer], size: this.buffer.length, needed: bodyEnd,
          tail: this.buffer.subarray(tail) };
        this.buffer = Buffer.alloc(0);
        return;
      }
      // A header line before the end the length announced: that length is wrong, the bytes before it go.
      this.fault("the message is no JSON, or its Content-Length is wrong", next >= 0 ? next : bodyEnd);
    }
  }

  // A message that cannot be read: an error, and the bytes up to `resume` dropped.
  fault(why, resume) {
    this.buffer = this.buffer.subarray(resume);
    this.fireError(new Error(why));
  }
}

// The protocol's rules, kept before any handler sees a message: a request before initialize is
// answered -32002 (and a notification dropped, but exit), a second initialize and a request after
// shutdown -32600; a message that is no message object, or whose method is no string, -32600; a
// request whose params are neither an object nor an array -32602 (a notification such is dropped).
// Wraps a reader; `state.shutdown` says whether shutdown came (the exit status at the end of input),
// and `state.pending` how many requests wait for their answer.
const validId = (id) => typeof id === "number" || typeof id === "string";
const VoidParams = new Set(["shutdown", "exit"]);  // methods with no params: null is taken as none
function inOrder(reader, writer) {
  const state = { initialized: false, shutdown: false, pending: 0, idle: null };
  // Requests not yet answered: the end of the input waits for their answers (state.idle()).
  const write = writer.write.bind(writer);
  writer.write = (message) => {
    const answer = message && message.id !== undefined && message.method === undefined;
    return write(message).then((r) => {
      if (answer && --state.pending <= 0 && state.idle) state.idle();
      return r;
    });
  };
  const reply = (id, code, text) => {
    state.pending += 1;
    writer.write({ jsonrpc: "2.0", id, error: { code, message: text } });
  };
  const refuse = (message, code, text) => {
    if (message.id !== undefined && message.method !== undefined) reply(message.id, code, text);
  };
  const gated = Object.create(reader);
  gated.listen = (callback) => reader.listen((message) => {
    if (message[Invalid]) return reply(null, rpc.ErrorCodes.InvalidRequest, message[Invalid]);
    const id = validId(message.id) ? message.id : null;
    if (message.method === undefined) {
      // An answer to a request of the server's.
      if (message.id !== undefined && ("result" in message || "error" in message)) return callback(message);
      return reply(id, rpc.ErrorCodes.InvalidRequest, "a message has a method, or answers a request with a result or an error");
    }
    if (typeof message.method !== "string") {
      return reply(id, rpc.ErrorCodes.InvalidRequest, "a message's method is a string");
    }
    const request = message.id !== undefined;
    if (request && !validId(message.id)) {
      return reply(null, rpc.ErrorCodes.InvalidRequest, "a request's id is a number or a string");
    }
    const params = message.params;
    if (params !== undefined && (params === null || typeof params !== "object") && !(params === null && VoidParams.has(message.method))) {
      if (!request) return undefined;
      return reply(message.id, rpc.ErrorCodes.InvalidParams, `the params of ${message.method} are an object or an array, not ${params === null ? "null" : typeof params}`);
    }
    if (message.method === "exit") return callback(message);
    if (!state.initialized) {
      if (message.method !== "initialize") return refuse(message, rpc.ErrorCodes.ServerNotInitialized, "the server is not initialized yet");
      state.initialized = true;
    } else if (state.shutdown) {
      return refuse(message, rpc.ErrorCodes.InvalidRequest, "the server was shut down");
    } else if (message.method === "initialize") {
      return refuse(message, rpc.ErrorCodes.InvalidRequest, "the server is initialized already: initialize comes once");
    }
    if (message.method === "shutdown") state.shutdown = true;
    if (request) state.pending += 1;
    return callback(message);
  });
  return { reader: gated, state };
}

module.exports = { MessageReader, inOrder };
