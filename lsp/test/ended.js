// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// For the compile tests: waiting until a process the server started has ended.
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");

// Resolves once process pid has ended (a process no one has reaped yet counts as ended); fails after 10 s.
async function ended(pid) {
  const running = () => {
    try {
      return !/^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, "utf8"));
    } catch (e) {
      return false;
    }
  };
  for (let n = 0; running(); n++) {
    assert.ok(n < 100, `process ${pid} still runs`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

module.exports = { ended };
