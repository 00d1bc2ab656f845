// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
//
// kond-lsp: the language server. It runs the core's WebAssembly module the way the playground does (a
// fresh instance per run, through web/kond.js) and shows what the run did in the editor: left-out
// regions, warnings, the error where a run ends early, hovers, definitions, references, symbols,
// folding ranges and the output KOND would write.
"use strict";

const fs = require("fs");
const url = require("url");
const lsp = require("vscode-languageserver/node");
const { TextDocument } = require("vscode-languageserver-textdocument");
const { runArguments, runAlone } = require("./run");
const { RunFacts, diagnosticsOf, inactiveRegionsOf, hoverAt, recordAt, replacedRange, linesRange, Severity } = require("./facts");
const { shown } = require("./text");
const { EditorCompiles, DefaultTimeLimit } = require("./compile");

// Why a run ended early, by the core's name for its end.
const endReasons = {
  "usage": () => "KOND shows its usage line",
  "input-name-refused": () => "the input file cannot be opened, and the prompt for another name gets no answer",
  "output-name-refused": () => "the output file cannot be created, and the prompt for another name gets no answer",
  "too-many-defines": (end, limits) => `a definition beyond the ${limits.defines} the table holds`,
  "same-name": () => "the output name is the input name",
  "failure": (end) => `input or output failure ${end.failure}`,
};

// The pause in typing after which a change is analysed.
const Pause = 150;

// compile: the compiler's command line run after a save (empty: none); compileTimeLimit: its seconds.
const Defaults = { arguments: "", rules: "native", fadeLeftOut: true, compile: "", compileTimeLimit: DefaultTimeLimit };

// Settings as an editor sends them: {kond: {arguments, ...}}, {arguments, ...} or {"kond.arguments": ...}.
function settingsFrom(value, base) {
  const out = { ...base };
  if (!value || typeof value !== "object") return out;
  const source = value.kond && typeof value.kond === "object" ? value.kond : value;
  for (const key of Object.keys(Defaults)) {
    const v = source[key] !== undefined ? source[key] : source[`kond.${key}`];
    if (v === undefined || v === null) continue;
    if (key === "arguments" && typeof v === "string") out.arguments = v;
    if (key === "arguments" && Array.isArray(v)) out.arguments = v.join(" ");
    if (key === "rules" && (v === "native" || v === "dos")) out.rules = v;
    if (key === "fadeLeftOut") out.fadeLeftOut = v !== false && v !== "false";
    if (key === "compile" && (typeof v === "string" || Array.isArray(v))) out.compile = v;
    if (key === "compileTimeLimit" && Number(v) > 0) out.compileTimeLimit = Number(v);
  }
  return out;
}

const pathOfUri = (uri) => {
  try {
    return url.fileURLToPath(uri);
  } catch (e) {
    return uri;  // not a file: a name of its own, that no run reads
  }
};
const uriOfPath = (file) => url.pathToFileURL(file).toString();

// host: {kond: KondHost instance, KondHost}; connection: an lsp connection.
function startServer(host, connection) {
  const documents = new lsp.TextDocuments(TextDocument);
  let settings = { ...Defaults };
  let root = process.cwd();
  let inactiveRegions = false;
  let configurationRequests = false;
  let generation = 0;         // bumped by every change: a run's result counts only for its generation
  let timer = null;
  let running = null;         // the run under way (a promise)
  let analysis = { runs: new Map(), main: null, generation: -1 };
  let published = new Set();  // the URIs that hold diagnostics from us
  let waiting = [];           // requests that wait for the analysis of the latest generation
  const compiles = new EditorCompiles({ publish: () => publish(), log: (line) => connection.console.log(line),
    problem: (message) => connection.sendNotification(lsp.ShowMessageNotification.type, { type: lsp.MessageType.Error, message }) });

  const lineLengthIn = (doc) => (line) => {
    if (!doc) return 0;
    const text = doc.getText({ start: { line, character: 0 }, end: { line: line + 1, character: 0 } });
    return text.replace(/\r?\n$|\r$/, "").length;
  };
  const docOfPath = (file) => documents.get(uriOfPath(file));
  const lineLengthOfPath = (file) => {
    let doc = docOfPath(file);
    if (!doc) {
      let text = "";
      try { text = fs.readFileSync(file, "utf8"); } catch (e) { text = ""; }
      doc = TextDocument.create(uriOfPath(file), "kond", 0, text);
    }
    return lineLengthIn(doc);
  };

  const workspace = () => ({
    root,
    bytesOf(file) {
      const doc = docOfPath(file);
      if (doc) return Buffer.from(doc.getText(), "utf8");
      try {
        return fs.statSync(file).isFile() ? fs.readFileSync(file) : null;
      } catch (e) {
        return null;
      }
    },
  });

  async function analyse() {
    const mine = generation;
    const ws = workspace();
    const runs = new Map();
    const main = new RunFacts(await runArguments(host, settings, ws));
    for (const input of main.result.inputs) if (!runs.has(input.path)) runs.set(input.path, main);
    for (const doc of documents.all()) {
      const file = pathOfUri(doc.uri);
      if (runs.has(file)) continue;
      if (main.result.refused) {  // no command line of these settings can start
        runs.set(file, main);
        continue;
      }
      runs.set(file, new RunFacts(await runAlone(host, settings, ws, file)));
      if (mine !== generation) return;  // a newer change: this result no longer counts
    }
    if (mine !== generation) return;
    analysis = { runs, main, generation: mine };
    publish();
  }

  function publish() {
    if (!settings.compile.length) compiles.clear();
    const now = new Set();
    for (const doc of documents.all()) {
      const file = pathOfUri(doc.uri);
      const run = analysis.runs.get(file);
      const diagnostics = run ? diagnosticsOf(run, file, lineLengthIn(doc), settings) : [];
      if (run) diagnostics.push(...endOf(run, file, lineLengthIn(doc)));
      // A file outside the run of the arguments still hears when that run ends early.
      if (run && run !== analysis.main && analysis.main) {
        const own = new Set(diagnostics.map((d) => d.message));
        for (const d of endOf(analysis.main, file, lineLengthIn(doc))) {
          if (!own.has(d.message)) diagnostics.push({ ...d, message: `kond.arguments: ${d.message}` });
        }
      }
      diagnostics.push(...compiles.on(file));
      connection.sendDiagnostics({ uri: doc.uri, version: doc.version, diagnostics });
      if (inactiveRegions) {
        connection.sendNotification("textDocument/inactiveRegions", {
          textDocument: { uri: doc.uri, version: doc.version },
          regions: run && settings.fadeLeftOut ? inactiveRegionsOf(run, file, lineLengthIn(doc)) : [],
        });
      }
      now.add(doc.uri);
    }
    // The compiler's messages on sources that are not open.
    for (const file of compiles.sources()) {
      const uri = uriOfPath(file);
      if (now.has(uri)) continue;
      connection.sendDiagnostics({ uri, diagnostics: compiles.on(file) });
      now.add(uri);
    }
    for (const uri of published) if (!now.has(uri)) connection.sendDiagnostics({ uri, diagnostics: [] });
    published = now;
  }

  // The error where the run ended early (the core's end event), with KOND's own message: on the line
  // it ended in, or, when it ended at an argument, on the first line of each file of the run.
  function endOf(run, file, lineLength) {
    const result = run.result;
    const at = (line, message) => [{ range: linesRange(line, line, lineLength), severity: Severity.Error, source: "kond", message }];
    if (result.refused) return at(0, `The run cannot start: ${result.refused}`);
    const end = result.end;
    if (!end) return result.error ? at(0, `The run stopped: ${result.error}`) : [];
    if (end.kind === "normal") return [];
    const said = shown(result.stdout).replace(/(\\x0D)?\\x0A/g, " ").trim();
    const why = endReasons[end.kind] ? endReasons[end.kind](end, result.limits || {}) : end.kind;
    const message = said ? `${why}: ${said}` : why;
    if (end.input !== undefined) {
      const input = result.inputs[end.input];
      return input.path === file ? at(Math.max(0, end.number - 1), message) : [];
    }
    const argument = end.argument !== undefined && result.args ? ` at argument ${end.argument} (${shown(Buffer.from(result.args[end.argument - 1] || "", "latin1"))})` : "";
    return at(0, `The run ends${argument}: ${message}`);
  }

  function schedule() {
    generation += 1;
    if (timer) clearTimeout(timer);
    timer = setTimeout(kick, Pause);
  }
  function kick() {
    timer = null;
    if (running) return;  // the run under way starts the next when it ends
    const target = generation;
    running = analyse().catch((e) => connection.console.error(`kond-lsp: ${e && e.stack ? e.stack : e}`)).then(() => {
      running = null;
      if (generation !== target && !timer) kick();
      else if (analysis.generation === generation) {
        const ready = waiting;
        waiting = [];
        for (const resolve of ready) resolve();
      }
    });
  }
  // The analysis of the latest change, once it is there.
  function current() {
    if (analysis.generation === generation && !timer && !running) return Promise.resolve(analysis);
    if (timer) {
      clearTimeout(timer);
      kick();
    }
    return new Promise((resolve) => waiting.push(resolve)).then(() => analysis);
  }

  async function runOf(uri) {
    if (typeof uri !== "string") throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, "a document URI is needed");
    const state = await current();
    const file = pathOfUri(uri);
    const run = state.runs.get(file);
    if (!run) throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, `kond-lsp does not know ${uri}: it is neither open nor read by the run`);
    return { run, file };
  }

  async function configure() {
    if (!configurationRequests) return;
    try {
      const [value] = await connection.workspace.getConfiguration([{ section: "kond" }]);
      settings = settingsFrom(value, settings);
    } catch (e) {
      // A client that answers with an error keeps the settings it gave before.
    }
  }

  connection.onInitialize((params) => {
    const folder = params.workspaceFolders && params.workspaceFolders[0];
    if (folder) root = pathOfUri(folder.uri);
    else if (params.rootUri) root = pathOfUri(params.rootUri);
    else if (params.rootPath) root = params.rootPath;
    settings = settingsFrom(params.initializationOptions, Defaults);
    const caps = params.capabilities || {};
    inactiveRegions = !!(caps.textDocument && caps.textDocument.inactiveRegionsCapabilities
      && caps.textDocument.inactiveRegionsCapabilities.inactiveRegions);
    configurationRequests = !!(caps.workspace && caps.workspace.configuration);
    return {
      capabilities: {
        // Saves too: a file saved can change the run of another file that reads it from the disk.
        textDocumentSync: { openClose: true, change: lsp.TextDocumentSyncKind.Incremental, save: { includeText: false } },
        hoverProvider: true,
        definitionProvider: true,
        referencesProvider: true,
        documentSymbolProvider: true,
        foldingRangeProvider: true,
        executeCommandProvider: { commands: ["kond.showOutput", "kond.compile"] },
      },
      serverInfo: { name: "kond-lsp" },
    };
  });
  connection.onInitialized(async () => {
    await configure();
    schedule();
  });
  connection.onDidChangeConfiguration(async (change) => {
    if (change && change.settings && typeof change.settings === "object" && Object.keys(change.settings).length) {
      settings = settingsFrom(change.settings, settings);
    } else {
      await configure();
    }
    schedule();
  });
  documents.onDidOpen(schedule);
  documents.onDidChangeContent(schedule);
  documents.onDidSave((e) => {
    schedule();
    if (settings.compile.length) compile(e.document.uri).catch((err) => connection.console.error(`kond-lsp: ${err && err.stack ? err.stack : err}`));
  });
  // The compiler on the output of a file, once the analysis of the latest change is there.
  async function compile(uri) {
    if (!settings.compile.length) {
      compiles.clear();
      publish();
      return { status: null, messages: 0, problem: "kond.compile is not set" };
    }
    const { run, file } = await runOf(uri);
    return compiles.compile(run.result, file, settings.compile, settings.compileTimeLimit);
  }
  documents.onDidClose(schedule);
  connection.onDidChangeWatchedFiles(schedule);

  connection.onHover(async (params) => {
    const { run, file } = await runOf(params.textDocument && params.textDocument.uri);
    return hoverAt(run, file, params.position);
  });

  // The entry whose name stands at a position: a replaced name, or the entry a "#define " line recorded.
  function entryAt(run, file, position) {
    const i = recordAt(run, file, position.line);
    if (i < 0) return null;
    const records = run.result.records;
    const outcome = run.outcome(i);
    if (outcome === "substituted") {
      const range = replacedRange(run, i);
      if (position.character >= range.start.character && position.character <= range.end.character) return { entry: records.entry[i], record: i };
    }
    if (outcome === "define" && records.entry[i] > 0) return { entry: records.entry[i], record: i, define: true };
    return null;
  }
  const locationOf = (run, i, range) => {
    const place = run.place(i);
    return { uri: uriOfPath(place.path), range: range || linesRange(place.line, place.line, lineLengthOfPath(place.path)) };
  };

  connection.onDefinition(async (params) => {
    const { run, file } = await runOf(params.textDocument && params.textDocument.uri);
    const found = entryAt(run, file, params.position);
    if (!found || !run.definedAt.has(found.entry)) return null;
    return locationOf(run, run.definedAt.get(found.entry));
  });

  connection.onReferences(async (params) => {
    const { run, file } = await runOf(params.textDocument && params.textDocument.uri);
    const found = entryAt(run, file, params.position);
    if (!found) return [];
    const out = (run.references.get(found.entry) || []).map((i) => locationOf(run, i, replacedRange(run, i)));
    if (params.context && params.context.includeDeclaration && run.definedAt.has(found.entry)) {
      out.unshift(locationOf(run, run.definedAt.get(found.entry)));
    }
    return out;
  });

  connection.onDocumentSymbol(async (params) => {
    const { run, file } = await runOf(params.textDocument && params.textDocument.uri);
    const input = run.inputFor(file);
    const lineLength = lineLengthOfPath(file);
    const out = [];
    for (const [entry, i] of run.definedAt) {
      const place = run.place(i);
      if (place.input !== input) continue;
      const definition = run.definition(entry);
      const range = linesRange(place.line, place.line, lineLength);
      out.push({ name: definition && definition.name !== undefined ? shown(Buffer.from(definition.name, "latin1")) : shown(run.text(i)),
        detail: shown(run.after(i)), kind: lsp.SymbolKind.Constant, range, selectionRange: range });
    }
    return out.sort((a, b) => a.range.start.line - b.range.start.line);
  });

  connection.onFoldingRanges(async (params) => {
    const { run, file } = await runOf(params.textDocument && params.textDocument.uri);
    const input = run.inputFor(file);
    const first = input >= 0 ? run.result.inputs[input].first : 0;
    return run.folds.filter((f) => f.input === input)
      .map((f) => ({ startLine: f.open - first, endLine: f.close - first, kind: "region" }));
  });

  connection.onExecuteCommand(async (params) => {
    if (params.command === "kond.compile") {
      const target = params.arguments && params.arguments[0];
      return compile(typeof target === "object" && target ? target.uri || target.external : target);
    }
    if (params.command !== "kond.showOutput") {
      throw new lsp.ResponseError(lsp.ErrorCodes.InvalidParams, `no command ${params.command}`);
    }
    const uri = params.arguments && params.arguments[0];
    const { run, file } = await runOf(typeof uri === "object" && uri ? uri.uri || uri.external : uri);
    const input = run.result.inputs[run.inputFor(file)];
    const name = input && input.output;
    const bytes = name !== null && name !== undefined ? run.result.files[name] : undefined;
    if (!bytes) return { output: null, text: "", base64: "" };
    const buffer = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length);
    return { output: shown(Buffer.from(name, "latin1")), text: buffer.toString("utf8"), base64: buffer.toString("base64") };
  });

  documents.listen(connection);
  connection.listen();
  return connection;
}

module.exports = { startServer, settingsFrom, Defaults };
