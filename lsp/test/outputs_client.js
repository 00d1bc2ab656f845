// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// For outputs_test.py: node outputs_client.js JOBS.json, each job {folder, arguments, inputs}; starts
// the server on each folder with those arguments and prints, one JSON line per job, what
// kond.showOutput gives for each input: {name: {output, base64} | {error}}.
"use strict";

const fs = require("fs");
const path = require("path");
const { Client, uriOf } = require("./client");

async function one(job) {
  const client = new Client({ root: job.folder, initializationOptions: { arguments: job.arguments } });
  await client.initialized;
  const answer = {};
  for (const name of job.inputs) {
    try {
      const r = await client.request("workspace/executeCommand", { command: "kond.showOutput", arguments: [uriOf(path.join(job.folder, name))] });
      answer[name] = { output: r.output, base64: r.base64 };
    } catch (e) {
      answer[name] = { error: e.message };
    }
  }
  await client.close();
  return answer;
}

(async () => {
  const jobs = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
  const parallel = 4;
  const answers = new Array(jobs.length);
  let next = 0;
  await Promise.all(Array.from({ length: parallel }, async () => {
    while (next < jobs.length) {
      const n = next++;
      answers[n] = await one(jobs[n]);
    }
  }));
  for (const a of answers) process.stdout.write(JSON.stringify(a) + "\n");
})().catch((e) => {
  process.stderr.write(`${e && e.stack ? e.stack : e}\n`);
  process.exit(1);
});
