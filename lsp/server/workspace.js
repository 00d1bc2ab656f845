// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The workspace as a run sees it: the folder, the open editors' texts in place of the files on disk,
// and the lengths of lines in the units the protocol counts.
"use strict";

const fs = require("fs");
const url = require("url");
const { TextDocument } = require("vscode-languageserver-textdocument");

const pathOfUri = (uri) => {
  try {
    return url.fileURLToPath(uri);
  } catch (e) {
    return uri;  // not a file: a name of its own, that no run reads
  }
};
const uriOfPath = (file) => url.pathToFileURL(file).toString();

// The length of a line of a document (0-based), in UTF-16 units, without its line end.
const lineLengthIn = (doc) => (line) => {
  if (!doc) return 0;
  const text = doc.getText({ start: { line, character: 0 }, end: { line: line + 1, character: 0 } });
  return text.replace(/\r?\n$|\r$/, "").length;
};

class Workspace {
  // documents: the protocol library's TextDocuments.
  constructor(documents) {
    this.documents = documents;
    this.root = process.cwd();
  }
  // The folder of the initialize request.
  initialize(params) {
    const folder = params.workspaceFolders && params.workspaceFolders[0];
    if (folder) this.root = pathOfUri(folder.uri);
    else if (params.rootUri) this.root = pathOfUri(params.rootUri);
    else if (params.rootPath) this.root = params.rootPath;
  }
  pathOf(uri) {
    return pathOfUri(uri);
  }
  docOf(file) {
    return this.documents.get(uriOfPath(file));
  }
  // The open files, each as {doc, file}.
  open() {
    return this.documents.all().map((doc) => ({ doc, file: pathOfUri(doc.uri) }));
  }
  // The bytes a run reads for a file (an absolute path): the editor's text when it is open, else the
  // disk's; null when there is no such file.
  bytesOf(file) {
    const doc = this.docOf(file);
    if (doc) return Buffer.from(doc.getText(), "utf8");
    try {
      return fs.statSync(file).isFile() ? fs.readFileSync(file) : null;
    } catch (e) {
      return null;
    }
  }
  // Line lengths of a file, open or not.
  lineLengthOf(file) {
    let doc = this.docOf(file);
    if (!doc) {
      let text = "";
      try { text = fs.readFileSync(file, "utf8"); } catch (e) { text = ""; }
      doc = TextDocument.create(uriOfPath(file), "kond", 0, text);
    }
    return lineLengthIn(doc);
  }
}

module.exports = { Workspace, pathOfUri, uriOfPath, lineLengthIn };
