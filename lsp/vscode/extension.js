// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The VS Code extension: starts the bundled server (server/kond-lsp.js) in VS Code's own node and
// opens the output KOND would write beside the source. The server does the work.
"use strict";

const path = require("path");
const vscode = require("vscode");
const { LanguageClient, TransportKind } = require("vscode-languageclient/node");

let client = null;

function activate(context) {
  const module = context.asAbsolutePath(path.join("server", "kond-lsp.js"));
  const server = { module, transport: TransportKind.stdio };
  client = new LanguageClient("kond", "KOND", { run: server, debug: server }, {
    documentSelector: [{ scheme: "file", language: "kond" }],
    synchronize: { configurationSection: "kond" },
    initializationOptions: (() => {
      const settings = vscode.workspace.getConfiguration("kond");
      return { arguments: settings.get("arguments"), rules: settings.get("rules"), fadeLeftOut: settings.get("fadeLeftOut") };
    })(),
  });
  context.subscriptions.push(vscode.commands.registerCommand("kond.showOutput", async () => {
    const editor = vscode.window.activeTextEditor;
    if (!editor) return;
    const result = await client.sendRequest("workspace/executeCommand",
      { command: "kond.showOutput", arguments: [editor.document.uri.toString()] });
    if (!result || result.output === null) {
      vscode.window.showInformationMessage("KOND writes no output for this file.");
      return;
    }
    const doc = await vscode.workspace.openTextDocument({ content: result.text });
    await vscode.window.showTextDocument(doc, vscode.ViewColumn.Beside);
  }));
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
