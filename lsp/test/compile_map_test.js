// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The compile map's pure parts, in node alone (no build, no compiler): node --test
// lsp/test/compile_map_test.js. Message lines read and written back in their own form, what a Pascal
// text reaches, messages moved by unsaved edits, and the compiler's output read once.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { parseMessage, formatMessage, reachedBy } = require("../server/compile_map");
const { lineReader } = require("../server/compile");
const { moved } = require("../server/compiles");

test("message lines in each form, and lines that are none", () => {
  const cases = [
    ["main.PAS(5,21) Error: Identifier not found \"Missing\"", { form: "pascal", name: "main.PAS", line: 5, column: 21, kind: "Error", text: "Identifier not found \"Missing\"" }],
    ["main.PAS(11) Fatal: There were 3 errors", { form: "pascal", name: "main.PAS", line: 11, column: null, kind: "Fatal", text: "There were 3 errors" }],
    ["dir (1)/a(b).PAS(2,3) Hint: x(4,5) Note: y", { form: "pascal", name: "dir (1)/a(b).PAS", line: 2, column: 3, kind: "Hint", text: "x(4,5) Note: y" }],
    ["main.PAS:4:22: error: Identifier not found", { form: "gnu", name: "main.PAS", line: 4, column: 22, kind: "error", text: "Identifier not found" }],
    ["a:b.c:7: warning: w", { form: "gnu", name: "a:b.c", line: 7, column: null, kind: "warning", text: "w" }],
    ["x.c:1:2: fatal error: f.h: No such file", { form: "gnu", name: "x.c", line: 1, column: 2, kind: "fatal error", text: "f.h: No such file" }],
    ["m.PAS(3,4) Error: a:1:2: error: b", { form: "pascal", name: "m.PAS", line: 3, column: 4, kind: "Error", text: "a:1:2: error: b" }],
    ["Compiling main.PAS", null],
    ["Fatal: Compilation aborted", null],
    ["(5,21) Error: no name", null],
    ["main.PAS(5,x) Error: no line", null],
    ["main.PAS:5:1: oops: no kind", null],
  ];
  for (const [line, want] of cases) {
    assert.deepEqual(parseMessage(line), want, line);
    if (want) assert.equal(formatMessage(want, want.name, want.line, want.column), line, "written back as it came");
  }
  assert.equal(formatMessage(parseMessage("a.PAS:4:22: error: e"), "a.src", 5, 23), "a.src:5:23: error: e");
  assert.equal(formatMessage(parseMessage("a.PAS(4) Warning: w"), "a.src", 6, null), "a.src(6) Warning: w");
});

test("what a Pascal text reaches: uses clauses and includes, past comments and strings", () => {
  const text = [
    "program P; { uses notme; }",
    "uses SysUtils, util in 'u.pas', (* shapes *) Shapes,",
    "  nested.dotted;",
    "{$I lr_vers.inc} {$I+} {$i-} {$INCLUDE 'with blank.inc'} {$I %DATE%}",
    "// uses commented;",
    "const S = 'uses strings;';",
    "implementation uses late;",
  ].join("\n");
  assert.deepEqual(reachedBy(text), { uses: ["sysutils", "util", "shapes", "nested.dotted", "late"], includes: ["lr_vers.inc", "with blank.inc"] });
});

test("messages move with unsaved edits above them, and go when their own line changes", () => {
  const d = (line) => ({ range: { start: { line, character: 2 }, end: { line, character: 5 } }, message: `at ${line}` });
  const before = ["a", "b", "c", "d", "e"];
  const list = [d(0), d(2), d(4)];
  const lines = (l) => l.map((x) => x.range.start.line);
  assert.deepEqual(lines(moved(list, before, ["a", "new", "b", "c", "d", "e"])), [0, 3, 5], "a line added above");
  assert.deepEqual(lines(moved(list, before, ["b", "c", "d", "e"])), [1, 3], "the first line removed: its message goes");
  assert.deepEqual(lines(moved(list, before, ["a", "b", "C", "d", "e"])), [0, 4], "its line changed: the message goes");
  assert.deepEqual(lines(moved(list, before, before.slice())), [0, 2, 4], "nothing changed");
  assert.deepEqual(moved(list, before, ["a", "x", "c", "d", "e"])[1].range, { start: { line: 2, character: 2 }, end: { line: 2, character: 5 } });
});

test("the compiler's output is read once, whatever its lines", () => {
  // Every search of a buffer or a string counts the bytes it crosses: a long line in many chunks,
  // then many short ones in one.
  let crossed = 0;
  const searches = [[Buffer.prototype, Buffer.prototype.indexOf], [String.prototype, String.prototype.indexOf]];
  for (const [proto, indexOf] of searches) {
    proto.indexOf = function search(value, from = 0) {
      const at = indexOf.call(this, value, from);
      crossed += (at < 0 ? this.length : at + 1) - from;
      return at;
    };
  }
  const counted = (bytes) => Buffer.from(bytes);
  const seen = [];
  const reader = lineReader((text, end) => seen.push([text.length, end]), () => {});
  const size = 1 << 16;
  let total = 0;
  for (let k = 0; k < 500; k++) {
    reader.data(counted(Buffer.alloc(size, 0x61)));
    total += size;
  }
  const short = Buffer.from("x(1,2) Error: e\r\n".repeat(20000));
  reader.data(counted(Buffer.concat([Buffer.from("\n"), short, Buffer.from("tail")])));
  total += short.length + 5;
  reader.end();
  for (const [proto, indexOf] of searches) proto.indexOf = indexOf;
  assert.deepEqual(seen[0], [500 * size, "\n"]);
  assert.equal(seen.length, 20002);
  assert.deepEqual(seen[1], [15, "\r\n"]);
  assert.deepEqual(seen[20001], [4, ""]);
  assert.ok(crossed <= total, `${crossed} bytes searched for ${total} read`);
  // A long line that is no message is looked at once too.
  const long = "(".repeat(1 << 20) + "1,2) Error";
  assert.equal(parseMessage(long), null);
});
