// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Downloads: a link for each output file, and all of them as one zip; and a file's text copied.

import { $, bytesOf, button, element, textOf } from "./base.js";

export function makeDownloads() {
  // The object URLs made for the result on show: a new result revokes them, so that the bytes they
  // hold go with the result they belong to. A file's URL is made when its link is first used.
  let made = [];
  let zipUrl = null;
  function objectUrl(blob) {
    const url = URL.createObjectURL(blob);
    made.push(url);
    return url;
  }
  function forget() {
    for (const url of made) URL.revokeObjectURL(url);
    made = [];
    zipUrl = null;
  }

  function downloadLink(name, bytes, label) {
    const link = element("a", "button small", label || "Download");
    link.href = "#";
    link.download = textOf(name).replace(/.*[\\/]/, "") || "output";
    // The URL is put in before the click's own action, which then downloads it.
    link.addEventListener("click", () => {
      if (link.href.startsWith("blob:")) return;
      link.href = objectUrl(new Blob([bytes], { type: "application/octet-stream" }));
    });
    return link;
  }

  // Copy: the whole file's text (as UTF-8, its line ends as they are) to the clipboard. Where the
  // browser refuses, the shown text is selected for the keyboard's copy.
  function copyButton(name, bytes, shown) {
    const copy = button("Copy", "small", async () => {
      const what = textOf(name) || "standard output";
      try {
        await navigator.clipboard.writeText(textOf(bytes));
        $("announce").textContent = `The text of ${what} is copied.`;
      } catch (e) {
        const range = document.createRange();
        range.selectNodeContents(shown);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        $("announce").textContent = `The browser did not let the page copy: the text of ${what} on show is selected.`;
      }
    });
    copy.setAttribute("aria-label", `Copy the text of ${textOf(name) || "standard output"}`);
    return copy;
  }

  // ---- Zip (stored, no compression) for "Download all" -------------------------------------------

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }
  // files: [[name bytes, content bytes]]; one fixed time (1980-01-01), names flagged as UTF-8 (bit 11).
  function zip(files) {
    const parts = [];
    const central = [];
    let offset = 0;
    const header = (size) => new DataView(new ArrayBuffer(size));
    for (const [name, data] of files) {
      const crc = crc32(data);
      const local = header(30);
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, 20, true);
      local.setUint16(6, 0x0800, true);
      local.setUint16(12, 0x0021, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, data.length, true);
      local.setUint32(22, data.length, true);
      local.setUint16(26, name.length, true);
      parts.push(local, name, data);
      const entry = header(46);
      entry.setUint32(0, 0x02014b50, true);
      // Made by Unix (3), version 2.0: unpackers then take the names flagged as UTF-8 as they are,
      // not as a DOS code page, and give the files the ordinary permissions (rw-r--r--).
      entry.setUint16(4, (3 << 8) | 20, true);
      entry.setUint16(6, 20, true);
      entry.setUint16(8, 0x0800, true);
      entry.setUint16(14, 0x0021, true);
      entry.setUint32(16, crc, true);
      entry.setUint32(20, data.length, true);
      entry.setUint32(24, data.length, true);
      entry.setUint16(28, name.length, true);
      entry.setUint32(38, 0o100644 << 16, true);
      entry.setUint32(42, offset, true);
      central.push(entry, name);
      offset += 30 + name.length + data.length;
    }
    const size = central.reduce((n, p) => n + p.byteLength, 0);
    const end = header(22);
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, size, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...central, end], { type: "application/zip" });
  }

  // "Download all": the output files ([[name, bytes]]) as one zip.
  function downloadAll(written) {
    if (!written.length) return;
    const link = element("a");
    // Each click makes the zip afresh; the one before is no longer needed.
    if (zipUrl) {
      URL.revokeObjectURL(zipUrl);
      made = made.filter((url) => url !== zipUrl);
    }
    zipUrl = link.href = objectUrl(zip(written.map(([name, bytes]) => [bytesOf(name), bytes])));
    link.download = "kond-outputs.zip";
    document.body.append(link);
    link.click();
    link.remove();
  }

  return { downloadLink, downloadAll, forget, copyButton };
}
