// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The playground's edges in a real browser (the installed chromium, headless, driven by puppeteer-core):
// the first visit's fields, Previous and Next beside the kind filter, a drop from the desktop as the
// browser delivers it, the status line of a run that names no file, Download all only for a run that
// wrote files, an output's text copied, the line view's panes on a phone, and the page served and
// installed (its manifest, icon and service worker, and the page again with the server gone), every
// way a run can fail to come back ending in a status that says what happened, a picked file larger
// than an editor takes read from the disk (and from the kept copy) without a copy in the page, and a definition-heavy
// file of 1.2 GB run to its status (made in a temporary folder, removed afterwards: it takes about
// 1.3 GB of disk and some GB of memory for a minute).
//
// usage: node page_test.js --page index.html
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");

const { options: optionsOf, launch, opener, axe, run } = require("./chromium");

// Every folder made here goes when the test ends, however it ends (a signal too): the large file and
// the browser's profile, which keeps a copy of it, take more than a GB each.
const made = new Set();
const temp = (what) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `kond-${what}-`));
  made.add(dir);
  return dir;
};
// The browser's processes (a group of their own), ended first, so that they write no more into its
// profile.
let browserProcess = null;
process.on("exit", () => {
  if (browserProcess && browserProcess.exitCode === null) {
    try {
      process.kill(-browserProcess.pid, "SIGKILL");
    } catch (e) {
      browserProcess.kill("SIGKILL");
    }
  }
  for (const dir of made) {
    try {
      fs.rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
    } catch (e) {
      console.error(`${dir} could not be removed: ${e.message}`);
    }
  }
});
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, () => process.exit(1));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let passed = 0;
async function check(title, body) {
  await body();
  passed += 1;
  console.log(`ok ${passed} - ${title}`);
}

// The memory the system says it has free for new work (MemAvailable), in bytes.
function memoryAvailable() {
  const found = /^MemAvailable:\s+(\d+) kB$/m.exec(fs.readFileSync("/proc/meminfo", "utf8"));
  return found ? Number(found[1]) * 1024 : os.freemem();
}

// The bytes free for an ordinary user on the file system that holds `dir`.
function diskAvailable(dir) {
  const stats = fs.statfsSync(dir);
  return stats.bavail * stats.bsize;
}

const ready = (page) => page.waitForFunction(() => document.body.dataset.ready === "1", { timeout: 20000 });
const runs = (page) => page.$eval("body", (b) => Number(b.dataset.runs || 0));
const waitRuns = (page, n, timeout = 20000) =>
  page.waitForFunction((k) => Number(document.body.dataset.runs || 0) >= k, { timeout }, n);

async function clickRun(page, timeout) {
  const before = await runs(page);
  await page.click("#run");
  await waitRuns(page, before + 1, timeout);
}


// Installed in every page before its scripts: window.workers holds each worker the page makes for
// its runs (not the one for the analysis while the work is typed), so a test can make one fail as a
// browser would.
function keepWorkers() {
  window.workers = [];
  const Native = window.Worker;
  window.Worker = class extends Native {
    constructor(...args) {
      super(...args);
      if (!(args[1] && args[1].name === "kond-analysis")) window.workers.push(this);
    }
  };
}

// A static server of dir on 127.0.0.1 (any free port), as any web server would serve the page's folder.
function serve(dir) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml" };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(dir, name);
    if (name.includes("..") || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function main() {
  const opts = optionsOf(process.argv.slice(2), ["page"]);
  const pageUrl = pathToFileURL(path.resolve(opts.page)).href;
  const profile = temp("chromium");
  const browser = await launch(puppeteer, profile, { protocolTimeout: 1200000, handleSIGINT: false,
    handleSIGTERM: false, handleSIGHUP: false });
  browserProcess = browser.process();
  const problems = [];
  const open = opener(browser, problems, keepWorkers, ready);
  const example = () => page.evaluate(() => ({ name: window.KOND_EXAMPLE.name, text: window.KOND_EXAMPLE.text }));
  let page;
  try {
    page = await open(pageUrl);

    await check("a first visit shows the bundled example with its arguments", async () => {
      const { name } = await example();
      assert.deepEqual(await page.evaluate(() => [document.getElementById("args").value,
        [...document.querySelectorAll(".file-card .file-name")].map((e) => e.value)]), [`-D DEBUG ${name}`, [name]]);
    });

    await clickRun(page);
    const selected = () => page.$$eval("#input-pane .row.selected", (r) => r.map((e) => Number(e.dataset.line)));
    // The lines the input pane shows as directives, in order.
    const directives = () => page.$$eval("#input-pane .row.directive[data-line]", (rows) => rows
      .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top)).map((r) => Number(r.dataset.line)));
    await check("Next and Previous beside Jump to go to the next and the previous line of the kind chosen", async () => {
      const directive = await directives();
      assert.ok(directive.length >= 3, "the example has three directives at least");
      await page.select("#jump-kind", "directive");
      await page.click("#jump-next");
      await page.click("#jump-next");
      await page.click("#jump-next");
      assert.deepEqual(await selected(), [directive[2]]);
      await page.click("#jump-prev");
      assert.deepEqual(await selected(), [directive[1]]);
      await page.click("#jump-prev");
      assert.deepEqual(await selected(), [directive[0]]);
    });

    await check("a run that names no file: the status line says so, with no argument named", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "-D X", files: { "a.c": "x\n" } }));
      await clickRun(page);
      assert.equal(await page.$eval("#status", (e) => e.textContent), "Exit status 0: no file is named, so KOND shows its usage line and ends");
    });

    await check("Download all is offered for a run that wrote files, not for one that wrote none", async () => {
      const shown = () => page.$eval("#download-all", (e) => !e.hidden && e.getClientRects().length > 0);
      assert.equal(await shown(), false, "after -D X alone");
      await page.evaluate(() => window.kond.load({ commandLine: "a.c", files: { "a.c": "x\n" } }));
      await clickRun(page);
      assert.equal(await shown(), true, "after a.c");
      await page.evaluate(() => window.kond.load({ commandLine: "", files: { "a.c": "x\n" } }));
      await clickRun(page);
      assert.equal(await shown(), false, "after no arguments");
    });

    await check("a file dropped from the desktop, as the browser delivers a drop, becomes a card", async () => {
      const dir = temp("drop");
      try {
        const file = path.join(dir, "desk.src");
        fs.writeFileSync(file, "from the desk\n");
        await page.evaluate(() => window.kond.load({ commandLine: "", files: { "": "" } }));
        const cdp = await page.createCDPSession();
        const data = { items: [], files: [file], dragOperationsMask: 1 };
        for (const type of ["dragEnter", "dragOver", "drop"]) {
          await cdp.send("Input.dispatchDragEvent", { type, x: 300, y: 300, data });
        }
        await page.waitForFunction(() => [...document.querySelectorAll(".file-card .file-name")].some((e) => e.value === "desk.src"),
          { timeout: 5000 });
        await cdp.detach();
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });

    await check("Copy puts an output file's whole text on the clipboard, past what the card shows", async () => {
      const text = "#define N value\n" + "N é\n".repeat(4000);
      await page.evaluate((t) => window.kond.load({ commandLine: "a.c", files: { "a.c": new TextEncoder().encode(t) } }), text);
      await clickRun(page);
      await page.evaluate(() => {
        window.copied = [];
        Clipboard.prototype.writeText = async (text) => void window.copied.push(text);
      });
      await page.click(".output-file[data-name='a.PAS'] button");
      await page.waitForFunction(() => window.copied.length === 1, { timeout: 5000 });
      const copied = await page.evaluate(() => window.copied[0]);
      assert.equal(copied, "value é\r\n".repeat(4000));
      assert.match(await page.$eval("#announce", (e) => e.textContent), /^The text of a\.PAS is copied\./);
      await axe(page, "after a copy");
    });

    await check("on a 390 × 844 screen the line view's panes stand one above the other, each as wide as the screen", async () => {
      const phone = await open(pageUrl, { width: 390, height: 844, isMobile: true, hasTouch: true });
      await phone.evaluate(() => window.kond.load({ commandLine: "-D DEBUG report.src", files: { "report.src": window.KOND_EXAMPLE.text } }));
      await clickRun(phone);
      const [input, output] = await phone.evaluate(() => ["input", "output"].map((side) => {
        const b = document.getElementById(`${side}-pane`).getBoundingClientRect();
        return { top: b.top, bottom: b.bottom, width: b.width };
      }));
      assert.ok(input.bottom <= output.top, `the input pane (${input.top}-${input.bottom}) above the output pane (${output.top}-${output.bottom})`);
      for (const pane of [input, output]) assert.ok(pane.width >= 330, `a pane ${pane.width} px wide`);
      assert.equal(await phone.evaluate(() => document.documentElement.scrollWidth), 390);
      await axe(phone, "on a phone after a run");
      await phone.close();
    });

    await check("served, the page is installable and opens again with the server gone; from the disk it asks for neither", async () => {
      const server = await serve(path.dirname(path.resolve(opts.page)));
      const url = `http://127.0.0.1:${server.address().port}/index.html`;
      let served;
      try {
        served = await open(url);
        assert.equal(await served.evaluate(() => Promise.race([navigator.serviceWorker.ready.then(() => true),
          new Promise((resolve) => setTimeout(() => resolve(false), 15000))])), true, "a service worker is ready");
        const cdp = await served.createCDPSession();
        const manifest = await cdp.send("Page.getAppManifest");
        assert.deepEqual(manifest.errors, []);
        assert.equal(JSON.parse(manifest.data).name, "KOND playground");
        assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, []);
        await cdp.detach();
        await served.reload({ waitUntil: "load" });
        await ready(served);
        assert.equal(await served.evaluate(() => Boolean(navigator.serviceWorker.controller)), true, "the service worker serves the page");
      } finally {
        await new Promise((resolve) => server.close(resolve));
        server.closeAllConnections();
      }
      await served.reload({ waitUntil: "load" });
      await ready(served);
      await clickRun(served);
      assert.equal(await served.$eval("#status", (e) => e.textContent), "Exit status 0");
      await served.close();
      assert.equal(await page.evaluate(() => document.querySelectorAll("link[rel=manifest]").length), 0, "from the disk");
    });

    await check("a worker that fails, or an answer the page cannot take in, ends the run with a status that says so", async () => {
      await page.evaluate(() => window.kond.load({ commandLine: "a.c", files: { "a.c": "x\n" } }));
      await clickRun(page);
      // The request is kept from the worker, so that the run is still going when the worker fails.
      await page.evaluate(() => {
        const post = Worker.prototype.postMessage;
        Worker.prototype.postMessage = function (message, ...rest) {
          if (!(window.swallowRuns && message && message.request)) post.call(this, message, ...rest);
        };
      });
      const failures = [
        [() => new ErrorEvent("error", { message: "Uncaught RangeError: Array buffer allocation failed", cancelable: true }),
          "Did not finish: the worker failed (Uncaught RangeError: Array buffer allocation failed). The result below is the one of the run before."],
        [() => new MessageEvent("messageerror"),
          "Did not finish: the worker's answer could not be taken in by the page. The result below is the one of the run before."],
      ];
      for (const [make, said] of failures) {
        const before = await runs(page);
        await page.evaluate(() => (window.swallowRuns = true));
        await page.click("#run");
        await page.waitForFunction(() => document.body.dataset.running === "1");
        // Every worker the page made is told (the editor's analysis has one of its own besides the run's).
        await page.evaluate((source) => window.workers.forEach((w) => w.dispatchEvent(new Function(`return (${source})()`)())),
          make.toString());
        await waitRuns(page, before + 1);
        assert.equal(await page.$eval("#progress", (e) => e.textContent), said);
        assert.equal(await page.$eval("#stale-note", (e) => [e.hidden, e.textContent].join(" ")),
          "false This is the result of the run before: the last run did not finish.");
        assert.equal(await page.$eval("#request-error", (e) => e.hidden), true, "not a request refused");
        await axe(page, "after a failed run");
        await page.evaluate(() => (window.swallowRuns = false));
        await clickRun(page);
        assert.equal(await page.$eval("#status", (e) => e.textContent), "Exit status 0", "the next run, in a fresh worker");
      }
    });

    await check("a result the page cannot show ends the run with a status that says so", async () => {
      await page.evaluate(() => {
        window.kond.load({ commandLine: "a.c", files: { "a.c": "x\n" } });
        document.getElementById("stdout").append = () => { throw new Error("no room to show it"); };
      });
      await clickRun(page);
      assert.equal(await page.$eval("#progress", (e) => e.textContent),
        "Did not finish: the run ended, but the page could not show its result (no room to show it). The result below is the one of the run before.");
      await page.evaluate(() => delete document.getElementById("stdout").append);
      await clickRun(page);
      assert.equal(await page.$eval("#status", (e) => e.textContent), "Exit status 0");
      assert.equal(await page.$eval("#progress", (e) => e.classList.contains("error")), false);
    });

    await check("a picked file gone from the disk before the run is refused with a word that names it", async () => {
      const dir = temp("gone");
      try {
        const file = path.join(dir, "gone.src");
        // Larger than a card takes as text: held as bytes, it goes to the worker as the picked file.
        fs.writeFileSync(file, "x\n".repeat(9 * 1024 * 1024));
        await page.evaluate(() => window.kond.load({ commandLine: "", files: { "": "" } }));
        const choosing = page.waitForFileChooser({ timeout: 10000 });
        await page.click("#open-files");
        await (await choosing).accept([file]);
        await page.waitForFunction(() => document.querySelector(".file-card .file-name").value === "gone.src", { timeout: 20000 });
        await page.$eval("#args", (e) => {
          e.value = "gone.src";
          e.dispatchEvent(new Event("input", { bubbles: true }));
        });
        fs.rmSync(file);
        await page.click("#run");
        await page.waitForFunction(() => !document.getElementById("request-error").hidden);
        assert.match(await page.$eval("#request-error", (e) => e.textContent),
          /^gone\.src is no longer on the disk as it was when it was opened \(18,874,368 bytes\): open it again\. The result below is the one of the run before\.$/);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });

    await check("a picked file larger than an editor takes is read from the disk, never copied into the page, and so again when kept", async () => {
      const dir = temp("held");
      const held = await open(pageUrl);
      try {
        const file = path.join(dir, "held.src");
        // Past what an editor takes, and so alike from line to line that a link holds it.
        const body = 2450000;
        fs.writeFileSync(file, "#define NAME value\n" + "NAME x\n".repeat(body) + "last NAME\n");
        const size = fs.statSync(file).size;
        const done = new RegExp(`^Done: ${(body + 2).toLocaleString("en")} lines`);
        // The most bytes of one Blob read on the page's thread (the run's worker has its own): the
        // whole Blob for a read of it at once, the bytes that came for a stream of it.
        const watchReads = () => {
          window.largestRead = 0;
          const seen = (n) => (window.largestRead = Math.max(window.largestRead, n));
          const whole = (read) => function (...args) {
            seen(read === FileReader.prototype.readAsArrayBuffer ? args[0].size : this.size);
            return read.apply(this, args);
          };
          for (const name of ["arrayBuffer", "text", "bytes"]) {
            if (Blob.prototype[name]) Blob.prototype[name] = whole(Blob.prototype[name]);
          }
          FileReader.prototype.readAsArrayBuffer = whole(FileReader.prototype.readAsArrayBuffer);
          const stream = Blob.prototype.stream;
          Blob.prototype.stream = function () {
            let came = 0;
            return stream.call(this).pipeThrough(new TransformStream({
              transform(chunk, out) {
                seen((came += chunk.length));
                out.enqueue(chunk);
              },
            }));
          };
        };
        await held.evaluateOnNewDocument(watchReads);
        await held.evaluate(watchReads);
        await held.evaluate(() => window.kond.load({ commandLine: "", files: { "": "" } }));
        const saved = await held.$eval("body", (b) => Number(b.dataset.saved || 0));
        const choosing = held.waitForFileChooser({ timeout: 10000 });
        await held.click("#open-files");
        await (await choosing).accept([file]);
        await held.waitForFunction(() => document.querySelector(".file-card .file-name").value === "held.src", { timeout: 20000 });
        await held.$eval("#args", (e) => {
          e.value = "held.src";
          e.dispatchEvent(new Event("input", { bubbles: true }));
        });
        // What the card shows and what a run gives, now and after a reload from the kept copy.
        const shownAndRun = async (when) => {
          assert.equal(await held.$eval(".file-card .held", (e) => e.textContent), `${size.toLocaleString("en")} bytes, held as bytes`, when);
          assert.ok((await held.$eval(".file-card .preview", (e) => e.textContent)).startsWith("#define NAME value"), when);
          await clickRun(held, 60000);
          assert.equal(await held.$eval("#status", (e) => e.textContent), "Exit status 0", when);
          assert.match(await held.$eval("#progress", (e) => e.textContent), done, when);
          const read = await held.evaluate(() => window.largestRead);
          assert.ok(read > 0 && read <= 65536, `${when}: ${read} bytes read into the page, not only the first`);
        };
        await shownAndRun("picked");
        await held.waitForFunction((n) => Number(document.body.dataset.saved || 0) > n, { timeout: 60000 }, saved);
        await held.reload({ waitUntil: "load" });
        await ready(held);
        assert.equal(await held.$eval(".file-card .file-name", (e) => e.value), "held.src");
        await shownAndRun("kept");
        // A link of the work reads the file a slice at a time, and brings its bytes.
        const link = await held.evaluate(() => window.kond.link());
        const linked = await open(link);
        try {
          assert.equal(await linked.$eval(".file-card .held", (e) => e.textContent), `${size.toLocaleString("en")} bytes, held as bytes`);
          await clickRun(linked, 60000);
          assert.match(await linked.$eval("#progress", (e) => e.textContent), done);
        } finally {
          await linked.close();
        }
      } finally {
        await held.close();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });

    // Past 1 GB of definition-heavy text: most lines name a defined name, so the line view keeps each
    // line as read and as written, and its records' texts outgrow what one buffer can hand from the
    // worker to the page. The page reads the picked file back from the disk, not from a copy in
    // memory, and the worker hands the records back in parts.
    // The browser holds about 9 GB at the height of this run, and the input and the copy the browser's
    // storage keeps of it take 2.4 GB of disk: on a machine with less to spare it is left out, and
    // says so, rather than have the system end processes for memory or fill the disk under the tests
    // that run beside it.
    const LargeNeeds = 9 * 1024 ** 3;
    const LargeDiskNeeds = 6 * 1024 ** 3;
    const largeTitle = "a definition-heavy file of 1.2 GB picked with Open files… runs to its status, and is kept";
    const gb = (bytes) => Math.floor(bytes / 1024 ** 3);
    const short = memoryAvailable() < LargeNeeds
      ? `${gb(memoryAvailable())} GB of memory available, ${gb(LargeNeeds)} GB needed`
      : diskAvailable(os.tmpdir()) < LargeDiskNeeds
        ? `${gb(diskAvailable(os.tmpdir()))} GB of disk free in ${os.tmpdir()}, ${gb(LargeDiskNeeds)} GB needed`
        : "";
    if (short) {
      console.log(`ok ${passed + 1} - ${largeTitle} # SKIP ${short}`);
      passed += 1;
    } else await check(largeTitle, async () => {
      const dir = temp("large");
      const large = await open(pageUrl);
      try {
        const file = path.join(dir, "large.src");
        const names = Array.from({ length: 100 }, (_, k) => `NAME${k + 1}`);
        const words = ["count", "total", "index", "buffer", "result", "line", "item", "first", "last", "width"];
        const body = [];
        for (let n = 0; body.length < 600000; n++) {
          if (n % 40 === 0) body.push(`#ifdef ${names[n % 150] || "OTHER"}`, `  WriteLn('${words[n % 10]}');`, "#endif");
          else body.push(`  ${words[n % 10]} := ${names[(n * 7) % 100]} + ${n % 4 === 0 ? names[(n * 13) % 100] : words[(n >> 2) % 10]};`);
        }
        const block = Buffer.from(body.join("\n") + "\n");
        const out = fs.openSync(file, "w");
        // Values longer than their names: the lines' texts, as read and as written, take about 2.2
        // times the input, past 2 GiB.
        fs.writeSync(out, names.map((name, k) => `#define ${name} ${words[k % 10]}_${k}_value\n`).join(""));
        const Blocks = Math.ceil(1.2e9 / block.length);
        for (let n = 0; n < Blocks; n++) fs.writeSync(out, block);
        fs.closeSync(out);
        const size = fs.statSync(file).size;
        assert.ok(size > 1.2e9, `${size} bytes`);
        const lines = 100 + Blocks * body.length;
        await large.evaluate(() => window.kond.load({ commandLine: "", files: { "": "" } }));
        // What goes to the worker and to storage: the picked File itself.
        await large.evaluate(() => {
          window.handedOver = [];
          const kind = (v) => (v instanceof File ? `File ${v.name}` : v instanceof Blob ? "Blob" : v && v.constructor.name);
          const post = Worker.prototype.postMessage;
          Worker.prototype.postMessage = function (message, ...rest) {
            if (message && message.request) window.handedOver.push(["worker", kind(message.request.files["large.src"])]);
            return post.call(this, message, ...rest);
          };
          const put = IDBObjectStore.prototype.put;
          IDBObjectStore.prototype.put = function (value, key) {
            if (value && value.name === "large.src") window.handedOver.push(["storage", kind(value.blob || value.bytes)]);
            return put.call(this, value, key);
          };
        });
        const before = await large.$eval("body", (b) => Number(b.dataset.saved || 0));
        const choosing = large.waitForFileChooser({ timeout: 10000 });
        await large.click("#open-files");
        await (await choosing).accept([file]);
        await large.waitForFunction(() => document.querySelector(".file-card .file-name").value === "large.src", { timeout: 120000 });
        await large.$eval("#args", (e) => {
          e.value = "-D NAME7 large.src";
          e.dispatchEvent(new Event("input", { bubbles: true }));
        });
        await clickRun(large, 600000);
        const progress = await large.$eval("#progress", (e) => e.textContent);
        assert.equal(await large.$eval("#request-error", (e) => (e.hidden ? "" : e.textContent)), "");
        assert.equal(await large.$eval("#status", (e) => e.textContent), "Exit status 0", progress);
        assert.match(await large.$eval("#progress", (e) => e.textContent), new RegExp(`^Done: ${lines.toLocaleString("en")} lines`));
        // The last line, as read and as written, from the records' last part.
        await large.evaluate(() => {
          const pane = document.getElementById("input-pane");
          pane.focus();
        });
        await large.keyboard.press("End");
        const last = body.at(-1);
        await large.waitForFunction((text) => [...document.querySelectorAll("#input-pane .row.selected .text")].some((e) => e.textContent === text),
          { timeout: 10000 }, last);
        await large.waitForFunction((n) => Number(document.body.dataset.saved || 0) > n, { timeout: 600000 }, before);
        assert.equal(await large.$eval("#storage-note", (e) => e.hidden), true);
        const handed = await large.evaluate(() => window.handedOver);
        assert.deepEqual(handed.filter(([to]) => to === "worker"), [["worker", "File large.src"]]);
        assert.ok(handed.some(([to, what]) => to === "storage" && what === "File large.src"), JSON.stringify(handed));
      } finally {
        await large.close();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });

    await check("no script error on the page", async () => assert.deepEqual(problems, []));
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, 0 failed`);
}

run(main, () => passed);
