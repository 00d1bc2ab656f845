// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// A file's own bytes and the text an editor shows of them. Editors decode a file as UTF-8 (a byte that
// starts no valid sequence becoming U+FFFD), or fall back to Latin-1 or windows-1252. The encoding of
// an open file is the one that maps its bytes on disk to the editor's text; the text is encoded back
// in it, so that the run reads what the program would read from the saved file.
"use strict";

const { Utf8, Latin1, Windows1252 } = require("./positions");

// Whether bytes are well-formed UTF-8, in one pass (the same in node and in the page's worker, which
// bundles this module).
const strict = new TextDecoder("utf-8", { fatal: true });
function isUtf8(bytes) {
  try {
    strict.decode(bytes);
    return true;
  } catch {
    return false;
  }
}

const lossy = new TextDecoder("utf-8");
// windows-1252's characters for the bytes 0x80 to 0x9F (the five it leaves undefined stand for
// themselves); every other byte is its Latin-1 character.
const Cp1252High = "\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f"
  + "\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178";
const latin1Of = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString("latin1");

// bytes as an editor decodes them in an encoding, in one pass.
function decode(bytes, encoding) {
  if (encoding === Latin1) return latin1Of(bytes);
  if (encoding === Windows1252) return latin1Of(bytes).replace(/[\x80-\x9f]/g, (c) => Cp1252High[c.charCodeAt(0) - 0x80]);
  return lossy.decode(bytes);
}

// The one encoding that may have decoded bytes to an editor's text, told from the text's length and
// its character at one byte (no decoding tried in turn): a text as long as the bytes with a non-ASCII
// byte's own character there (at the first byte from 0x80 to 0x9F, else the first non-ASCII one) is
// Latin-1, with windows-1252's character windows-1252; anything else UTF-8 (with U+FFFD for a byte
// that starts no valid sequence). Whether it did is for the caller to see (decode and compare).
function encodingOf(bytes, text) {
  if (text.length !== bytes.length) return Utf8;
  const binary = latin1Of(bytes);
  const high = binary.search(/[\x80-\x9f]/);
  const at = high >= 0 ? high : binary.search(/[^\x00-\x7f]/);
  if (at < 0) return Utf8;
  const b = bytes[at];
  if (text.charCodeAt(at) === b) return Latin1;
  if (b < 0xa0 && text[at] === Cp1252High[b - 0x80]) return Windows1252;
  return Utf8;
}

// Whether bytes decode to a text in an encoding: decoded a piece at a time, so that no whole second
// text is made (a file of any size costs memory of one piece), and ended at the first difference.
const Piece = 1 << 20;
function decodesTo(bytes, encoding, text) {
  if (encoding !== Utf8) {
    if (text.length !== bytes.length) return false;
    for (let at = 0; at < bytes.length; at += Piece) {
      if (decode(bytes.subarray(at, at + Piece), encoding) !== text.slice(at, at + Piece)) return false;
    }
    return true;
  }
  const decoder = new TextDecoder("utf-8");
  let done = 0;
  for (let at = 0; at < bytes.length; at += Piece) {
    const part = decoder.decode(bytes.subarray(at, at + Piece), { stream: at + Piece < bytes.length });
    if (text.slice(done, done + part.length) !== part) return false;
    done += part.length;
  }
  return done === text.length;
}

// The single-byte encoding bytes that are no UTF-8 are likely in: windows-1252 when one of them is
// from 0x80 to 0x9F (Latin-1's control characters, seldom in a text), else Latin-1; null for UTF-8.
function singleByteOf(bytes) {
  if (isUtf8(bytes)) return null;
  return /[\x80-\x9f]/.test(latin1Of(bytes)) ? Windows1252 : Latin1;
}
// Encodings as a person reads their names.
const EncodingNames = { [Utf8]: "UTF-8", [Latin1]: "Latin-1 (ISO 8859-1)", [Windows1252]: "windows-1252" };

// windows-1252's characters at 0x80 to 0x9F, back to their bytes.
const fromCp1252 = new Map();
for (let b = 0x80; b < 0xa0; b++) fromCp1252.set(Cp1252High[b - 0x80], b);

// An edited text in the bytes the editor saves it as: in the encoding that decoded the file, a
// character that encoding lacks as its UTF-8 bytes. A file decoded as UTF-8 is saved as UTF-8 whole,
// each byte that started no valid sequence now the U+FFFD the editor showed for it (the byte itself is
// lost to the editor, so it is lost to the saved file).
function encode(text, encoding = Utf8) {
  if (encoding === Utf8 || !/[^\x00-\x7f]/.test(text)) return Buffer.from(text, "utf8");
  // Every character one byte of the encoding (the common case): in one pass.
  if (encoding === Latin1 && !/[^\x00-\xff]/.test(text)) return Buffer.from(text, "latin1");
  if (encoding === Windows1252 && !/[^\x00-\x7f\xa0-\xff\u0081\u008d\u008f\u0090\u009d\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u017d\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e\u0178]/.test(text)) {
    return Buffer.from(text.replace(/[^\x00-\xff]/g, (ch) => String.fromCharCode(fromCp1252.get(ch))), "latin1");
  }
  const out = [];
  for (const ch of text) {
    const c = ch.codePointAt(0);
    if (encoding === Windows1252 && fromCp1252.has(ch)) out.push(fromCp1252.get(ch));
    else if (c <= 0xff && !(encoding === Windows1252 && c >= 0x80 && c < 0xa0)) out.push(c);
    else out.push(...Buffer.from(ch, "utf8"));
  }
  return Buffer.from(out);
}

module.exports = { Utf8, Latin1, Windows1252, EncodingNames, isUtf8, decode, decodesTo, encode, encodingOf, singleByteOf };
