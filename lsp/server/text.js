// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// Bytes as a reader is shown them: valid UTF-8 as its characters, every other byte by its number.
"use strict";

const { utf8LengthAt, codePointAt, binaryOf, bytesOf } = require("../../web/kond.js");

// The UTF-8 sequence that starts at bytes[at]: its length in bytes and in UTF-16 units, and its code
// point (-1 for a byte that starts no valid sequence: one unit, U+FFFD). Valid UTF-8 is what the run
// model (web/kond.js) says it is.
function sequenceAt(bytes, at) {
  const length = utf8LengthAt(bytes, at);
  if (length === 0) return { bytes: 1, units: 1, code: -1 };
  const code = codePointAt(bytes, at, length);
  return { bytes: length, units: code >= 0x10000 ? 2 : 1, code };
}

// Bytes as a reader sees them in a hover: valid UTF-8 as its characters, control bytes and bytes that
// start no valid sequence as \xNN. A string is taken as the host's bytes (one character per byte).
function shown(value) {
  const bytes = typeof value === "string" ? Buffer.from(value, "latin1") : value;
  let plain = true;  // printable ASCII alone: the bytes are the characters
  for (let at = 0; at < bytes.length && plain; at++) plain = bytes[at] >= 0x20 && bytes[at] < 0x7f;
  if (plain) {
    return bytes.length < 1024 ? String.fromCharCode.apply(null, bytes)
      : Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString("latin1");
  }
  let out = "";
  for (let at = 0; at < bytes.length;) {
    const s = sequenceAt(bytes, at);
    if (s.code < 0 || s.code < 0x20 || s.code === 0x7f) {
      out += "\\x" + bytes[at].toString(16).toUpperCase().padStart(2, "0");
      at += 1;
      continue;
    }
    out += String.fromCodePoint(s.code);
    at += s.bytes;
  }
  return out;
}

// A binary string (one character per byte) and back: the host's.
const bytesOfBinary = (text) => bytesOf(text, "a binary string");
const binaryOfBytes = binaryOf;

module.exports = { shown, bytesOfBinary, binaryOfBytes };
