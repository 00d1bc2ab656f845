// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The helpers and sizes every section of the page shares: elements, texts and bytes, and how bytes
// are shown (text as UTF-8; control bytes, line ends and bytes that are not UTF-8 as marks).

import KondHost from "../kond.js";

export { KondHost };
// The text of the page's own script (this bundle), of which the page makes its worker; null in the
// worker. Known only while the script first runs.
export const pageScript = typeof document !== "undefined" && document.currentScript ? document.currentScript.textContent : null;

export const LineEnds = { lf: ["LF", "\n"], crlf: ["CR LF", "\r\n"], cr: ["CR", "\r"] };
// A file larger than this is held as bytes with a read-only preview instead of an editor.
export const LargeFile = 16 * 1024 * 1024;
export const PreviewBytes = 4096;
// Standard output and each output file are shown up to this many bytes; the panes show every line.
export const ShownBytes = 16 * 1024;
// A link holds at most this many bytes of compressed state.
export const LinkLimit = 64 * 1024;
export const LinkPrefix = "#k1=";
export const RowHeight = 24;
// The most a pane's rows take in the page. Past it (about 45,000 rows) the scroll position stands
// for a place in the list rather than a pixel, so that no element grows past what a browser lays out.
export const TallestRows = 1000000;
export const encoder = new TextEncoder();
export const decoder = new TextDecoder("utf-8");
export const strictDecoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
export const $ = (id) => document.getElementById(id);
export const binaryOf = KondHost.binaryOf;
export const bytesOf = (text) => KondHost.bytesOf(text, "text");
// Text typed in the page is stored as UTF-8.
export const utf8 = (text) => binaryOf(encoder.encode(text));
export const textOf = (bytes) => decoder.decode(typeof bytes === "string" ? bytesOf(bytes) : bytes);
// One number format for every count (a format made for each number costs milliseconds).
export const counts = new Intl.NumberFormat("en");
export const plural = (n, one) => `${counts.format(n)} ${one}${n === 1 ? "" : "s"}`;

// A Blob of the bytes, made once for them: the kept state and the worker take a large file so.
const blobs = new WeakMap();
export function blobOf(bytes) {
  let blob = blobs.get(bytes);
  if (!blob) {
    blob = new Blob([bytes]);
    blobs.set(bytes, blob);
  }
  return blob;
}

export function decodeBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

export function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

export function button(text, className, onClick) {
  const b = element("button", className, text);
  b.type = "button";
  if (onClick) b.addEventListener("click", onClick);
  return b;
}

// ---- A list of rows in sight ------------------------------------------------------------------

// A scrolled list of count() rows of rowHeight pixels in a box about boxHeight high (its style sets the
// height), of which only the rows in sight and a screen on either side are in the page; row(i, top)
// makes row i, placed at top. label names the list for assistive technology.
export function rowsInSight({ className, label, count, rowHeight, boxHeight, row }) {
  const scroller = element("div", className);
  scroller.setAttribute("role", "list");
  scroller.setAttribute("aria-label", label);
  const inner = element("div", "rows");
  inner.style.height = `${count() * rowHeight}px`;
  scroller.append(inner);
  const rows = {
    scroller,
    inner,
    range: [0, 0],
    frame: 0,
    render(force) {
      const height = scroller.clientHeight || boxHeight;
      const screen = Math.ceil(height / rowHeight);
      const first = Math.floor(scroller.scrollTop / rowHeight);
      const [from, to] = rows.range;
      if (!force && first >= from && first + screen <= to) return;
      const start = Math.max(0, first - screen);
      const end = Math.min(count(), first + 2 * screen);
      rows.range = [start, end];
      const frag = document.createDocumentFragment();
      for (let i = start; i < end; i++) frag.append(row(i, i * rowHeight));
      inner.textContent = "";
      inner.append(frag);
    },
    // Scrolls row i into sight (to the middle, when it was out of sight).
    reveal(i) {
      const height = scroller.clientHeight || boxHeight;
      const top = i * rowHeight;
      if (top < scroller.scrollTop || top + rowHeight > scroller.scrollTop + height) {
        scroller.scrollTop = Math.max(0, top - height / 2);
      }
      rows.render(true);
    },
  };
  scroller.addEventListener("scroll", () => {
    if (rows.frame) return;
    rows.frame = requestAnimationFrame(() => {
      rows.frame = 0;
      rows.render(false);
    });
  });
  return rows;
}

// ---- Showing bytes ----------------------------------------------------------------------------

const ControlNames = { 0x09: "TAB", 0x0d: "CR", 0x0a: "LF", 0x00: "NUL", 0x1a: "1A" };

function mark(byte) {
  const name = ControlNames[byte] || byte.toString(16).toUpperCase().padStart(2, "0");
  return element("span", "mark", name);
}

// Appends the bytes (a binary string or Uint8Array) to the element: text as UTF-8, control bytes,
// line ends and bytes that are not well-formed UTF-8 as marks (their names, or their values in hex);
// with breaks, a line end also breaks the line.
export function showBytes(target, data, breaks = true) {
  const bytes = typeof data === "string" ? bytesOf(data) : data;
  let start = 0;
  const flush = (end) => {
    if (end > start) target.append(document.createTextNode(decoder.decode(bytes.subarray(start, end))));
  };
  for (let i = 0; i < bytes.length; i++) {
    const b = bytes[i];
    if (b >= 0x20 && b < 0x7f) continue;
    if (b >= 0x80) {
      const length = KondHost.utf8LengthAt(bytes, i);
      if (length > 0) {
        i += length - 1;
        continue;
      }
    }
    flush(i);
    target.append(mark(b));
    if (breaks && (b === 0x0a || (b === 0x0d && bytes[i + 1] !== 0x0a))) target.append(document.createTextNode("\n"));
    start = i + 1;
  }
  flush(bytes.length);
}

export function showText(data) {
  const span = element("span", "text");
  showBytes(span, data, false);
  return span;
}
