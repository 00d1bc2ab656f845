// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The examples to pick: each small, each showing one thing. The first is the report the page starts
// with (examples/report.src, which build_page.py puts in the page).

const report = () => window.KOND_EXAMPLE;

// Each: {key, title, what, args, rules, files: [{name, text, lineEnd}]}.
export const Examples = [
  {
    key: "report",
    title: "The report",
    what: "One program with its definitions, a -D and nested regions: what stays, what is left out, what is replaced.",
    rules: "native",
    get args() { return `-D DEBUG ${report().name}`; },
    get files() { return [{ name: report().name, bytes: report().text }]; },
  },
  {
    key: "units",
    title: "Definitions carried from file to file",
    what: "The definitions of the first file replace names in the files after it: the table lasts for the whole run.",
    rules: "native",
    args: "consts.src users.src main.src",
    files: [
      { name: "consts.src", lineEnd: "lf", text: "{ Read first: every file after it sees these. }\n" +
        "#define MAXUSERS 64\n#define TITLE 'Accounts'\n" },
      { name: "users.src", lineEnd: "lf", text: "unit Users;\ninterface\nconst\n  Limit = MAXUSERS;\n" +
        "implementation\nend.\n" },
      { name: "main.src", lineEnd: "lf", text: "program Main;\nuses Users;\nbegin\n  WriteLn(TITLE);\nend.\n" },
    ],
  },
  {
    key: "define-after-d",
    title: "A -D that a #define replaces",
    what: "-D WIDTH gives WIDTH no value; the #define of the same name has one, so its value replaces WIDTH.",
    rules: "native",
    args: "-D WIDTH flags.src",
    files: [
      { name: "flags.src", lineEnd: "lf", text: "program Flags;\n#define WIDTH 80\n#ifdef WIDTH\n" +
        "const Columns = WIDTH;\n#endif\nbegin\nend.\n" },
    ],
  },
  {
    key: "dos",
    title: "The DOS rules",
    what: "By the DOS rules a 0x1A byte ends the input: the lines after it are never read.",
    rules: "dos",
    args: "dos.src",
    files: [
      { name: "dos.src", lineEnd: "crlf", text: "#define GREETING 'Hello from DOS'\nprogram Dos;\nbegin\n" +
        "  WriteLn(GREETING);\nend.\n\x1a\nAfter the 0x1A byte: never read.\n" },
    ],
  },
  {
    key: "long-line",
    title: "A line cut at its limit",
    what: "A line longer than KOND's limit is read up to it: the rest of the line is dropped.",
    rules: "native",
    args: "long.src",
    files: [
      { name: "long.src", lineEnd: "lf", text: `program Long;\nconst\n  Rule = '${"-=".repeat(150)}';\nbegin\nend.\n` },
    ],
  },
];
