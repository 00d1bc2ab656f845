// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// Every conversion between the run's bytes and the protocol's positions, in one place. The run counts
// a line's bytes from 0 (the records' offsets) and its lines from 1 (the core's line numbers, the
// compiler's columns); the protocol counts lines from 0 and a line's characters in the UTF-16 units
// the editor shows for its text (by the file's encoding); messages to a person count lines from 1.
"use strict";

// The encodings an editor shows a file's bytes in (encoding.js decodes and encodes by them): UTF-8, or
// one character a byte.
const Utf8 = "utf-8";
const Latin1 = "latin1";
const Windows1252 = "windows-1252";

const lossy = new TextDecoder("utf-8");

// The UTF-16 units the editor shows for the first `offset` bytes of a line, in an encoding: one a byte
// in Latin-1 and windows-1252; in UTF-8 what the decoder makes of them (a byte that starts no valid
// sequence: one U+FFFD).
function unitsOf(bytes, offset, encoding) {
  if (encoding === Latin1 || encoding === Windows1252) return Math.min(offset, bytes.length);
  return lossy.decode(bytes.subarray(0, offset)).length;
}

// The length of each line of a text (0-based), in UTF-16 units, without its line end: a function of
// the line (0 past the last).
function lineLengthsOf(text) {
  const lengths = [];
  const ends = /\r\n|\n|\r/g;
  let start = 0;
  for (let m = ends.exec(text); m; m = ends.exec(text)) {
    lengths.push(m.index - start);
    start = m.index + m[0].length;
  }
  lengths.push(text.length - start);
  return (line) => lengths[line] || 0;
}

// The same for a document of the protocol library (a position past a line's end stands at its end,
// before its line end).
const lineLengthIn = (doc) => (line) => {
  if (!doc || line < 0 || line >= doc.lineCount) return 0;
  return doc.offsetAt({ line, character: Number.MAX_SAFE_INTEGER }) - doc.offsetAt({ line, character: 0 });
};

// A range over whole lines first to last (0-based) of a document (lineLength(line): its length in
// UTF-16 units).
const linesRange = (first, last, lineLength) => ({
  start: { line: first, character: 0 },
  end: { line: last, character: lineLength(last) },
});

// A range within one line (0-based), from UTF-16 unit start to end.
const lineRange = (line, start, end) => ({ start: { line, character: start }, end: { line, character: end } });

// Whether a position stands in a range within its line, either end included.
const inside = (range, position) => position.character >= range.start.character && position.character <= range.end.character;

// A compiler's message's range in the editor, on a line of bytes `text` (0-based line `line`) whose byte offsets
// become the editor's units by units(offset): from its column to the end of the word that starts
// there (at least one character); a message without a column, its whole line; a line unknown (text
// null), the start of the line. A column past the line's end counts on in bytes.
function rangeOn(text, line, column, units) {
  if (!text) return { start: { line, character: 0 }, end: { line, character: 0 } };
  const at = (offset) => units(Math.min(offset, text.length)) + Math.max(0, offset - text.length);
  if (column === null) return { start: { line, character: 0 }, end: { line, character: at(text.length) } };
  const from = column - 1;
  const word = (b) => (b >= 0x30 && b <= 0x39) || (b >= 0x41 && b <= 0x5a) || (b >= 0x61 && b <= 0x7a) || b === 0x5f || b >= 0x80;
  let to = from + 1;
  if (from < text.length && word(text[from])) while (to < text.length && word(text[to])) to++;
  return { start: { line, character: at(from) }, end: { line, character: from < text.length ? at(to) : at(from) } };
}

// A line of the protocol's (0-based) as a person reads it (from 1), and back; the core's line numbers
// count from 1 too.
const shownLine = (line) => line + 1;
const protocolLine = (number) => number - 1;

module.exports = { Utf8, Latin1, Windows1252, unitsOf, lineLengthsOf, lineLengthIn, linesRange, lineRange, inside, rangeOn, shownLine, protocolLine };
