// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The work as a link (web/page/sharing.js) when a file is held where the browser reads it, not in the
// page: the link reads it a slice at a time and brings its bytes; a file that can no longer be read
// is named. Runs in node.
//
// usage: node link_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { LinkPrefix } from "../../web/page/base.js";
import { makeSharing } from "../../web/page/sharing.js";

globalThis.location = { href: "file:///index.html" };
const { linkOf, stateOfLink } = makeSharing({ pageState: () => null, request: () => null, host: null });

// The work with one file of `bytes` held as its source, a Blob that counts its reads.
function workOf(bytes, refuse) {
  const source = new Blob([bytes]);
  const reads = [];
  const slice = source.slice.bind(source);
  source.slice = (at, end) => {
    const part = slice(at, end);
    part.arrayBuffer = refuse ? () => Promise.reject(new Error("NotReadableError"))
      : ((read) => () => (reads.push(part.size), read()))(part.arrayBuffer.bind(part));
    return part;
  };
  source.arrayBuffer = () => Promise.reject(new Error("read whole"));
  const state = { v: 1, rules: "native", args: "big.src", stdin: "",
    files: [{ name: "big.src", source, size: bytes.length, head: bytes.subarray(0, 4096) }] };
  return { state, reads };
}

test("a link of a file held where the browser reads it brings its bytes, read a slice at a time", async () => {
  // Past what an editor takes, and so alike that a link holds it.
  const bytes = new TextEncoder().encode("#define NAME value\n" + "NAME x\n".repeat(2450000));
  const { state, reads } = workOf(bytes, false);
  const link = await linkOf(state);
  assert.ok(reads.length > 1 && Math.max(...reads) < bytes.length, `reads of ${reads}`);
  const back = await stateOfLink(link.slice(link.indexOf(LinkPrefix)));
  assert.equal(back.files.length, 1);
  assert.equal(back.files[0].name, "big.src");
  assert.deepEqual(back.files[0].bytes, bytes);
});

test("a link of a file that can no longer be read names it", async () => {
  const { state } = workOf(new Uint8Array(20 * 1024 * 1024).fill(0x61), true);
  await assert.rejects(linkOf(state),
    /^Error: This work cannot go into a link: big\.src is no longer on the disk as it was when it was opened\. Open it again\.$/);
});
