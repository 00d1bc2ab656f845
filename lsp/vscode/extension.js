// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The VS Code extension: starts the bundled server (server/kond-lsp.js) in VS Code's own node and
// opens the output KOND would write beside the source. The server does the work.
//
// The server's commands (kond.showOutput, ...) are registered once, by the language client, from the
// server's list of commands; the middleware below gives a command run from the palette the active
// editor's file, and opens what kond.showOutput answers beside it.
"use strict";

const path = require("path");
const vscode = require("vscode");
const { LanguageClient, TransportKind } = require("vscode-languageclient/node");

let client = null;

// The outputs shown: read-only documents named after the output file (kond-output:/REPORT.PAS?SOURCE),
// their text what the server last answered for the source.
const OUTPUT_SCHEME = "kond-output";
const outputs = new Map();
const outputChanged = new vscode.EventEmitter();
const outputProvider = { onDidChange: outputChanged.event, provideTextDocumentContent: (uri) => outputs.get(uri.toString()) || "" };

// The output's bytes as text, decoded as an editor falls back: UTF-8, else windows-1252 (old Pascal
// sources, and so their outputs, are often not UTF-8).
function textOf(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch (e) {
    return new TextDecoder("windows-1252").decode(bytes);
  }
}

async function showOutput(result, source) {
  if (!result || result.output === null || result.output === undefined) {
    vscode.window.showInformationMessage("KOND writes no output for this file.");
    return;
  }
  const uri = vscode.Uri.from({ scheme: OUTPUT_SCHEME, path: `/${result.output}`, query: source });
  outputs.set(uri.toString(), typeof result.base64 === "string" ? textOf(Buffer.from(result.base64, "base64")) : result.text);
  outputChanged.fire(uri);
  const doc = await vscode.workspace.openTextDocument(uri);
  await vscode.window.showTextDocument(doc, { viewColumn: vscode.ViewColumn.Beside, preview: false });
}

async function executeCommand(command, args, next) {
  if (command === "kond.analyseAsDefined") return analyseAsDefined(args);
  if (args.length === 0) {
    const editor = vscode.window.activeTextEditor;
    if (!editor || editor.document.languageId !== "kond") {
      vscode.window.showInformationMessage(`${command} works on the KOND source in the active editor.`);
      return undefined;
    }
    args = [editor.document.uri.toString()];
  }
  if (command === "kond.compile" && !vscode.workspace.getConfiguration("kond", vscode.Uri.parse(String(args[0]))).get("compile")) {
    vscode.window.showInformationMessage("kond.compile is not set: it is a compiler's command line (fpc -vew).", "Open Settings")
      .then((choice) => choice && vscode.commands.executeCommand("workbench.action.openSettings", "kond.compile"));
    return undefined;
  }
  const result = await next(command, args);
  if (command === "kond.showOutput") await showOutput(result, String(args[0]));
  return result;
}

// The files KOND serves (kond.files, globs): a document that matches one is a KOND source. A glob
// without a "/" matches a file's name in any folder.
function serves(doc) {
  if (doc.uri.scheme !== "file" || doc.languageId === "kond") return false;
  const globs = vscode.workspace.getConfiguration("kond", doc.uri).get("files") || [];
  return globs.some((glob) => typeof glob === "string" && glob !== ""
    && vscode.languages.match({ scheme: "file", pattern: glob.includes("/") ? glob : `**/${glob}` }, doc) > 0);
}
const associate = (doc) => (serves(doc) ? vscode.languages.setTextDocumentLanguage(doc, "kond").then(() => {}, () => {}) : undefined);

// kond.analyseAsDefined (the code action on a left-out region): -D NAME before the folder's
// kond.arguments, in its settings, so that it lasts.
async function analyseAsDefined(args) {
  const [uri, name] = args;
  const settings = vscode.workspace.getConfiguration("kond", vscode.Uri.parse(String(uri)));
  const before = settings.get("arguments") || "";
  const text = Buffer.from(String(name), "latin1").toString("utf8");
  await settings.update("arguments", `-D ${text}${before ? ` ${before}` : ""}`, vscode.ConfigurationTarget.Workspace);
}

async function activate(context) {
  context.subscriptions.push(vscode.workspace.onDidOpenTextDocument(associate),
    vscode.workspace.onDidChangeConfiguration((e) => {
      if (e.affectsConfiguration("kond.files")) vscode.workspace.textDocuments.forEach(associate);
    }));
  vscode.workspace.textDocuments.forEach(associate);
  const module = context.asAbsolutePath(path.join("server", "kond-lsp.js"));
  const server = { module, transport: TransportKind.stdio };
  context.subscriptions.push(outputChanged,
    vscode.workspace.registerTextDocumentContentProvider(OUTPUT_SCHEME, outputProvider));
  client = new LanguageClient("kond", "KOND", { run: server, debug: server }, {
    documentSelector: [{ scheme: "file", language: "kond" }],
    // Files changed on disk: the server registers its watcher (workspace/didChangeWatchedFiles), and the
    // client makes it a file system watcher of VS Code's.
    synchronize: { configurationSection: "kond" },
    initializationOptions: (() => {
      const settings = vscode.workspace.getConfiguration("kond");
      return { arguments: settings.get("arguments"), rules: settings.get("rules"), fadeLeftOut: settings.get("fadeLeftOut"),
        compile: settings.get("compile"), compileTimeLimit: settings.get("compileTimeLimit"), inlayHints: settings.get("inlayHints") };
    })(),
    middleware: { executeCommand },
  });
  await client.start();
  // KOND: Compile is offered when the server has the command.
  const provider = client.initializeResult && client.initializeResult.capabilities.executeCommandProvider;
  const commands = (provider && provider.commands) || [];
  await vscode.commands.executeCommand("setContext", "kond.serverCompiles", commands.includes("kond.compile"));
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
