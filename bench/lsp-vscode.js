// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// What opening a file costs in VS Code itself: code-server (lsp/test/code-server) with the built .vsix,
// in Debian's chromium, as the VS Code test drives it (lsp/test/vscode_test.js). It reports
//   open -> first diagnostics   from the Enter that opens a file in Quick Open to its left-out region
//                               drawn faded, timed in the page:
//     first file    a window's first .src file: the extension activates and starts the server
//                   (median of 3 windows)
//     next files    another small file with the server running (median of 5, and the worst)
//     1 MB file     a file of about 1 MB opened with the server running (median of 3)
// Target: 1 s for the first file. Measured, not asserted.
// usage: node bench/lsp-vscode.js --code-server DIR --vsix build/lsp/kond-V.vsix
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const vscode = require(path.join(__dirname, "..", "lsp", "test", "vscode_test.js"));

const argv = process.argv.slice(2);
const option = (name, fallback) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : fallback);
const codeServer = path.resolve(option("--code-server", "lsp/test/code-server/node_modules/code-server"));
const vsix = path.resolve(option("--vsix", ""));

// A small file with a left-out region at its top, and one of about `bytes` with the same top.
const TOP = "#define SIZE 10\n#ifdef DEBUG\n  WriteLn('debug');\n#endif\n  x := SIZE;\n";
function big(bytes) {
  const out = [TOP];
  let size = TOP.length;
  for (let p = 0; size < bytes; p++) {
    const block = `procedure Step${p};\nbegin\n#ifdef TRACE${p % 7}\n  WriteLn('step ${p}', SIZE);\n#endif\n`
      + `  x := SIZE + ${p};\nend;\n\n`;
    out.push(block);
    size += block.length;
  }
  return out.join("");
}

// Opens `name` with Quick Open; the time from its Enter to the first faded line in the page, in ms.
async function timedOpen(page, name) {
  await vscode.ctrl(page, "KeyP");
  await page.waitForSelector(".quick-input-widget:not([style*='display: none']) input", { visible: true });
  await page.keyboard.type(name);
  await page.waitForFunction((t) => {
    const row = document.querySelector(".quick-input-widget .monaco-list-row.focused");
    return row && row.textContent.includes(t);
  }, {}, name);
  await page.evaluate((n) => {
    window.kondOpened = null;
    window.kondFaded = null;
    window.addEventListener("keydown", (e) => { if (e.key === "Enter") window.kondOpened = performance.now(); },
      { capture: true, once: true });
    const seen = () => {
      const tab = document.querySelector(".editor-group-container.active .tab.active");
      return tab && tab.getAttribute("aria-label").startsWith(n)
        && document.querySelector(".editor-group-container.active .monaco-editor .squiggly-inline-unnecessary");
    };
    const observer = new MutationObserver(() => {
      if (window.kondOpened !== null && seen()) { window.kondFaded = performance.now(); observer.disconnect(); }
    });
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });
  }, name);
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.kondFaded !== null, { timeout: 60000 });
  return page.evaluate(() => window.kondFaded - window.kondOpened);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const entry = path.join(codeServer, "out", "node", "entry.js");
  if (!fs.existsSync(entry)) throw new Error(`${entry} is missing (scripts/install-deps editors installs code-server)`);
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-bench-vscode-"));
  const ws = path.join(root, "ws");
  fs.mkdirSync(ws);
  const firsts = ["first1.src", "first2.src", "first3.src"];
  const small = ["next1.src", "next2.src", "next3.src", "next4.src", "next5.src"];
  for (const name of [...firsts, ...small]) fs.writeFileSync(path.join(ws, name), TOP);
  const large = ["large1.src", "large2.src", "large3.src"];
  const text = big(1 << 20);
  for (const name of large) fs.writeFileSync(path.join(ws, name), text);
  const dirs = vscode.profile(path.join(root, "profile"));
  let server = null;
  let browser = null;
  try {
    vscode.installExtension(entry, dirs, vsix);
    server = await vscode.startCodeServer(entry, dirs, ws, true);
    browser = await vscode.launchBrowser(root);
    // Each window is a new extension host, so each one's first file starts the extension again.
    const first = [];
    let page = null;
    for (const name of firsts) {
      if (page) await page.close();
      page = await browser.newPage();
      await vscode.openWindow(page, server, ws);
      first.push(await timedOpen(page, name));
    }
    const next = [];
    for (const name of small) next.push(await timedOpen(page, name));
    const sized = [];
    for (const name of large) sized.push(await timedOpen(page, name));
    const rows = [
      [`first file of a window (the extension activates, the server starts), median of ${first.length}`, first, "target 1000 ms"],
      [`next files (the server running), median of ${next.length}`, next, ""],
      [`a ${(text.length / 1e6).toFixed(1)} MB file (the server running), median of ${sized.length}`, sized, ""],
    ];
    console.log("VS Code (code-server 4.100.3 in chromium): open -> first diagnostics (the region drawn faded)");
    const width = Math.max(...rows.map(([label]) => label.length));
    for (const [label, times, target] of rows) {
      console.log(`  ${label.padEnd(width)}  ${median(times).toFixed(0).padStart(5)} ms   worst ${Math.max(...times).toFixed(0).padStart(5)} ms   ${target}`.trimEnd());
    }
  } finally {
    if (browser) await browser.close();
    if (server) await server.stop();
    fs.rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

main().catch((e) => { console.error(e.stack || e); process.exit(1); });
