// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// For tree_test.py: node tree_client.js ROOT FILES.json; one server on the folder ROOT with no
// settings, as a new user starts it. The files (paths relative to ROOT) are opened in batches as an
// editor opens them: valid UTF-8 as UTF-8, other bytes as Latin-1 or, every other file, as UTF-8 with
// U+FFFD (as an editor that does not guess the encoding shows them). Prints one JSON line per file:
// {name, errors: [messages of its Error diagnostics], output, base64}. A client that waits in vain
// says for what, and ends: at once when the server answered that it could not read a message of
// ours, else when no file is done for Stall ms.
"use strict";

const fs = require("fs");
const path = require("path");
const { Client, uriOf } = require("./client");

const Batch = 100;
const Stall = 60000;
const strict = new TextDecoder("utf-8", { fatal: true });
const lossy = new TextDecoder("utf-8");

function textOf(bytes, n) {
  try {
    return strict.decode(bytes);
  } catch (e) {
    return n % 2 ? lossy.decode(bytes) : Buffer.from(bytes).toString("latin1");
  }
}

(async () => {
  const root = process.argv[2];
  const files = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
  const client = new Client({ root });
  let done = 0;
  let progress = Date.now();
  const stalled = (why) => {
    process.stderr.write(`tree_client: ${why} after ${done} of ${files.length} files; waiting for:\n`
      + client.waitingFor().map((w) => `  ${w}\n`).join("") + client.problems.map((p) => `the protocol library: ${p}\n`).join(""));
    client.child.kill();
    process.exit(1);
  };
  client.until((c) => c.problems.length > 0, null).then(() => stalled("the server answered that it could not read a message of ours"));
  setInterval(() => { if (Date.now() - progress > Stall) stalled(`nothing came for ${Stall / 1000} s`); }, 1000).unref();
  await client.initialized;
  for (let at = 0; at < files.length; at += Batch) {
    const batch = files.slice(at, at + Batch);
    for (const [k, name] of batch.entries()) await client.open(path.join(root, name), textOf(fs.readFileSync(path.join(root, name)), at + k));
    for (const name of batch) {
      const file = path.join(root, name);
      const diagnostics = await client.published(file);
      const r = await client.request("workspace/executeCommand", { command: "kond.showOutput", arguments: [uriOf(file)] });
      const errors = diagnostics.filter((d) => d.severity === 1).map((d) => d.message);
      process.stdout.write(JSON.stringify({ name, errors, output: r.output, base64: r.base64 }) + "\n");
      done += 1;
      progress = Date.now();
    }
    for (const name of batch) client.notify("textDocument/didClose", { textDocument: { uri: uriOf(path.join(root, name)) } });
  }
  process.exitCode = await client.close();
})().catch((e) => {
  process.stderr.write(`${e && e.stack ? e.stack : e}\n`);
  process.exit(1);
});
