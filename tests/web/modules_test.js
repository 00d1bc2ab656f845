// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The page's modules (web/page/*.js) as build_page.py bundles them: each is reached from main.js,
// each imports what it uses and all but the two that start the page hand on what they make (none
// reaches another through a global or a shared object), and no two import each other round a
// circle. Reads the sources alone.
//
// usage: node modules_test.js
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");

const page = path.join(__dirname, "..", "..", "web", "page");

// {file -> [the files it imports]}, for the page's modules and what they import beside them.
function graph(folder) {
  const files = fs.readdirSync(folder).filter((f) => f.endsWith(".js")).sort();
  const out = new Map();
  for (const file of files) {
    const text = fs.readFileSync(path.join(folder, file), "utf8");
    const imports = [...text.matchAll(/^\s*(?:import|export)\s[^;]*?from\s+"([^"]+)"|import\("([^"]+)"\)/gm)]
      .map((m) => path.relative(folder, path.resolve(folder, m[1] || m[2])));
    out.set(file, { imports, exports: /^export\s/m.test(text), text });
  }
  return out;
}

// The first circle of imports found, as a list of files, or null.
function circle(modules) {
  const state = new Map();
  const walk = (file, trail) => {
    if (state.get(file) === "done" || !modules.has(file)) return null;
    if (state.get(file) === "open") return [...trail.slice(trail.indexOf(file)), file];
    state.set(file, "open");
    for (const next of modules.get(file).imports) {
      const found = walk(next, [...trail, file]);
      if (found) return found;
    }
    state.set(file, "done");
    return null;
  };
  for (const file of modules.keys()) {
    const found = walk(file, []);
    if (found) return found;
  }
  return null;
}

test("every module is reached from main.js, and imports or hands on what it shares", () => {
  const modules = graph(page);
  const reached = new Set();
  const reach = (file) => {
    if (reached.has(file)) return;
    reached.add(file);
    if (modules.has(file)) for (const next of modules.get(file).imports) reach(next);
  };
  reach("main.js");
  assert.deepEqual([...modules.keys()].filter((f) => !reached.has(f)), [], "modules main.js does not reach");
  assert.deepEqual([...modules.keys()].filter((f) => !modules.get(f).exports && modules.get(f).imports.length === 0), [],
    "modules that neither import nor export");
  // Only the modules that start the page hand nothing on.
  assert.deepEqual([...modules.keys()].filter((f) => !modules.get(f).exports), ["main.js", "wiring.js"]);
});

test("no module reaches another through the global object", () => {
  for (const [file, { text }] of graph(page)) {
    assert.doesNotMatch(text, /\b(?:globalThis|window)\.KondHost\b/, file);
    assert.doesNotMatch(text, /\bpage\.\w+\s*=/, file);
  }
});

test("no two modules import each other round a circle, and the check sees one", () => {
  assert.equal(circle(graph(page)), null);
  const made = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "kond-modules-"));
  try {
    fs.writeFileSync(path.join(made, "a.js"), 'import { b } from "./b.js";\nexport const a = 1;\n');
    fs.writeFileSync(path.join(made, "b.js"), 'export { c as b } from "./c.js";\n');
    fs.writeFileSync(path.join(made, "c.js"), 'import { a } from "./a.js";\nexport const c = a;\n');
    assert.deepEqual(circle(graph(made)), ["a.js", "b.js", "c.js", "a.js"]);
  } finally {
    fs.rmSync(made, { recursive: true, force: true });
  }
});
