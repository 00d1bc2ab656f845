// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// kond-lsp: the language server. It runs the core's WebAssembly module the way the playground does (a
// fresh instance per run, through web/kond.js) and shows what the run did in the editor: left-out
// regions, warnings, the error where a run ends early, hovers, definitions, references, symbols,
// folding ranges and the output KOND would write. This file only wires the protocol's messages to the
// parts that hold the facts: settings.js, workspace.js, analysis.js (when runs happen), publish.js
// (what is sent after one) and requests.js (the answers).
"use strict";

const path = require("path");
const lsp = require("vscode-languageserver/node");
const { TextDocument } = require("vscode-languageserver-textdocument");
const { Settings, settingsFrom, Defaults } = require("./settings");
const { Workspace } = require("./workspace");
const { EncodingNames } = require("./encoding");
const { Analysis } = require("./analysis");
const { Publisher } = require("./publish");
const { hoverAt } = require("./facts");
const requests = require("./requests");
const editing = require("./editing");
const { EditorCompiles } = require("./compiles");

// What the server offers.
const capabilities = {
  // Saves too: a file saved can change the run of another file that reads it from the disk.
  textDocumentSync: { openClose: true, change: lsp.TextDocumentSyncKind.Incremental, save: { includeText: false } },
  hoverProvider: true,
  definitionProvider: true,
  referencesProvider: true,
  documentSymbolProvider: true,
  foldingRangeProvider: true,
  inlayHintProvider: true,
  completionProvider: {},
  codeActionProvider: { codeActionKinds: [lsp.CodeActionKind.QuickFix] },
  renameProvider: { prepareProvider: true },
  executeCommandProvider: { commands: ["kond.showOutput", "kond.compile", editing.DefineCommand] },
};

// The kind of hover text a client reads: the first of markdown and plain text it names (markdown
// when it names neither).
function hoverKindFor(hover) {
  const formats = hover && Array.isArray(hover.contentFormat) ? hover.contentFormat : [];
  return formats.find((f) => f === "markdown" || f === "plaintext") || "markdown";
}
// A hover in that kind: plain text loses the markdown's marks.
function inKind(hover, kind) {
  if (!hover || kind === "markdown") return hover;
  const value = hover.contents.value.replace(/\*\*/g, "").replace(/`/g, "");
  return { ...hover, contents: { kind: "plaintext", value } };
}

// host: {kond: KondHost instance, KondHost}; connection: an lsp connection. Returns the session's
// parts beside the connection, for a caller that adds handlers of its own.
function startServer(host, connection) {
  const documents = new lsp.TextDocuments(TextDocument);
  const workspace = new Workspace(documents);
  // A file whose bytes are no UTF-8, opened as UTF-8: said, with the encoding to reopen it in.
  workspace.onNotUtf8 = (file, encoding) => connection.sendNotification(lsp.ShowMessageNotification.type, { type: lsp.MessageType.Warning,
    message: `KOND: ${path.basename(file)} is not UTF-8 but shown as UTF-8: its bytes read as ${EncodingNames[encoding]}. Reopen it in that `
      + "encoding, or a save writes the bytes of U+FFFD (EF BF BD) for each byte that is no UTF-8." });
  const settings = new Settings(connection);
  const publisher = new Publisher(connection);
  // kond.compile: the compiler after a save, its messages published beside the analysis's.
  const compiles = new EditorCompiles({ log: (line) => connection.console.log(line),
    problem: (message) => connection.sendNotification(lsp.ShowMessageNotification.type, { type: lsp.MessageType.Error, message }) });
  const publish = (state) => {
    publisher.publish(state, workspace, settings.value, compiles);
    // A run can change the hints of files other than the one edited (or the settings all of them).
    if (refreshHints) connection.sendRequest(lsp.InlayHintRefreshRequest.type).catch(() => {});
  };
  const analysis = new Analysis(host, workspace, settings, publish,
    (e) => connection.console.error(`kond-lsp: ${e && e.stack ? e.stack : e}`));
  const changedDocument = (e) => analysis.changed(workspace.pathOf(e.document.uri));
  const compile = async (uri) => {
    if (!settings.value.compile.length) return { status: null, messages: 0, problem: "kond.compile is not set" };
    const { file } = await analysis.runOf(uri);
    const state = await analysis.current();
    return compiles.compile(file, { host, settings: settings.value, workspace, main: state.main }, () => publish(analysis.state));
  };
  let hoverKind = "markdown";
  let watchFiles = false;
  let refreshHints = false;  // the client asks for inlay hints again when told

  connection.onInitialize((params) => {
    const caps = params.capabilities || {};
    const text = caps.textDocument || {};
    workspace.initialize(params);
    settings.initialize(params, !!(caps.workspace && caps.workspace.configuration));
    publisher.inactiveRegions = !!(text.inactiveRegionsCapabilities && text.inactiveRegionsCapabilities.inactiveRegions);
    hoverKind = hoverKindFor(text.hover);
    watchFiles = !!(caps.workspace && caps.workspace.didChangeWatchedFiles && caps.workspace.didChangeWatchedFiles.dynamicRegistration);
    refreshHints = !!(caps.workspace && caps.workspace.inlayHint && caps.workspace.inlayHint.refreshSupport);
    // Rename with a prepare step only for a client that says it sends one.
    const prepares = !!(text.rename && text.rename.prepareSupport);
    return { capabilities: { ...capabilities, renameProvider: prepares ? { prepareProvider: true } : true }, serverInfo: { name: "kond-lsp" } };
  });
  connection.onInitialized(async () => {
    // A file changed on disk (a checkout, another program) can change any run that reads it.
    if (watchFiles) {
      connection.client.register(lsp.DidChangeWatchedFilesNotification.type, { watchers: [{ globPattern: "**/*" }] })
        .catch(() => {});  // a client that refuses: no watching
    }
    await settings.fetch();
    analysis.changedAll();
  });
  connection.onDidChangeConfiguration(async (change) => {
    await settings.changed(change);
    if (!settings.value.compile.length) compiles.clear();
    analysis.changedAll();
  });
  documents.onDidOpen(changedDocument);
  documents.onDidChangeContent(changedDocument);
  documents.onDidSave((e) => {
    analysis.changed(workspace.pathOf(e.document.uri), true);
    if (settings.value.compile.length) compile(e.document.uri).catch((err) => connection.console.error(`kond-lsp: ${err && err.stack ? err.stack : err}`));
  });
  documents.onDidClose((e) => {
    workspace.closed(e.document.uri);
    changedDocument(e);
  });
  connection.onDidChangeWatchedFiles((params) => {
    for (const change of (params && Array.isArray(params.changes) ? params.changes : [])) {
      analysis.changed(workspace.pathOf(change && change.uri), true);
    }
  });

  // Each request about a document: the run that shows it, then the answer from requests.js.
  const about = (uriOf, answer) => async (params) => {
    const { run, file } = await analysis.runOf(uriOf(params));
    return answer(run, file, params);
  };
  const documentUri = (params) => params.textDocument && params.textDocument.uri;
  connection.onHover(about(documentUri, (run, file, params) => inKind(hoverAt(run, file, params.position), hoverKind)));
  connection.onDefinition(about(documentUri, (run, file, params) => requests.definition(run, file, params, workspace)));
  connection.onReferences(about(documentUri, (run, file, params) => requests.references(run, file, params, workspace)));
  connection.onDocumentSymbol(about(documentUri, (run, file) => requests.symbols(run, file, workspace)));
  connection.onFoldingRanges(about(documentUri, (run, file) => requests.foldingRanges(run, file)));
  connection.languages.inlayHint.on(about(documentUri, (run, file, params) => (settings.value.inlayHints ? editing.inlayHints(run, file, params) : [])));
  connection.onCompletion(about(documentUri, (run, file, params) => editing.completion(run, file, params)));
  connection.onCodeAction(about(documentUri, (run, file, params) => editing.codeActions(run, file, params, documentUri(params))));
  connection.onPrepareRename(about(documentUri, (run, file, params) => editing.prepareRename(run, file, params)));
  connection.onRenameRequest(about(documentUri, async (run, file, params) =>
    editing.rename(run, file, params, (await host.kond.vocabulary(settings.value.rules)).wordBytes)));
  const showOutput = about(requests.uriArgument, (run, file) => requests.output(run, file));
  connection.onExecuteCommand((params) => {
    if (params.command === "kond.compile") return compile(requests.uriArgument(params));
    if (params.command === editing.DefineCommand) {
      // For this session: the client's next settings replace it (the VS Code extension writes it into
      // kond.arguments instead).
      const name = params.arguments && params.arguments[1];
      if (typeof name !== "string" || name === "") throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, "a name is needed");
      settings.value = { ...settings.value, arguments: editing.argumentsDefining(settings.value, name) };
      analysis.changedAll();
      return { arguments: settings.value.arguments };
    }
    if (params.command !== "kond.showOutput") {
      throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, `no command ${params.command}`);
    }
    return showOutput(params);
  });

  documents.listen(connection);
  connection.listen();
  return { connection, documents, workspace, settings, analysis, publisher };
}

module.exports = { startServer, settingsFrom, Defaults };
