// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Runs conformance jobs through a playground module in node, the same way the page does (web/kond.js).
//
// usage: node wasm_runner.js MODULE.wasm RULES JOBS.json
// JOBS.json holds a list of requests for KondHost's run() ({args | commandLine, files, stdin}; every
// string one character per byte). Writes one JSON line per job, as soon as it has run:
// {status, stdout, files, error?}, in the same byte convention.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const KondHost = require(path.join(__dirname, "..", "..", "web", "kond.js"));

async function main() {
  const [modulePath, rules, jobsPath] = process.argv.slice(2);
  const module = await WebAssembly.compile(fs.readFileSync(modulePath));
  const host = KondHost.create({ [rules]: module });
  const jobs = JSON.parse(fs.readFileSync(jobsPath, "latin1"));
  for (const job of jobs) {
    let answer;
    try {
      const result = await host.run({ ...job, rules });
      const files = {};
      for (const [name, bytes] of Object.entries(result.files)) files[name] = KondHost.binaryOf(bytes);
      answer = { status: result.status, stdout: KondHost.binaryOf(result.stdout), files };
      if (result.error) answer.error = result.error;
    } catch (e) {
      answer = { status: -1, stdout: "", files: {}, error: `the request was refused: ${e.message}` };
    }
    fs.writeSync(1, JSON.stringify(answer) + "\n");
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
