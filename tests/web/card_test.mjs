// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What a file's bytes become in a card (web/page/card.js): text in a text area, or bytes with the
// reason they are held so; and the pictures a text area shows for control bytes. Runs in node.
//
// usage: node card_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { cardOf, pictured, textFormOf, unpictured } from "../../web/page/card.js";

const latin1 = (size) => Uint8Array.from({ length: size }, (_, i) => (i % 64 === 63 ? 0x0a : i % 3 ? 0x61 : 0xe9));
const bytes = (text) => new TextEncoder().encode(text);

test("a file is text when it can be, otherwise the card names the reason", () => {
  const cases = [
    // [what, bytes, kind, text or the reason]
    ["Latin-1, 4 KB", latin1(4096), "bytes", "Not UTF-8, so not held as text"],
    ["Latin-1, 40 KB", latin1(40960), "bytes", "Not UTF-8, so not held as text"],
    ["text past the limit", new Uint8Array(600000).fill(0x61), "bytes",
      "Too large to edit here (600,000 bytes; a text area takes at most 524,288 bytes)"],
    ["text just at the limit", new Uint8Array(524288).fill(0x61), "text", "a".repeat(524288)],
    ["CR LF and LF", bytes("a\r\nb\n"), "bytes", "More than one kind of line end (a text area holds one kind)"],
    ["CR and LF", bytes("a\rb\n"), "bytes", "More than one kind of line end (a text area holds one kind)"],
    ["a control picture", bytes("a\u241ab\n"), "bytes",
      "Holds a control picture character (U+2400 to U+2421), which a text area here takes for a control byte"],
    ["CR LF with a 0x1A", bytes("a\r\n\x1a\r\nb\r\n"), "text", "a\n\x1a\nb\n"],
    ["LF alone", bytes("a\nb"), "text", "a\nb"],
  ];
  for (const [what, data, kind, expected] of cases) {
    const card = cardOf("f", data);
    assert.equal(card.kind, kind, what);
    if (kind === "text") assert.equal(card.text, expected, what);
    else assert.equal(textFormOf(data).why, expected, what);
  }
});

test("a text area shows each control byte but TAB and the line ends as its picture, and takes the picture back", () => {
  const text = "\x00a\tb\x1a\x01\x1f\x7f\n";
  const shown = pictured(text);
  assert.equal(shown, "\u2400a\tb\u241a\u2401\u241f\u2421\n");
  assert.equal(unpictured(shown), text);
  assert.equal(unpictured("typed \u241a"), "typed \x1a");
});
