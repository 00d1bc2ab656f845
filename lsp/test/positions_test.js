// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The server's one module of conversions between the run's bytes and the protocol's positions:
// node lsp/test/positions_test.js.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { TextDocument } = require("vscode-languageserver-textdocument");
const positions = require("../server/positions");
const { Utf8, Latin1, Windows1252 } = require("../server/encoding");

test("a line's bytes in UTF-16 units, by the file's encoding", () => {
  // "é" (2 bytes), an emoji (4 bytes, 2 units), a byte that starts no sequence (1 unit), then "x".
  const bytes = Uint8Array.from([0xc3, 0xa9, 0xf0, 0x9f, 0x98, 0x80, 0xff, 0x78]);
  const rows = [[0, 0], [2, 1], [6, 3], [7, 4], [8, 5], [1, 1]];
  for (const [offset, units] of rows) assert.equal(positions.unitsOf(bytes, offset, Utf8), units, `UTF-8, ${offset} bytes`);
  for (const encoding of [Latin1, Windows1252]) {
    assert.deepEqual([0, 2, 6, 8, 20].map((offset) => positions.unitsOf(bytes, offset, encoding)), [0, 2, 6, 8, 8], encoding);
  }
});

test("line lengths without their line ends, from a text and from a document alike", () => {
  const text = "ab\r\ncde\rf\n\n\u{1F600}x";
  const fromText = positions.lineLengthsOf(text);
  const fromDoc = positions.lineLengthIn(TextDocument.create("file:///a", "pascal", 1, text));
  assert.deepEqual([0, 1, 2, 3, 4, 5, -1].map(fromText), [2, 3, 1, 0, 3, 0, 0]);
  assert.deepEqual([0, 1, 2, 3, 4, 5, -1].map(fromDoc), [2, 3, 1, 0, 3, 0, 0]);
});

test("ranges: whole lines, a span of a line, a position in it, and lines as a person counts them", () => {
  assert.deepEqual(positions.linesRange(1, 3, (line) => line * 10), { start: { line: 1, character: 0 }, end: { line: 3, character: 30 } });
  const range = positions.lineRange(2, 4, 7);
  assert.deepEqual(range, { start: { line: 2, character: 4 }, end: { line: 2, character: 7 } });
  assert.deepEqual([3, 4, 7, 8].map((character) => positions.inside(range, { line: 2, character })), [false, true, true, false]);
  assert.equal(positions.shownLine(0), 1);
  assert.equal(positions.protocolLine(1), 0);
});

test("a compiler's message on a line: from its column (bytes from 1) to the end of the word there, in UTF-16 units", () => {
  const text = Buffer.from("x := \u00e9t\u00e9 + y;", "utf8");  // "été" takes 5 bytes and 3 units
  const units = (offset) => positions.unitsOf(text, offset, Utf8);
  const on = (column) => {
    const r = positions.rangeOn(text, 4, column, units);
    return [r.start.line, r.start.character, r.end.character];
  };
  assert.deepEqual(on(6), [4, 5, 8]);            // the word "été"
  assert.deepEqual(on(1), [4, 0, 1]);            // "x"
  assert.deepEqual(on(3), [4, 2, 3]);            // ":" is no word: one character
  assert.deepEqual(on(null), [4, 0, 13]);        // no column: the whole line
  assert.deepEqual(on(text.length + 3), [4, 15, 15]);  // past the line's end: counted on in bytes
  assert.deepEqual(positions.rangeOn(null, 2, 5, units), { start: { line: 2, character: 0 }, end: { line: 2, character: 0 } });
});
