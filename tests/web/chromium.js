// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What the tests that drive Debian's chromium share: their --name value arguments, and the browser.
"use strict";

const fs = require("node:fs");
const path = require("node:path");

// The arguments --name value ... as {name: value}; each of needed must be there.
function options(argv, needed) {
  const opts = {};
  for (let i = 0; i < argv.length; i += 2) opts[argv[i].replace(/^--/, "")] = argv[i + 1];
  for (const name of needed) {
    if (!opts[name]) throw new Error(`--${name} is needed`);
  }
  return opts;
}

// $KOND_CHROMIUM, or the first of chromium / chromium-browser found on PATH.
function findChromium() {
  if (process.env.KOND_CHROMIUM) return process.env.KOND_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  throw new Error("no chromium on PATH (scripts/install-deps installs Debian's chromium); or set KOND_CHROMIUM");
}

module.exports = { options, findChromium };
