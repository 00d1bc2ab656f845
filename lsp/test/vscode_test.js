// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The extension in a real VS Code: code-server (installed by scripts/install-deps editors into
// lsp/test/code-server) runs on 127.0.0.1 with a profile of its own, the project's .vsix is installed
// into it, and Debian's chromium, driven by puppeteer-core, uses it as a person would: keyboard, the
// command palette, the Problems panel. Every check reads what the window shows.
//
// usage: node vscode_test.js --code-server DIR --vsix kond-V.vsix --program kond --example report.src
//        --workspace lsp/test/workspace [--fpc fpc] [--screenshot out.png] [--failures DIR]
// --screenshot keeps a picture of main.src with its warning in Problems (the README's); --failures a
// picture of the window at each failure; --fpc is the Pascal compiler kond.compile runs (fpc on PATH
// unless told).
// DIR is code-server's package folder (lsp/test/code-server/node_modules/code-server). The browser is
// $KOND_CHROMIUM, or the first of chromium / chromium-browser found on PATH.
//
// The checks are a table (CHECKS below): each is a title and a step run on the shared window, in order;
// the helpers above it (openFile, runCommand, goTo, replaceLine, save, waitFaded, problems, waitProblem,
// hoverText, ...) are what a new check uses; a second table (RESTRICTED_CHECKS) runs in Restricted Mode.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const TOP = path.join(__dirname, "..", "..");
// puppeteer-core as the playground's browser test pins it (tests/web/package-lock.json).
const puppeteer = require(require.resolve("puppeteer-core", { paths: [path.join(TOP, "tests", "web")] }));

const WAIT = 20000; // the longest any one state is waited for, in ms
const LIMIT = 240000; // the whole run, in ms

const { options: optionsOf, findChromium } = require(path.join(TOP, "tests", "web", "chromium"));
const options = () => optionsOf(process.argv.slice(2), ["code-server", "vsix", "program", "example", "workspace"]);

// ---- code-server: a profile of its own, the extension installed, started and stopped by its pid ----

// The user's settings: nothing saved behind the test's back, nothing fetched, no welcome pages.
const USER_SETTINGS = {
  "files.autoSave": "off",
  "workbench.startupEditor": "none",
  "workbench.tips.enabled": false,
  "workbench.welcomePage.walkthroughs.openOnInstall": false,
  "extensions.autoCheckUpdates": false,
  "extensions.autoUpdate": false,
  "extensions.ignoreRecommendations": true,
  "telemetry.telemetryLevel": "off",
  "update.mode": "none",
  "git.enabled": false,
  "editor.hover.delay": 100,
};

function profile(root, extra = {}) {
  const dirs = { root, home: path.join(root, "home"), data: path.join(root, "data"), extensions: path.join(root, "extensions"),
    config: path.join(root, "config.yaml"), tmp: path.join(root, "tmp") };
  for (const dir of [dirs.home, path.join(dirs.data, "User"), dirs.extensions, dirs.tmp]) fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dirs.data, "User", "settings.json"), JSON.stringify({ ...USER_SETTINGS, ...extra }, null, 2));
  fs.writeFileSync(dirs.config, "auth: none\n");
  // code-server and VS Code keep nothing in the user's own home, nor in the shared temporary folder
  // (their sockets, the extensions' scratch files).
  dirs.env = { ...process.env, HOME: dirs.home, XDG_CONFIG_HOME: dirs.home, XDG_DATA_HOME: dirs.home,
    XDG_CACHE_HOME: dirs.home, XDG_STATE_HOME: dirs.home, XDG_RUNTIME_DIR: dirs.tmp, TMPDIR: dirs.tmp };
  delete dirs.env.PASSWORD;
  delete dirs.env.HASHED_PASSWORD;
  delete dirs.env.PORT;
  dirs.args = ["--config", dirs.config, "--user-data-dir", dirs.data, "--extensions-dir", dirs.extensions];
  return dirs;
}

function installExtension(entry, dirs, vsix) {
  execFileSync(process.execPath, [entry, ...dirs.args, "--install-extension", path.resolve(vsix)],
    { env: dirs.env, stdio: ["ignore", "pipe", "pipe"], timeout: 120000 });
  const installed = fs.readdirSync(dirs.extensions).filter((n) => n.startsWith("kond.kond-"));
  assert.equal(installed.length, 1, `the .vsix is installed (extensions: ${fs.readdirSync(dirs.extensions)})`);
}

// Starts code-server (every folder trusted, unless `trusted` is false) in a process group of its own:
// its pid is the group's id, so stopping it ends the extension host and the language server too.
// Resolves to { url, pid, log, stop }.
function startCodeServer(entry, dirs, folder, trusted) {
  const child = spawn(process.execPath, [entry, ...dirs.args, "--bind-addr", "127.0.0.1:0", "--auth", "none",
    "--disable-telemetry", "--disable-update-check", ...(trusted ? ["--disable-workspace-trust"] : []),
    "--disable-getting-started-override", "--ignore-last-opened", folder],
  { env: dirs.env, stdio: ["ignore", "pipe", "pipe"], detached: true });
  let log = "";
  const signal = (name) => { try { process.kill(-child.pid, name); } catch (e) { /* the group has ended */ } };
  // SIGTERM to the group, SIGKILL to what is left of it once code-server has ended (or after 5 s).
  const stop = () => new Promise((resolve) => {
    const done = () => { clearTimeout(killer); signal("SIGKILL"); resolve(); };
    const killer = setTimeout(done, 5000);
    if (child.exitCode !== null || child.signalCode !== null) return done();
    child.once("exit", done);
    signal("SIGTERM");
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { stop(); reject(new Error(`code-server did not start in 60 s:\n${log}`)); }, 60000);
    const read = (chunk) => {
      log += chunk;
      const m = /HTTP server listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(log);
      if (m) { clearTimeout(timer); resolve({ url: m[1], pid: child.pid, log: () => log, stop }); }
    };
    child.stdout.setEncoding("utf8").on("data", read);
    child.stderr.setEncoding("utf8").on("data", read);
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error(`code-server ended (${code}):\n${log}`)); });
  });
}

// Debian's chromium, headless, with a profile of its own under root.
function launchBrowser(root) {
  const args = ["--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-gpu", "--window-size=1280,800"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  // Its crash reports and caches stay under root too.
  const home = path.join(root, "chromium-home");
  fs.mkdirSync(home, { recursive: true });
  return puppeteer.launch({ executablePath: findChromium(), headless: true, env: { ...process.env, HOME: home },
    userDataDir: path.join(root, "chromium"), args, defaultViewport: { width: 1280, height: 800 } });
}

// Opens the folder in a VS Code window on the page, and waits for the workbench and the Explorer.
async function openWindow(page, server, folder) {
  await page.goto(`${server.url}?folder=${encodeURIComponent(folder)}`);
  await page.waitForSelector(".monaco-workbench .part.editor", { timeout: 60000 });
  await page.waitForSelector(".explorer-folders-view .monaco-list-row", { timeout: 60000 });
}

// ---- what a person does, and what the window shows ----

const chord = async (page, ...keys) => {
  for (const k of keys) await page.keyboard.down(k);
  for (const k of keys.reverse()) await page.keyboard.up(k);
};
const ctrl = (page, key) => chord(page, "Control", key);

// The text of a status bar item (status.editor.mode, status.editor.selection, status.problems, ...).
const statusText = (page, id) => page.evaluate((i) => {
  const item = document.getElementById(i);
  return item ? item.textContent.trim() : null;
}, id);

async function waitStatus(page, id, test, what) {
  try {
    await page.waitForFunction((i, source) => {
      const item = document.getElementById(i);
      return item && new RegExp(source).test(item.textContent.trim());
    }, { timeout: WAIT }, id, test.source);
  } catch (e) {
    throw new Error(`${what}: the status bar's ${id} says ${JSON.stringify(await statusText(page, id))}`);
  }
}

// Types into the quick input that is open, once it has focus, and takes the first pick.
async function quickInput(page, text, pick = true) {
  await page.waitForSelector(".quick-input-widget:not([style*='display: none']) input", { visible: true, timeout: WAIT });
  await page.keyboard.type(text);
  if (pick) {
    await page.waitForFunction((t) => {
      const row = document.querySelector(".quick-input-widget .monaco-list-row.focused");
      return row && row.textContent.includes(t);
    }, { timeout: WAIT }, text.replace(/^[>:]/, "").trim());
  }
  await page.keyboard.press("Enter");
  await page.waitForSelector(".quick-input-widget", { hidden: true, timeout: WAIT });
}

// Opens a file of the workspace with Quick Open and waits for its editor to be the active one.
async function openFile(page, name) {
  await ctrl(page, "KeyP");
  await quickInput(page, name);
  await page.waitForFunction((n) => {
    const tab = document.querySelector(".editor-group-container.active .tab.active");
    return tab && tab.getAttribute("aria-label").startsWith(n) && document.activeElement.closest(".monaco-editor");
  }, { timeout: WAIT }, name);
}

// Runs a command from the command palette by its title.
async function runCommand(page, title) {
  await page.keyboard.press("F1");
  await quickInput(page, title);
}

// Puts the cursor on line:column (both from 1) with Go to Line.
async function goTo(page, line, column) {
  await ctrl(page, "KeyG");
  await quickInput(page, `${line}:${column}`, false);
  await waitStatus(page, "status.editor.selection", new RegExp(`^Ln ${line}, Col ${column}\\b`), `the cursor goes to ${line}:${column}`);
}

// The active editor's lines as shown: { number: { text, faded, tokens: [{ text, color, opacity }] } }.
function shownLines(page) {
  return page.evaluate(() => {
    const editor = document.querySelector(".editor-group-container.active .monaco-editor");
    if (!editor) return {};
    const numbers = {};
    for (const row of editor.querySelectorAll(".margin-view-overlays > div")) {
      const n = row.querySelector(".line-numbers");
      if (n) numbers[row.style.top] = Number(n.textContent);
    }
    const lines = {};
    for (const row of editor.querySelectorAll(".view-lines > .view-line")) {
      const number = numbers[row.style.top];
      if (!number) continue;
      const spans = [...row.querySelectorAll(":scope > span > span")];
      lines[number] = {
        text: row.textContent.replace(/\u00a0/g, " "),
        faded: spans.length > 0 && spans.every((s) => s.classList.contains("squiggly-inline-unnecessary")),
        tokens: spans.map((s) => ({ text: s.textContent.replace(/\u00a0/g, " "), color: getComputedStyle(s).color,
          opacity: Number(getComputedStyle(s).opacity) })),
      };
    }
    return lines;
  });
}

// Waits until the editor beside shows the lines want (its first line is the output's first), checks
// them, and closes the editor groups again.
async function outputShownIs(page, want, what) {
  let got = [];
  const end = Date.now() + WAIT;
  while (Date.now() < end) {
    const shown = await shownLines(page);
    got = want.map((_, i) => (shown[i + 1] || { text: "" }).text);
    if (JSON.stringify(got) === JSON.stringify(want)) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(got, want, what);
  await runCommand(page, "View: Close All Editor Groups");
  await page.waitForFunction(() => document.querySelectorAll(".editor-group-container").length === 1, { timeout: WAIT });
}

const fadedOf = (lines) => Object.keys(lines).map(Number).filter((n) => lines[n].faded && lines[n].text.trim() !== "")
  .sort((a, b) => a - b).join(",");

// Waits until the faded lines of the active editor are `want` ("11,12,13,14"); returns what is shown.
async function waitFaded(page, want) {
  let last = "";
  const end = Date.now() + WAIT;
  while (Date.now() < end) {
    last = fadedOf(await shownLines(page));
    if (last === want) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`faded lines: ${last || "none"}, expected ${want || "none"}`);
}

// The Problems panel's entries (the panel opened if it is not): [{ file, severity, message, line,
// column, source }], read from the rows as a screen reader hears them.
async function problems(page) {
  if (!(await page.$(".markers-panel"))) await runCommand(page, "View: Focus Problems");
  await page.waitForSelector(".markers-panel", { visible: true, timeout: WAIT });
  const labels = await page.$$eval(".markers-panel .monaco-list-row", (rows) => rows.map((r) => r.getAttribute("aria-label") || ""));
  const entries = [];
  let file = null;
  for (const label of labels) {
    const heading = /problems? in file (.*) of folder /.exec(label);
    if (heading) { file = heading[1]; continue; }
    const m = /^(Error|Warning|Info): (.*) at line (\d+) and character (\d+)\.(?: generated by (.*))?$/s.exec(label);
    if (m) entries.push({ file, severity: m[1], message: m[2], line: Number(m[3]), column: Number(m[4]), source: m[5] || null });
  }
  return entries;
}

// Waits until the Problems panel lists an entry matching `want` (any of file, severity, line, column,
// source, and message, a RegExp); returns the entries.
async function waitProblem(page, want, what, wait = WAIT) {
  const matches = (e) => Object.entries(want).every(([k, v]) => (v instanceof RegExp ? v.test(e[k]) : e[k] === v));
  let entries = [];
  const end = Date.now() + wait;
  while (Date.now() < end) {
    entries = await problems(page);
    if (entries.some(matches)) return entries;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`${what}: Problems lists ${JSON.stringify(entries)}`);
}

// Saves the active editor (File: Save) and waits until its tab is no longer marked unsaved.
async function save(page) {
  await ctrl(page, "KeyS");
  await page.waitForSelector(".editor-group-container.active .tab.active:not(.dirty)", { timeout: WAIT });
}

// Saves the active editor, its cursor after an edit, until the compiler's message `want` is in
// Problems. Settings a check has just written reach the server a moment later (VS Code watches
// settings.json, then tells the server), and a save before that compiles with the settings of
// before; as a person who saved too soon, the check types a blank at the cursor and saves again.
async function saveUntilProblem(page, want, what) {
  for (let attempt = 1; ; attempt++) {
    await save(page);
    try {
      return await waitProblem(page, want, what, attempt < 3 ? 15000 : WAIT);
    } catch (e) {
      if (attempt >= 3) throw e;
    }
    await page.keyboard.type(" ");
  }
}

// Shows the hover at the cursor (Show or Focus Hover) and returns its text.
async function hoverText(page) {
  await ctrl(page, "KeyK");
  await ctrl(page, "KeyI");
  await page.waitForSelector(".monaco-hover:not(.hidden) .monaco-hover-content", { visible: true, timeout: WAIT });
  await page.waitForFunction(() => {
    const hover = document.querySelector(".monaco-hover:not(.hidden) .monaco-hover-content");
    return hover && hover.textContent.trim() !== "" && !/Loading/.test(hover.textContent);
  }, { timeout: WAIT });
  const text = await page.$eval(".monaco-hover:not(.hidden) .monaco-hover-content", (h) => h.textContent);
  await page.keyboard.press("Escape");
  return text;
}

// Replaces line `line` of the active editor with `text`, by typing (the edit stays unsaved).
async function replaceLine(page, line, text) {
  await goTo(page, line, 1);
  await page.keyboard.press("Home");
  await chord(page, "Shift", "End");
  await page.keyboard.type(text);
}

// What the native program writes for `names` (copied from `from`) with `args` before them.
function nativeOutputs(program, from, args, names) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kond-vscode-native-"));
  try {
    for (const name of names) fs.copyFileSync(path.join(from, name), path.join(dir, name));
    execFileSync(path.resolve(program), [...args, ...names], { cwd: dir, input: "" });
    const out = {};
    for (const name of fs.readdirSync(dir)) if (!names.includes(name)) out[name] = fs.readFileSync(path.join(dir, name));
    return out;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function writeWorkspaceSettings(ws, settings) {
  fs.mkdirSync(path.join(ws, ".vscode"), { recursive: true });
  fs.writeFileSync(path.join(ws, ".vscode", "settings.json"), JSON.stringify(settings, null, 2));
}

// The README's picture: the window, made small, as it is (main.src, its region faded, its warning
// listed in Problems); then the window's size again.
async function takePicture(page, file) {
  const sideBar = () => page.$(".part.sidebar:not([style*='display: none'])").then((e) => e !== null);
  await ctrl(page, "KeyB");
  await page.waitForFunction(() => !document.querySelector(".part.sidebar") || document.querySelector(".part.sidebar").offsetWidth === 0,
    { timeout: WAIT });
  await page.setViewport({ width: 900, height: 520 });
  await page.waitForFunction(() => document.querySelector(".monaco-workbench").getBoundingClientRect().width === 900,
    { timeout: WAIT });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.screenshot({ path: file });
  await page.setViewport({ width: 1280, height: 800 });
  if (!(await sideBar())) await ctrl(page, "KeyB");
}

// ---- the checks, in order, on one window ----

// A Latin-1 file with 7 bytes that are no UTF-8 (ü ß ö é, ß, ö ß).
const LATIN1 = Buffer.from("{ Gr\xfc\xdfe aus K\xf6ln, caf\xe9 }\n#define GREETING 'Hallo'\n  WriteLn(GREETING);\n"
  + "  WriteLn('Stra\xdfe');\n  WriteLn('Gr\xf6\xdfe');\n", "latin1");

// The workspace besides the example, main.src and compile.src: files the checks open (written before
// the window opens, so that Quick Open knows them).
const FILES = {
  "cafe.src": Buffer.from("{ Caf\xe9 }\n#define X 1\n  WriteLn('X\xb0');\n", "latin1"),  // windows-1252
  "unit.pas": "#ifdef DEBUG\nx\n#endif\ny\n",  // served once kond.files names it
  "latin1.src": LATIN1,  // opened in the encoding of its bytes, and saved in it
};

// The suggestions the suggest widget lists, as a screen reader hears them (empty when it is closed).
const suggestions = (page) => page.$$eval(".suggest-widget.visible .monaco-list-row", (rows) => rows.map((r) => r.getAttribute("aria-label") || r.textContent));
const { writeProject, Arguments } = require("./project");

const CHECKS = [
  ["report.src opens as a KOND source", async ({ page }) => {
    await openFile(page, "report.src");
    await waitStatus(page, "status.editor.mode", /^KOND source$/, "the language");
  }],
  ["the grammar colours directives and names apart from Pascal text", async ({ page }) => {
    // The colours once the grammar has coloured the lines (tokenizing comes after the first drawing).
    const colours = async () => {
      const lines = await shownLines(page);
      const token = (n, text) => ((lines[n] || { tokens: [] }).tokens.find((t) => t.text.trim() === text) || {}).color;
      return { plain: token(5, "program Report;"), define: token(2, "#define"), name: token(2, "VERSION"), ifdef: token(10, "#ifdef") };
    };
    let c = await colours();
    const end = Date.now() + WAIT;
    while (Date.now() < end && !(c.plain && c.define && c.define !== c.plain && c.name !== c.plain && c.ifdef !== c.plain)) {
      await new Promise((r) => setTimeout(r, 100));
      c = await colours();
    }
    assert.ok(c.plain && c.define && c.name && c.ifdef, `#define, VERSION, #ifdef and line 5 are tokens of their own: ${JSON.stringify(c)}`);
    assert.notEqual(c.define, c.plain, "#define has a colour of its own");
    assert.notEqual(c.name, c.plain, "the defined name has a colour of its own");
    assert.notEqual(c.ifdef, c.plain, "#ifdef has a colour of its own");
  }],
  ["the DEBUG region (lines 11 to 14) is faded, the rest not", async ({ page }) => {
    await waitFaded(page, "11,12,13,14");
    const lines = await shownLines(page);
    assert.ok(lines[11].tokens.every((t) => t.opacity < 1), `line 11 is drawn faded: ${JSON.stringify(lines[11].tokens)}`);
    assert.ok(lines[17].tokens.every((t) => t.opacity === 1), "line 17 is drawn in full");
  }],
  ["a hover over MAXLINES shows its value", async ({ page }) => {
    await goTo(page, 7, 12);
    const text = await hoverText(page);
    assert.match(text, /MAXLINES/);
    assert.match(text, /60/);
  }],
  ["an inlay hint after MAXLINES shows its value, = 60", async ({ page }) => {
    let text = "";
    const end = Date.now() + WAIT;
    while (Date.now() < end && !/MAXLINES\s*= 60;/.test(text)) {
      text = ((await shownLines(page))[7] || { text: "" }).text;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.match(text, /MAXLINES\s*= 60;/, "line 7 as shown");
    assert.ok(await page.$(".editor-group-container.active .view-line [class*='dyn-rule']"), "the hint is drawn apart from the text");
  }],
  ["completion (Ctrl+Space) after MAX offers MAXLINES", async ({ page }) => {
    await goTo(page, 7, 14);
    await ctrl(page, "Space");
    let listed = [];
    const end = Date.now() + WAIT;
    while (Date.now() < end && !listed.some((l) => /MAXLINES/.test(l))) {
      await new Promise((r) => setTimeout(r, 100));
      listed = await suggestions(page);
    }
    await page.keyboard.press("Escape");
    assert.ok(listed.some((l) => /MAXLINES/.test(l)), `the suggestions list MAXLINES: ${JSON.stringify(listed)}`);
  }],
  ["F12 on MAXLINES goes to its #define line", async ({ page }) => {
    await goTo(page, 7, 12);
    await page.keyboard.press("F12");
    await waitStatus(page, "status.editor.selection", /^Ln 3, Col \d+/, "go to definition");
  }],
  ["main.src: a warning in Problems on line 3, the #define inside the left-out region", async ({ page }) => {
    await openFile(page, "main.src");
    await waitFaded(page, "3,4");
    await waitProblem(page, { file: "main.src", severity: "Warning", line: 3, column: 1, source: "kond",
      message: /inside a left-out region/ }, "a warning on main.src's line 3");
    await waitStatus(page, "status.problems", /^0\s+1\b/, "the status bar counts one warning");
  }, { picture: true }],
  ["report.src changed on disk while closed: main.src is analysed again (DEBUG defined, nothing faded)", async ({ page, ws }) => {
    await runCommand(page, "View: Close All Editors");
    await openFile(page, "main.src");
    await waitFaded(page, "3,4");
    const report = path.join(ws, "report.src");
    const before = fs.readFileSync(report);
    fs.writeFileSync(report, Buffer.concat([Buffer.from("#define DEBUG 1\n"), before]));
    try {
      await waitFaded(page, "");
    } finally {
      fs.writeFileSync(report, before);
    }
    await waitFaded(page, "3,4");
  }],
  ["KOND: Show Output opens beside what the program writes for report.src", async ({ page, opts, ws }) => {
    await openFile(page, "report.src");
    await runCommand(page, "KOND: Show Output");
    const outputs = nativeOutputs(opts.program, ws, [], ["report.src", "main.src"]);
    const name = Object.keys(outputs).find((n) => /^report\./i.test(n));
    assert.ok(name, `the program writes an output for report.src: ${Object.keys(outputs)}`);
    // A second editor group, its editor named after the output file.
    await page.waitForFunction((n) => document.querySelectorAll(".editor-group-container").length === 2
      && (document.querySelector(".editor-group-container.active .tab.active") || { textContent: "" }).textContent.includes(n),
    { timeout: WAIT }, name);
    const want = outputs[name].toString("latin1").replace(/\r\n$/, "").split("\r\n");
    await outputShownIs(page, want, "the output shown beside is the program's, line by line");
  }],
  ["KOND: Show Output of a windows-1252 file shows its bytes as the editor shows the source's", async ({ page, opts, ws }) => {
    writeWorkspaceSettings(ws, { "kond.arguments": "report.src main.src", "[kond]": { "files.encoding": "windows1252" } });
    await openFile(page, "cafe.src");
    const outputs = nativeOutputs(opts.program, ws, [], ["cafe.src"]);
    const [name] = Object.keys(outputs);
    const want = outputs[name].toString("latin1").replace(/\r\n$/, "").split("\r\n");
    assert.deepEqual(want, ["{ Caf\xe9 }", "  WriteLn('1\xb0');"], "the program's output of cafe.src");
    await runCommand(page, "KOND: Show Output");
    await page.waitForFunction((n) => (document.querySelector(".editor-group-container.active .tab.active") || { textContent: "" })
      .textContent.includes(n), { timeout: WAIT }, name);
    await outputShownIs(page, want, "the output shown beside, decoded as windows-1252");
  }],
  ["a changed kond.arguments (-D DEBUG) analyses again: line 17 faded instead", async ({ page, ws }) => {
    writeWorkspaceSettings(ws, { "kond.arguments": "-D DEBUG report.src main.src" });
    await openFile(page, "report.src");
    await waitFaded(page, "17");
  }],
  ["an unsaved edit moves the fading: #ifndef DEBUG on line 10 fades lines 11 to 14 again", async ({ page, ws }) => {
    const before = fs.readFileSync(path.join(ws, "report.src"));
    await replaceLine(page, 10, "#ifndef DEBUG");
    await replaceLine(page, 16, "#ifdef DEBUG");
    await waitFaded(page, "11,12,13,14");
    await page.waitForSelector(".editor-group-container.active .tab.active.dirty", { timeout: WAIT });
    assert.deepEqual(fs.readFileSync(path.join(ws, "report.src")), before, "the file on disk is unchanged");
  }],
  ["KOND: Compile with kond.compile not set says so, and offers the setting", async ({ page }) => {
    await runCommand(page, "KOND: Compile");
    await page.waitForFunction(() => [...document.querySelectorAll(".notifications-toasts .notification-list-item")]
      .some((n) => /kond\.compile is not set/.test(n.textContent) && /Open Settings/.test(n.textContent)), { timeout: WAIT });
  }],
  ["kond.compile: after a save Free Pascal's errors are in Problems at compile.src's lines and columns", async ({ page, ws, opts }) => {
    writeWorkspaceSettings(ws, { "kond.arguments": "compile.src", "kond.compile": `"${opts.fpc || "fpc"}" -vew` });
    await openFile(page, "compile.src");
    // An edit after the last line's text, saved.
    await goTo(page, 11, 5);
    await page.keyboard.type(" ");
    await saveUntilProblem(page, { file: "compile.src", severity: "Error", message: /Identifier not found "Missing"/, line: 5, column: 21,
      source: /fpc/ }, "the compiler's error on Missing at 5:21");
    await waitProblem(page, { file: "compile.src", severity: "Error", message: /Identifier not found "Hed"/, line: 10, column: 11,
      source: /fpc/ }, "the compiler's error on Hed at 10:11");
  }],
  ["Quick Fix on a left-out region: Analyse as if DEBUG were defined writes -D DEBUG into kond.arguments", async ({ page, ws }) => {
    writeWorkspaceSettings(ws, { "kond.arguments": "report.src main.src" });
    await openFile(page, "report.src");
    await runCommand(page, "File: Revert File");  // the unsaved edit of a check before
    await page.waitForSelector(".editor-group-container.active .tab.active:not(.dirty)", { timeout: WAIT });
    await waitFaded(page, "11,12,13,14");
    await goTo(page, 12, 3);
    await ctrl(page, "Period");
    await page.waitForFunction(() => [...document.querySelectorAll(".action-widget .monaco-list-row, .context-view .action-label")]
      .some((r) => /Analyse as if DEBUG were defined/.test(r.textContent)), { timeout: WAIT });
    await page.keyboard.press("Enter");
    await waitFaded(page, "17");
    const settings = JSON.parse(fs.readFileSync(path.join(ws, ".vscode", "settings.json"), "utf8"));
    assert.equal(settings["kond.arguments"], "-D DEBUG report.src main.src");
  }],
  ["kond.files naming *.pas: unit.pas opens as a KOND source, its DEBUG region faded", async ({ page, ws }) => {
    writeWorkspaceSettings(ws, { "kond.files": ["*.src", "*.pas"] });
    await openFile(page, "unit.pas");
    await waitStatus(page, "status.editor.mode", /^KOND source$/, "the language of unit.pas");
    await waitFaded(page, "2");
  }],
  ["a Latin-1 file opens in a single-byte encoding, and a save of one edited line keeps every other byte", async ({ page, ws }) => {
    await openFile(page, "latin1.src");
    await waitStatus(page, "status.editor.encoding", /8859-1|1252|Latin/i, "the encoding of latin1.src");
    await replaceLine(page, 3, "Greet;");  // after the line's indent, which Home keeps
    await save(page);
    const want = Buffer.from(LATIN1.toString("latin1").replace("  WriteLn(GREETING);", "  Greet;"), "latin1");
    const got = fs.readFileSync(path.join(ws, "latin1.src"));
    assert.ok(got.equals(want), `latin1.src on disk: line 3 edited, every other byte its own: ${JSON.stringify(got.toString("latin1"))}`);
  }],
  ["kond.compile on a project: a save of the unit no argument names compiles the program, each file's message in Problems at its "
    + "line and column", async ({ page, ws, opts, project }) => {
    const quoted = Arguments.map((a) => (/\s/.test(a) ? `"${a}"` : a)).join(" ");
    writeWorkspaceSettings(ws, { "kond.arguments": quoted, "kond.compile": `"${opts.fpc || "fpc"}" -vewn` });
    await openFile(page, "util.src");
    await goTo(page, 11, 5);
    await page.keyboard.type(" ");
    const { error, notes } = project;
    await saveUntilProblem(page, { file: "main.src", severity: "Error", message: new RegExp(`Identifier not found "${error.word}"`), line: error.line,
      column: error.column, source: /fpc/ }, `the compiler's error in main.src at ${error.line}:${error.column}`);
    for (const [file, note] of Object.entries(notes)) {
      await waitProblem(page, { file, severity: "Info", message: new RegExp(`Local variable "${note.word}" not used`), line: note.line,
        column: note.column, source: /fpc/ }, `the compiler's note in ${file} at ${note.line}:${note.column}`);
    }
    // One planted error in each unit and the include in turn (the compiler stops at the first file with
    // one): the line replaced and saved, the error in Problems at its line and column; the line put back.
    for (const file of ["util.src", "shapes.src", "defs.src"]) {
      const plant = project.plants[file];
      await openFile(page, file);
      await replaceLine(page, plant.line, plant.text.trimStart());
      await save(page);
      await waitProblem(page, { file, severity: "Error", message: new RegExp(`Identifier not found "${plant.word}"`), line: plant.line,
        column: plant.column, source: /fpc/ }, `the error planted in ${file} at ${plant.line}:${plant.column}`);
      await replaceLine(page, plant.line, project.files[file][plant.line - 1].trimStart());
      await save(page);
    }
  }],
];

// Restricted Mode: the folder is not trusted (code-server asks nothing, and the folder opens restricted).
// The user's kond.compile and the folder's each leave a file of their own when they run.
const compiledBy = (root, whose) => path.join(root, `compiled-by-${whose}`);
const RESTRICTED = (root) => ({
  user: { "security.workspace.trust.enabled": true, "security.workspace.trust.startupPrompt": "never",
    "kond.compile": `touch ${compiledBy(root, "user")}` },
  folder: { "kond.compile": `touch ${compiledBy(root, "folder")}` },
});

const RESTRICTED_CHECKS = [
  ["in Restricted Mode the extension works: report.src's DEBUG region is faded", async ({ page }) => {
    await page.waitForFunction(() => /Restricted Mode/.test(document.querySelector(".monaco-workbench").textContent),
      { timeout: WAIT });
    await openFile(page, "report.src");
    await waitFaded(page, "11,12,13,14");
  }],
  ["in Restricted Mode a save runs the user's kond.compile, never the folder's", async ({ page, root }) => {
    await replaceLine(page, 20, "end. ");
    await save(page);
    const end = Date.now() + WAIT;
    while (!fs.existsSync(compiledBy(root, "user")) && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
    assert.ok(fs.existsSync(compiledBy(root, "user")), "the user's kond.compile ran after the save");
    assert.ok(!fs.existsSync(compiledBy(root, "folder")), "the folder's kond.compile ran");
  }],
];

// One VS Code session: a workspace of the example and main.src, code-server with a profile of its own
// under `root`, chromium on it; runs `checks` in order and returns how many failed.
async function session(opts, entry, root, { trusted, checks, screenshot }) {
  const ws = path.join(root, "ws");
  fs.mkdirSync(ws, { recursive: true });
  fs.copyFileSync(opts.example, path.join(ws, "report.src"));
  fs.copyFileSync(path.join(opts.workspace, "main.src"), path.join(ws, "main.src"));
  fs.copyFileSync(path.join(opts.workspace, "compile.src"), path.join(ws, "compile.src"));
  for (const [name, bytes] of Object.entries(FILES)) fs.writeFileSync(path.join(ws, name), bytes);
  // A project in a folder named with a blank and a non-ASCII letter (project.js), an error planted in its program.
  const project = writeProject(ws, "main.src");
  const restricted = trusted ? { user: {}, folder: {} } : RESTRICTED(root);
  writeWorkspaceSettings(ws, { "kond.arguments": "report.src main.src", ...restricted.folder });
  const dirs = profile(root, restricted.user);
  let server = null;
  let browser = null;
  let failed = 0;
  try {
    installExtension(entry, dirs, opts.vsix);
    server = await startCodeServer(entry, dirs, ws, trusted);
    running.add(server);
    browser = await launchBrowser(root);
    const page = await browser.newPage();
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error" && /kond/i.test(m.text())) errors.push(m.text()); });
    await openWindow(page, server, ws);
    const ctx = { page, opts, ws, root, project };
    for (const [title, step, { picture } = {}] of checks) {
      try {
        await step(ctx);
        console.log(`ok   ${title}`);
        if (picture && screenshot) await takePicture(page, screenshot);
      } catch (e) {
        failed += 1;
        console.log(`FAIL ${title}: ${e.message.split("\n")[0]}`);
        if (opts.failures) await page.screenshot({ path: path.join(opts.failures, `${trusted ? "" : "restricted-"}check-${failed}.png`) });
        await page.keyboard.press("Escape");
      }
    }
    if (errors.length) {
      failed += 1;
      console.log(`FAIL the window logged errors of the extension:\n  ${errors.join("\n  ")}`);
    }
  } finally {
    if (browser) await browser.close();
    if (server) await server.stop();
    running.delete(server);
  }
  return failed;
}

const running = new Set();

async function main() {
  const opts = options();
  const entry = path.join(path.resolve(opts["code-server"]), "out", "node", "entry.js");
  if (!fs.existsSync(entry)) throw new Error(`${entry} is missing (scripts/install-deps editors installs code-server)`);
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kond-vscode-"));
  const guard = setTimeout(() => {
    console.log(`FAIL the run did not end within ${LIMIT / 1000} s`);
    Promise.all([...running].map((s) => s.stop())).then(() => process.exit(1));
  }, LIMIT);
  let failed = 0;
  try {
    failed += await session(opts, entry, path.join(root, "trusted"), { trusted: true, checks: CHECKS, screenshot: opts.screenshot });
    failed += await session(opts, entry, path.join(root, "restricted"), { trusted: false, checks: RESTRICTED_CHECKS });
  } finally {
    clearTimeout(guard);
    fs.rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
  const all = CHECKS.length + RESTRICTED_CHECKS.length;
  console.log(failed ? `${failed} of ${all} checks failed` : `ok: ${all} checks`);
  return failed ? 1 : 0;
}

// The helpers, for bench/lsp-vscode.js (what VS Code costs) and for new checks.
module.exports = { findChromium, profile, installExtension, startCodeServer, launchBrowser, openWindow,
  writeWorkspaceSettings, ctrl, chord,
  quickInput, openFile, runCommand, goTo, shownLines, fadedOf, waitFaded, problems, waitProblem, save, hoverText,
  replaceLine, statusText, waitStatus, puppeteer, WAIT };

if (require.main === module) {
  main().then((code) => process.exit(code), (e) => { console.log(`FAIL ${e.stack || e}`); process.exit(1); });
}
