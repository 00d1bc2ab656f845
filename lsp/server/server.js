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
const { Workspace, pathOfUri } = require("./workspace");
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

// The folders of a workspace, each its own root, settings (asked for with its URI), analysis and
// publisher; a file belongs to the deepest folder it lies in (one outside them all to the first).
// make(uri, root): a folder's parts.
class Folders {
  constructor(make) {
    this.make = make;
    this.list = [];
  }
  // The folders of the initialize request or of a change (each {uri, name}); none: the root alone.
  add(folders, root) {
    for (const folder of folders) {
      const file = pathOfUri(folder && folder.uri);
      if (file !== null && !this.list.some((f) => f.uri === folder.uri)) this.list.push(this.make(folder.uri, file));
    }
    if (!this.list.length) this.list.push(this.make(null, root));
  }
  remove(folders) {
    const gone = this.list.filter((f) => folders.some((folder) => folder && folder.uri === f.uri));
    this.list = this.list.filter((f) => !gone.includes(f));
    return gone;
  }
  of(file) {
    let best = null;
    for (const folder of this.list) {
      const relative = file === null ? ".." : path.relative(folder.root, file);
      const inside = !relative.startsWith("..") && !path.isAbsolute(relative);
      if (inside && (!best || folder.root.length > best.root.length)) best = folder;
    }
    return best || this.list[0];
  }
}

// host: {kond: KondHost instance, KondHost}; connection: an lsp connection. Returns the session's
// parts beside the connection (those of its first folder), for a caller that adds handlers of its own.
function startServer(host, connection) {
  const documents = new lsp.TextDocuments(TextDocument);
  const workspace = new Workspace(documents);
  // A file whose bytes are no UTF-8, opened as UTF-8: said, with the encoding to reopen it in.
  workspace.onNotUtf8 = (file, encoding) => connection.sendNotification(lsp.ShowMessageNotification.type, { type: lsp.MessageType.Warning,
    message: `KOND: ${path.basename(file)} is not UTF-8 but shown as UTF-8: its bytes read as ${EncodingNames[encoding]}. Reopen it in that `
      + "encoding, or a save writes the bytes of U+FFFD (EF BF BD) for each byte that is no UTF-8." });
  // kond.compile: the compiler after a save, its messages published beside the analysis's.
  const compiles = new EditorCompiles({ log: (line) => connection.console.log(line),
    problem: (message) => connection.sendNotification(lsp.ShowMessageNotification.type, { type: lsp.MessageType.Error, message }) });
  let hoverKind = "markdown";
  let watchFiles = false;
  let refreshHints = false;  // the client asks for inlay hints again when told
  let inactiveRegions = false;
  let initialize = null;     // the initialize request's params, for the settings of a folder added later
  let asks = false;          // the client answers workspace/configuration
  let clientFolders = false; // the client announces workspace folders
  const failed = (e) => connection.console.error(`kond-lsp: ${e && e.stack ? e.stack : e}`);
  const folders = new Folders((uri, root) => {
    const folder = { uri, root, settings: new Settings(connection, uri), publisher: new Publisher(connection) };
    folder.workspace = workspace.view(root, (file) => folders.of(file) === folder);
    folder.publisher.inactiveRegions = inactiveRegions;
    folder.publish = (state) => {
      folder.publisher.publish(state, folder.workspace, folder.settings.value, compiles);
      // A run can change the hints of files other than the one edited (or the settings all of them).
      if (refreshHints) connection.sendRequest(lsp.InlayHintRefreshRequest.type).catch(() => {});
    };
    folder.analysis = new Analysis(host, folder.workspace, folder.settings, folder.publish, failed);
    // KOND_LSP_TRACE set: each step of the scheduling and its state on standard error.
    if (process.env.KOND_LSP_TRACE) folder.analysis.trace = (line) => process.stderr.write(`kond-lsp trace ${root}: ${line}\n`);
    if (initialize) folder.settings.initialize(initialize, asks);
    return folder;
  });
  // A file changed: an edit for its own folder's analysis, and for every other folder's a change it
  // costs only if a run there read the file.
  const changed = (file, onDisk = false) => {
    if (file === null) return;
    const owner = folders.of(file);
    for (const folder of folders.list) folder.analysis.changed(file, onDisk || folder !== owner);
  };
  const changedDocument = (e) => changed(workspace.pathOf(e.document.uri));
  const folderOfUri = (uri) => folders.of(workspace.pathOf(uri));
  const compile = async (uri) => {
    const folder = folderOfUri(uri);
    const { settings, analysis } = folder;
    if (!settings.value.compile.length) return { status: null, messages: 0, problem: "kond.compile is not set" };
    const { file } = await analysis.runOf(uri);
    const state = await analysis.current();
    return compiles.compile(file, { host, settings: settings.value, workspace: folder.workspace, main: state.main }, () => folder.publish(analysis.state));
  };

  connection.onInitialize((params) => {
    const caps = params.capabilities || {};
    const text = caps.textDocument || {};
    workspace.initialize(params);
    initialize = params;
    asks = !!(caps.workspace && caps.workspace.configuration);
    clientFolders = !!(caps.workspace && caps.workspace.workspaceFolders);
    inactiveRegions = !!(text.inactiveRegionsCapabilities && text.inactiveRegionsCapabilities.inactiveRegions);
    folders.add(Array.isArray(params.workspaceFolders) ? params.workspaceFolders : [], workspace.root);
    hoverKind = hoverKindFor(text.hover);
    watchFiles = !!(caps.workspace && caps.workspace.didChangeWatchedFiles && caps.workspace.didChangeWatchedFiles.dynamicRegistration);
    refreshHints = !!(caps.workspace && caps.workspace.inlayHint && caps.workspace.inlayHint.refreshSupport);
    // Rename with a prepare step only for a client that says it sends one.
    const prepares = !!(text.rename && text.rename.prepareSupport);
    return { capabilities: { ...capabilities, renameProvider: prepares ? { prepareProvider: true } : true,
      workspace: { workspaceFolders: { supported: true, changeNotifications: true } } }, serverInfo: { name: "kond-lsp" } };
  });
  connection.onInitialized(async () => {
    if (clientFolders) connection.workspace.onDidChangeWorkspaceFolders(foldersChanged);
    // A file changed on disk (a checkout, another program) can change any run that reads it.
    if (watchFiles) {
      connection.client.register(lsp.DidChangeWatchedFilesNotification.type, { watchers: [{ globPattern: "**/*" }] })
        .catch(() => {});  // a client that refuses: no watching
    }
    await Promise.all(folders.list.map((folder) => folder.settings.fetch()));
    for (const folder of folders.list) folder.analysis.changedAll();
  });
  connection.onDidChangeConfiguration(async (change) => {
    await Promise.all(folders.list.map((folder) => folder.settings.changed(change)));
    if (!folders.list.some((folder) => folder.settings.value.compile.length)) compiles.clear();
    for (const folder of folders.list) folder.analysis.changedAll();
  });
  // Folders added and removed: the files of a folder removed go to the folders left.
  // (The protocol library takes the notification itself from a client that announces workspace folders.)
  const foldersChanged = async (change) => {
    const event = change || {};
    const gone = folders.remove(Array.isArray(event.removed) ? event.removed : []);
    const before = new Set(folders.list);
    folders.add(Array.isArray(event.added) ? event.added : [], workspace.root);
    for (const folder of gone) folder.publish({ runs: new Map(), main: null, generation: -1 });
    await Promise.all(folders.list.filter((folder) => !before.has(folder)).map((folder) => folder.settings.fetch()));
    for (const folder of folders.list) folder.analysis.changedAll();
  };
  connection.onNotification(lsp.DidChangeWorkspaceFoldersNotification.type, (params) => foldersChanged(params && params.event));
  documents.onDidOpen(changedDocument);
  documents.onDidChangeContent(changedDocument);
  documents.onDidSave((e) => {
    changed(workspace.pathOf(e.document.uri), true);
    if (folderOfUri(e.document.uri).settings.value.compile.length) compile(e.document.uri).catch(failed);
  });
  documents.onDidClose((e) => {
    workspace.closed(e.document.uri);
    folderOfUri(e.document.uri).publisher.closed(e.document.uri);
    changedDocument(e);
  });
  connection.onDidChangeWatchedFiles((params) => {
    for (const change of (params && Array.isArray(params.changes) ? params.changes : [])) {
      changed(workspace.pathOf(change && change.uri), true);
    }
  });

  // Each request about a document: the run that shows it in its folder, then the answer from
  // requests.js or editing.js.
  const about = (uriOf, answer) => async (params) => {
    const folder = folderOfUri(uriOf(params));
    const { run, file } = await folder.analysis.runOf(uriOf(params));
    return answer(run, file, params, folder);
  };
  const documentUri = (params) => params.textDocument && params.textDocument.uri;
  connection.onHover(about(documentUri, (run, file, params) => inKind(hoverAt(run, file, params.position), hoverKind)));
  connection.onDefinition(about(documentUri, (run, file, params, folder) => requests.definition(run, file, params, folder.workspace)));
  connection.onReferences(about(documentUri, (run, file, params, folder) => requests.references(run, file, params, folder.workspace)));
  connection.onDocumentSymbol(about(documentUri, (run, file, params, folder) => requests.symbols(run, file, folder.workspace)));
  connection.onFoldingRanges(about(documentUri, (run, file) => requests.foldingRanges(run, file)));
  connection.languages.inlayHint.on(about(documentUri, (run, file, params, folder) => (folder.settings.value.inlayHints ? editing.inlayHints(run, file, params) : [])));
  connection.onCompletion(about(documentUri, (run, file, params) => editing.completion(run, file, params)));
  connection.onCodeAction(about(documentUri, (run, file, params) => editing.codeActions(run, file, params, documentUri(params))));
  connection.onPrepareRename(about(documentUri, (run, file, params) => editing.prepareRename(run, file, params)));
  connection.onRenameRequest(about(documentUri, async (run, file, params, folder) =>
    editing.rename(run, file, params, (await host.kond.vocabulary(folder.settings.value.rules)).wordBytes)));
  const showOutput = about(requests.uriArgument, (run, file) => requests.output(run, file));
  connection.onExecuteCommand((params) => {
    if (params.command === "kond.compile") return compile(requests.uriArgument(params));
    if (params.command === editing.DefineCommand) {
      // For this session: the client's next settings replace it (the VS Code extension writes it into
      // kond.arguments instead).
      const name = params.arguments && params.arguments[1];
      if (typeof name !== "string" || name === "") throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, "a name is needed");
      const { settings, analysis } = folderOfUri(params.arguments[0]);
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
  const first = () => folders.list[0] || {};
  return { connection, documents, workspace, folders,
    get settings() { return first().settings; }, get analysis() { return first().analysis; }, get publisher() { return first().publisher; } };
}

module.exports = { startServer, settingsFrom, Defaults };
