#!/usr/bin/env node
// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// Builds the language server as one self-contained file: the server, the protocol library and the
// core's two WebAssembly modules (base64) in one script for node.
//   node lsp/build.js --web build/web --version 1.0.0 --out build/lsp/kond-lsp.js
// With --extension FOLDER it also writes the VS Code extension's script there (extension.js).
// The output holds no time and no path of the build: the same inputs give the same bytes.
"use strict";

const fs = require("fs");
const path = require("path");
const esbuild = require("esbuild");

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const web = option("--web", "build/web");
const version = option("--version", "0");
const out = option("--out", "build/lsp/kond-lsp.js");
const extension = option("--extension", null);

const embedded = {
  native: fs.readFileSync(path.join(web, "kond.wasm")).toString("base64"),
  dos: fs.readFileSync(path.join(web, "kond-dos.wasm")).toString("base64"),
};
// The bundle's own notice (REUSE reads no licence from the string).
// REUSE-IgnoreStart
const banner = "#!/usr/bin/env node\n// SPDX-FileCopyrightText: 2026 The KOND authors\n// SPDX-License-Identifier: MIT\n"
  + `// kond-lsp ${version}: the KOND language server, one file (node kond-lsp.js --stdio).`;
// REUSE-IgnoreEnd

const common = { bundle: true, platform: "node", target: "node18", format: "cjs", legalComments: "inline",
  absWorkingDir: path.join(__dirname, ".."), logLevel: "warning", charset: "utf8" };

esbuild.buildSync({
  ...common,
  entryPoints: [path.join(__dirname, "server", "main.js")],
  outfile: out,
  banner: { js: banner },
  define: { KOND_EMBEDDED_MODULES: JSON.stringify(embedded), KOND_VERSION: JSON.stringify(version) },
});
// The shebang line esbuild keeps from main.js comes after the banner: one is enough.
const text = fs.readFileSync(out, "utf8").replace(/\n#!\/usr\/bin\/env node\n/, "\n");
fs.writeFileSync(out, text);
fs.chmodSync(out, 0o755);

if (extension) {
  esbuild.buildSync({
    ...common,
    entryPoints: [path.join(__dirname, "vscode", "extension.js")],
    outfile: path.join(extension, "extension.js"),
    external: ["vscode"],
    minify: true,
  });
}
