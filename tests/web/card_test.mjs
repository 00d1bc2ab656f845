// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What a file's bytes become in a card (web/page/card.js): text in an editor, or bytes with the
// reason they are held so. Runs in node.
//
// usage: node card_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { cardOf, textFormOf } from "../../web/page/card.js";
import { LargeFile } from "../../web/page/base.js";

const latin1 = (size) => Uint8Array.from({ length: size }, (_, i) => (i % 64 === 63 ? 0x0a : i % 3 ? 0x61 : 0xe9));
const bytes = (text) => new TextEncoder().encode(text);

test("a file is text when it can be, otherwise the card names the reason", () => {
  const cases = [
    // [what, bytes, kind, text or the reason]
    ["Latin-1, 4 KB", latin1(4096), "bytes", "Not UTF-8, so not held as text"],
    ["Latin-1, 40 KB", latin1(40960), "bytes", "Not UTF-8, so not held as text"],
    ["text past the limit", new Uint8Array(LargeFile + 1).fill(0x61), "bytes",
      `Too large to edit here (${(LargeFile + 1).toLocaleString("en")} bytes; the editor takes at most ${LargeFile.toLocaleString("en")} bytes)`],
    ["text just at the limit", new Uint8Array(LargeFile).fill(0x61), "text", "a".repeat(LargeFile)],
    ["CR LF and LF", bytes("a\r\nb\n"), "bytes", "More than one kind of line end (the editor holds one kind)"],
    ["CR and LF", bytes("a\rb\n"), "bytes", "More than one kind of line end (the editor holds one kind)"],
    ["a control picture is a character like any other", bytes("a\u241ab\n"), "text", "a\u241ab\n"],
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
