// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The examples to pick: each small, each showing one thing. The first is the report the page starts
// with (examples/report.src); the others are web/examples/ (examples.json names each one's title,
// what it shows, its arguments, rules and files), which build_page.py puts in the page.

const report = () => window.KOND_EXAMPLE;

// Each: {key, title, what, args, rules, files: [{name, bytes}]} (bytes as a string, a character a byte).
export const Examples = [
  {
    key: "report",
    title: "The report",
    what: "One program with its definitions, a -D and nested regions: what stays, what is left out, what is replaced.",
    rules: "native",
    get args() { return `-D DEBUG ${report().name}`; },
    get files() { return [{ name: report().name, bytes: report().text }]; },
  },
  ...((typeof window !== "undefined" && window.KOND_EXAMPLES) || []).map((example) => ({ ...example,
    files: example.files.map((file) => ({ name: file.name, bytes: file.text })) })),
];
