#!/usr/bin/env node
// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// Builds the language server as one self-contained file: the server, the protocol library and the
// core's two WebAssembly modules (base64) in one script for node.
//   node lsp/build.js --web build/web --version 1.0.0 --out build/lsp/kond-lsp.js
// With --extension FOLDER it also writes the VS Code extension's script there (extension.js) and the
// notices of every package in the extension (its script's and the server's), ThirdPartyNotices.txt.
// Beside the server it writes kond-lsp.meta.json and extension.meta.json (esbuild's lists of the
// bundles' inputs), the Debian
// copyright file of the kond-lsp package (kond-lsp.copyright: debian/copyright and a paragraph for
// each bundled package), and the bundled packages themselves in vendor/node_modules, as the source
// release carries them so that the server can be built offline. --modules DIR names a further folder
// to take packages from (the source release's lsp/vendor/node_modules). The notices come from the
// bundles' own inputs (lsp/notices.js). The output holds no time and no path of the build: the same
// inputs give the same bytes.
"use strict";

const fs = require("fs");
const path = require("path");
const esbuild = require("esbuild");
const notices = require("./notices.js");

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const web = option("--web", "build/web");
const version = option("--version", "0");
const out = option("--out", "build/lsp/kond-lsp.js");
const extension = option("--extension", null);
const modules = option("--modules", null);
// Where the source release holds the bundled packages, and where the copyright file names them.
const VENDOR = "lsp/vendor/node_modules";
const top = path.join(__dirname, "..");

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
  absWorkingDir: top, logLevel: "warning", charset: "utf8", metafile: true,
  nodePaths: modules ? [path.resolve(modules)] : [] };

const server = esbuild.buildSync({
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

const beside = (name) => path.join(path.dirname(out), name);
const serverPackages = notices.bundled(server.metafile, top);
fs.writeFileSync(beside("kond-lsp.meta.json"), JSON.stringify(server.metafile, null, 1) + "\n");
// debian/copyright without the paragraphs of bundled packages it may hold already (in a source
// release, where it is this file), with the packages' paragraphs after KOND's own.
const paragraphs = fs.readFileSync(path.join(top, "debian", "copyright"), "utf8").trim().split(/\n\n+/)
  .filter((p) => !p.startsWith(`Files: ${VENDOR}/`));
paragraphs.splice(2, 0, notices.copyrightParagraphs(serverPackages, VENDOR).trim());
fs.writeFileSync(beside("kond-lsp.copyright"), paragraphs.join("\n\n") + "\n");
const vendor = beside("vendor");
fs.rmSync(vendor, { recursive: true, force: true });
for (const p of serverPackages) {
  fs.cpSync(path.join(top, p.dir), path.join(vendor, "node_modules", p.name), { recursive: true });
}

if (extension) {
  const client = esbuild.buildSync({
    ...common,
    entryPoints: [path.join(__dirname, "vscode", "extension.js")],
    outfile: path.join(extension, "extension.js"),
    external: ["vscode"],
    minify: true,
  });
  fs.writeFileSync(beside("extension.meta.json"), JSON.stringify(client.metafile, null, 1) + "\n");
  const all = new Map([...notices.bundled(client.metafile, top), ...serverPackages].map((p) => [p.name, p]));
  const sorted = [...all.values()].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  fs.writeFileSync(path.join(extension, "ThirdPartyNotices.txt"),
    notices.thirdPartyNotices(sorted, `The KOND extension (its script, and the language server in server/)`));
}
