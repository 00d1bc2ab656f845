// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The server in the test's own process, on a host the test shapes (its runs counted or held), with the
// modules of KOND_WEB_BUILD, and a client speaking to it over streams in memory.
"use strict";

const fs = require("fs");
const path = require("path");
const { PassThrough } = require("stream");
const url = require("url");
const lsp = require("vscode-languageserver/node");
const rpc = require("vscode-jsonrpc/node");
const KondHost = require("../../web/kond.js");
const { startServer } = require("../server/server");

// The host on the web build's modules, as the server makes it.
function realHost() {
  const web = process.env.KOND_WEB_BUILD || path.join(__dirname, "..", "..", "build", "web");
  return KondHost.create({ native: fs.readFileSync(path.join(web, "kond.wasm")), dos: fs.readFileSync(path.join(web, "kond-dos.wasm")) });
}

// Starts the server on kond, initializes it on the folder root with settings, and gives the client
// and the diagnostics published so far.
async function serveInProcess(kond, root, settings) {
  const toServer = new PassThrough();
  const fromServer = new PassThrough();
  startServer({ KondHost, kond }, lsp.createConnection(lsp.ProposedFeatures.all, new lsp.StreamMessageReader(toServer), new lsp.StreamMessageWriter(fromServer)));
  const client = rpc.createMessageConnection(new rpc.StreamMessageReader(fromServer), new rpc.StreamMessageWriter(toServer));
  const published = [];
  client.onNotification("textDocument/publishDiagnostics", (p) => published.push(p));
  client.listen();
  await client.sendRequest("initialize", { processId: null, rootUri: url.pathToFileURL(root).toString(), capabilities: {}, initializationOptions: settings });
  client.sendNotification("initialized", {});
  return { client, published };
}

module.exports = { realHost, serveInProcess };
