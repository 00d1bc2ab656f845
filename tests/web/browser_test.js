// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The playground in a real browser: the installed chromium, headless, driven by puppeteer-core (which
// never downloads a browser of its own). Opens build/web/index.html from a file, uses it as a person
// would (mouse and keyboard), checks what the page shows against the native program's own output, and
// runs axe-core on it.
//
// usage: node browser_test.js --page index.html --program kond --example report.src --screenshot out.png
// The browser is $KOND_CHROMIUM, or the first of chromium / chromium-browser found on PATH.
"use strict";

const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");

const { options: optionsOf, launch, opener, axe, run } = require("./chromium");
const options = () => optionsOf(process.argv.slice(2), ["page", "program", "example", "screenshot"]);

const temp = (what) => fs.mkdtempSync(path.join(os.tmpdir(), `kond-${what}-`));

// Lets the page download into dir, and keeps count of the downloads the browser has begun and not yet
// ended (completed or cancelled), from its own events.
async function allowDownloads(page, dir) {
  const cdp = await page.createCDPSession();
  const pending = new Set();
  cdp.on("Browser.downloadWillBegin", (e) => pending.add(e.guid));
  cdp.on("Browser.downloadProgress", (e) => { if (e.state !== "inProgress") pending.delete(e.guid); });
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir, eventsEnabled: true });
  return { cdp, pending };
}

// The download folders, removed once the browser has closed: until then it may still write into one
// (a second copy of a name; a loaded machine stalls its writes, and a download begun may never say
// that it ended), and a folder removed under it fails with ENOTEMPTY.
const downloadFolders = [];

// Ends the downloads into dir: the browser is told to begin no more, those it began are given a while
// to end and the rest are cancelled; the folder goes when the browser has closed (downloadFolders).
async function endDownloads(downloads, dir) {
  if (downloads) {
    await downloads.cdp.send("Browser.setDownloadBehavior", { behavior: "deny" });
    for (let n = 0; n < 200 && downloads.pending.size > 0; n++) await sleep(50);
    for (const guid of downloads.pending) await downloads.cdp.send("Browser.cancelDownload", { guid }).catch(() => {});
    await downloads.cdp.detach();
  }
  downloadFolders.push(dir);
}

// What the native program writes for the example with these arguments.
function nativeOutput(program, example, args, output) {
  const dir = temp("browser");
  try {
    fs.copyFileSync(example, path.join(dir, path.basename(example)));
    const stdout = execFileSync(path.resolve(program), args, { cwd: dir, input: "" });
    return { stdout: stdout.toString("latin1"), output: fs.readFileSync(path.join(dir, output), "latin1") };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The page shows a line end as its marks followed by a break.
const shown = (bytes) => bytes.replace(/\r\n/g, "CRLF\n").replace(/\r(?!\n)/g, "CR\n").replace(/(?<!CR)\n/g, (m, at, s) => (s.slice(at - 4, at) === "CRLF" ? m : "LF\n"));

let passed = 0;
async function check(title, body) {
  await body();
  passed += 1;
  console.log(`ok ${passed} - ${title}`);
}

const ready = (page) => page.waitForFunction(() => document.body.dataset.ready === "1", { timeout: 10000 });
const runs = (page) => page.$eval("body", (b) => Number(b.dataset.runs || 0));
const waitRuns = (page, n, timeout = 20000) =>
  page.waitForFunction((k) => Number(document.body.dataset.runs || 0) >= k, { timeout }, n);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Installed in every page before its scripts: window.holdAnswers.hold() keeps each run's answer from
// reaching the page (the worker still does the whole run, and its progress still arrives) until
// release(), so a test can look at the page during a run however fast the run is.
function answerHold() {
  const held = [];
  let holding = false;
  window.holdAnswers = {
    hold: () => (holding = true),
    release() {
      holding = false;
      for (const deliver of held.splice(0)) deliver();
    },
    get held() {
      return held.length;
    },
  };
  const Native = window.Worker;
  window.Worker = class extends Native {
    set onmessage(handler) {
      super.onmessage = (e) => {
        if (holding && e.data && e.data.id !== undefined && e.data.progress === undefined) held.push(() => handler(e));
        else handler(e);
      };
    }
    get onmessage() {
      return super.onmessage;
    }
  };
}

async function replaceText(page, selector, text) {
  await page.click(selector, { clickCount: 3 });
  await page.$eval(selector, (e) => e.select && e.select());
  await page.keyboard.press("Backspace");
  await page.type(selector, text);
}

// A card's editor (CodeMirror): its text, and text typed into it as a person types (at its end, or in
// place of all it holds).
const editorOf = (card) => `${card} .file-text .cm-content`;
const cardText = (page, card = ".file-card") => page.$eval(`${card} .file-text`, (e) => e.kondView.state.doc.toString());
async function typeInCard(page, text, { card = ".file-card", replace = false } = {}) {
  await page.focus(editorOf(card));
  const key = process.platform === "darwin" ? "Meta" : "Control";
  await page.keyboard.down(key);
  await page.keyboard.press(replace ? "a" : "End");
  await page.keyboard.up(key);
  if (replace) await page.keyboard.press("Backspace");
  await page.keyboard.type(text);
}

async function clickRun(page) {
  const before = await runs(page);
  await page.click("#run");
  await waitRuns(page, before + 1);
}

// The rows the panes show: [{line, text, note}] for input rows, [{line, gap, text}] for output rows.
async function panes(page) {
  return page.evaluate(() => {
    const rows = (side) => [...document.querySelectorAll(`#${side}-pane .row[data-line]`)]
      .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
      .map((r) => ({ line: Number(r.dataset.line), kind: [...r.classList].find((c) => c !== "row" && c !== "selected"),
        number: r.querySelector(".num").textContent, gap: r.classList.contains("gap"),
        text: r.querySelector(".text") ? r.querySelector(".text").textContent : "" }));
    return { input: rows("input"), output: rows("output") };
  });
}


// A state made in the page, compared as plain data.
const stateOf = (page) => page.evaluate(() => {
  const s = window.kond.state();
  const binary = (b) => String.fromCharCode(...b);
  return { ...s, files: Object.fromEntries(Object.entries(s.files).map(([k, v]) => [k, binary(v)])) };
});

async function main() {
  const opts = options();
  const pageUrl = pathToFileURL(path.resolve(opts.page)).href;
  const exampleName = path.basename(opts.example);
  const exampleText = fs.readFileSync(opts.example, "latin1");
  const exampleLines = exampleText.replace(/\n$/, "").split("\n");
  const outputName = exampleName.replace(/\..*$/, "") + ".PAS";
  const expected = nativeOutput(opts.program, opts.example, ["-D", "DEBUG", exampleName], outputName);
  const outputLines = expected.output.replace(/\r\n$/, "").split("\r\n");

  const profile = temp("chromium");
  const browser = await launch(puppeteer, profile);
  const problems = [];
  const open = opener(browser, problems, answerHold, ready);
  try {
    const page = await open(pageUrl);

    await check("the page loads with the example in one input file, and axe finds nothing serious", async () => {
      assert.equal(await page.$$eval(".file-card", (c) => c.length), 1);
      assert.equal(await page.$eval(".file-card .file-name", (e) => e.value), exampleName);
      assert.ok(await page.$("#run"));
      await axe(page, "as loaded");
    });

    // A person types the example in, names it, chooses LF line ends and types the arguments.
    await replaceText(page, ".file-card .file-name", exampleName);
    await typeInCard(page, exampleText, { replace: true });
    await page.select(".file-card .line-ends", "lf");
    await replaceText(page, "#args", `-D DEBUG ${exampleName}`);
    await page.click("input[name=rules][value=native]");
    await clickRun(page);

    await check("exit status and standard output as the native program's", async () => {
      assert.equal(await page.$eval("#status", (e) => e.textContent), "Exit status 0");
      const stdout = await page.$eval("#stdout", (e) => e.textContent);
      assert.equal(stdout, expected.stdout === "" ? "(nothing)" : shown(expected.stdout));
    });

    await check(`${outputName} shows the native program's bytes with its CR LF line ends`, async () => {
      const names = await page.$$eval(".output-file", (c) => c.map((e) => e.dataset.name));
      assert.deepEqual(names, [outputName]);
      assert.equal(await page.$eval(".output-file pre", (e) => e.textContent), shown(expected.output));
    });

    await check("the result is scrolled into view and announced", async () => {
      const top = await page.$eval("#results", (e) => e.getBoundingClientRect().top);
      assert.ok(top >= -1 && top < 100, `the result's top is at ${top}`);
      assert.match(await page.$eval("#announce", (e) => e.textContent), /^Exit status 0: 1 output file, 20 lines/);
    });

    await check("input beside output: every input line, and the output's lines in the rows they came from", async () => {
      const { input, output } = await panes(page);
      assert.deepEqual(input.map((r) => r.text), exampleLines);
      assert.deepEqual(input.map((r) => r.number), exampleLines.map((_, i) => String(i + 1)));
      assert.deepEqual(output.map((r) => r.line), input.map((r) => r.line));
      assert.deepEqual(output.filter((r) => !r.gap).map((r) => r.text), outputLines);
      input.forEach((r, i) => assert.equal(output[i].gap, r.kind === "directive" || r.kind === "left-out", `row ${i}`));
    });

    const rowOf = async (text) => {
      const { input } = await panes(page);
      const row = input.find((r) => r.text.trim() === text);
      assert.ok(row, `no line ${text}`);
      return row.line;
    };
    const details = () => page.$eval("#details-body", (e) => e.textContent);
    const selectedIn = (side) => page.$$eval(`#${side}-pane .row.selected`, (r) => r.map((e) => e.dataset.line));

    await check("selecting a line marks it in both panes and tells what became of it", async () => {
      const line = await rowOf("Lines = MAXLINES;");
      await page.click(`#output-pane .row[data-line="${line}"]`);
      assert.deepEqual(await selectedIn("input"), [String(line)]);
      assert.deepEqual(await selectedIn("output"), [String(line)]);
      assert.match(await details(), /kept, with a substitution.*entry 3, defined in line 3.*after\s*Lines = 60;.*written as line 4 of report\.PAS/s);
      await page.click(`#input-pane .row[data-line="${await rowOf("WriteLn('release build');")}"]`);
      assert.match(await details(), /left out.*by line 16: #ifndef DEBUG.*not written/s);
      await page.click(`#input-pane .row[data-line="${await rowOf("#define VERSION '1.4'")}"]`);
      assert.match(await details(), /records entry 2/);
    });

    await check("Enter on a definition link selects its line and focus follows it there: the arrow keys go on from it", async () => {
      await page.click(`#input-pane .row[data-line="${await rowOf("Lines = MAXLINES;")}"]`);
      const link = await page.evaluateHandle(() => [...document.querySelectorAll("#details-body button.link")]
        .find((b) => /^defined in line 3$/.test(b.textContent)));
      await link.focus();
      await page.keyboard.press("Enter");
      const defined = await rowOf("#define MAXLINES 60");
      assert.deepEqual(await selectedIn("input"), [String(defined)]);
      assert.equal(await page.evaluate(() => document.activeElement.id), "input-pane");
      await page.keyboard.press("ArrowDown");
      assert.deepEqual(await selectedIn("input"), [String(defined + 1)]);
      // The definition table's links too.
      await page.evaluate(() => [...document.querySelectorAll("#define-table button.link")].find((b) => b.textContent === "line 2").focus());
      await page.keyboard.press("Enter");
      assert.deepEqual(await selectedIn("input"), [String(await rowOf("#define VERSION '1.4'"))]);
      assert.equal(await page.evaluate(() => document.activeElement.id), "input-pane");
    });

    await check("the definition table shows every entry, the -D one too", async () => {
      const table = await page.$$eval("#define-table tr[data-entry]", (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
      assert.deepEqual(table, [
        ["1", "DEBUG", "(empty)", "-D"],
        ["2", "VERSION", "'1.4'", "line 2"],
        ["3", "MAXLINES", "60", "line 3"],
        ["4", "PAGEHEAD", "'Monthly report, version ' + '1.4'", "line 4"],
      ]);
    });

    await check("the filter hides a kind; n and p jump to the next and previous line of the chosen kind", async () => {
      await page.click("#filter input[value=kept]");
      const { input } = await panes(page);
      assert.ok(input.length > 0 && input.every((r) => r.kind !== "kept"));
      await axe(page, "with the filter on");
      await page.click("#filter input[value=kept]");
      await page.select("#jump-kind", "left-out");
      await page.focus("#input-pane");
      await page.keyboard.press("Home");
      await page.keyboard.press("n");
      assert.deepEqual(await selectedIn("input"), [String(await rowOf("WriteLn('release build');"))]);
      await page.select("#jump-kind", "substituted");
      await page.keyboard.press("p");
      assert.deepEqual(await selectedIn("output"), [String(await rowOf("Head = PAGEHEAD;"))]);
    });

    await check("after a run axe finds nothing serious, in light and dark mode", async () => {
      await axe(page, "after a run");
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
      await axe(page, "in dark mode");
      await page.emulateMediaFeatures([]);
    });

    // The picture shows the editor with what the analysis of the work drew on it.
    await page.waitForFunction(() => document.body.dataset.analysed === document.body.dataset.analysing);
    await page.screenshot({ path: opts.screenshot, fullPage: true });

    await check("Ctrl+Enter and Meta+Enter in the Arguments field, and two clicks on Run, each run once", async () => {
      for (const press of [["Control", "Enter"], ["Meta", "Enter"], ["Enter"]]) {
        const before = await runs(page);
        await page.focus("#args");
        for (const key of press.slice(0, -1)) await page.keyboard.down(key);
        await page.keyboard.press("Enter");
        for (const key of press.slice(0, -1)) await page.keyboard.up(key);
        await waitRuns(page, before + 1);
        await sleep(300);
        assert.equal(await runs(page), before + 1, press.join("+"));
      }
      const before = await runs(page);
      await page.evaluate(() => { document.getElementById("run").click(); document.getElementById("run").click(); });
      await waitRuns(page, before + 1);
      await sleep(300);
      assert.equal(await runs(page), before + 1, "two clicks");
    });

    // The DOS rules: only CR ends a line there.
    await page.click("input[name=rules][value=dos]");
    await page.select(".file-card .line-ends", "cr");
    await clickRun(page);
    await check("DOS rules with CR line ends give the same output", async () => {
      assert.equal(await page.$eval("#status", (e) => e.textContent), "Exit status 0");
      assert.equal(await page.$eval(".output-file pre", (e) => e.textContent), shown(expected.output));
      assert.equal((await panes(page)).input.length, exampleLines.length);
    });

    await replaceText(page, "#args", `-D "A B" ${exampleName}`);
    await clickRun(page);
    await check("DOS rules split the command line at blanks only: B\" is a file name", async () => {
      assert.equal(await page.$eval("#stdout", (e) => e.textContent),
        "Input file B\" cannot be opened. Enter new filename: ");
      assert.equal(await page.$eval("#line-view", (e) => e.textContent),
        "No input file was processed, so there are no lines to show.");
    });

    await check("the definition table and the status line come from the core's events, whichever way the run ends", async () => {
      const max = await page.evaluate(async () => (await window.kond.run({ commandLine: "", files: {} })).limits.defines);
      const many = Array.from({ length: max + 1 }, (_, i) => `#define N${i} v\n`).join("");
      const rows = [
        ["-E LONG -D X a.c", "", "Exit status 0: an extension holds at most 3 characters, so KOND shows its usage line and ends (argument 2)", []],
        ["-D A missing.c -D B a.c", "", "Exit status 0: the input file cannot be opened, and the prompt for another name gets no answer (argument 3)",
          [["1", "A", "(empty)", "-D"]]],
        // With -D A taking entry 1, line max of many.c is the definition past the limit.
        ["-D A a.c many.c", "", `Exit status 0: a definition beyond the ${max} the table holds (line ${max} of many.c)`, null],
        ["-E c x.c", "", "Exit status 0: the output name is the input name (argument 3)", []],
        ["-D A a.c", "", "Exit status 0", [["1", "A", "(empty)", "-D"]]],
      ];
      for (const [commandLine, stdin, status, table] of rows) {
        await page.evaluate((request) => window.kond.load(request),
          { commandLine, stdin, files: { "a.c": "x\n", "x.c": "y\n", "many.c": many } });
        await clickRun(page);
        assert.equal(await page.$eval("#status", (e) => e.textContent), status, commandLine);
        const shownTable = await page.$$eval("#define-table tr[data-entry]", (rs) => rs.map((r) => [...r.cells].map((c) => c.textContent)));
        if (table) assert.deepEqual(shownTable, table, commandLine);
        else assert.equal(shownTable.length, max, commandLine);
        if (table && table.length === 0) {
          assert.equal(await page.$eval("#define-table", (e) => e.textContent), "No definitions were made.", commandLine);
        }
      }
    });

    await check("window.kond.run answers a request with status, stdout, files and lines", async () => {
      const result = await page.evaluate(async (text) => {
        const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
        const r = await window.kond.run({ args: ["-D", "DEBUG", "report.src"], files: { "report.src": bytes } });
        const binary = (b) => String.fromCharCode(...b);
        return {
          status: r.status,
          stdoutIsBytes: r.stdout instanceof Uint8Array,
          files: Object.fromEntries(Object.entries(r.files).map(([k, v]) => [k, binary(v)])),
          lines: r.lines.map((l) => [l.number, l.outcome, l.text]),
          sub: r.lines.find((l) => l.outcome === "substituted"),
        };
      }, exampleText);
      assert.equal(result.status, 0);
      assert.ok(result.stdoutIsBytes);
      assert.deepEqual(Object.keys(result.files).sort(), [outputName, exampleName].sort());
      assert.equal(result.files[outputName], expected.output);
      assert.equal(result.files[exampleName], exampleText);
      assert.deepEqual(result.lines.map((l) => l[2]), exampleLines);
      await assert.rejects(page.evaluate(() => window.kond.run({ rules: "vms", files: {} })), /rules must be/);
      await assert.rejects(page.evaluate(() => window.kond.run({ args: ["\u0100"], files: {} })), /one byte/);
      assert.deepEqual(result.sub, { file: "report.src", input: 0, number: 7, outcome: "substituted", text: "  Lines = MAXLINES;",
        entry: 3, after: "  Lines = 60;", definedAt: { file: "report.src", number: 3, input: 0 } });
    });

    await check("names past ASCII are checked as their bytes: a duplicate is refused, distinct names pass", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "", files: { "x": "1\n", "y": "2\n" } }));
      const names = await page.$$(".file-card .file-name");
      await replaceText(page, ".file-card:nth-child(1) .file-name", "é.src");
      await replaceText(page, ".file-card:nth-child(2) .file-name", "é.src");
      assert.equal(names.length, 2);
      await page.click("#run");
      assert.equal(await page.$eval("#request-error", (e) => e.textContent), "two input files are named é.src");
      await replaceText(page, ".file-card:nth-child(2) .file-name", "Ã©.src");
      const state = await stateOf(page);
      assert.deepEqual(Object.keys(state.files), ["\xc3\xa9.src", "\xc3\x83\xc2\xa9.src"]);
      assert.deepEqual(Object.values(state.files), ["1\n", "2\n"]);
    });

    await check("with the keyboard alone a file is opened into a card, which takes its name; focus stays on the cards", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "", files: { "a.src": "a\n" } }));
      await page.focus("#add-file");
      await page.keyboard.press("Enter");
      assert.equal(await page.$$eval(".file-card", (c) => c.length), 2);
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "name of input file 2");
      await page.keyboard.press("Tab");  // line ends
      await page.keyboard.press("Tab");  // Open…
      assert.equal(await page.evaluate(() => document.activeElement.textContent), "Open…");
      const dir = temp("open");
      const file = path.join(dir, "picked.src");
      fs.writeFileSync(file, "#define P 1\r\nP\r\n");
      const choosing = page.waitForFileChooser({ timeout: 10000 });
      await sleep(200);
      await page.keyboard.press("Enter");
      const chooser = await choosing;
      await chooser.accept([file]);
      await page.waitForFunction(() => document.querySelectorAll(".file-card .file-name")[1].value === "picked.src");
      const state = await stateOf(page);
      assert.deepEqual(state.files, { "a.src": "a\n", "picked.src": "#define P 1\r\nP\r\n" });
      fs.rmSync(dir, { recursive: true, force: true });
      await page.click(".file-card:nth-child(1) .remove");
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "name of input file 1");
      assert.equal(await page.evaluate(() => document.activeElement.value), "picked.src");
    });

    await check("several files picked at once and files dropped on the page become cards", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "", files: { "": "" } }));
      const dir = temp("pick");
      const picked = ["one.src", "two.src"].map((n) => {
        fs.writeFileSync(path.join(dir, n), `${n}\n`);
        return path.join(dir, n);
      });
      const choosing = page.waitForFileChooser({ timeout: 10000 });
      await page.click("#open-files");
      await (await choosing).accept(picked);
      await page.waitForFunction(() => document.querySelectorAll(".file-card").length === 2);
      fs.rmSync(dir, { recursive: true, force: true });
      await page.evaluate(() => {
        const data = new DataTransfer();
        data.items.add(new File(["dropped\r"], "drop.src"));
        for (const type of ["dragenter", "dragover", "drop"]) {
          document.body.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
        }
      });
      await page.waitForFunction(() => document.querySelectorAll(".file-card").length === 3);
      assert.deepEqual((await stateOf(page)).files, { "one.src": "one.src\n", "two.src": "two.src\n", "drop.src": "dropped\r" });
      assert.equal(await page.$eval("#drop-zone", (e) => e.hidden), true);
    });

    await check("a thousand files picked at once: a list of rows in sight, each file reachable, editable and removable", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "", files: { "": "" } }));
      const dir = temp("many");
      const count = 1000;
      const name = (n) => `f${String(n).padStart(4, "0")}.src`;
      const picked = Array.from({ length: count }, (_, k) => {
        fs.writeFileSync(path.join(dir, name(k + 1)), `line ${k + 1}\n`);
        return path.join(dir, name(k + 1));
      });
      try {
        // The reads are held after the first batch: the page has split them, and says how far it is.
        await page.evaluate(() => {
          const read = File.prototype.arrayBuffer;
          window.reads = 0;
          window.readsHeld = new Promise((resolve) => (window.releaseReads = resolve));
          File.prototype.arrayBuffer = async function () {
            window.reads += 1;
            if (window.reads > 64) await window.readsHeld;
            return read.call(this);
          };
        });
        const choosing = page.waitForFileChooser({ timeout: 10000 });
        await page.click("#open-files");
        await (await choosing).accept(picked);
        await page.waitForFunction(() => /^Reading 1,000 files: 64 read…$/.test(document.getElementById("pick-note").textContent));
        assert.equal(await page.evaluate(() => window.reads), 128, "one batch read, the next one begun");
        await page.evaluate(() => window.releaseReads());
        await page.waitForFunction((n) => {
          const row = document.querySelector(".file-row");
          return row !== null && row.getAttribute("aria-setsize") === String(n);
        }, { timeout: 30000 }, count);
        assert.equal(await page.$eval("#pick-note", (e) => e.hidden), true);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
      const files = Object.keys((await stateOf(page)).files);
      assert.deepEqual([files[0], files[count - 1]], [name(1), name(count)]);
      const elements = await page.$eval("#file-list", (l) => l.getElementsByTagName("*").length);
      assert.ok(elements < 600, `${elements} elements in the file list`);
      // The first file picked is shown as a card, its row marked; rows say where they stand.
      assert.equal(await page.$eval("#file-list .file-card .file-name", (e) => e.value), name(1));
      assert.deepEqual(await page.$eval(".file-row", (r) => [r.getAttribute("aria-posinset"), r.getAttribute("aria-setsize"),
        r.classList.contains("editing")]), ["1", String(count), true]);
      await page.$eval(".file-rows", (s) => { s.scrollTop = s.scrollHeight; });
      const last = `.file-row[aria-posinset="${count}"]`;
      await page.waitForSelector(last);
      assert.equal(await page.$eval(`${last} .file-name`, (e) => e.value), name(count));
      await page.click(`${last} .edit`);
      assert.equal(await page.$eval("#file-list .file-card .file-name", (e) => e.value), name(count));
      assert.equal(await page.evaluate(() => document.activeElement.closest(".file-card") !== null), true, "focus goes to the card");
      await typeInCard(page, "more\n", { card: "#file-list .file-card" });
      assert.equal((await stateOf(page)).files[name(count)], `line ${count}\nmore\n`);
      // Renaming in the row renames the file.
      await page.$eval(".file-row[aria-posinset=\"1\"] .file-name", (e) => e.scrollIntoView()).catch(() => {});
      await page.$eval(".file-rows", (s) => { s.scrollTop = 0; });
      await page.waitForSelector(".file-row[aria-posinset=\"2\"]");
      await replaceText(page, ".file-row[aria-posinset=\"2\"] .file-name", "renamed.src");
      await page.click(`.file-row[aria-posinset="3"] .remove`);
      const after = Object.keys((await stateOf(page)).files);
      assert.deepEqual([after.length, after[1], after[2]], [count - 1, "renamed.src", name(4)]);
      assert.equal(await page.evaluate(() => document.activeElement.closest(".file-row").getAttribute("aria-posinset")), "3",
        "focus goes to the row that took the removed one's place");
      assert.equal(await page.$eval(".file-rows .rows", (r) => r.style.height), `${(count - 1) * 40}px`);
    });

    await check("Download all gives a zip of the output files, whose UTF-8 names Info-ZIP's unzip and bsdtar unpack right", async () => {
      // é.src as its UTF-8 bytes.
      await page.evaluate(() => window.kond.load({ commandLine: "-E OUT a.src \xc3\xa9.src", files: { "a.src": "a\n", "\xc3\xa9.src": "#define X y\nX\n" } }));
      await clickRun(page);
      const dir = temp("download");
      let downloads = null;
      try {
        downloads = await allowDownloads(page, dir);
        await page.click("#download-all");
        const zip = path.join(dir, "kond-outputs.zip");
        for (let n = 0; n < 100 && !fs.existsSync(zip); n++) await sleep(100);
        const listing = execFileSync("python3", ["-c", "import sys, zipfile, json; z = zipfile.ZipFile(sys.argv[1]); " +
          "assert z.testzip() is None; print(json.dumps({n: z.read(n).decode('latin-1') for n in z.namelist()}))", zip]);
        assert.deepEqual(JSON.parse(listing), { "a.OUT": "a\r\n", "é.OUT": "y\r\n" });
        for (const [tool, unpack] of [["unzip", (to) => ["unzip", ["-q", zip, "-d", to]]], ["bsdtar", (to) => ["bsdtar", ["-xf", zip, "-C", to]]]]) {
          const to = path.join(dir, tool);
          fs.mkdirSync(to);
          const [command, args] = unpack(to);
          execFileSync(command, args, { env: { ...process.env, LC_ALL: "C.UTF-8" } });
          assert.deepEqual(fs.readdirSync(to).sort(), ["a.OUT", "é.OUT"], tool);
          assert.equal(fs.readFileSync(path.join(to, "é.OUT"), "latin1"), "y\r\n", tool);
        }
      } finally {
        await endDownloads(downloads, dir);
      }
    });

    await check("a file's Download gives its bytes; the object URLs of a replaced result are revoked", async () => {
      await page.evaluate(() => {
        const live = new Set();
        window.liveUrls = live;
        const make = URL.createObjectURL;
        const revoke = URL.revokeObjectURL;
        URL.createObjectURL = (blob) => {
          const url = make(blob);
          live.add(url);
          return url;
        };
        URL.revokeObjectURL = (url) => {
          live.delete(url);
          revoke(url);
        };
      });
      await page.evaluate(() => window.kond.load({ commandLine: "-E OUT a.src b.src", files: { "a.src": "a\n", "b.src": "#define X y\nX\n" } }));
      const dir = temp("download");
      let downloads = null;
      try {
        downloads = await allowDownloads(page, dir);
        for (let n = 0; n < 3; n++) {
          await clickRun(page);
          for (const link of await page.$$(".output-file a")) await link.click();
          await page.click("#download-all");
          await page.click("#download-all");
        }
        const file = path.join(dir, "b.OUT");
        for (let n = 0; n < 100 && !fs.existsSync(file); n++) await sleep(100);
        assert.equal(fs.readFileSync(file, "latin1"), "y\r\n");
      } finally {
        await endDownloads(downloads, dir);
      }
      // The last result's two files and its last zip.
      assert.equal(await page.evaluate(() => window.liveUrls.size), 3);
      await page.evaluate(() => window.kond.load({ commandLine: "a.src", files: { "a.src": "a\n" } }));
      await clickRun(page);
      assert.equal(await page.evaluate(() => window.liveUrls.size), 0);
    });

    await check("the copied command line, run in a folder holding the inputs, gives the page's outputs, whatever the standard input", async () => {
      // The answer to the prompt for missing.c names the file to read instead: an ordinary name, one
      // that looks like an option of printf, one with the shell's and printf's own characters, a control byte.
      const answers = ["other.c", "-n", "it's 50%\\d\\n.c", "tab\there.c"];
      let request;
      for (const answer of answers) {
        request = { commandLine: "-D 'A B' -E OUT \"my file.c\" missing.c", stdin: `${answer}\r\n`,
          files: { "my file.c": "#ifdef A B\nno\n#endif\nA B\n", [answer]: "it's\n" } };
        await page.evaluate((r) => window.kond.load(r), request);
        await page.click("#copy-command");
        await page.waitForFunction(() => /copied|below/.test(document.getElementById("share-note").textContent));
        const command = await page.$eval("#share-out", (e) => e.value);
        const result = await page.evaluate(async (r) => {
          const run = await window.kond.run(r);
          return Object.fromEntries(Object.entries(run.files).map(([k, v]) => [k, String.fromCharCode(...v)]));
        }, request);
        const dir = temp("command");
        const bin = temp("bin");
        try {
          fs.symlinkSync(path.resolve(opts.program), path.join(bin, "kond"));
          for (const [name, text] of Object.entries(request.files)) fs.writeFileSync(path.join(dir, name), text, "latin1");
          execFileSync("/bin/sh", ["-c", command], { cwd: dir, env: { ...process.env, PATH: `${bin}:${process.env.PATH}` } });
          const files = Object.fromEntries(fs.readdirSync(dir).map((n) => [n, fs.readFileSync(path.join(dir, n), "latin1")]));
          assert.deepEqual(files, result, command);
          assert.ok("my file.OUT" in files && "missing.OUT" in files, command);
        } finally {
          fs.rmSync(dir, { recursive: true, force: true });
          fs.rmSync(bin, { recursive: true, force: true });
        }
      }
      await page.click("input[name=rules][value=dos]");
      await page.click("#copy-command");
      assert.equal(await page.$eval("#share-out", (e) => e.value), `KOND-DOS ${request.commandLine} <ANSWERS.TXT`);
    });

    const work = {
      commandLine: "-D X a.src b.bin", stdin: "c\r\n", rules: "dos",
      files: { "a.src": "#ifdef X\rx\r#endif\r", "b.bin": "\x00\xff\r\nmixed\nends\r" },
    };
    await check("a copied link opened in a new tab brings the same state back", async () => {
      await page.evaluate((r) => window.kond.load(r), work);
      assert.deepEqual(await stateOf(page), work);
      await page.click("#copy-link");
      await page.waitForFunction(() => document.getElementById("share-out").value.includes("#k1="));
      const link = await page.$eval("#share-out", (e) => e.value);
      assert.equal(link, await page.evaluate(() => window.kond.link()));
      const other = await open(link);
      assert.deepEqual(await stateOf(other), work);
      assert.equal(await other.evaluate(() => location.hash), "", "the fragment is dropped once its state is in the page");
      assert.equal(await other.$$eval(".file-card .preview", (p) => p.length), 1, "b.bin is held as bytes");
      await other.close();
    });

    await check("a link to other work keeps the work it replaces one step back; a cut link says so", async () => {
      await page.waitForFunction(() => Number(document.body.dataset.saved || 0) > 0);
      const other = { commandLine: "b.src", stdin: "", rules: "native", files: { "b.src": "other\n" } };
      const link = await page.evaluate(async (r) => {
        const kept = window.kond.state();
        window.kond.load(r);
        const made = await window.kond.link();
        window.kond.load(kept);
        return made;
      }, other);
      await sleep(500);
      const tab = await open(link);
      assert.deepEqual(await stateOf(tab), other);
      assert.equal(await tab.$eval("#link-note", (e) => e.hidden), false);
      await tab.click("#link-note button");
      assert.deepEqual(await stateOf(tab), work);
      assert.equal(await tab.$eval("#link-note", (e) => e.hidden), true);
      await tab.close();
      const cut = await open(link.slice(0, link.indexOf("#k1=") + 4 + Math.floor((link.length - link.indexOf("#k1=") - 4) / 2)));
      assert.match(await cut.$eval("#request-error", (e) => e.textContent), /could not be read \(it is cut short or damaged/);
      assert.deepEqual(await stateOf(cut), work);
      await cut.close();
    });

    await check("a reload without a link starts from the kept state", async () => {
      await page.waitForFunction(() => Number(document.body.dataset.saved || 0) > 0);
      await sleep(500);
      await page.goto(pageUrl, { waitUntil: "load" });
      await ready(page);
      assert.deepEqual(await stateOf(page), work);
      await page.click("#load-example");
      assert.equal(await page.$eval(".file-card .file-name", (e) => e.value), exampleName);
    });

    await check("only a change of the work is saved, and only what changed; a reload right after an edit keeps it", async () => {
      const saves = () => page.$eval("body", (b) => Number(b.dataset.saved || 0));
      let before = await saves();
      await page.evaluate(() => window.kond.load({ commandLine: "big.src", files: { "big.src": new Uint8Array(3000000).fill(0x61) } }));
      await page.waitForFunction((n) => Number(document.body.dataset.saved || 0) > n, {}, before);
      await page.evaluate(() => {
        window.puts = [];
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (value, key) {
          window.puts.push(key);
          return put.call(this, value, key);
        };
      });
      // A run and changes of the view are not changes of the work.
      await clickRun(page);
      await page.click("#filter input[value=kept]");
      await page.click("#filter input[value=kept]");
      await page.select("#jump-kind", "directive");
      await sleep(800);
      assert.deepEqual(await page.evaluate(() => window.puts), []);
      // An edit of the arguments writes the head alone: the 3 MB file is kept from before.
      before = await saves();
      await replaceText(page, "#args", "-D X big.src");
      await page.waitForFunction((n) => Number(document.body.dataset.saved || 0) > n, {}, before);
      assert.deepEqual(await page.evaluate(() => window.puts), ["head"]);
      // Reloaded at once, before the save's moment has come.
      await page.$eval("#args", (e) => {
        e.value = "-D Y big.src";
        e.dispatchEvent(new Event("input", { bubbles: true }));
      });
      await page.reload({ waitUntil: "load" });
      await ready(page);
      const kept = await page.evaluate(() => {
        const s = window.kond.state();
        return [String.fromCharCode(...s.commandLine.split("").map((c) => c.charCodeAt(0))), s.files["big.src"].length,
          s.files["big.src"].every((b) => b === 0x61)];
      });
      assert.deepEqual(kept, ["-D Y big.src", 3000000, true]);
    });

    await check("a state too large for a link is refused with a word, not cut", async () => {
      await page.evaluate(() => {
        const bytes = new Uint8Array(100000);
        for (let at = 0; at < bytes.length; at += 50000) crypto.getRandomValues(bytes.subarray(at, at + 50000));
        window.kond.load({ commandLine: "r", files: { r: bytes } });
      });
      await page.click("#copy-link");
      await page.waitForFunction(() => /too large for a link/.test(document.getElementById("share-note").textContent));
      assert.equal(await page.$eval("#share-out", (e) => e.hidden), true);
      await assert.rejects(page.evaluate(() => window.kond.link()), /too large/);
      // A state that no packing could fit is refused before anything is packed.
      await page.evaluate(() => {
        window.packers = 0;
        const Packer = window.CompressionStream;
        window.CompressionStream = class extends Packer {
          constructor(...args) {
            super(...args);
            window.packers += 1;
          }
        };
        window.kond.load({ commandLine: "z", files: { z: new Uint8Array(70 * 1024 * 1024) } });
      });
      await assert.rejects(page.evaluate(() => window.kond.link()), /too large for a link.*cannot pack/);
      assert.equal(await page.evaluate(() => window.packers), 0);
      await page.evaluate(() => window.kond.load({ commandLine: "z", files: { z: "" } }));
    });

    await check("when storage refuses, the page says so once and goes on", async () => {
      const refused = await browser.newPage();
      refused.on("pageerror", (e) => problems.push(e.message));
      await refused.evaluateOnNewDocument(() => {
        Object.defineProperty(window, "indexedDB", { get() { throw new DOMException("refused", "SecurityError"); } });
      });
      await refused.goto(pageUrl, { waitUntil: "load" });
      await ready(refused);
      assert.match(await refused.$eval("#storage-note", (e) => e.textContent), /refused to give back the work kept before \(SecurityError: refused/);
      assert.equal(await refused.$eval(".file-card .file-name", (e) => e.value), exampleName);
      await clickRun(refused);
      assert.equal(await refused.$eval("#status", (e) => e.textContent), "Exit status 0");
      assert.equal(await refused.$$eval(".note-box:not([hidden])", (n) => n.length), 1);
      await refused.close();
    });

    await check("a refused save is told once with its cause and size; the next change is kept", async () => {
      const saves = () => page.$eval("body", (b) => Number(b.dataset.saved || 0));
      await page.evaluate(() => window.kond.load({ commandLine: "a.src", files: { "a.src": new Uint8Array(600000).fill(0x61) } }));
      await page.waitForFunction(() => document.getElementById("storage-note").hidden);
      // The browser refuses the next save's first write, once.
      await page.evaluate(() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
          IDBObjectStore.prototype.put = put;
          throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        };
      });
      let before = await saves();
      await replaceText(page, "#args", "-D ONE a.src");
      await page.waitForFunction(() => !document.getElementById("storage-note").hidden);
      assert.match(await page.$eval("#storage-note", (e) => e.textContent),
        /refused to keep the work, 586 kB of input files \(QuotaExceededError: The quota has been exceeded\.[^)]*\).*next change tries again/);
      assert.equal(await saves(), before);
      before = await saves();
      await replaceText(page, "#args", "-D TWO a.src");
      await page.waitForFunction((n) => Number(document.body.dataset.saved || 0) > n, {}, before);
      assert.equal(await page.$eval("#storage-note", (e) => e.textContent), "The work is kept again (586 kB of input files).");
      await page.reload({ waitUntil: "load" });
      await ready(page);
      assert.equal(await page.$eval("#args", (e) => e.value), "-D TWO a.src");
      assert.equal(await page.evaluate(() => window.kond.state().files["a.src"].length), 600000);
    });

    // About 5 MB of input in one file, held as bytes.
    const loadBig = (p) => p.evaluate(() => {
      const line = "  WriteLn('a line of the body with NAME standing in it', Count);\n";
      const parts = ["#define NAME value\n"];
      for (let n = 0; parts.length * line.length < 5e6; n++) parts.push(n % 50 === 0 ? "#ifdef OTHER\n" : n % 50 === 1 ? "#endif\n" : line);
      window.kond.load({ commandLine: "big.src", files: { "big.src": new TextEncoder().encode(parts.join("")) } });
    });

    await check("a 5 MB run: the page answers a click while the worker runs, the DOM stays bounded", async () => {
      await loadBig(page);
      const before = await runs(page);
      const cards = await page.$$eval(".file-card", (c) => c.length);
      await page.evaluate(() => window.holdAnswers.hold());
      await page.click("#run");
      await page.click("#add-file");
      const during = await page.evaluate(() => ({ cards: document.querySelectorAll(".file-card").length,
        running: document.body.dataset.running, progress: document.getElementById("progress").textContent }));
      await page.evaluate(() => window.holdAnswers.release());
      assert.match(during.progress, /^Running…/);
      delete during.progress;
      assert.deepEqual(during, { cards: cards + 1, running: "1" });
      assert.deepEqual(await page.$$eval(".file-card:first-child :is(.file-text, .preview)", (e) => e.map((x) => (x.classList.contains("file-text") ? "file-text" : x.className))),
        ["file-text"], "a 5 MB file is text, in an editor");
      await waitRuns(page, before + 1, 60000);
      assert.equal(await page.$eval("#request-error", (e) => e.hidden), true);
      assert.equal(await page.$eval("#status", (e) => e.textContent), "Exit status 0");
      const count = await page.evaluate(() => window.kond.timing.lines);
      assert.ok(count > 70000, `${count} lines`);
      const nodes = await page.evaluate(() => document.getElementsByTagName("*").length);
      assert.ok(nodes < 5000, `${nodes} elements`);
      await page.evaluate(() => { const p = document.getElementById("input-pane"); p.scrollTop = p.scrollHeight / 2; });
      await page.waitForFunction(() => document.getElementById("output-pane").scrollTop === document.getElementById("input-pane").scrollTop);
      await page.waitForFunction(() => {
        const rows = [...document.querySelectorAll("#output-pane .row[data-line]")].map((r) => Number(r.dataset.line));
        return rows.length > 0 && Math.min(...rows) > 30000;
      });
      // The last line is reached with the keyboard, and it shows inside the pane in both panes.
      await page.focus("#input-pane");
      await page.keyboard.press("End");
      const last = await page.evaluate((n) => {
        const inside = (side) => {
          const row = document.querySelector(`#${side}-pane .row.selected`);
          const pane = document.getElementById(`${side}-pane`).getBoundingClientRect();
          const box = row.getBoundingClientRect();
          return [Number(row.dataset.line), box.top >= pane.top - 1 && box.bottom <= pane.bottom + 1];
        };
        return [inside("input"), inside("output")];
      });
      assert.deepEqual(last, [[count - 1, true], [count - 1, true]]);
    });

    await check("in a list of 600,000 rows the wheel and the scrollbar's steps move by rows, a drag to a place", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "many.src", files: { "many.src": "x\n".repeat(600000) } }));
      await clickRun(page);
      // The line at the pane's top, once the rows are placed.
      const top = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
        const pane = document.getElementById("input-pane").getBoundingClientRect();
        const lines = [...document.querySelectorAll("#input-pane .row[data-line]")]
          .filter((r) => r.getBoundingClientRect().top >= pane.top - 1).map((r) => Number(r.dataset.line));
        resolve(Math.min(...lines));
      }))));
      const box = await page.$eval("#input-pane", (p) => {
        p.scrollIntoView({ block: "center" });
        const r = p.getBoundingClientRect();
        return [r.left + 50, r.top + 50];
      });
      await page.mouse.move(...box);
      const moves = [];
      for (const deltaY of [100, 100, -100]) {
        const before = await top();
        await page.mouse.wheel({ deltaY });
        moves.push((await top()) - before);
      }
      // A notch of 100 pixels moves about four rows of 24, as in any small list.
      assert.ok(moves.every((m, k) => Math.abs(m) >= 3 && Math.abs(m) <= 6 && Math.sign(m) === (k < 2 ? 1 : -1)), `${moves}`);
      // A step of the scrollbar's arrow (40 pixels): two rows.
      const before = await top();
      await page.$eval("#input-pane", (p) => { p.scrollTop += 40; });
      const step = (await top()) - before;
      assert.ok(step >= 1 && step <= 3, `${step}`);
      // A jump to the middle of the scroll range: the middle of the list.
      await page.$eval("#input-pane", (p) => { p.scrollTop = (p.scrollHeight - p.clientHeight) / 2; });
      const middle = await top();
      assert.ok(Math.abs(middle - 300000) < 3000, `${middle}`);
      assert.equal(await page.$eval("#output-pane", (p) => p.scrollTop), await page.$eval("#input-pane", (p) => p.scrollTop));
    });

    await check("line numbers of seven digits fit their column in both panes", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "many.src", files: { "many.src": "x\n".repeat(1100000) } }));
      await clickRun(page);
      await page.focus("#input-pane");
      await page.keyboard.press("End");
      const fits = await page.evaluate(() => ["input", "output"].map((side) => {
        const num = document.querySelector(`#${side}-pane .row.selected .num`);
        const text = document.createRange();
        text.selectNodeContents(num);
        const box = num.getBoundingClientRect();
        const inside = text.getBoundingClientRect();
        return [num.textContent, inside.left >= box.left - 0.5 && inside.right <= box.right + 0.5];
      }));
      assert.deepEqual(fits, [["1100000", true], ["1100000", true]]);
    });

    // [command line, a.src, per entry [shadowed, what the table says], the line written for the last one]
    const sameNames = [
      ["-D X a.src", "#define X 5\nX\n", [[false, ""], [false, " replaces: entry 1 has this name but no value"]], "5"],
      ["a.src", "#define X 5\n#define X 6\nX\n",
        [[false, ""], [true, " shadowed: entry 1 has this name and a value, and keeps replacing it"]], "5"],
      ["-D X -D X a.src", "X\n", [[false, ""], [false, " no value, as entry 1 of this name: nothing replaces it yet"]], "X"],
      ["a.src", "#define X\n#define X 1\n#define X 2\nX\n", [[false, ""], [false, " replaces: entry 1 has this name but no value"],
        [true, " shadowed: entry 2 has this name and a value, and keeps replacing it"]], "1"],
      ["-D A -D B a.src", "#define A 2\nA B\n", [[false, ""], [false, ""], [false, " replaces: entry 1 has this name but no value"]], "2 B"],
    ];
    await check("a name defined again: the definition table marks the entry that replaces, as the run did", async () => {
      for (const [commandLine, text, entries, written] of sameNames) {
        await page.evaluate((c, t) => window.kond.load({ commandLine: c, files: { "a.src": t } }), commandLine, text);
        await clickRun(page);
        const rows = await page.$$eval("table.defines tr[data-entry]", (r) => r.map((x) => [x.classList.contains("shadowed"),
          x.querySelector(".same-name") ? x.querySelector(".same-name").textContent : ""]));
        assert.deepEqual(rows, entries, commandLine);
        const output = await page.$eval(".output-file pre", (e) => e.textContent);
        assert.equal(output.split("CRLF\n").at(-2), written, commandLine);
      }
    });

    await check("bytes that are not UTF-8 show as their values; UTF-8 shows as text", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "a.src", files: { "a.src": "\xc3(\xc3\xa9\xed\xa0\x80\xf0\x9f\x98\x80\xff\n" } }));
      await clickRun(page);
      const pre = await page.$eval(".output-file pre", (e) => [e.textContent, [...e.querySelectorAll(".mark")].map((m) => m.textContent)]);
      assert.deepEqual(pre, ["C3(éEDA080😀FFCRLF\n", ["C3", "ED", "A0", "80", "FF", "CR", "LF"]]);
    });

    await check("line view rows say where they stand in the whole list", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "a.src", files: { "a.src": "x\n".repeat(5000) } }));
      await clickRun(page);
      const first = await page.$eval("#input-pane .row[data-line]", (r) => [r.getAttribute("aria-posinset"), r.getAttribute("aria-setsize")]);
      assert.deepEqual(first, ["2", "5001"], "the heading is the first");
      await page.focus("#input-pane");
      await page.keyboard.press("End");
      assert.deepEqual(await page.$eval("#input-pane .row.selected", (r) => r.getAttribute("aria-posinset")), "5001");
    });

    await check("past a hundred output files they are rows in sight, and Show puts one file's card above them", async () => {
      const files = Object.fromEntries(Array.from({ length: 150 }, (_, k) => [`f${k + 1}.src`, `line ${k + 1}\n`]));
      await page.evaluate((f) => window.kond.load({ commandLine: Object.keys(f).join(" "), files: f }), files);
      await clickRun(page);
      const cards = () => page.$$eval(".output-file", (c) => c.map((e) => [e.dataset.name, e.querySelector("pre").textContent]));
      assert.deepEqual(await cards(), [["f1.PAS", "line 1CRLF\n"]]);
      const first = await page.$eval(".output-row", (r) => [r.getAttribute("aria-posinset"), r.getAttribute("aria-setsize"), r.querySelector(".output-name").textContent]);
      assert.deepEqual(first, ["1", "150", "f1.PAS"]);
      assert.ok(await page.$$eval(".output-row", (r) => r.length) < 150, "only the rows in sight are in the page");
      await page.$eval(".output-rows", (s) => { s.scrollTop = s.scrollHeight; });
      await page.waitForSelector(".output-row[aria-posinset=\"150\"]");
      await page.click(".output-row[aria-posinset=\"150\"] button");
      assert.deepEqual(await cards(), [["f150.PAS", "line 150CRLF\n"]]);
      assert.equal(await page.$eval(".output-row.chosen .output-name", (e) => e.textContent), "f150.PAS");
      await axe(page, "with the output files as rows");
    });

    await check("several inputs: each heading stands before its lines, with all kinds shown and with a filter", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "a.c e.c b.c",
        files: { "a.c": "x1\r\n#define Q 1\r\n", "e.c": "", "b.c": "#ifdef Q\r\ny1\r\n#endif\r\nQ\r\n" } }));
      await clickRun(page);
      const rows = () => page.$$eval("#input-pane .row", (list) => list.sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
        .map((r) => (r.classList.contains("heading") ? r.textContent : r.querySelector(".text").textContent)));
      assert.deepEqual(await rows(), ["a.c: 2 lines", "x1", "#define Q 1", "e.c: 1 line", "", "b.c: 4 lines", "#ifdef Q", "y1", "#endif", "Q"]);
      await page.click("#filter input[value=directive]");
      assert.deepEqual(await rows(), ["a.c: 2 lines", "x1", "e.c: 1 line", "", "b.c: 4 lines", "y1", "Q"]);
      await page.click("#filter input[value=directive]");
      await page.focus("#input-pane");
      await page.keyboard.press("End");
      assert.equal(await page.$eval("#input-pane .row.selected .text", (r) => r.textContent), "Q");
    });

    await check("an input a 0x1A byte ended says where and that the rest was not read; the byte shows as a mark in every view", async () => {
      const file = "a\r\n\x1a\r\nb\r\n#define Q 1\r\nQ\r\n";
      const dir = temp("stop");
      fs.writeFileSync(path.join(dir, "s.src"), file, "latin1");
      const native = nativeOutput(opts.program, path.join(dir, "s.src"), ["s.src"], "s.PAS");
      fs.rmSync(dir, { recursive: true, force: true });
      await page.evaluate((f) => window.kond.load({ commandLine: "s.src", files: { "s.src": f } }), file);
      assert.equal(await cardText(page), "a\n\x1a\nb\n#define Q 1\nQ\n");
      assert.deepEqual(await page.$$eval(".file-card .file-text .mark", (m) => m.map((e) => e.textContent)), ["1A"], "the byte is a mark in the editor");
      await clickRun(page);
      assert.equal(await page.$eval(".output-file pre", (e) => e.textContent), shown(native.output));
      const rows = await page.$$eval("#input-pane .row", (list) => list.sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
        .map((r) => r.textContent));
      assert.deepEqual(rows, ["s.src: 1 line, then a 0x1A byte ended the input", "1kepta"]);
      const note = () => page.$eval("#stopped-note", (e) => (e.hidden ? "" : e.textContent));
      assert.equal(await note(), "s.src: a 0x1A byte after line 1 ended the input; the rest of the file (21 bytes) was not read.");
      // Text typed around the byte keeps it; by the DOS rules a 0x1A inside a line ends it there.
      await page.evaluate(() => window.kond.load({ commandLine: "s.src", files: { "s.src": "b\x1ac\r\n" } }));
      await page.focus(editorOf(".file-card"));
      await page.keyboard.type("a");
      await page.keyboard.press("End");
      await page.keyboard.type("d\nef");
      assert.equal((await stateOf(page)).files["s.src"], "ab\x1acd\r\nef\r\n");
      await clickRun(page);
      const mark = await page.$eval("#input-pane .row[data-line] .text", (e) => [e.textContent, [...e.querySelectorAll(".mark")].map((m) => m.textContent)]);
      assert.deepEqual(mark, ["ab1Acd", ["1A"]]);
      await page.click("input[name=rules][value=dos]");
      await clickRun(page);
      assert.equal(await page.$eval("#input-pane .row.heading", (e) => e.textContent), "s.src: 1 line, then a 0x1A byte ended the input");
      assert.equal(await note(), "s.src: a 0x1A byte after line 1 ended the input; the rest of the file (8 bytes) was not read.");
      // Read to its last byte: no note.
      await page.click("input[name=rules][value=native]");
      await clickRun(page);
      assert.equal(await note(), "");
    });

    await check("a card held as bytes names the reason: not UTF-8, too large (with the size and the limit), mixed line ends", async () => {
      const dir = temp("why");
      const latin1 = (size) => Buffer.from(Array.from({ length: size }, (_, i) => (i % 64 === 63 ? 0x0a : i === 1 ? 0x1a : i % 3 ? 0x61 : 0xe9)));
      const files = [
        ["small.src", latin1(4096), "Not UTF-8, so not held as text"],
        ["large.src", latin1(40960), "Not UTF-8, so not held as text"],
        ["big.src", Buffer.alloc(16 * 1024 * 1024 + 1, 0x61), "Too large to edit here (16,777,217 bytes; the editor takes at most 16,777,216 bytes)"],
        ["mixed.src", Buffer.from("a\r\nb\n"), "More than one kind of line end (the editor holds one kind)"],
      ];
      for (const [name, bytes] of files) fs.writeFileSync(path.join(dir, name), bytes);
      await page.evaluate(() => window.kond.load({ commandLine: "", files: { "": "" } }));
      const choosing = page.waitForFileChooser({ timeout: 10000 });
      await page.click("#open-files");
      await (await choosing).accept(files.map(([name]) => path.join(dir, name)));
      await page.waitForFunction((n) => document.querySelectorAll(".file-card .held-why").length === n, {}, files.length);
      fs.rmSync(dir, { recursive: true, force: true });
      const notes = await page.$$eval(".file-card", (cards) => cards.map((c) => [c.querySelector(".file-name").value,
        c.querySelector(".held-why").textContent.replace(/: its bytes.*/, "")]));
      assert.deepEqual(notes, files.map(([name, , why]) => [name, why]));
      const preview = await page.$eval(".file-card .preview", (e) => [...e.querySelectorAll(".mark")].slice(0, 3).map((m) => m.textContent));
      assert.deepEqual(preview, ["E9", "1A", "E9"]);
    });

    await check("above 50 MB of input the page says what a run will take before it runs", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "z", files: { z: new Uint8Array(60 * 1024 * 1024) } }));
      assert.match(await page.$eval("#size-note", (e) => (e.hidden ? "" : e.textContent)), /^These inputs hold 60 MB\. A run of them takes about 480 MB/);
      await page.evaluate(() => window.kond.load({ commandLine: "z", files: { z: "small" } }));
      assert.equal(await page.$eval("#size-note", (e) => e.hidden), true);
    });

    await check("Stop ends a run; the next run works", async () => {
      await loadBig(page);
      const before = await runs(page);
      await page.evaluate(() => window.holdAnswers.hold());
      await page.click("#run");
      await page.focus("#stop");
      await page.keyboard.press("Enter");
      await waitRuns(page, before + 1);
      await page.evaluate(() => window.holdAnswers.release());
      assert.match(await page.$eval("#progress", (e) => e.textContent), /^Stopped.*the one of the run before/);
      assert.equal(await page.$eval("#stale-note", (e) => e.hidden), false, "the result on show is said to be old");
      assert.equal(await page.evaluate(() => document.activeElement.id), "run", "focus goes from Stop to Run");
      await page.evaluate((text) => window.kond.load({ commandLine: "-D DEBUG report.src", files: { "report.src": text } }), exampleText);
      await clickRun(page);
      assert.equal(await page.$eval(".output-file pre", (e) => e.textContent), shown(expected.output));
      assert.equal(await page.$eval("#stale-note", (e) => e.hidden), true);
    });

    await check("on a 390 × 844 screen a tapped line's details come into view, and every target is 24 px at least", async () => {
      const phone = await open(pageUrl, { width: 390, height: 844, isMobile: true, hasTouch: true });
      await phone.evaluate((text) => window.kond.load({ commandLine: "-D DEBUG report.src", files: { "report.src": text } }), exampleText);
      await clickRun(phone);
      // What the analysis draws in the editor may change its height: the page is measured after it.
      await phone.waitForFunction(() => document.body.dataset.analysed && document.body.dataset.analysed === document.body.dataset.analysing);
      // The panes end at the bottom of the screen: the details, below them, are out of sight.
      await phone.$eval("#line-view", (e) => e.scrollIntoView({ block: "end" }));
      const inSight = (selector) => phone.$eval(selector, (e) => {
        const box = e.getBoundingClientRect();
        return box.top >= 0 && box.bottom <= window.innerHeight;
      });
      assert.equal(await inSight("#details-title"), false);
      // The line view draws the rows in sight anew as it settles: a row found in sight may be replaced
      // before the tap reaches it, and is then looked for again.
      for (let attempt = 1; ; attempt++) {
        const row = await phone.$$eval("#input-pane .row[data-line]", (rows) => rows.map((r) => [r.dataset.line, r.getBoundingClientRect()])
          .filter(([, b]) => b.top > 0 && b.bottom < window.innerHeight).map(([line]) => line).at(-1));
        try {
          await phone.tap(`#input-pane .row[data-line="${row}"]`);
          break;
        } catch (e) {
          if (attempt === 10 || !/not clickable|No element found/.test(e.message)) throw e;
          await sleep(200);
        }
      }
      await phone.waitForFunction(() => /^Line /.test(document.querySelector("#details-body .where").textContent));
      await sleep(300);
      assert.equal(await inSight("#details-title"), true, "the details' title");
      assert.equal(await inSight("#details-body .where"), true, "the line's place");
      for (const p of [phone, page]) {
        const small = await p.evaluate(() => [...document.querySelectorAll("button, a[href], input:not([type=hidden]), select, summary, [role=option]")]
          .filter((e) => e.getClientRects().length > 0 && !e.closest("[hidden]") && getComputedStyle(e).visibility !== "hidden")
          .map((e) => [e.id || e.className || e.tagName, e.getBoundingClientRect()])
          .filter(([, b]) => b.width > 0 && (b.width < 24 || b.height < 24))
          .map(([what, b]) => `${what} ${Math.round(b.width)}×${Math.round(b.height)}`));
        assert.deepEqual(small, [], p === phone ? "at 390 × 844" : "at 1280 × 800");
      }
      await phone.close();
    });

    await check("a run that ended at a prompt is not shown as one that wrote everything; a refused run says the result is the last one's", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "missing.src", files: { "a.src": "a\n" } }));
      await clickRun(page);
      const badge = () => page.$eval("#status", (e) => [e.textContent, e.className, getComputedStyle(e).backgroundColor]);
      const prompt = await badge();
      assert.match(prompt[0], /^Exit status 0: the input file cannot be opened, and the prompt for another name gets no answer/);
      await page.evaluate(() => window.kond.load({ commandLine: "a.src", files: { "a.src": "a\n" } }));
      await clickRun(page);
      const wrote = await badge();
      assert.deepEqual([wrote[0], wrote[1]], ["Exit status 0", "status ok"]);
      assert.notEqual(prompt[2], wrote[2], "the prompt's badge is not in the colour of a run that wrote everything");
      assert.equal(prompt[1], "status ended");
      // One name too long for the command line: refused before it runs, the result on show is the last one's.
      const room = await page.evaluate(async () => (await window.kond.run({ args: [], files: {} })).limits.commandRoom);
      await page.evaluate((n) => window.kond.load({ commandLine: "x".repeat(n), files: { "a.src": "a\n" } }), room);
      const before = await runs(page);
      await page.click("#run");
      await waitRuns(page, before + 1);
      assert.match(await page.$eval("#request-error", (e) => e.textContent), /too long.*The result below is the one of the run before\./);
      assert.equal(await page.$eval("#stale-note", (e) => [e.hidden, e.textContent].join(" ")),
        "false This is the result of the run before: the last run was refused before it began.");
      await page.evaluate(() => window.kond.load({ commandLine: "a.src", files: { "a.src": "a\n" } }));
      await clickRun(page);
      assert.equal(await page.$eval("#stale-note", (e) => e.hidden), true);
    });

    await check("on a 390 px screen the page keeps its width after a run, in dark mode too", async () => {
      const phone = await open(pageUrl, { width: 390, height: 844, isMobile: true });
      await phone.evaluate((text) => window.kond.load({ commandLine: "-D DEBUG report.src", files: { "report.src": text } }), exampleText);
      await clickRun(phone);
      assert.equal(await phone.evaluate(() => document.documentElement.scrollWidth), 390);
      await phone.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
      assert.equal(await phone.evaluate(() => document.documentElement.scrollWidth), 390);
      await phone.close();
    });

    await check("the builder escapes </SCRIPT and <!-- in any case: such an example still shows", async () => {
      const dir = temp("build");
      try {
        const example = path.join(dir, "tricky.src");
        const text = "a </SCRIPT> b\n<!-- c\n</script d\n<ScRiPt>\n";
        fs.writeFileSync(example, text);
        const web = path.dirname(path.resolve(opts.page));
        const built = path.join(dir, "index.html");
        execFileSync("python3", [path.join(__dirname, "..", "..", "web", "build_page.py"), "--native", path.join(web, "kond.wasm"),
          "--dos", path.join(web, "kond-dos.wasm"), "--example", example, "--out", built]);
        const other = await browser.newPage();
        other.on("pageerror", (e) => problems.push(e.message));
        // A fresh origin's storage is shared by file pages: start from the example, not the kept state.
        await other.evaluateOnNewDocument(() => {
          Object.defineProperty(window, "indexedDB", { get() { throw new DOMException("off", "SecurityError"); } });
        });
        await other.goto(pathToFileURL(built).href, { waitUntil: "load" });
        await ready(other);
        assert.equal(await other.$eval(".file-card .file-name", (e) => e.value), "tricky.src");
        assert.equal(await cardText(other), text);
        await other.close();
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });

    await check("what kond.load puts in while the page starts stays; the kept work is one step back", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "-D K k.src", files: { "k.src": "kept\n" } }));
      await page.waitForFunction(() => Number(document.body.dataset.saved || 0) > 0);
      await sleep(800);
      const early = await browser.newPage();
      early.on("pageerror", (e) => problems.push(e.message));
      // kond.load at once, when the page's script has made window.kond and started, before the kept
      // work (in this browser's storage) has been read back.
      await early.evaluateOnNewDocument(() => {
        let kond;
        Object.defineProperty(window, "kond", {
          configurable: true,
          get: () => kond,
          set(value) {
            kond = value;
            queueMicrotask(() => kond.load({ commandLine: "-D X t.src", files: { "t.src": "X\n" } }));
          },
        });
      });
      await early.goto(pageUrl, { waitUntil: "load" });
      await ready(early);
      await sleep(1000);
      const fields = () => early.evaluate(() => [document.getElementById("args").value,
        [...document.querySelectorAll(".file-card .file-name")].map((e) => e.value)]);
      assert.deepEqual(await fields(), ["-D X t.src", ["t.src"]]);
      assert.match(await early.$eval("#link-note", (e) => (e.hidden ? "" : e.textContent)), /^This is the work put in while the page started\. The work this browser kept before is one step back/);
      await early.click("#link-note button");
      assert.deepEqual(await fields(), ["-D K k.src", ["k.src"]]);
      await early.close();
    });

    // The editor of each card: what the analysis draws on it while the work is typed, the names that
    // lead to their #define, the examples, undo and Escape.
    const ed = await open(pageUrl);
    await ed.bringToFront();
    const putExample = async (key) => {
      await ed.select("#example-pick", key);
      await ed.click("#load-example");
      await ed.waitForFunction((k) => document.getElementById("undo-note").textContent.includes("example"), {}, key);
    };
    // The lines of each card's editor that the analysis marked: [{card, line, classes, text, notes, values}].
    const marked = () => ed.$$eval(".file-card .file-text", (editors) => editors.flatMap((e) => {
      const view = e.kondView;
      const card = e.closest(".file-card").querySelector(".file-name").value;
      return [...e.querySelectorAll(".cm-line")].map((l) => ({ card, line: view.state.doc.lineAt(view.posAtDOM(l)).number,
        classes: [...l.classList].filter((c) => c.startsWith("kond-")).sort(), text: view.state.doc.lineAt(view.posAtDOM(l)).text,
        notes: [...l.querySelectorAll(".kond-warning-text, .kond-note-text")].map((w) => w.textContent),
        values: [...l.querySelectorAll(".kond-value")].map((w) => w.textContent),
        dropped: [...l.querySelectorAll(".kond-dropped")].map((d) => d.textContent).join("") }))
        .filter((l) => l.classes.length || l.notes.length || l.values.length || l.dropped);
    }));
    const waitMarked = (test, what) => ed.waitForFunction(test, { timeout: 10000 }).catch(async () => {
      throw new Error(`${what}; the editors show ${JSON.stringify(await marked())} (analysis: ${JSON.stringify(await ed.$eval("body", (b) => ({ ...b.dataset })))})`);
    });
    // Where the selection of the focused card's editor stands: [card, line].
    const selected = () => ed.evaluate(() => {
      const e = document.activeElement.closest(".file-text");
      if (!e) return null;
      const view = e.kondView;
      return [e.closest(".file-card").querySelector(".file-name").value, view.state.doc.lineAt(view.state.selection.main.from).number];
    });

    await check("typed into a card, without Run: a left-out line fades, a warning stands on its line, directives are coloured", async () => {
      await putExample("report");
      const ran = await runs(ed);
      await typeInCard(ed, "#ifdef NEVER\nfaded here\n#endif\n#endif\n");
      await waitMarked(() => [...document.querySelectorAll(".cm-line.kond-left-out")].some((l) => l.textContent === "faded here")
        && document.querySelector(".kond-warning-text"), "no faded line and warning");
      const lines = await marked();
      const at = (n) => lines.find((l) => l.line === n) || { classes: [], notes: [], values: [] };
      assert.deepEqual(at(22).classes, ["kond-left-out"], "the line typed in a region that does not hold");
      assert.deepEqual(at(17).classes, ["kond-left-out"], "the report's own left-out line");
      assert.deepEqual([at(21).classes, at(23).classes], [["kond-directive"], ["kond-directive"]]);
      assert.deepEqual([at(24).text, at(24).classes, at(24).notes], ["#endif", ["kond-directive", "kond-warning-line"], ["⚠ This #endif has no region to end."]]);
      assert.deepEqual(lines.filter((l) => l.notes.length).map((l) => l.line), [24], "the warning on its line alone");
      assert.deepEqual([at(7).values, at(8).values], [["→ 60"], ["→ 'Monthly report, version ' + '1.4'"]]);
      assert.equal(await runs(ed), ran, "no run was made");
      await axe(ed, "with faded lines and a warning in an editor");
      await ed.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
      await axe(ed, "with faded lines and a warning in an editor, in dark mode");
      await ed.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
    });

    await check("a click on a value, Ctrl+click or F12 on a replaced name goes to its #define, in whichever card", async () => {
      await putExample("report");
      await waitMarked(() => document.querySelectorAll(".kond-value").length === 2, "no values");
      await ed.click(".kond-value");
      assert.deepEqual(await selected(), ["report.src", 3], "MAXLINES's value leads to its #define");
      // F12 with the cursor on PAGEHEAD (line 8).
      await ed.evaluate(() => {
        const view = document.querySelector(".file-text").kondView;
        const line = view.state.doc.line(8);
        view.dispatch({ selection: { anchor: line.from + line.text.indexOf("PAGEHEAD") + 2 } });
        view.focus();
      });
      await ed.keyboard.press("F12");
      assert.deepEqual(await selected(), ["report.src", 4]);
      await ed.keyboard.down("Control");
      await ed.click(".kond-replaced");
      await ed.keyboard.up("Control");
      assert.deepEqual(await selected(), ["report.src", 3]);
      // A name of one card defined in another.
      await putExample("units");
      await waitMarked(() => [...document.querySelectorAll(".kond-value")].some((v) => v.textContent === "→ 'Accounts'"), "no value in main.src");
      await ed.$$eval(".kond-value", (values) => values.find((v) => v.textContent === "→ 'Accounts'").dispatchEvent(
        new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 })));
      assert.deepEqual(await selected(), ["consts.src", 3], "TITLE in main.src leads to consts.src");
    });

    await check("each example, picked from the list, runs as the program runs it and shows its one thing in its card", async () => {
      const keys = await ed.$$eval("#example-pick option", (o) => o.map((x) => x.value));
      // What each example shows in its editors, beside the run.
      const shows = {
        "report": (lines) => lines.some((l) => l.line === 17 && l.classes.includes("kond-left-out")),
        "units": (lines) => lines.some((l) => l.card === "main.src" && l.values.includes("→ 'Accounts'"))
          && lines.some((l) => l.card === "users.src" && l.values.includes("→ 64")),
        "define-after-d": (lines) => lines.some((l) => l.line === 2 && l.notes.some((n) => /WIDTH is defined a second time: entry 1 \(-D, argument 2\) comes first but has no value, so this entry replaces WIDTH/.test(n)))
          && lines.some((l) => l.values.includes("→ 80")),
        "dos": (lines) => lines.some((l) => l.text === "After the 0x1A byte: never read." && l.classes.includes("kond-left-out")),
        // The part past what KOND reads is faded: the line's length less the bytes read.
        "long-line": (lines) => lines.some((l) => l.line === 3 && l.notes.some((n) => {
          const said = /This line is (\d+) bytes long: KOND reads its first (\d+) bytes/.exec(n);
          return said && l.text.length === Number(said[1]) && l.dropped === l.text.slice(Number(said[2]));
        })),
      };
      assert.deepEqual(keys, Object.keys(shows));
      for (const key of keys) {
        await putExample(key);
        const state = await stateOf(ed);
        await ed.waitForFunction(() => document.querySelector(".kond-left-out, .kond-value, .kond-warning-text"));
        let lines = [];
        for (let tries = 0; tries < 50 && !shows[key](lines); tries++) {
          lines = await marked();
          if (!shows[key](lines)) await sleep(100);
        }
        assert.ok(shows[key](lines), `${key}: ${JSON.stringify(lines)}`);
        await clickRun(ed);
        assert.equal(await ed.$eval("#status", (e) => e.textContent), "Exit status 0", key);
        const outputs = await ed.$$eval(".output-file", (c) => c.map((e) => [e.dataset.name, e.querySelector("pre").textContent]));
        if (state.rules === "dos") {
          await ed.waitForFunction(() => /^dos\.src: a 0x1A byte after line 5 ended the input/.test(document.getElementById("stopped-note").textContent))
            .catch(async () => assert.fail(`the note says ${await ed.$eval("#stopped-note", (e) => e.textContent)}`));
          continue;
        }
        // The program itself, on the same files and arguments.
        const dir = temp("example");
        try {
          for (const [name, bytes] of Object.entries(state.files)) fs.writeFileSync(path.join(dir, name), bytes, "latin1");
          const stdout = execFileSync(path.resolve(opts.program), state.commandLine.split(" "), { cwd: dir, input: "" }).toString("latin1");
          const written = fs.readdirSync(dir).filter((n) => !(n in state.files)).sort();
          assert.deepEqual(outputs.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)),
            written.map((n) => [n, shown(fs.readFileSync(path.join(dir, n), "latin1"))]), key);
          assert.equal(await ed.$eval("#stdout", (e) => e.textContent), stdout === "" ? "(nothing)" : shown(stdout), key);
        } finally {
          fs.rmSync(dir, { recursive: true, force: true });
        }
        await axe(ed, `with the example ${key}`);
      }
    });

    await check("a Remove and an example are undone by Undo and by Ctrl+Z; once something is typed Ctrl+Z is the typing's", async () => {
      await putExample("units");
      const units = await stateOf(ed);
      const names = () => ed.$$eval(".file-card .file-name", (n) => n.map((e) => e.value));
      await ed.click('[aria-label="Remove input file 2"]');
      assert.deepEqual(await names(), ["consts.src", "main.src"]);
      assert.match(await ed.$eval("#undo-note", (e) => e.textContent), /^Input file 2 \(users.src\) was removed\. Undo$/);
      await axe(ed, "with the note of a Remove");
      await ed.keyboard.down("Control");
      await ed.keyboard.press("z");
      await ed.keyboard.up("Control");
      assert.deepEqual(await stateOf(ed), units, "Ctrl+Z puts the card back");
      assert.match(await ed.$eval("#undo-note", (e) => e.textContent), /^Undone: Input file 2 \(users\.src\) was removed\. Before that: The example/);
      await ed.click('[aria-label="Remove input file 3"]');
      await ed.click("#undo-note .undo");
      assert.deepEqual(await stateOf(ed), units, "Undo puts the card back");
      // An example in place of the work.
      await putExample("report");
      assert.match(await ed.$eval("#undo-note", (e) => e.textContent), /^The example “The report” took the place of the work \(3 input files, the arguments and the rules\)\. Undo$/);
      await ed.click("#undo-note .undo");
      assert.deepEqual(await stateOf(ed), units, "Undo puts the work back");
      await putExample("dos");
      await ed.focus("#run");
      await ed.keyboard.down("Control");
      await ed.keyboard.press("z");
      await ed.keyboard.up("Control");
      assert.deepEqual(await stateOf(ed), units, "Ctrl+Z puts the work back");
      // Typed since: Ctrl+Z undoes the typing, not the example.
      await putExample("report");
      const report = await stateOf(ed);
      await typeInCard(ed, "typed");
      assert.notDeepEqual(await stateOf(ed), report);
      await ed.keyboard.down("Control");
      await ed.keyboard.press("z");
      await ed.keyboard.up("Control");
      assert.deepEqual(await stateOf(ed), report, "Ctrl+Z undid the typing and nothing else");
    });

    await check("of many cards the first have editors at once, the others as they come into sight, with the analysis", async () => {
      await ed.evaluate(() => {
        const files = {};
        for (let k = 1; k <= 60; k++) files[`f${k}.src`] = `#ifdef X${k}\nout ${k}\n#endif\nin ${k}\n`;
        window.kond.load({ commandLine: Object.keys(files).join(" "), files });
      });
      const last = ".file-card:nth-child(60)";
      // The analysis of the work as loaded is in: the card scrolled to is analysed once it is in sight.
      await ed.waitForFunction(() => document.body.dataset.analysed === document.body.dataset.analysing
        && document.querySelector(".kond-left-out"));
      assert.equal(await ed.$$eval(".file-card .cm-editor", (e) => e.length) < 60, true, "not every editor at once");
      assert.deepEqual(await ed.$eval(`${last} .file-text`, (e) => [e.tagName, e.textContent]), ["PRE", "#ifdef X60\nout 60\n#endif\nin 60\n"]);
      await ed.$eval(last, (e) => e.scrollIntoView());
      await ed.waitForFunction((card) => [...document.querySelectorAll(`${card} .cm-line.kond-left-out`)].some((l) => l.textContent === "out 60"),
        { timeout: 10000 }, last);
      assert.equal(await ed.$eval(`${last} .cm-content`, (e) => e.getAttribute("aria-label")), "text of input file 60");
      await axe(ed, "with many cards");
    });

    await check("a reload shows what the kept work does in its editors, before any change", async () => {
      const saved = await ed.$eval("body", (b) => Number(b.dataset.saved || 0));
      await putExample("define-after-d");
      await ed.waitForFunction((n) => Number(document.body.dataset.saved || 0) > n, {}, saved);
      await ed.reload({ waitUntil: "load" });
      await ready(ed);
      assert.equal(await cardText(ed), "program Flags;\n#define WIDTH 80\n#ifdef WIDTH\nconst Columns = WIDTH;\n#endif\nbegin\nend.\n");
      await waitMarked(() => [...document.querySelectorAll(".kond-value")].some((v) => v.textContent === "→ 80"), "no value after the reload");
    });

    await check("Escape stops a run under way; the next run works", async () => {
      await putExample("report");
      const before = await runs(ed);
      await ed.evaluate(() => window.holdAnswers.hold());
      await ed.click("#run");
      assert.equal(await ed.$eval("body", (b) => b.dataset.running), "1");
      await ed.keyboard.press("Escape");
      await waitRuns(ed, before + 1);
      await ed.evaluate(() => window.holdAnswers.release());
      assert.match(await ed.$eval("#progress", (e) => e.textContent), /^Stopped: the run was ended before it finished/);
      assert.equal(await ed.$eval("body", (b) => b.dataset.running), "0");
      await clickRun(ed);
      assert.equal(await ed.$eval("#status", (e) => e.textContent), "Exit status 0");
    });
    await ed.close();

    await check("no script error on the page", async () => assert.deepEqual(problems, []));
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
    for (const dir of downloadFolders) fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${passed} passed, 0 failed`);
}

run(main, () => passed);
