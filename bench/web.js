// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The playground's budget, measured in one run of the installed chromium (headless), each figure
// printed beside its target. Measured, not asserted: this is not a test.
//
//   sizes      for inputs of about 1, 5, 20, 50 and 200 MB, put into the page as a person's file would be
//              (held as bytes) and run with the Run button: the core's own time in the worker, Run
//              click -> result and line view painted, the longest main-thread task from the click until
//              the work is saved (long tasks are 50 ms or more), the page's element count
//   files      2,000 small files picked at once with Open files…: pick -> the list shows them all;
//              then 10,000: listed, a run naming as many of them as a command line holds, and the
//              list scrolled through, each with its longest main-thread task
//   memory     20 runs of 20 MB in a row: the browser's and the renderer's resident memory after the
//              first run and after the last
//   core       the core's time in the page (the median of those 20 runs) against the native program's
//              on the same bytes with the same arguments (the median of 20 runs, one after each of them)
//
// usage: node bench/web.js --page build/web/index.html --program build/native/kond
// (KOND_BENCH_DETAIL=1 also prints, per input, the worker's time, the click -> answer received ->
// result built -> painted steps, and each long task from the click: [ms after it, ms long].)
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require(path.join(__dirname, "..", "tests", "web", "node_modules", "puppeteer-core"));

const argv = process.argv.slice(2);
const option = (name) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : undefined);
const pageFile = option("--page");
const program = option("--program");
// KOND_BENCH_SIZES=50,200 measures those sizes alone (the other figures still follow).
const sizes = process.env.KOND_BENCH_SIZES ? process.env.KOND_BENCH_SIZES.split(",").map(Number) : [1, 5, 20, 50, 200];
const FileCount = 2000;
const ManyFiles = 10000;
const Runs = 20;
const commandLine = "-D NAME7 big.src";

// Pascal-like text with CR LF line ends: definitions, then a body whose names are substituted and whose
// conditionals, nested, leave regions out. The same bytes every time. Run in the page.
function makeInput(target) {
  let seed = 12345;
  const next = (n) => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8) % n;
  const names = Array.from({ length: 100 }, (_, k) => `NAME${k + 1}`);
  const parts = names.map((n, k) => `#define ${n} value${k}\r\n`);
  const words = ["count", "total", "index", "buffer", "result", "line", "item", "first", "last", "width"];
  let size = 0;
  let depth = 0;
  while (size < target) {
    const r = next(100);
    let line;
    if (r < 4 && depth < 3) {
      line = `#if${r < 2 ? "def" : "ndef"} NAME${next(150) + 1}`;
      depth += 1;
    } else if (r < 8 && depth > 0) {
      line = "#endif";
      depth -= 1;
    } else if (r < 40) {
      line = `  ${words[next(10)]} := ${names[next(100)]} + ${words[next(10)]};`;
    } else {
      line = `  WriteLn('${words[next(10)]} ${words[next(10)]}', ${words[next(10)]}); { ${words[next(10)]} }`;
    }
    parts.push(line + "\r\n");
    size += line.length + 2;
  }
  while (depth-- > 0) parts.push("#endif\r\n");
  return parts.join("");
}

// The resident memory (MB) of a process and all its descendants, from /proc.
function residentMB(root) {
  const children = new Map();
  const rss = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
      rss.set(Number(entry), Number(fields[21]) * 4096);
    } catch (e) {
      // gone meanwhile
    }
  }
  let total = 0;
  const walk = (pid) => {
    total += rss.get(pid) || 0;
    for (const child of children.get(pid) || []) walk(child);
  };
  walk(root);
  return total / (1024 * 1024);
}

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kond-bench-web-"));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "kond-bench-web-files-"));
  const args = ["--disable-background-networking", "--disable-component-update", "--no-first-run", "--disable-gpu"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: process.env.KOND_CHROMIUM || "/usr/bin/chromium",
    headless: true, userDataDir: profile, args, protocolTimeout: 900000 });
  const rows = [];
  const figures = {};
  try {
    const openPage = async () => {
      const opened = await browser.newPage();
      await opened.setViewport({ width: 1280, height: 800 });
      await opened.evaluateOnNewDocument(() => {
        window.longTasks = [];
        new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => [e.startTime, e.duration])))
          .observe({ type: "longtask", buffered: true });
      });
      await opened.goto(pathToFileURL(path.resolve(pageFile)).href, { waitUntil: "load" });
      await opened.waitForFunction(() => document.body.dataset.ready === "1");
      return opened;
    };
    let page = await openPage();
    const longestSince = (from) => page.evaluate((t) =>
      Math.max(0, ...window.longTasks.filter(([start]) => start >= t).map(([, d]) => d)), from);
    const saved = () => page.evaluate(() => Number(document.body.dataset.saved || 0));

    // One run from the Run button; waits for the work to be saved after it (when it changed).
    const runOnce = async () => {
      const before = await page.evaluate(() => Number(document.body.dataset.runs || 0));
      const clickedAt = await page.evaluate(() => performance.now());
      await page.click("#run");
      await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, { timeout: 900000, polling: 100 }, before);
      // A save that follows the run is part of its cost.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      return page.evaluate((from) => ({
        ...window.kond.timing,
        nodes: document.getElementsByTagName("*").length,
        status: document.getElementById("status").textContent,
        clickedAt: from,
      }), clickedAt);
    };
    const load = (mb) => page.evaluate((make, target, line) => {
      const text = new Function(`return (${make})`)()(target);
      const bytes = new TextEncoder().encode(text);
      const started = performance.now();
      window.kond.load({ commandLine: line, files: { "big.src": bytes } });
      return { ms: performance.now() - started, bytes: bytes.length };
    }, makeInput.toString(), mb * 1024 * 1024, commandLine);

    for (const mb of sizes) {
      console.error(`bench-web: ${mb} MB`);
      const loaded = await load(mb);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      await saved();
      const r = await runOnce();
      r.longest = await longestSince(r.clickedAt);
      if (process.env.KOND_BENCH_DETAIL) {
        r.tasks = await page.evaluate((from) => window.longTasks.filter(([start]) => start >= from)
          .map(([start, d]) => [Math.round(start - from), Math.round(d)]), r.clickedAt);
      }
      rows.push({ mb, bytes: loaded.bytes, load: loaded.ms, ...r });
      if (process.env.KOND_BENCH_DETAIL) console.log(JSON.stringify(r));
    }

    // The native program on the same bytes, run once after each of the 20 runs below, so that both
    // meet the same load of the machine.
    const input = await page.evaluate((make, target) => new Function(`return (${make})`)()(target), makeInput.toString(), 20 * 1024 * 1024);
    fs.writeFileSync(path.join(work, "big.src"), Buffer.from(input, "latin1"));
    const natives = [];
    const runNative = () => {
      const started = process.hrtime.bigint();
      execFileSync(path.resolve(program), commandLine.split(" "), { cwd: work, stdio: ["ignore", "ignore", "inherit"] });
      natives.push(Number(process.hrtime.bigint() - started) / 1e6);
    };

    // 20 runs of 20 MB in a row, in a page of their own (the one before closed, its memory gone).
    console.error(`bench-web: ${Runs} runs of 20 MB`);
    await page.close();
    page = await openPage();
    await load(20);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const pid = browser.process().pid;
    const cores = [];
    let first = 0;
    for (let n = 0; n < Runs; n++) {
      const r = await runOnce();
      console.error(`bench-web:   run ${n + 1}: core ${Math.round(r.coreMs)} ms`);
      cores.push(r.coreMs);
      if (n === 0) first = residentMB(pid);
      runNative();
    }
    const last = residentMB(pid);
    figures.memory = { first, last };
    const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
    figures.core = median(cores);
    figures.native = median(natives);

    // Files picked at once with Open files…: pick -> the list shows them all.
    const pickFiles = async (count, contentOf) => {
      const many = fs.mkdtempSync(path.join(work, "many-"));
      const picked = Array.from({ length: count }, (_, k) => {
        const file = path.join(many, `f${String(k + 1).padStart(5, "0")}.src`);
        fs.writeFileSync(file, contentOf(k));
        return file;
      });
      await page.evaluate(() => window.kond.load({ files: { "": "" } }));
      const choosing = page.waitForFileChooser();
      await page.click("#open-files");
      const chooser = await choosing;
      const pickedAt = await page.evaluate(() => performance.now());
      await chooser.accept(picked);
      const listed = await page.waitForFunction((n) => {
        const row = document.querySelector(".file-row");
        return row && row.getAttribute("aria-setsize") === String(n) ? performance.now() : 0;
      }, { timeout: 900000, polling: "raf" }, count);
      return { ms: (await listed.jsonValue()) - pickedAt, longest: await longestSince(pickedAt) };
    };
    console.error(`bench-web: ${FileCount} files`);
    figures.files = await pickFiles(FileCount, (k) => `#define N${k} ${k}\nline N${k}\n`);

    // Many more files: listed, then a run naming as many of them as the command line holds, and the
    // list scrolled from top to bottom; the page stays usable.
    console.error(`bench-web: ${ManyFiles} files`);
    figures.many = await pickFiles(ManyFiles, (k) => (k < 100 ? `#define N${k} ${k}\nline N${k}\n` : `#ifdef N${k % 150}\nline N${k % 100}\n#endif\n`));
    const named = await page.evaluate(async () => {
      // The module's own room for a command line, as any result tells it.
      const { limits } = await window.kond.run({ args: [], files: {} });
      const names = [];
      for (let k = 1; (names.join(" ").length + 12) < limits.commandRoom; k++) names.push(`f${String(k).padStart(5, "0")}.src`);
      const args = document.getElementById("args");
      args.value = names.join(" ");
      args.dispatchEvent(new Event("input", { bubbles: true }));
      return names.length;
    });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const run = await runOnce();
    figures.many.named = named;
    figures.many.run = { ms: run.shownMs, longest: await longestSince(run.clickedAt), status: run.status };
    const scrolledAt = await page.evaluate(() => performance.now());
    for (let k = 0; k <= 20; k++) {
      await page.$eval(".file-rows", (list, at) => { list.scrollTop = (list.scrollHeight - list.clientHeight) * at; }, k / 20);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    figures.many.scroll = await longestSince(scrolledAt);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  }

  const ms = (v) => `${Math.round(v).toLocaleString("en")} ms`;
  console.log("input                  lines      core       shown  shown/core  longest task  DOM nodes      load  status");
  for (const r of rows) {
    console.log([
      `${r.mb} MB (${r.bytes.toLocaleString("en")} B)`.padEnd(22),
      r.lines.toLocaleString("en").padStart(9),
      ms(r.coreMs).padStart(9),
      ms(r.shownMs).padStart(11),
      (r.shownMs / r.coreMs).toFixed(2).padStart(11),
      (r.longest ? ms(r.longest) : "< 50 ms").padStart(13),
      r.nodes.toLocaleString("en").padStart(10),
      ms(r.load).padStart(9),
      ` ${r.status}`,
    ].join(" "));
  }
  const verdict = (ok) => (ok ? "met" : "NOT MET");
  const longest = Math.max(...rows.filter((r) => r.mb >= 50).map((r) => r.longest));
  const ratio = figures.core / figures.native;
  console.log("");
  console.log("figure                                              measured      target");
  const line = (what, value, target, ok) => console.log(`${what.padEnd(52)}${value.padStart(9)}   ${target.padEnd(14)}${verdict(ok)}`);
  line("shown / core at 5 and 20 MB (worst)", Math.max(...rows.filter((r) => r.mb === 5 || r.mb === 20).map((r) => r.shownMs / r.coreMs)).toFixed(2),
    "<= 2", rows.filter((r) => r.mb === 5 || r.mb === 20).every((r) => r.shownMs <= 2 * r.coreMs));
  line("longest main-thread task at 50 and 200 MB", ms(longest), "<= 200 ms", longest <= 200);
  line("DOM nodes after a run (most)", Math.max(...rows.map((r) => r.nodes)).toLocaleString("en"), "< 5,000", rows.every((r) => r.nodes < 5000));
  line(`${FileCount.toLocaleString("en")} files picked -> listed`, ms(figures.files.ms), "< 2,000 ms", figures.files.ms < 2000);
  line(`  longest task meanwhile`, ms(figures.files.longest), "(seen)", true);
  line(`${ManyFiles.toLocaleString("en")} files picked -> listed`, ms(figures.many.ms), "(seen)", true);
  line(`  a run naming ${figures.many.named.toLocaleString("en")} of them: click -> shown`, ms(figures.many.run.ms), "(seen)", true);
  line(`  longest task in that run / scrolling the list`, `${ms(figures.many.run.longest)} / ${ms(figures.many.scroll)}`, "<= 200 ms",
    figures.many.run.longest <= 200 && figures.many.scroll <= 200);
  line(`browser + renderer after run 1 -> run ${Runs} of 20 MB`, `${Math.round(figures.memory.first)} -> ${Math.round(figures.memory.last)} MB`,
    "flat (+10 %)", figures.memory.last <= figures.memory.first * 1.1);
  line("core in the page / native (medians of 20, interleaved)", `${ms(figures.core)} / ${ms(figures.native)}`, "", true);
  line("  ratio", ratio.toFixed(2), "<= 1.3", ratio <= 1.3);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
