#!/usr/bin/env node
// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// Starts kond-lsp on standard input and output: node main.js --stdio. The core's two modules come
// from the bundle (make lsp embeds them) or, run from the tree, from the folder KOND_WEB_BUILD names.
"use strict";

const fs = require("fs");
const path = require("path");
const lsp = require("vscode-languageserver/node");
const KondHost = require("../../web/kond.js");
const { startServer } = require("./server");
const { MessageReader, inOrder } = require("./reader");
const { encoder } = require("./json");

function modules() {
  // eslint-disable-next-line no-undef
  if (typeof KOND_EMBEDDED_MODULES !== "undefined") {
    // eslint-disable-next-line no-undef
    const embedded = KOND_EMBEDDED_MODULES;
    return { native: Buffer.from(embedded.native, "base64"), dos: Buffer.from(embedded.dos, "base64") };
  }
  const folder = process.env.KOND_WEB_BUILD || path.join(__dirname, "..", "..", "build", "web");
  return { native: fs.readFileSync(path.join(folder, "kond.wasm")), dos: fs.readFileSync(path.join(folder, "kond-dos.wasm")) };
}

// eslint-disable-next-line no-undef
const version = `kond-lsp ${typeof KOND_VERSION !== "undefined" ? KOND_VERSION : "(from the tree)"}`;
// kond-lsp --compile COMMAND ARGUMENTS...: a compiler's messages on the source (compile.js); what
// follows --compile is the compiler's and KOND's.
if (process.argv[2] === "--compile") {
  require("./compile").compileCommand({ KondHost, kond: KondHost.create(modules()) }, process.argv.slice(3))
    .then((status) => process.exit(status), (e) => {
      process.stderr.write(`kond-lsp: ${e && e.message ? e.message : e}\n`);
      process.exit(1);
    });
  return;
}
if (process.argv.includes("--version")) {
  process.stdout.write(`${version}\n`);
  process.exit(0);
}
const usage = `usage: kond-lsp [--stdio]
       kond-lsp --compile [--time-limit seconds] [--program file] command argument ...
       kond-lsp --version
       kond-lsp --help
`;
if (process.argv.includes("--help")) {
  process.stdout.write(`${usage}The KOND language server: it speaks the Language Server Protocol on standard input and output, for
an editor that starts it for .src files (man kond-lsp).
${version}
`);
  process.exit(0);
}
// What editors pass a server on standard streams: --stdio, and the editor's process id
// (--clientProcessId=N or --clientProcessId N), which the protocol library watches. Anything else is
// no option of this server.
for (let k = 2; k < process.argv.length; k++) {
  const arg = process.argv[k];
  if (arg === "--stdio" || /^--clientProcessId=\d+$/.test(arg)) continue;
  if (arg === "--clientProcessId" && /^\d+$/.test(process.argv[k + 1] || "")) {
    k += 1;
    continue;
  }
  process.stderr.write(`kond-lsp: unknown option ${arg}\n${usage}`);
  process.exit(2);
}
const host = { KondHost, kond: KondHost.create(modules()) };
// The server speaks on its standard streams, --stdio or not. The streams are made here so that a
// message that is no JSON can be answered with a parse error (the protocol library only logs it); the
// reader keeps the protocol's order and recovers from a wrong Content-Length (reader.js).
const stream = new MessageReader(process.stdin);
// The messages are written by json.js: the diagnostics go out as the JSON texts they were made as.
const writer = new lsp.StreamMessageWriter(process.stdout, { charset: "utf-8", contentTypeEncoder: encoder });
stream.onError((e) => {
  writer.write({ jsonrpc: "2.0", id: null, error: { code: lsp.ErrorCodes.ParseError, message: e && e.message ? e.message : String(e) } });
});
const { reader, state } = inOrder(stream, writer);
// The end of the input ends the server once the requests it brought are answered: the client is gone.
stream.onClose(() => {
  const exit = () => process.exit(state.shutdown ? 0 : 1);
  if (state.pending <= 0) exit();
  state.idle = exit;
  setTimeout(exit, 10000).unref();
});
startServer(host, lsp.createConnection(lsp.ProposedFeatures.all, reader, writer));
