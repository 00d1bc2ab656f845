// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The protocol's messages from a byte stream (headers, an empty line, a body of Content-Length bytes),
// read so that a fault costs one message: a body that is no JSON gets a parse error, bytes before a
// header are skipped, and a Content-Length that is wrong is recovered at the next header. The end of
// the stream is told (onClose).
"use strict";

const rpc = require("vscode-jsonrpc/node");

const Header = Buffer.from("Content-Length:", "latin1");
const HeadersEnd = Buffer.from("\r\n\r\n", "latin1");

// Where the next "Content-Length:" header starts in bytes from `from` on (any letter case), or -1.
function headerAt(bytes, from) {
  const lower = Header.toString("latin1").toLowerCase();
  for (let at = bytes.indexOf(0x3a /* ':' */, from + Header.length - 1); at >= 0; at = bytes.indexOf(0x3a, at + 1)) {
    const start = at - Header.length + 1;
    if (start >= from && bytes.toString("latin1", start, at + 1).toLowerCase() === lower) return start;
  }
  return -1;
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
  }

  listen(callback) {
    this.callback = callback;
    const data = (chunk) => {
      this.buffer = this.buffer.length ? Buffer.concat([this.buffer, chunk]) : chunk;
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
      const next = headerAt(this.buffer, bodyAt);
      if (this.buffer.length >= bodyAt + length && (next < 0 || next >= bodyAt + length)) {
        const message = parse(this.buffer.subarray(bodyAt, bodyAt + length));
        if (message) {
          this.buffer = this.buffer.subarray(bodyAt + length);
          this.callback(message);
          continue;
        }
      }
      // A header inside the body this one announced: the length was wrong, unless the bytes up to the
      // body's end are what it said (a body may hold the words of a header in a string).
      if (next >= 0 && !(this.buffer.length >= bodyAt + length && parse(this.buffer.subarray(bodyAt, bodyAt + length)))) {
        const message = parse(this.buffer.subarray(bodyAt, next));
        if (message) {
          this.buffer = this.buffer.subarray(next);
          this.callback(message);
          continue;
        }
        this.fault("the message is no JSON, or its Content-Length is wrong", next);
        continue;
      }
      if (this.buffer.length < bodyAt + length) return;  // the body is still coming
      this.fault("the message is no JSON", bodyAt + length);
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
