// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// A file's own bytes and the text an editor shows of them. Editors decode a file as UTF-8 (a byte that
// starts no valid sequence becoming U+FFFD), or fall back to Latin-1 or windows-1252. The encoding of
// an open file is the one that maps its bytes on disk to the editor's text; the text is encoded back
// in it, so that the run reads what the program would read from the saved file.
"use strict";

const Utf8 = "utf-8";
const Latin1 = "latin1";
const Windows1252 = "windows-1252";

const strict = new TextDecoder("utf-8", { fatal: true });
const lossy = new TextDecoder("utf-8");
// windows-1252's characters for the bytes 0x80 to 0x9F (the five it leaves undefined stand for
// themselves); every other byte is its Latin-1 character.
const Cp1252High = "\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f"
  + "\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178";
const cp1252 = { decode: (bytes) => {
  let out = "";
  for (const b of bytes) out += b >= 0x80 && b < 0xa0 ? Cp1252High[b - 0x80] : String.fromCharCode(b);
  return out;
} };

// bytes as an editor decodes them in an encoding.
function decode(bytes, encoding) {
  if (encoding === Latin1) return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString("latin1");
  if (encoding === Windows1252) return cp1252.decode(bytes);
  return lossy.decode(bytes);
}

// The encodings an editor may have decoded bytes in, in the order editors try them: valid UTF-8 as
// UTF-8 first; other bytes as Latin-1 or windows-1252, or as UTF-8 with U+FFFD for the bytes that
// start no valid sequence (a user may also have asked for Latin-1 or windows-1252 for any file).
const candidatesOf = new WeakMap();  // bytes -> their candidates, found once
function candidatesFor(bytes) {
  if (!candidatesOf.has(bytes)) candidatesOf.set(bytes, candidatesAmong(bytes));
  return candidatesOf.get(bytes);
}
function candidatesAmong(bytes) {
  try {
    strict.decode(bytes);
    return [Utf8, Latin1, Windows1252];
  } catch (e) {
    return [Latin1, Windows1252, Utf8];
  }
}

// windows-1252's characters at 0x80 to 0x9F, back to their bytes.
const fromCp1252 = new Map();
for (let b = 0x80; b < 0xa0; b++) fromCp1252.set(Cp1252High[b - 0x80], b);

// An edited text in the bytes the editor saves it as: in the encoding that decoded the file, a
// character that encoding lacks as its UTF-8 bytes. A file decoded as UTF-8 is saved as UTF-8 whole,
// each byte that started no valid sequence now the U+FFFD the editor showed for it (the byte itself is
// lost to the editor, so it is lost to the saved file).
function encode(text, encoding = Utf8) {
  if (encoding === Utf8 || !/[^\x00-\x7f]/.test(text)) return Buffer.from(text, "utf8");
  const out = [];
  for (const ch of text) {
    const c = ch.codePointAt(0);
    if (encoding === Windows1252 && fromCp1252.has(ch)) out.push(fromCp1252.get(ch));
    else if (c <= 0xff && !(encoding === Windows1252 && c >= 0x80 && c < 0xa0)) out.push(c);
    else out.push(...Buffer.from(ch, "utf8"));
  }
  return Buffer.from(out);
}

module.exports = { Utf8, Latin1, Windows1252, decode, encode, candidatesFor };
