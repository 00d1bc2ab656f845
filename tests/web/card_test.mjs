// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What a file's bytes become in a card (web/page/card.js): text in an editor, or bytes with the
// reason they are held so. Runs in node.
//
// usage: node card_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { bytesOfCard, cardOf, cardOfBlob, onDisk, sizeOfCard, textFormOf } from "../../web/page/card.js";
import { LargeFile, PreviewBytes } from "../../web/page/base.js";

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

// A Blob that says how many of its bytes were read, however it is read (whole, a slice of it, or its
// stream): a card of a large file must take only its first bytes into the page.
function watchedBlob(bytes) {
  const watched = { read: 0 };
  const watch = (blob) => {
    for (const name of ["arrayBuffer", "text", "bytes"]) {
      const read = blob[name] && blob[name].bind(blob);
      if (read) blob[name] = () => ((watched.read += blob.size), read());
    }
    const stream = blob.stream.bind(blob);
    blob.stream = () => stream().pipeThrough(new TransformStream({
      transform(chunk, out) {
        watched.read += chunk.length;
        out.enqueue(chunk);
      },
    }));
    const slice = blob.slice.bind(blob);
    blob.slice = (...args) => watch(slice(...args));
    return blob;
  };
  watched.blob = watch(new Blob([bytes]));
  return watched;
}

test("a file past what an editor takes is held where the browser keeps it, only its first bytes read", async () => {
  const data = latin1(LargeFile + 1);
  const watched = watchedBlob(data);
  const { blob } = watched;
  const card = await cardOfBlob("big.src", blob);
  assert.equal(watched.read, PreviewBytes);
  assert.equal(card.kind, "bytes");
  assert.equal(onDisk(card), true);
  assert.equal(card.bytes, undefined);
  assert.equal(card.size, LargeFile + 1);
  assert.deepEqual(card.head, data.subarray(0, PreviewBytes));
  assert.equal(sizeOfCard(card), LargeFile + 1);
  // The run is handed the source itself, which the worker reads.
  assert.equal(bytesOfCard(card), blob);
});

test("a file an editor takes is read whole from its Blob and becomes what its bytes make", async () => {
  const cases = [
    // [what, bytes, kind]
    ["text just at the limit", new Uint8Array(LargeFile).fill(0x61), "text"],
    ["Latin-1 below the limit", latin1(40960), "bytes"],
  ];
  for (const [what, data, kind] of cases) {
    const blob = new Blob([data]);
    const card = await cardOfBlob("f", blob);
    assert.equal(card.kind, kind, what);
    assert.equal(onDisk(card), false, what);
    assert.equal(sizeOfCard(card), data.length, what);
    assert.deepEqual(bytesOfCard(card), data, what);
    if (kind === "bytes") assert.equal(card.source, blob, what);
  }
});
