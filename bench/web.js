// The playground's budget, measured in one run of the installed chromium (headless): for inputs of
// about 1, 5 and 20 MB, put into the page as a person's file would be (held as bytes) and run with the
// Run button, it reports
//   core       the core's own time in the worker (kond_run from its call to its end)
//   shown      Run click -> result and line view painted
//   longest    the longest main-thread task from the click to the paint (long tasks are 50 ms or more)
//   nodes      the page's element count after the run
//   load       kond.load of the input -> its card in the page (before the run, not in the budget)
// Goals: shown within 2x core at 5 and 20 MB, no main-thread task over 200 ms, under 5,000 nodes.
// Measured, not asserted. usage: node bench/web.js --page build/web/index.html
// (KOND_BENCH_DETAIL=1 also prints, per input, the worker's time and the click -> answer received ->
// result built -> painted steps.)
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require(path.join(__dirname, "..", "tests", "web", "node_modules", "puppeteer-core"));

const argv = process.argv.slice(2);
const pageFile = argv[argv.indexOf("--page") + 1];
const sizes = [1, 5, 20];

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kond-bench-web-"));
  const args = ["--disable-background-networking", "--disable-component-update", "--no-first-run", "--disable-gpu"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: process.env.KOND_CHROMIUM || "/usr/bin/chromium",
    headless: true, userDataDir: profile, args, protocolTimeout: 600000 });
  const rows = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.evaluateOnNewDocument(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => [e.startTime, e.duration])))
        .observe({ type: "longtask", buffered: true });
    });
    await page.goto(pathToFileURL(path.resolve(pageFile)).href, { waitUntil: "load" });
    await page.waitForFunction(() => document.body.dataset.ready === "1");
    for (const mb of sizes) {
      // Pascal-like text with CR LF line ends: definitions, then a body whose names are substituted and
      // whose conditionals, nested, leave regions out. The same bytes every time.
      const load = await page.evaluate((target) => {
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
        const bytes = new TextEncoder().encode(parts.join(""));
        const started = performance.now();
        window.kond.load({ commandLine: "-D NAME7 big.src", files: { "big.src": bytes } });
        return { ms: performance.now() - started, bytes: bytes.length };
      }, mb * 1024 * 1024);
      await new Promise((resolve) => setTimeout(resolve, 500));
      const before = await page.evaluate(() => Number(document.body.dataset.runs || 0));
      const clickedAt = await page.evaluate(() => performance.now());
      await page.click("#run");
      await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, { timeout: 600000, polling: 100 }, before);
      const figures = await page.evaluate((from) => ({
        ...window.kond.timing,
        longest: Math.max(0, ...window.longTasks.filter(([start]) => start >= from).map(([, d]) => d)),
        nodes: document.getElementsByTagName("*").length,
        status: document.getElementById("status").textContent,
      }), clickedAt);
      rows.push({ mb, bytes: load.bytes, load: load.ms, ...figures });
      if (process.env.KOND_BENCH_DETAIL) console.log(JSON.stringify(figures));
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  const ms = (v) => `${Math.round(v).toLocaleString("en")} ms`;
  console.log("input               lines    core      shown     shown/core  longest task  DOM nodes  load     status");
  for (const r of rows) {
    console.log([
      `${r.mb} MB (${r.bytes.toLocaleString("en")} B)`.padEnd(20),
      r.lines.toLocaleString("en").padStart(7),
      ms(r.coreMs).padStart(9),
      ms(r.shownMs).padStart(9),
      (r.shownMs / r.coreMs).toFixed(2).padStart(10),
      (r.longest ? ms(r.longest) : "< 50 ms").padStart(13),
      r.nodes.toLocaleString("en").padStart(10),
      ms(r.load).padStart(8),
      `  ${r.status}`,
    ].join(" "));
  }
  console.log("goals: shown within 2x core at 5 and 20 MB; no main-thread task over 200 ms; under 5,000 nodes");
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
