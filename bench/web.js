// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The playground's budget, measured in one run of the installed chromium (headless), each figure
// printed beside its target. Measured, not asserted: this is not a test.
//
//   inputs     two kinds of Pascal-like text, made here: definition-heavy (LF line ends, most lines
//              naming a defined name, a quarter of them two) and CR LF text with few names
//   sizes      for inputs of each kind of about 1, 5, 20, 50 and 200 MB, put into the page as a person's
//              file would be (held as bytes) and run with the Run button: the core's own time in the
//              worker, Run click -> result and line view painted, the longest main-thread task from the
//              click until the work is saved (long tasks are 50 ms or more), the page's element count
//   large      a 1.2 GB definition-heavy file written to a folder, picked with Open files… and run with
//              Run: the status it ends with, pick -> listed and click -> shown, and the most memory the
//              browser and its renderers held meanwhile
//   files      2,000 small files picked at once with Open files…: pick -> the list shows them all;
//              then 10,000: listed, a run naming as many of them as a command line holds, and the
//              list scrolled through, each with its longest main-thread task
//   typing     keys typed into the middle of a card of 5 MB of definition-heavy text: the longest
//              main-thread task from the first key to the facts of the last drawn, and last key -> drawn
//   memory     20 runs of 20 MB of definition-heavy text in a row: the browser's and the renderer's
//              resident memory after the first three runs and after the last three (each the median)
//   core       for each kind, the core's time in the page (the median of 20 runs of 20 MB) against the
//              native program's on the same bytes with the same arguments (the median of 20 runs, one
//              after each of them)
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
// KOND_BENCH_ONLY=core,memory measures those parts alone (of sizes, typing, core, memory, large, files).
const only = process.env.KOND_BENCH_ONLY ? process.env.KOND_BENCH_ONLY.split(",") : null;
const want = (part) => !only || only.includes(part);
const Kinds = ["definitions", "crlf"];
const KindNames = { definitions: "definition-heavy", crlf: "CR LF, few names" };
const LargeMB = 1200;
const FileCount = 2000;
const ManyFiles = 10000;
const Runs = 20;
const commandLine = "-D NAME7 big.src";

// Pascal-like text: 100 definitions, then a body whose names are substituted and whose conditionals,
// nested, leave regions out. kind "definitions": LF line ends, 85 of 100 text lines naming a defined
// name (a quarter of those two, the second left unreplaced); kind "crlf": CR LF line ends, 3 of 100.
// The same bytes every time. Run in the page and here.
function makeInput(target, kind) {
  let seed = 12345;
  const next = (n) => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8) % n;
  const names = Array.from({ length: 100 }, (_, k) => `NAME${k + 1}`);
  const end = kind === "crlf" ? "\r\n" : "\n";
  const naming = kind === "crlf" ? 3 : 85;
  const parts = names.map((n, k) => `#define ${n} value${k}${end}`);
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
    } else if (next(100) < naming) {
      line = next(4) === 0 ? `  ${words[next(10)]} := ${names[next(100)]} + ${names[next(100)]};`
        : `  ${words[next(10)]} := ${names[next(100)]} + ${words[next(10)]};`;
    } else {
      line = `  WriteLn('${words[next(10)]} ${words[next(10)]}', ${words[next(10)]}); { ${words[next(10)]} }`;
    }
    parts.push(line + end);
    size += line.length + end.length;
  }
  while (depth-- > 0) parts.push("#endif" + end);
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
    const load = (mb, kind) => page.evaluate((make, target, kind, line) => {
      const text = new Function(`return (${make})`)()(target, kind);
      const bytes = new TextEncoder().encode(text);
      const started = performance.now();
      window.kond.load({ commandLine: line, files: { "big.src": bytes } });
      return { ms: performance.now() - started, bytes: bytes.length };
    }, makeInput.toString(), mb * 1024 * 1024, kind, commandLine);

    for (const mb of want("sizes") ? sizes : []) {
      for (const kind of Kinds) {
        console.error(`bench-web: ${mb} MB, ${KindNames[kind]}`);
        const loaded = await load(mb, kind);
        await new Promise((resolve) => setTimeout(resolve, 1500));
        await saved();
        const r = await runOnce();
        r.longest = await longestSince(r.clickedAt);
        if (process.env.KOND_BENCH_DETAIL) {
          r.tasks = await page.evaluate((from) => window.longTasks.filter(([start]) => start >= from)
            .map(([start, d]) => [Math.round(start - from), Math.round(d)]), r.clickedAt);
        }
        rows.push({ mb, kind, bytes: loaded.bytes, load: loaded.ms, ...r });
        if (process.env.KOND_BENCH_DETAIL) console.log(JSON.stringify(r));
      }
    }

    // Typing in a card of 5 MB of definition-heavy text (an editor; the analysis in its worker): the
    // longest main-thread task from the first key to the facts of the last drawn, and the time from
    // the last key to them (the pause included).
    if (want("typing")) {
      console.error("bench-web: typing in a 5 MB card");
      await page.close();
      page = await openPage();
      const analysed = () => page.evaluate(() => Number(document.body.dataset.analysed || 0));
      await load(5, "definitions");
      await page.waitForFunction(() => Number(document.body.dataset.analysed || 0) > 0, { timeout: 120000 });
      await page.evaluate(() => {
        const view = document.querySelector(".file-card .file-text").kondView;
        const line = view.state.doc.line(view.state.doc.lines >> 1);
        view.dispatch({ selection: { anchor: line.from }, scrollIntoView: true });
        view.focus();
      });
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const before = await analysed();
      const typedAt = await page.evaluate(() => performance.now());
      for (let k = 0; k < 10; k++) await page.keyboard.type(`  Total := NAME${k + 1} + ${k};\n`, { delay: 30 });
      const lastKey = await page.evaluate(() => performance.now());
      const drawn = await page.waitForFunction((n) => (Number(document.body.dataset.analysed || 0) > n ? performance.now() : 0),
        { timeout: 120000, polling: "raf" }, before);
      figures.typing = { longest: await longestSince(typedAt), factsMs: (await drawn.jsonValue()) - lastKey,
        lines: await page.evaluate(() => document.querySelector(".file-card .file-text").kondView.state.doc.lines) };
    }

    // For each kind, 20 runs of 20 MB in a row, in a page of their own (the one before closed, its
    // memory gone), and the native program on the same bytes, run once after each of them, so that
    // both meet the same load of the machine.
    const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
    figures.core = {};
    for (const kind of want("core") ? Kinds : []) {
      fs.writeFileSync(path.join(work, "big.src"), Buffer.from(makeInput(20 * 1024 * 1024, kind), "latin1"));
      const natives = [];
      const runNative = () => {
        const started = process.hrtime.bigint();
        execFileSync(path.resolve(program), commandLine.split(" "), { cwd: work, stdio: ["ignore", "ignore", "inherit"] });
        natives.push(Number(process.hrtime.bigint() - started) / 1e6);
      };
      console.error(`bench-web: ${Runs} runs of 20 MB, ${KindNames[kind]}`);
      await page.close();
      page = await openPage();
      await load(20, kind);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      const pid = browser.process().pid;
      const cores = [];
      // The resident memory after each run: what the garbage collector has not yet freed comes and
      // goes, so the first three and the last three are each taken by their median.
      const resident = [];
      for (let n = 0; n < Runs; n++) {
        const r = await runOnce();
        console.error(`bench-web:   run ${n + 1}: core ${Math.round(r.coreMs)} ms`);
        cores.push(r.coreMs);
        resident.push(residentMB(pid));
        runNative();
      }
      if (kind === "definitions") figures.memory = { first: median(resident.slice(0, 3)), last: median(resident.slice(-3)) };
      figures.core[kind] = { core: median(cores), native: median(natives) };
    }

    // A file of 1.2 GB, definition-heavy, picked with Open files… and run with Run, in a page of its
    // own: the status it ends with, and the memory it took.
    if (want("large")) {
      console.error(`bench-web: ${LargeMB} MB through Open files…`);
      await page.close();
      page = await openPage();
      const file = path.join(work, "large.src");
      const chunk = Buffer.from(makeInput(8 * 1024 * 1024, "definitions"), "latin1");
      const body = chunk.subarray(chunk.indexOf("\n", chunk.lastIndexOf("#define ")) + 1);
      const out = fs.openSync(file, "w");
      fs.writeSync(out, chunk);
      for (let size = chunk.length; size < LargeMB * 1e6; size += body.length) fs.writeSync(out, body);
      fs.closeSync(out);
      await page.evaluate(() => window.kond.load({ files: { "": "" } }));
      const choosing = page.waitForFileChooser();
      await page.click("#open-files");
      const chooser = await choosing;
      const pickedAt = await page.evaluate(() => performance.now());
      await chooser.accept([file]);
      const listed = await page.waitForFunction(() => {
        const name = document.querySelector(".file-card .file-name");
        return name && name.value === "large.src" ? performance.now() : 0;
      }, { timeout: 900000, polling: 100 });
      const pickMs = (await listed.jsonValue()) - pickedAt;
      await page.evaluate((line) => {
        const args = document.getElementById("args");
        args.value = line;
        args.dispatchEvent(new Event("input", { bubbles: true }));
      }, "-D NAME7 large.src");
      // The browser's resident memory, read every quarter of a second from the pick to the result.
      let peak = 0;
      const pid = browser.process().pid;
      const sampling = setInterval(() => (peak = Math.max(peak, residentMB(pid))), 250);
      const r = await runOnce();
      clearInterval(sampling);
      figures.large = { bytes: fs.statSync(file).size, pickMs, shownMs: r.shownMs, coreMs: r.coreMs, status: r.status, peakMB: peak,
        longest: await longestSince(r.clickedAt) };
      fs.rmSync(file);
    }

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
    if (want("files")) {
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
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  }

  const ms = (v) => `${Math.round(v).toLocaleString("en")} ms`;
  console.log("input                                    lines      core       shown  shown/core  longest task  DOM nodes      load  status");
  for (const r of rows) {
    console.log([
      `${r.mb} MB ${KindNames[r.kind]} (${r.bytes.toLocaleString("en")} B)`.padEnd(40),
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
  console.log("");
  console.log("figure                                                  measured      target");
  const line = (what, value, target, ok) => console.log(`${what.padEnd(56)}${value.padStart(9)}   ${target.padEnd(15)} ${verdict(ok)}`);
  const at = (list) => rows.filter((r) => list.includes(r.mb));
  if (at([5, 20]).length) {
    line("shown / core at 5 and 20 MB (worst)", Math.max(...at([5, 20]).map((r) => r.shownMs / r.coreMs)).toFixed(2),
      "<= 2", at([5, 20]).every((r) => r.shownMs <= 2 * r.coreMs));
    // The page's own part (the answer handed over, the result built, laid out and painted): about
    // the same at every size, so the ratio above grows as the core gets faster on a small input.
    line("  shown - core at 5 and 20 MB (most): the page's own part", ms(Math.max(...at([5, 20]).map((r) => r.shownMs - r.coreMs))),
      "(seen)", true);
  }
  for (const kind of Kinds) {
    const big = rows.filter((r) => r.mb >= 50 && r.kind === kind);
    if (big.length === 0) continue;
    const longest = Math.max(...big.map((r) => r.longest));
    line(`longest main-thread task at 50 and 200 MB, ${KindNames[kind]}`, ms(longest), "<= 200 ms", longest <= 200);
  }
  if (rows.length) line("DOM nodes after a run (most)", Math.max(...rows.map((r) => r.nodes)).toLocaleString("en"), "< 5,000", rows.every((r) => r.nodes < 5000));
  const large = figures.large;
  if (large) {
  line(`${(LargeMB / 1000).toFixed(1)} GB definition-heavy, Open files… -> listed`, ms(large.pickMs), "(seen)", true);
  line(`  Run -> shown (core ${ms(large.coreMs)}), longest task`, `${ms(large.shownMs)} / ${ms(large.longest)}`, "(seen)", true);
  line(`  status: ${large.status}`, "", "a status", /^Exit status/.test(large.status));
  line("  most memory meanwhile (browser) / input", `${Math.round(large.peakMB).toLocaleString("en")} MB / ` +
    `${(large.peakMB * 1024 * 1024 / large.bytes).toFixed(1)}`, "(seen)", true);
  }
  if (figures.files) {
  line(`${FileCount.toLocaleString("en")} files picked -> listed`, ms(figures.files.ms), "< 2,000 ms", figures.files.ms < 2000);
  line(`  longest task meanwhile`, ms(figures.files.longest), "(seen)", true);
  line(`${ManyFiles.toLocaleString("en")} files picked -> listed`, ms(figures.many.ms), "(seen)", true);
  line(`  longest task meanwhile`, ms(figures.many.longest), "(seen)", true);
  line(`  a run naming ${figures.many.named.toLocaleString("en")} of them: click -> shown`, ms(figures.many.run.ms), "(seen)", true);
  line(`  longest task in that run / scrolling the list`, `${ms(figures.many.run.longest)} / ${ms(figures.many.scroll)}`, "<= 200 ms",
    figures.many.run.longest <= 200 && figures.many.scroll <= 200);
  }
  if (figures.typing) {
    const { longest, factsMs, lines } = figures.typing;
    line(`typing in a 5 MB card (${lines.toLocaleString("en")} lines): longest task`, longest ? ms(longest) : "< 50 ms", "<= 50 ms", longest <= 50);
    line("  last key -> its facts drawn (the pause included)", ms(factsMs), "(seen)", true);
  }
  if (figures.memory) {
  line(`browser + renderer after runs 1-3 -> ${Runs - 2}-${Runs} of 20 MB`, `${Math.round(figures.memory.first)} -> ${Math.round(figures.memory.last)} MB`,
    "flat (+10 %)", figures.memory.last <= figures.memory.first * 1.1);
  }
  for (const kind of Object.keys(figures.core)) {
    const { core, native } = figures.core[kind];
    line(`core in the page / native, ${KindNames[kind]}`, `${ms(core)} / ${ms(native)}`, "(medians of 20)", true);
    line("  ratio", (core / native).toFixed(2), "<= 1.3", core / native <= 1.3);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
