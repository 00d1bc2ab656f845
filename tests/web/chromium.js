// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What the tests that drive Debian's chromium share: their --name value arguments, and the browser.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const assert = require("node:assert/strict");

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

// Debian's chromium, headless, with its profile in `profile` and nothing that reaches outside the
// machine; `more` adds puppeteer's launch options.
function launch(puppeteer, profile, more = {}) {
  const args = ["--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-gpu"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: findChromium(), headless: true, userDataDir: profile, args, ...more });
}

// A function that opens a url in a new tab of `browser` at a viewport, with `beforeLoad` run in each
// new document, and waits for `ready`; the page's errors, thrown or logged, go into `problems`.
function opener(browser, problems, beforeLoad, ready) {
  return async (url, viewport = { width: 1280, height: 800 }) => {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    page.on("pageerror", (e) => problems.push(e.message));
    page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
    await page.evaluateOnNewDocument(beforeLoad);
    await page.goto(url, { waitUntil: "load" });
    await ready(page);
    return page;
  };
}

// axe on the page as it stands: no serious or critical fault, and none of the landmarks (one banner,
// one main, one footer, each named once); `when` names the state in the failure.
async function axe(page, when) {
  await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.filter((v) => v.impact === "serious" || v.impact === "critical" || v.id.startsWith("landmark-"))
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")}`);
  });
  assert.deepEqual(found, [], `axe ${when}`);
}

// Runs the test's main and ends with its count; a throw counts as the one failure.
function run(main, passed) {
  main().catch((e) => {
    console.error(e);
    console.log(`${passed()} passed, 1 failed`);
    process.exit(1);
  });
}

module.exports = { options, findChromium, launch, opener, axe, run };
