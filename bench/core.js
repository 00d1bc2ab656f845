// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The WebAssembly core in node against the native program, on bench/run.py's inputs: for each input,
// in rounds, the core's run through web/kond.js (runRecords, as the page and the server run it: the
// line records kept, from the module's start of the run to its end; the module compiled once before)
// and the native program's whole run (its wall time, its start included), printed as the medians and
// the median of the rounds' ratios beside the target. Run by bench/run.py --web.
// usage: node bench/core.js --web DIR --kond PATH --work DIR [--runs N] [--target R] INPUT...
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");

const argv = process.argv.slice(2);
const option = (name, fallback) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : fallback);
const web = option("--web");
const kond = path.resolve(option("--kond"));
const work = path.resolve(option("--work"));
const runs = Number(option("--runs", "11"));
const target = Number(option("--target", "1.2"));
const inputs = argv.filter((a, k) => !a.startsWith("--") && !(k > 0 && argv[k - 1].startsWith("--")));
const KondHost = require(path.join(__dirname, "..", "web", "kond.js"));
const host = KondHost.create({ native: fs.readFileSync(path.join(web, "kond.wasm")), dos: fs.readFileSync(path.join(web, "kond-dos.wasm")) });
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// The arguments bench/run.py gives each input.
const argsOf = (name) => (name === "defs100" ? ["-D", "NAME1", `${name}.src`] : [`${name}.src`]);

(async () => {
  for (const name of inputs) {
    const bytes = fs.readFileSync(path.join(work, `${name}.src`));
    const args = argsOf(name);
    const core = [];
    const native = [];
    for (let round = 0; round < runs; round++) {
      const result = await host.runRecords({ commandLine: args.join(" "), files: { [`${name}.src`]: bytes } });
      if (result.status !== 0) throw new Error(`the core ended ${name} with status ${result.status}`);
      core.push(result.coreMs);
      const started = process.hrtime.bigint();
      execFileSync(kond, args, { cwd: work });
      native.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
    const ratio = median(core.map((c, k) => c / native[k]));
    const verdict = name === "defs100" ? `at most ${target}: ${ratio <= target ? "met" : "NOT met"}` : "";
    console.log(`  ${`${name} (core)`.padEnd(16)} ${(bytes.length / 1e6).toFixed(1).padStart(5)} ${median(core).toFixed(1).padStart(9)} `
      + `${median(native).toFixed(1).padStart(10)} ${ratio.toFixed(3).padStart(10)}          ${verdict}`);
  }
})().catch((e) => {
  console.error(`bench/core.js: ${e.message}`);
  process.exit(1);
});
