// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The notices of the npm packages a bundle holds, made from the bundle's own list of inputs (esbuild's
// metafile) and each package's licence file, so that they name exactly what was bundled:
//   bundled(metafile, root)      the packages, sorted by name: { name, version, license, dir, licenseText,
//                                copyright, notices }
//   thirdPartyNotices(packages)  ThirdPartyNotices.txt: each package with its licence text and its
//                                own notices file
//   copyrightParagraphs(packages, folder)  Debian's machine-readable copyright paragraphs, each package's
//                                files named where the source release holds them (folder/<name>/*)
"use strict";

const fs = require("fs");
const path = require("path");

const LICENCE_FILES = /^(licen[cs]e|copying)(\.(md|txt))?$/i;
const NOTICE_FILES = /^thirdpartynotices(\.txt)?$/i;

// The package folder of a bundled input: the part of its path up to the package's name after the last
// node_modules (a scoped package's name has two parts).
function packageFolder(input) {
  const parts = input.split("/");
  const at = parts.lastIndexOf("node_modules");
  if (at < 0) return null;
  const length = parts[at + 1] && parts[at + 1].startsWith("@") ? 2 : 1;
  return parts.slice(0, at + 1 + length).join("/");
}

function fileMatching(dir, pattern) {
  const name = fs.readdirSync(dir).filter((n) => pattern.test(n)).sort()[0];
  return name ? fs.readFileSync(path.join(dir, name), "utf8").replace(/\r\n?/g, "\n").trim() : null;
}

function bundled(metafile, root) {
  const folders = new Set();
  for (const input of Object.keys(metafile.inputs)) {
    const folder = packageFolder(input);
    if (folder) folders.add(folder);
  }
  const packages = [...folders].map((folder) => {
    const dir = path.resolve(root, folder);
    const manifest = JSON.parse(fs.readFileSync(path.join(dir, "package.json"), "utf8"));
    const licenseText = fileMatching(dir, LICENCE_FILES);
    if (!licenseText) throw new Error(`${folder} holds no licence file`);
    const copyright = licenseText.split("\n").map((l) => l.trim()).filter((l) => /^copyright\b/i.test(l))
      .map((l) => l.replace(/^copyright\s*(\(c\)|©)?\s*/i, ""));
    if (!copyright.length) throw new Error(`the licence of ${folder} names no copyright holder`);
    return { name: manifest.name, version: manifest.version, license: manifest.license, dir: folder,
      licenseText, copyright, notices: fileMatching(dir, NOTICE_FILES) };
  });
  const names = new Set();
  for (const p of packages) {
    if (names.has(p.name)) throw new Error(`${p.name} is bundled from two folders`);
    names.add(p.name);
  }
  return packages.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

function thirdPartyNotices(packages, what) {
  const rule = "-".repeat(78);
  const parts = [`${what} holds the following npm packages, each under its licence below.\n`];
  for (const p of packages) {
    parts.push(`${rule}\n${p.name} ${p.version} (${p.license})\n${rule}\n\n${p.licenseText}\n`);
    if (p.notices) parts.push(`The notices that ${p.name} carries:\n\n${p.notices}\n`);
  }
  return parts.join("\n");
}

// DEP-5 names the MIT licence Expat.
const DEP5_LICENCE = { MIT: "Expat", ISC: "ISC" };

function copyrightParagraphs(packages, folder) {
  return packages.map((p) => {
    const licence = DEP5_LICENCE[p.license] || p.license;
    const text = p.licenseText.split("\n").map((l) => (l.trim() ? ` ${l}` : " .")).join("\n");
    return [`Files: ${folder}/${p.name}/*`, `Copyright: ${p.copyright.join("\n ")}`,
      `License: ${licence}`, text, `Comment: ${p.name} ${p.version}, bundled in kond-lsp.`].join("\n");
  }).join("\n\n") + "\n";
}

module.exports = { bundled, thirdPartyNotices, copyrightParagraphs, packageFolder };
