// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What `kond-lsp --compile` costs beside the compiler: Free Pascal on a generated program that makes it
// print about 10 MB of messages (a note for each of 140,000 unused variables), alone on KOND's output
// and through kond-lsp --compile on the source (KOND's run, the mirror, every message mapped back).
// Then the output read alone, from a stand-in that prints 10 MB and 40 MB of messages and one line of
// 40 MB: the time grows with the size, whatever the lines. Medians of 3. Target: --compile within 2x
// of the compiler alone. Measured, not asserted.
// usage: node bench/lsp-compile.js --server build/lsp/kond-lsp.js --kond build/native/kond [--fpc fpc]
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");

const argv = process.argv.slice(2);
const option = (name, fallback) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : fallback);
const server = path.resolve(option("--server", "build/lsp/kond-lsp.js"));
const kond = path.resolve(option("--kond", "build/native/kond"));
const fpc = option("--fpc", "fpc");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// The median wall time of a command (seconds), its output thrown away.
function timed(words, cwd, runs = 3) {
  const times = [];
  let bytes = 0;
  for (let k = 0; k < runs; k++) {
    const start = process.hrtime.bigint();
    const r = spawnSync(words[0], words.slice(1), { cwd, maxBuffer: 1 << 30 });
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
    if (r.error) throw r.error;
    bytes = r.stdout.length + r.stderr.length;
  }
  return { seconds: median(times), bytes };
}
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;

function main() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-bench-compile-"));
  try {
    // The program: procedures of 100 unused variables each, a #define used in the main block.
    const lines = ["#define START 0", "program Big;"];
    for (let p = 0; p < 1400; p++) {
      lines.push(`procedure P${p};`, "var");
      for (let v = 0; v < 100; v++) lines.push(`  unusedvariable${p}x${v}: Integer;`);
      lines.push("begin", "end;");
    }
    lines.push("begin", "  WriteLn(START);", "end.");
    const alone = path.join(root, "alone");
    const through = path.join(root, "through");
    for (const d of [alone, through]) fs.mkdirSync(d);
    for (const d of [alone, through]) fs.writeFileSync(path.join(d, "big.src"), lines.join("\n") + "\n");
    const made = spawnSync(kond, ["big.src"], { cwd: alone });
    if (made.status !== 0) throw new Error(`${kond} big.src: ${made.stdout}${made.stderr}`);
    const compiler = timed([fpc, "-vewn", "big.PAS"], alone);
    const mapped = timed([process.execPath, server, "--compile", `${fpc} -vewn`, "big.src"], through);
    console.log(`--compile on ${mb(mapped.bytes)} of messages   compiler alone ${compiler.seconds.toFixed(2)} s, through kond-lsp --compile `
      + `${mapped.seconds.toFixed(2)} s: ${(mapped.seconds / compiler.seconds).toFixed(2)}x (target 2x)`);

    // The output alone: a stand-in that prints a file of messages about the output.
    const stand = path.join(root, "stand");
    fs.mkdirSync(stand);
    fs.writeFileSync(path.join(stand, "p.src"), "#define X 1\nprogram P;\nbegin\n  WriteLn(X);\nend.\n");
    const cases = [
      ["10 MB of messages", (out) => "p.PAS(3,11) Note: a note about the output, one of many in lines of their own\n".repeat(Math.ceil(10e6 / 80))],
      ["40 MB of messages", (out) => "p.PAS(3,11) Note: a note about the output, one of many in lines of their own\n".repeat(Math.ceil(40e6 / 80))],
      ["one line of 40 MB", () => `p.PAS(3,11) Note: ${"x".repeat(40e6)}\n`],
    ];
    for (const [what, text] of cases) {
      const file = path.join(stand, "messages.txt");
      fs.writeFileSync(file, text());
      const script = path.join(stand, "say");
      fs.writeFileSync(script, `#!/bin/sh\ncat '${file}'\n`, { mode: 0o755 });
      const cat = timed([script, "p.PAS"], stand);
      const read = timed([process.execPath, server, "--compile", script, "p.src"], stand);
      console.log(`output read: ${what.padEnd(18)} the stand-in alone ${cat.seconds.toFixed(2)} s, through kond-lsp --compile ${read.seconds.toFixed(2)} s`);
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

main();
