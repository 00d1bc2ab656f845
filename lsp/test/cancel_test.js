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

const region = "#ifdef U\nx\n#endif\n";
// While the first run of a.src (its region left out: one diagnostic) is held, something changes.
// published: [version, diagnostics] of each publication once every run is let go (last: of the last
// only); runs: how many.
const cases = [
  { name: "an edit drops that run's result; the next run starts when it ends", settings: { arguments: "a.src" },
    during: (s) => s.edit("y\n"), runs: 2, published: [[2, 0]] },
  { name: "an edit drops the result of a file analysed alone", settings: {},
    during: (s) => s.edit("y\n"), runs: 2, published: [[2, 0]] },
  { name: "a file no run reads changed on disk: the result shown, no run again", settings: { arguments: "a.src" },
    during: (s) => s.disk("build.log", "x\n"), runs: 1, published: [[1, 1]] },
  { name: "a file the run reads changed on disk: the result shown, and the run made again once", settings: { arguments: "b.src a.src" },
    during: (s) => s.disk("b.src", "#define U\n"), runs: 2, last: [1, 0] },
];

for (const c of cases) {
  test(`one run at a time: ${c.name}`, { timeout: 30000 }, async () => {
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
    fs.writeFileSync(path.join(root, "b.src"), "x\n");
    const uriOf = (name) => url.pathToFileURL(path.join(root, name)).toString();
    const uri = uriOf("a.src");
    const { client, published } = await serveInProcess(kond, root, c.settings);
    const until = async (test) => {
      for (const deadline = Date.now() + 10000; !test();) {
        assert.ok(Date.now() < deadline, "waited 10 s");
        await new Promise((r) => setTimeout(r, 5));
      }
    };
    const s = {
      edit: (text) => client.sendNotification("textDocument/didChange", { textDocument: { uri, version: 2 }, contentChanges: [{ text }] }),
      disk: (name, text) => {
        fs.writeFileSync(path.join(root, name), text);
        client.sendNotification("workspace/didChangeWatchedFiles", { changes: [{ uri: uriOf(name), type: 2 }] });
      },
    };

    client.sendNotification("textDocument/didOpen", { textDocument: { uri, languageId: "kond", version: 1, text: region } });
    await until(() => held.length === 1);
    c.during(s);
    // After the pause, no second run starts while the first is held.
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(held.length, 1);
    held[0]();
    if (c.runs > 1) {
      await until(() => held.length === 2);
      held[1]();
    }
    await until(() => published.length >= (c.published || [c.last]).length);
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(held.length, c.runs);
    const shown = published.map((p) => [p.version, p.diagnostics.length]);
    if (c.published) assert.deepEqual(shown, c.published);
    else assert.deepEqual(shown[shown.length - 1], c.last);
    assert.equal(most, 1);
    client.dispose();
    fs.rmSync(root, { recursive: true, force: true });
  });
}
