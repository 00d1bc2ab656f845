// The playground in a real browser: the installed chromium, headless, driven by puppeteer-core (which
// never downloads a browser of its own). Opens build/web/index.html from a file, fills the fields as a
// person would, clicks Run and checks what the page shows against the native program's own output.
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

function options() {
  const opts = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) opts[argv[i].replace(/^--/, "")] = argv[i + 1];
  for (const needed of ["page", "program", "example", "screenshot"]) {
    if (!opts[needed]) throw new Error(`--${needed} is needed`);
  }
  return opts;
}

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

// What the native program writes for the example with these arguments.
function nativeOutput(program, example, args, output) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kond-browser-"));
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

async function replaceText(page, selector, text) {
  await page.click(selector, { clickCount: 3 });
  await page.$eval(selector, (e) => e.select && e.select());
  await page.keyboard.press("Backspace");
  await page.type(selector, text);
}

async function clickRun(page) {
  const before = await page.$eval("body", (b) => Number(b.dataset.runs || 0));
  await page.click("#run");
  await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, { timeout: 20000 }, before);
}

async function lineView(page) {
  return page.$$eval("#line-view tr.line", (rows) => rows.map((r) => ({
    number: Number(r.dataset.number),
    outcome: r.dataset.outcome,
    text: r.querySelector("td.source").textContent,
    note: r.querySelector("td.outcome").textContent,
  })));
}

async function main() {
  const opts = options();
  const exampleName = path.basename(opts.example);
  const exampleText = fs.readFileSync(opts.example, "latin1");
  const exampleLines = exampleText.replace(/\n$/, "").split("\n");
  const outputName = exampleName.replace(/\..*$/, "") + ".PAS";
  const expected = nativeOutput(opts.program, opts.example, ["-D", "DEBUG", exampleName], outputName);

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kond-chromium-"));
  const args = ["--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-gpu"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, userDataDir: profile, args,
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    const problems = [];
    page.on("pageerror", (e) => problems.push(e.message));
    page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
    await page.goto(pathToFileURL(path.resolve(opts.page)).href, { waitUntil: "load" });

    await check("the page loads with one input file and a Run button", async () => {
      assert.equal(await page.$$eval(".file-card", (c) => c.length), 1);
      assert.ok(await page.$("#run"));
    });

    // A person types the example in, names it, chooses LF line ends and types the arguments.
    await replaceText(page, ".file-card .file-name", exampleName);
    await page.$eval(".file-card .file-text", (t) => { t.value = ""; });
    await page.type(".file-card .file-text", exampleText);
    await page.select(".file-card .line-ends", "lf");
    await replaceText(page, "#args", `-D DEBUG ${exampleName}`);
    await page.click("input[name=rules][value=native]");
    await clickRun(page);

    await check("exit status 0 and nothing on standard output, as the native program", async () => {
      assert.equal(await page.$eval("#status", (e) => e.textContent), "Exit status 0");
      assert.equal(expected.stdout, "");
      assert.equal(await page.$eval("#stdout", (e) => e.textContent), "(nothing)");
    });

    await check(`${outputName} shows the native program's bytes with its CR LF line ends`, async () => {
      const names = await page.$$eval(".output-file", (c) => c.map((e) => e.dataset.name));
      assert.deepEqual(names, [outputName]);
      const text = await page.$eval(".output-file pre", (e) => e.textContent);
      assert.equal(text, shown(expected.output));
    });

    await check("the line view accounts for every line of the example", async () => {
      const lines = await lineView(page);
      assert.deepEqual(lines.map((l) => l.number), exampleLines.map((_, i) => i + 1));
      assert.deepEqual(lines.map((l) => l.text), exampleLines);
      const written = lines.filter((l) => l.outcome === "kept" || l.outcome === "substituted");
      assert.equal(written.length, expected.output.split("\r\n").length - 1);
    });

    await check("substitutions, directives and the left-out region are explained", async () => {
      const byText = Object.fromEntries((await lineView(page)).map((l) => [l.text.trim(), l]));
      const at = (text) => {
        assert.ok(byText[text], `no line ${text}`);
        return byText[text];
      };
      assert.equal(at("#define VERSION '1.4'").outcome, "define");
      assert.match(at("#define VERSION '1.4'").note, /records entry 2/);  // entry 1 is -D DEBUG
      assert.equal(at("Lines = MAXLINES;").outcome, "substituted");
      assert.match(at("Lines = MAXLINES;").note, /entry 3, defined in line 3.*after\s*Lines = 60;/s);
      assert.equal(at("#ifdef DEBUG").outcome, "conditional-keeps");
      assert.equal(at("#ifndef DEBUG").outcome, "conditional-leaves-out");
      const release = at("WriteLn('release build');");
      assert.equal(release.outcome, "left-out");
      assert.match(release.note, /by line 16: #ifndef DEBUG/);
      assert.match(at("program Report;").note, /^kept$/);
    });

    await page.screenshot({ path: opts.screenshot, fullPage: true });

    // The DOS rules: only CR ends a line there.
    await page.click("input[name=rules][value=dos]");
    await page.select(".file-card .line-ends", "cr");
    await clickRun(page);
    await check("DOS rules with CR line ends give the same output", async () => {
      assert.equal(await page.$eval("#status", (e) => e.textContent), "Exit status 0");
      assert.equal(await page.$eval(".output-file pre", (e) => e.textContent), shown(expected.output));
      assert.equal((await lineView(page)).length, exampleLines.length);
    });

    await replaceText(page, "#args", `-D "A B" ${exampleName}`);
    await clickRun(page);
    await check("DOS rules split the command line at blanks only: B\" is a file name", async () => {
      assert.equal(await page.$eval("#stdout", (e) => e.textContent),
        "Input file B\" cannot be opened. Enter new filename: ");
      assert.equal(await page.$eval("#line-view", (e) => e.textContent),
        "No input file was processed, so there are no lines to show.");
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
          outcomes: r.lines.map((l) => l.outcome),
        };
      }, exampleText);
      assert.equal(result.status, 0);
      assert.ok(result.stdoutIsBytes);
      assert.deepEqual(Object.keys(result.files).sort(), [outputName, exampleName].sort());
      assert.equal(result.files[outputName], expected.output);
      assert.equal(result.files[exampleName], exampleText);
      assert.equal(result.outcomes.length, exampleLines.length);
    });

    await check("no script error on the page", async () => assert.deepEqual(problems, []));
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, 0 failed`);
}

main().catch((e) => {
  console.error(e);
  console.log(`${passed} passed, 1 failed`);
  process.exit(1);
});
