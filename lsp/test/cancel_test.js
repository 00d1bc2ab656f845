// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// One run at a time, a newer change dropping an older run's result: the server in this process on a
// host whose runs this test holds and lets go (node --test lsp/test/cancel_test.js, with the modules of
// KOND_WEB_BUILD).
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const url = require("url");
const { realHost, serveInProcess } = require("./in_process");

test("a change during a run drops that run's result; the next run starts when it ends", { timeout: 30000 }, async () => {
  const real = realHost();
  const held = [];   // runs started, each waiting for the test to let it go
  let running = 0;
  let most = 0;
  const kond = {
    ...real,
    runRecords(request) {
      running += 1;
      most = Math.max(most, running);
      return new Promise((resolve) => held.push(resolve)).then(() => real.runRecords(request)).finally(() => { running -= 1; });
    },
  };
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-lsp-cancel-"));
  const uri = url.pathToFileURL(path.join(root, "a.src")).toString();
  const { client, published } = await serveInProcess(kond, root, { arguments: "a.src" });
  const until = async (test) => { while (!test()) await new Promise((r) => setTimeout(r, 5)); };

  client.sendNotification("textDocument/didOpen", { textDocument: { uri, languageId: "kond", version: 1, text: "#ifdef U\nx\n#endif\n" } });
  await until(() => held.length === 1);
  // Version 2 arrives while the run of version 1 is held; after the pause no second run starts.
  client.sendNotification("textDocument/didChange", { textDocument: { uri, version: 2 }, contentChanges: [{ text: "y\n" }] });
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(held.length, 1);
  held[0]();
  await until(() => held.length === 2);
  held[1]();
  await until(() => published.length > 0);
  await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(published.map((p) => [p.version, p.diagnostics.length]), [[2, 0]]);
  assert.equal(most, 1);
  client.dispose();
  fs.rmSync(root, { recursive: true, force: true });
});
