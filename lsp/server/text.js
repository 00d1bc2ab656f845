// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// Bytes as a reader is shown them: valid UTF-8 as its characters, every other byte by its number.
"use strict";

// The UTF-8 sequence that starts at bytes[at]: its length in bytes and in UTF-16 units, and its code
// point (-1 for a byte that starts no valid sequence: one unit, U+FFFD).
function sequenceAt(bytes, at) {
  const b = bytes[at];
  if (b < 0x80) return { bytes: 1, units: 1, code: b };
  let need;
  let code;
  let least;
  if (b >= 0xc2 && b <= 0xdf) { need = 1; code = b & 0x1f; least = 0x80; }
  else if (b >= 0xe0 && b <= 0xef) { need = 2; code = b & 0x0f; least = 0x800; }
  else if (b >= 0xf0 && b <= 0xf4) { need = 3; code = b & 0x07; least = 0x10000; }
  else return { bytes: 1, units: 1, code: -1 };
  for (let k = 1; k <= need; k++) {
    const c = bytes[at + k];
    if (c === undefined || (c & 0xc0) !== 0x80) return { bytes: 1, units: 1, code: -1 };
    code = (code << 6) | (c & 0x3f);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return { bytes: 1, units: 1, code: -1 };
  return { bytes: need + 1, units: code >= 0x10000 ? 2 : 1, code };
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

// A binary string (one character per byte) and back.
const bytesOfBinary = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const binaryOfBytes = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString("latin1");

module.exports = { sequenceAt, shown, bytesOfBinary, binaryOfBytes };
