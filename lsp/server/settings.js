// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// The settings: what the editor says (initializationOptions, workspace/configuration,
// didChangeConfiguration), held in one place.
"use strict";

const { DefaultTimeLimit } = require("./compile");
const { joinCommandLine } = require("../../web/kond.js");

// compile: the compiler's command line run after a save (empty: none); compileTimeLimit: its seconds;
// inlayHints: each replaced name's value shown after it.
const Defaults = { arguments: "", rules: "native", fadeLeftOut: true, compile: "", compileTimeLimit: DefaultTimeLimit, inlayHints: true };

// Settings as an editor sends them: {kond: {arguments, ...}}, {arguments, ...} or {"kond.arguments": ...}.
function settingsFrom(value, base) {
  const out = { ...base };
  if (!value || typeof value !== "object") return out;
  const source = value.kond && typeof value.kond === "object" ? value.kond : value;
  let list = null;  // kond.arguments as a list: each element one argument
  for (const key of Object.keys(Defaults)) {
    const v = source[key] !== undefined ? source[key] : source[`kond.${key}`];
    if (v === undefined || v === null) continue;
    if (key === "arguments" && typeof v === "string") out.arguments = v;
    if (key === "arguments" && Array.isArray(v)) list = v.map(String);
    if (key === "rules" && (v === "native" || v === "dos")) out.rules = v;
    if (key === "fadeLeftOut") out.fadeLeftOut = v !== false && v !== "false";
    if (key === "inlayHints") out.inlayHints = v !== false && v !== "false";
    if (key === "compile" && (typeof v === "string" || Array.isArray(v))) out.compile = v;
    if (key === "compileTimeLimit" && Number(v) > 0) out.compileTimeLimit = Number(v);
  }
  // A list is the command line the rules split into its elements (quoted where one holds a blank);
  // the DOS rules keep no blank in an argument, and there the elements are joined as they are.
  if (list) out.arguments = joinCommandLine(list, out.rules) || list.join(" ");
  return out;
}

// The settings of one workspace folder (scopeUri: its URI; null: the session's): from the initialize
// request, then as the client changes them.
class Settings {
  constructor(connection, scopeUri = null) {
    this.connection = connection;
    this.scopeUri = scopeUri;
    this.value = { ...Defaults };
    this.asks = false;  // the client answers workspace/configuration
  }
  initialize(params, asks) {
    this.value = settingsFrom(params.initializationOptions, Defaults);
    this.asks = asks;
  }
  // Asks the client, when it answers such requests.
  async fetch() {
    if (!this.asks) return;
    try {
      const item = this.scopeUri ? { scopeUri: this.scopeUri, section: "kond" } : { section: "kond" };
      const [value] = await this.connection.workspace.getConfiguration([item]);
      this.value = settingsFrom(value, this.value);
    } catch (e) {
      // A client that answers with an error keeps the settings it gave before.
    }
  }
  // A didChangeConfiguration: its settings, or, when it brings none, the client's answer.
  async changed(change) {
    if (change && change.settings && typeof change.settings === "object" && Object.keys(change.settings).length) {
      this.value = settingsFrom(change.settings, this.value);
    } else {
      await this.fetch();
    }
  }
}

module.exports = { Defaults, settingsFrom, Settings };
