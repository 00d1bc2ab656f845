// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The workspace as a run sees it: the folder, the open editors' texts in place of the files on disk
// (as the bytes the saved file would hold), and the lengths of lines and columns in the units the
// protocol counts.
"use strict";

const fs = require("fs");
const url = require("url");
const { Utf8, isUtf8, decode, decodesTo, encode, encodingOf, singleByteOf } = require("./encoding");
const { unitsOf, lineLengthsOf, lineLengthIn } = require("./positions");

// The path of a file URI; null for anything else (another scheme, or not a text at all).
const pathOfUri = (uri) => {
  if (typeof uri !== "string" || !uri.startsWith("file:")) return null;
  try {
    return url.fileURLToPath(uri);
  } catch (e) {
    return null;
  }
};
const uriOfPath = (file) => url.pathToFileURL(file).toString();

class Workspace {
  // documents: the protocol library's TextDocuments.
  constructor(documents) {
    this.documents = documents;
    // path -> the URI its editor opened it by: an editor may write a path's URI otherwise than
    // pathToFileURL does (neovim's %c3%a9 for é, where it writes %C3%A9), and it is the same file.
    this.uris = new Map();
    if (typeof documents.onDidOpen === "function") {
      documents.onDidOpen((e) => {
        const file = pathOfUri(e.document.uri);
        if (file !== null) this.uris.set(file, e.document.uri);
      });
      documents.onDidClose((e) => {
        const file = pathOfUri(e.document.uri);
        if (file !== null && this.uris.get(file) === e.document.uri) this.uris.delete(file);
      });
    }
    this.root = process.cwd();
    this.disk = new Map();       // path -> {stamp, bytes, texts: encoding -> text}: the disk's bytes read
    this.encodings = new Map();  // uri -> the encoding that mapped the file's disk bytes to its text
    this.made = new Map();       // uri -> {version, disk, bytes}: the bytes last made of an open text
    this.onNotUtf8 = null;       // (file, encoding): an open file's bytes are no UTF-8, yet shown as UTF-8
  }
  // The folder of the initialize request.
  initialize(params) {
    const folder = params.workspaceFolders && params.workspaceFolders[0];
    const root = pathOfUri(folder && folder.uri) || pathOfUri(params.rootUri) || (typeof params.rootPath === "string" ? params.rootPath : null);
    if (root) this.root = root;
  }
  pathOf(uri) {
    return pathOfUri(uri);
  }
  docOf(file) {
    return this.documents.get(this.uris.get(file) || uriOfPath(file));
  }
  // Whether a file is this workspace's (a folder's view says whether it is that folder's).
  owns() {
    return true;
  }
  // The open files that are files (of this folder, in a folder's view), each as {doc, file}.
  open() {
    const out = [];
    for (const doc of this.documents.all()) {
      const file = pathOfUri(doc.uri);
      if (file !== null && typeof doc.getText() === "string" && this.owns(file)) out.push({ doc, file });
    }
    return out;
  }
  // The workspace as one folder of several sees it: its root, its open files (owns(file)), everything
  // else shared (the editors' texts, the disk's bytes, the encodings found).
  view(root, owns) {
    const view = Object.create(this);
    view.root = root;
    view.owns = owns;
    return view;
  }
  // A document was closed: what was made of it goes.
  closed(uri) {
    this.encodings.delete(uri);
    this.made.delete(uri);
  }

  // The disk's bytes of a file, or null when it is no file; read again when the file changed.
  diskOf(file) {
    let stat;
    try {
      stat = fs.statSync(file);
    } catch (e) {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      this.disk.delete(file);
      return null;
    }
    const stamp = `${stat.size}:${stat.mtimeMs}:${stat.ino}`;
    const known = this.disk.get(file);
    if (known && known.stamp === stamp) return known;
    let bytes;
    try {
      bytes = fs.readFileSync(file);
    } catch (e) {
      return null;
    }
    const entry = { stamp, bytes, texts: new Map() };
    this.disk.set(file, entry);
    return entry;
  }
  // Whether the disk's bytes of a file are well-formed UTF-8 (seen once per reading).
  wellFormed(entry) {
    if (entry.utf8 === undefined) entry.utf8 = isUtf8(entry.bytes);
    return entry.utf8;
  }
  // The disk's text of a file in an encoding (decoded once per reading).
  textOf(entry, encoding) {
    if (!entry.texts.has(encoding)) entry.texts.set(encoding, decode(entry.bytes, encoding));
    return entry.texts.get(encoding);
  }

  // The bytes a run reads for a file (an absolute path), or null when there is no such file: an open
  // file's disk bytes while its text is what they decode to, else its text encoded back in the
  // encoding that decoded them (UTF-8 when none did); a file not open, its disk bytes.
  bytesOf(file) {
    const doc = this.docOf(file);
    const disk = this.diskOf(file);
    if (!doc) return disk ? disk.bytes : null;
    const made = this.made.get(doc.uri);
    if (made && made.version === doc.version && made.disk === disk) return made.bytes;
    const text = doc.getText();
    let known = this.encodings.get(doc.uri);
    let decodes = null;  // whether the disk's bytes decode to the text, once it is worked out
    if (disk && (!known || known.disk !== disk)) {
      // Which encoding maps these disk bytes to the text (found once per reading of the disk).
      const guess = encodingOf(disk.bytes, text);
      if (decodesTo(disk.bytes, guess, text)) decodes = true;
      const encoding = decodes ? guess : (known && known.encoding) || null;
      known = { disk, encoding };
      this.encodings.set(doc.uri, known);
      // Bytes that are no UTF-8 shown as UTF-8: a save would write U+FFFD's bytes for each of them.
      const likely = guess === Utf8 && encoding === Utf8 ? singleByteOf(disk.bytes) : null;
      if (likely && this.onNotUtf8) this.onNotUtf8(file, likely);
    }
    const encoding = known ? known.encoding : null;
    let bytes = null;
    if (decodes === null && disk && encoding === Utf8 && this.wellFormed(disk)) {
      // Well-formed UTF-8 decodes to the text when the text's UTF-8 is those bytes: compared as bytes,
      // with nothing decoded.
      bytes = encode(text, Utf8);
      decodes = Buffer.compare(bytes, disk.bytes) === 0;
    }
    if (decodes === null) decodes = Boolean(disk && encoding && decodesTo(disk.bytes, encoding, text));
    if (decodes) bytes = disk.bytes;
    else if (bytes === null) bytes = encode(text, encoding || Utf8);
    this.made.set(doc.uri, { version: doc.version, disk, bytes });
    return bytes;
  }

  // How the editor counts the bytes of a file's lines: by its encoding.
  unitsFor(file) {
    const doc = this.docOf(file);
    const known = doc && this.encodings.get(doc.uri);
    const encoding = (known && known.encoding) || Utf8;
    return (bytes, offset) => unitsOf(bytes, offset, encoding);
  }

  // Line lengths of a file: its open text's, else its disk text's.
  lineLengthOf(file) {
    const doc = this.docOf(file);
    if (doc) return lineLengthIn(doc);
    const disk = this.diskOf(file);
    return lineLengthsOf(disk ? this.textOf(disk, Utf8) : "");
  }
}

module.exports = { Workspace, uriOfPath, pathOfUri };
