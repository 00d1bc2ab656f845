// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// A small protocol client for the tests: starts the server (the bundle KOND_LSP names, else the tree's
// server), speaks to it over its standard streams and collects what it publishes. It knows what it
// waits for (waitingFor()), so that a test that waits in vain can say for what.
"use strict";

const { spawn } = require("child_process");
const path = require("path");
const rpc = require("vscode-jsonrpc/node");
const url = require("url");

const serverCommand = () => {
  const bundle = process.env.KOND_LSP;
  return bundle ? [bundle, "--stdio"] : [path.join(__dirname, "..", "server", "main.js"), "--stdio"];
};

const uriOf = (file) => url.pathToFileURL(file).toString();

class Client {
  // folders: the workspace's folders (paths), the root alone unless given; configuration: the settings
  // the client answers with, or a function of the item asked for ({scopeUri, section}).
  constructor({ root, initializationOptions, capabilities, configuration, folders } = {}) {
    this.child = spawn(process.execPath, serverCommand(), { stdio: ["pipe", "pipe", "inherit"] });
    // What the protocol library reports: among it, an error the server answered with no request's id
    // (a message of ours it could not read).
    this.problems = [];
    const logger = { error: (m) => { this.problems.push(m); this.wake(); }, warn: () => {}, info: () => {}, log: () => {} };
    this.connection = rpc.createMessageConnection(new rpc.StreamMessageReader(this.child.stdout), new rpc.StreamMessageWriter(this.child.stdin), logger);
    this.asked = new Map();  // the requests not yet answered: a number of ours -> words
    this.requests = 0;
    this.diagnostics = new Map();
    this.inactive = new Map();
    this.waiters = [];
    this.configuration = configuration;
    this.log = [];  // every publication, in order
    this.connection.onNotification("textDocument/publishDiagnostics", (p) => {
      this.log.push(p);
      this.diagnostics.set(p.uri, p);
      this.wake();
    });
    this.connection.onNotification("textDocument/inactiveRegions", (p) => {
      this.inactive.set(p.textDocument.uri, p);
      this.wake();
    });
    this.messages = [];  // window/showMessage, in order
    this.connection.onNotification("window/showMessage", (p) => {
      this.messages.push(p);
      this.wake();
    });
    this.connection.onRequest("workspace/configuration", (p) => p.items.map((item) => (typeof this.configuration === "function"
      ? this.configuration(item) : this.configuration || null)));
    this.registrations = [];  // what the server registered dynamically
    this.connection.onRequest("client/registerCapability", (p) => {
      this.registrations.push(...p.registrations);
      this.wake();
      return null;
    });
    this.connection.listen();
    this.root = root;
    this.exited = new Promise((resolve) => this.child.on("exit", (code) => resolve(code)));
    this.initialized = this.connection.sendRequest("initialize", {
      processId: process.pid,
      rootUri: root ? uriOf(root) : null,
      workspaceFolders: folders ? folders.map((f) => ({ uri: uriOf(f), name: path.basename(f) })) : root ? [{ uri: uriOf(root), name: "ws" }] : null,
      initializationOptions,
      capabilities: capabilities || { workspace: { configuration: !!configuration } },
    }).then((r) => {
      this.connection.sendNotification("initialized", {});
      return r;
    });
    this.versions = new Map();
  }
  wake() {
    const still = [];
    for (const w of this.waiters) if (!w()) still.push(w);
    this.waiters = still;
  }
  // Resolves with the latest diagnostics of uri once test(diagnostics) holds; what: the words for it
  // while it waits (or a function that gives them; null: a watch, which is no wait).
  until(test, what = "a condition of the test's") {
    return new Promise((resolve) => {
      const check = () => {
        const value = test(this);
        if (value) {
          resolve(value);
          return true;
        }
        return false;
      };
      check.what = what;
      if (!check()) this.waiters.push(check);
    });
  }
  // What the client waits for now, in words: the conditions and the requests not yet answered.
  waitingFor() {
    const waits = this.waiters.filter((w) => w.what !== null).map((w) => (typeof w.what === "function" ? w.what() : w.what));
    return [...waits, ...this.asked.values()];
  }
  // The diagnostics of a file published for the version last sent.
  published(file) {
    const uri = uriOf(file);
    const version = this.versions.get(uri);
    return this.until((c) => {
      const p = c.diagnostics.get(uri);
      return p && (version === undefined || p.version === version) ? p.diagnostics : null;
    }, () => {
      const p = this.diagnostics.get(uri);
      return `the diagnostics of ${uri} for version ${version} (${p ? `those of version ${p.version} came` : "none came since it was opened"})`;
    });
  }
  async open(file, text) {
    await this.initialized;
    const uri = uriOf(file);
    this.versions.set(uri, 1);
    this.diagnostics.delete(uri);
    this.connection.sendNotification("textDocument/didOpen", { textDocument: { uri, languageId: "kond", version: 1, text } });
    return uri;
  }
  change(file, text) {
    const uri = uriOf(file);
    const version = this.versions.get(uri) + 1;
    this.versions.set(uri, version);
    this.connection.sendNotification("textDocument/didChange", { textDocument: { uri, version }, contentChanges: [{ text }] });
  }
  request(method, params) {
    const about = params && ((params.textDocument && params.textDocument.uri) || params.command);
    const what = `the answer to ${method}${about ? ` (${about}${params.arguments ? ` ${JSON.stringify(params.arguments)}` : ""})` : ""}`;
    const n = ++this.requests;
    this.asked.set(n, what);
    const answer = this.connection.sendRequest(method, params);
    const done = () => this.asked.delete(n);
    answer.then(done, done);
    return answer;
  }
  notify(method, params) {
    this.connection.sendNotification(method, params);
  }
  async close() {
    await this.connection.sendRequest("shutdown");
    this.connection.sendNotification("exit");
    const code = await this.exited;
    this.connection.dispose();
    return code;
  }
}

module.exports = { Client, uriOf, serverCommand };
