// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The protocol's messages from a byte stream (headers, an empty line, a body of Content-Length bytes),
// read so that a fault costs one message: a body that is no JSON gets a parse error, bytes before a
// header are skipped, and a Content-Length that is wrong is recovered at the next header. The end of
// the stream is told (onClose).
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

// A body, or null when it is no JSON object.
function parse(body) {
  try {
    const message = JSON.parse(body.toString("utf8"));
    return message && typeof message === "object" && !Array.isArray(message) ? message : null;
  } catch (e) {
    return null;
  }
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
      // While a body is coming, its pieces are kept apart (joined once it is whole, or a header
      // comes among them), and only the new bytes are looked at.
      if (this.coming) {
        const seen = this.coming.pieces[this.coming.pieces.length - 1];
        const edge = Buffer.concat([seen.subarray(Math.max(0, seen.length - Spellings[0].length)), chunk]);
        this.coming.pieces.push(chunk);
        this.coming.size += chunk.length;
        if (this.coming.size < this.coming.needed && headerAt(edge, 0) < 0) return;
        this.buffer = Buffer.concat(this.coming.pieces);
        this.coming = null;
      } else {
        this.buffer = this.buffer.length ? Buffer.concat([this.buffer, chunk]) : chunk;
      }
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
      if (start < 0) return;
      if (start > 0) this.buffer = this.buffer.subarray(start);  // bytes before a header: skipped
      const headersEnd = this.buffer.indexOf(HeadersEnd);
      if (headersEnd < 0) return;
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
        this.buffer = this.buffer.subarray(bodyEnd);
        this.callback(whole);
        continue;
      }
      // The next header, and the bytes before it, when the length announced is wrong.
      const next = headerAt(this.buffer, bodyAt);
      if (next >= 0) {
        const message = parse(this.buffer.subarray(bodyAt, next));
        if (message) {
          this.buffer = this.buffer.subarray(next);
          this.callback(message);
          continue;
        }
      }
      if (!full) {  // the body is still coming
        this.coming = { pieces: [this.buffer], size: this.buffer.length, needed: bodyEnd };
        this.buffer = Buffer.alloc(0);
        return;
      }
      this.fault("the message is no JSON, or its Content-Length is wrong", next >= 0 ? next : bodyEnd);
    }
  }

  // A message that cannot be read: an error, and the bytes up to `resume` dropped.
  fault(why, resume) {
    this.buffer = this.buffer.subarray(resume);
    this.fireError(new Error(why));
  }
}

// The protocol's order, kept before any handler sees a message: a request before initialize is
// answered -32002 (and a notification dropped, but exit), a request after shutdown -32600. Wraps a
// reader; `state.shutdown` says whether shutdown came (the exit status at the end of input), and
// `state.pending` how many requests wait for their answer.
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
  const refuse = (message, code, text) => {
    if (message.id !== undefined && message.method !== undefined) {
      writer.write({ jsonrpc: "2.0", id: message.id, error: { code, message: text } });
    }
  };
  const gated = Object.create(reader);
  gated.listen = (callback) => reader.listen((message) => {
    if (message.method === "exit") return callback(message);
    if (message.id !== undefined && message.method !== undefined) state.pending += 1;
    if (!state.initialized) {
      if (message.method !== "initialize") return refuse(message, rpc.ErrorCodes.ServerNotInitialized, "the server is not initialized yet");
      state.initialized = true;
    } else if (state.shutdown) {
      return refuse(message, rpc.ErrorCodes.InvalidRequest, "the server was shut down");
    }
    if (message.method === "shutdown") state.shutdown = true;
    return callback(message);
  });
  return { reader: gated, state };
}

module.exports = { MessageReader, inOrder };
