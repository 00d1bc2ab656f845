// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The host for the core's WebAssembly modules, and the run model: an in-memory folder of files,
// standard input and output, the command line, and a run's lines as the core reports them while it
// runs (their fate, place, replaced span, region, output line, nesting and notes), which the page, the
// editor's server and its compile map read through the readers below (placeOf, regionOf, replacedOf,
// readOffsetOf, definedAtOf, partOf, nameOf, cutOf, unreplacedOf, textOfRecord, afterOfRecord), none
// of them working out what the core knows. In node, and in the page's script (bundled there from web/page/ by build_page.py), it is the
// module's export; loaded as a script of its own, it defines globalThis.KondHost.
//
//   const host = KondHost.create({native: bytesOrModule, dos: bytesOrModule});
//   const result = await host.run(request);           // lines as objects
//   const full = await host.runRecords(request, {progress(lines) {}});  // lines as typed-array records
//   const words = await host.vocabulary("native");     // the module's names for its numbers, its limits
//   const args = await host.splitCommandLine(text, "native");  // the arguments the program takes
//   KondHost.serve(self);                              // in a worker: answers runs posted to it
//
// request: {args?: string[], commandLine?: string, files: {NAME: Uint8Array | {size, read(at, end)}}, stdin?: Uint8Array,
//           rules?: "native" | "dos", read?(NAME) -> Uint8Array | null}
// result:  {status, stdout: Uint8Array, files: {NAME: Uint8Array}, lines: [...], inputs: [...],
//           defines: [...], end: {...} | null, names, limits, error?}
// read, when given, answers for a name the folder does not hold when the run first opens it to read
// (null: there is no such file); the editor's server reads its workspace that way.
// input(size), when given, is standard input instead of stdin: called when the program reads it, it
// answers at once with at most size bytes (none: the end of input); output(bytes), when given, hears
// every byte written to standard output as it is written (result.stdout still holds them all). With
// the two a terminal can answer the prompts after it has seen them.
//
// The numbers the core reports (what became of a line, how a run ended, a line's note) and its limits
// come with their names from the module itself (kond_vocabulary), never from this file.
//
// In every string of a request or result each character stands for one byte (codes 0 to 255). The
// folder holds files only; its names are compared byte for byte (letter case counts, "./a" is not "a").
(function (global) {
  "use strict";

  // The handles this host gives the files the module opens begin past the standard ones (which the
  // module names: vocabulary.handles), at 5 as on DOS.
  const FirstFileHandle = 5;
  const ProgramName = "KOND";

  // Bytes as a string of one character per byte (in node through its own Buffer, which is quicker).
  const inNode = typeof process === "object" && process !== null && Boolean(process.versions && process.versions.node);
  function binaryOf(bytes) {
    if (inNode) return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString("latin1");
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return text;
  }

  function bytesOf(text, what) {
    if (typeof text !== "string") throw new TypeError(`${what} must be a string`);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c > 255) throw new RangeError(`${what}: each character must be one byte (code 0 to 255)`);
      bytes[i] = c;
    }
    return bytes;
  }

  function asBytes(value, what) {
    if (value === undefined || value === null) return new Uint8Array(0);
    if (value instanceof Uint8Array) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (typeof value === "string") return bytesOf(value, what);
    throw new TypeError(`${what} must be a Uint8Array or a string of bytes`);
  }

  // Buffers of an earlier result that its holder gave back (recycle), for the next run to write into
  // instead of memory the system must first hand over and clear, page by page. Only large ones are
  // worth it; a run takes the ones it can use and lets the rest go.
  class Pool {
    constructor() {
      this.buffers = [];
    }
    give(buffers) {
      for (const b of buffers) if (b instanceof ArrayBuffer && b.byteLength >= Pool.From) this.buffers.push(b);
    }
    // A Type array of length elements, on a buffer given back when one is large enough (and not more
    // than twice as large), else new.
    take(Type, length) {
      const bytes = length * Type.BYTES_PER_ELEMENT;
      if (bytes >= Pool.From) {
        let best = -1;
        this.buffers.forEach((b, k) => {
          if (b.byteLength >= bytes && b.byteLength <= 2 * bytes && (best < 0 || b.byteLength < this.buffers[best].byteLength)) best = k;
        });
        if (best >= 0) return new Type(this.buffers.splice(best, 1)[0], 0, length);
      }
      return new Type(length);
    }
    clear() {
      this.buffers = [];
    }
  }
  Pool.From = 1024 * 1024;
  const noPool = { take: (Type, length) => new Type(length) };

  // Bytes that grow as they are written, from room for capacity bytes (taken from pool when given).
  // most, when given, is as large as it grows by doubling (beyond it, only as large as it must);
  // ahead, when set, says how many times what it holds it will take at the end, as far as is known
  // (0: not known): it then grows to about that instead, by a quarter at least.
  class Growing {
    constructor(capacity = 256, pool = noPool, most = Infinity) {
      this.data = pool.take(Uint8Array, Math.max(256, Math.min(capacity, most)));
      this.length = 0;
      this.most = most;
      this.ahead = null;
    }
    append(bytes) {
      const need = this.length + bytes.length;
      if (need > this.data.length) {
        let size = this.data.length;
        while (size < need) size *= 2;
        const about = this.ahead ? Math.ceil(need * this.ahead() * 1.02) : 0;
        if (about > 0) size = Math.min(size, Math.max(about, Math.ceil(this.data.length * 1.25)));
        size = Math.max(need, Math.min(size, this.most));
        const larger = new Uint8Array(size);
        larger.set(this.data.subarray(0, this.length));
        this.data = larger;
      }
      this.data.set(bytes, this.length);
      this.length += bytes.length;
    }
    // The same from size bytes of from at `at`.
    appendFrom(from, at, size) {
      if (this.length + size > this.data.length) {
        this.append(from.subarray(at, at + size));
        return;
      }
      this.data.set(from.subarray(at, at + size), this.length);
      this.length += size;
    }
    // The bytes written, without a copy (a view of the buffer, which may be larger).
    bytes() {
      return this.data.subarray(0, this.length);
    }
    // At most n of them from `at` (a view).
    bytesAt(at, n) {
      return this.data.subarray(at, Math.min(this.length, at + n));
    }
    // The same, with a buffer at most `slack` times as large as they are (a copy when the room made
    // was more than they took).
    snug(slack = 2) {
      return this.data.length > slack * Math.max(256, this.length) ? this.data.slice(0, this.length) : this.bytes();
    }
  }

  // Bytes already made, held as they are (appending copies them into a larger buffer first).
  Growing.holding = (bytes) => {
    const held = new Growing(0);
    held.data = bytes;
    held.length = bytes.length;
    return held;
  };

  // A file given as {size, read(at, end)}: its bytes stay where its giver holds them (a picked file,
  // where the browser holds it) and are read a part at a time as the run asks for them.
  class ReadOnDemand {
    constructor(given, what) {
      this.given = given;
      this.what = what;
      this.length = given.size;
      this.from = 0;
      this.part = new Uint8Array(0);
    }
    bytesAt(at, n) {
      const end = Math.min(this.length, at + n);
      if (at < this.from || end > this.from + this.part.length) {
        this.from = at;
        this.part = asBytes(this.given.read(at, Math.min(this.length, at + Math.max(n, ReadOnDemand.Part))), this.what);
      }
      return this.part.subarray(at - this.from, end - this.from);
    }
  }
  ReadOnDemand.Part = 4 * 1024 * 1024;

  // About how many lines a file holds, from the line ends (LF, or CR not before LF) in its first 64 kB.
  function linesAbout(file) {
    const bytes = file.bytesAt(0, 65536);
    const sample = bytes.length;
    let ends = 0;
    for (let i = 0; i < sample; i++) {
      const c = bytes[i];
      if (c === 10 || (c === 13 && bytes[i + 1] !== 10)) ends += 1;
    }
    return sample === 0 ? 0 : Math.ceil((ends + 1) * (file.length / sample) * 1.05);
  }

  class Exited extends Error {
    constructor(status) {
      super(`the program ended with ${status}`);
      this.status = status;
    }
  }

  // The command line as the module takes it: its kind and its bytes. limits: the module's.
  function commandLineOf(request, rules, vocabulary) {
    if (request.args !== undefined && request.commandLine !== undefined) {
      throw new TypeError("give either args or commandLine, not both");
    }
    if (request.args !== undefined) {
      if (!Array.isArray(request.args)) throw new TypeError("args must be an array of strings");
      let text = "";
      request.args.forEach((arg, n) => {
        bytesOf(arg, `args[${n}]`);
        if (arg.includes("\0")) throw new RangeError(`args[${n}]: no argument can hold a NUL byte`);
        text += arg + "\0";
      });
      return { kind: vocabulary.commands.split, bytes: bytesOf(text, "args") };
    }
    const line = request.commandLine === undefined ? "" : request.commandLine;
    return commandTextOf(line, rules, vocabulary);
  }

  // A command line's text (after the program's name) as the module takes it: a DOS tail by the DOS
  // rules, otherwise a Windows command line.
  function commandTextOf(line, rules, vocabulary) {
    const limits = vocabulary.limits;
    if (rules === "dos") {
      const tail = bytesOf(line, "commandLine");
      if (tail.length > limits.dosTail) {
        throw new RangeError(`a DOS command line holds at most ${limits.dosTail} characters (this one has ${tail.length})`);
      }
      return { kind: vocabulary.commands.dosTail, bytes: tail };
    }
    return { kind: vocabulary.commands.windowsText, bytes: bytesOf(`${ProgramName} ${line}\0`, "commandLine") };
  }

  // The imports of a module that is not running a program (vocabulary, split): the calls given, every
  // other one refused.
  function quietImports(module, given) {
    const kond = {};
    for (const d of WebAssembly.Module.imports(module)) {
      if (d.module === "kond" && d.kind === "function") {
        kond[d.name] = given[d.name] || (() => { throw new Error(`the module called ${d.name} unasked`); });
      }
    }
    return { kond };
  }

  // The module's vocabulary: the names of the numbers it reports, in their order, and its limits.
  //   names: {events, ends, notes} (arrays of names by number); limits: {defines, name, value, line,
  //   fileName, extension, dosTail, commandRoom, ...}; failures: {name: number}; commands: the kinds of
  //   command line the module takes ({split, windowsText, dosTail}: number); handles: its standard
  //   handles ({standardInput, standardOutput}: number); lineFields: the names of a line record's
  //   fields, in their order; wordBytes: the bytes that make up words (every other byte is a boundary
  //   of a whole word).
  function vocabularyOf(module) {
    const groups = {};
    const word = (group, name, value) => {
      (groups[group] = groups[group] || []).push([name, value]);
    };
    let memory = null;
    const text = (pointer, length) => binaryOf(new Uint8Array(memory.buffer, pointer, length));
    return WebAssembly.instantiate(module, quietImports(module, {
      vocabulary_word(group, groupLength, name, nameLength, value) {
        word(text(group, groupLength), text(name, nameLength), value);
      },
    })).then((instance) => {
      memory = instance.exports.memory;
      instance.exports.kond_vocabulary();
      const list = (group) => {
        const names = [];
        for (const [name, value] of groups[group] || []) names[value] = name;
        return names;
      };
      const table = (group) => Object.fromEntries(groups[group] || []);
      return { names: { events: list("event"), ends: list("end"), notes: list("note") }, limits: table("limit"),
        failures: table("failure"), commands: table("command"), handles: table("handle"), lineFields: list("lineField"),
        batchFields: table("batchField"), wordBytes: (groups.wordByte || []).map(([, value]) => value) };
    });
  }

  // The arguments that the module's own split makes of a command line's text (after the program's
  // name): a Windows command line, or by the DOS rules a DOS tail. instance: made by splitterOf.
  function splitterOf(module, vocabulary) {
    const limits = vocabulary.limits;
    let command = null;
    let args = null;
    let memory = null;
    const imports = quietImports(module, {
      command_line_kind: () => command.kind,
      command_line(pointer, capacity) {
        if (command.bytes.length >= capacity) return -1;
        new Uint8Array(memory.buffer, pointer, command.bytes.length).set(command.bytes);
        return command.bytes.length;
      },
      argument(pointer, length) {
        args.push(binaryOf(new Uint8Array(memory.buffer, pointer, length)));
      },
      exit(status) {
        throw new Exited(status);
      },
    });
    return WebAssembly.instantiate(module, imports).then((instance) => {
      memory = instance.exports.memory;
      return (line, rules) => {
        command = commandTextOf(line, rules, vocabulary);
        if (command.bytes.length >= limits.commandRoom) throw new RangeError("the command line is too long");
        args = [];
        instance.exports.kond_split();
        return args;
      };
    });
  }

  // How many bytes of a name (one character per byte, up to limits.stemName of them) an output name
  // made from it keeps, before the output extension: the module's own answer. instance: made by
  // stemmerOf.
  function stemmerOf(module, vocabulary) {
    const room = vocabulary.limits.stemName;
    let name = null;
    let memory = null;
    const imports = quietImports(module, {
      stem_name(pointer, capacity) {
        if (name.length > capacity) return -1;
        new Uint8Array(memory.buffer, pointer, name.length).set(name);
        return name.length;
      },
    });
    return WebAssembly.instantiate(module, imports).then((instance) => {
      memory = instance.exports.memory;
      return (text) => {
        name = bytesOf(text, "name");
        if (!(name.length <= room)) throw new RangeError(`a name of more than ${room} bytes has no stem here`);
        const stem = instance.exports.kond_stem();
        if (stem < 0) throw new RangeError(`a name of more than ${room} bytes has no stem here`);
        return stem;
      };
    });
  }

  // The fields of a line record this host reads, by the names the module gives them.
  const LineFieldsRead = ["outcome", "entry", "textAt", "beforeLength", "textEnd", "afterLength", "lengthAsRead",
    "replacedAt", "replacedLength", "tailAt", "unreplacedEntry", "unreplacedAt", "note", "outputLine", "regionStart", "depth",
    "partNote", "partAt", "partLength", "nameAt", "nameLength"];

  // Where each field read stands in a line record of the module's batch, and how many fields a record
  // has: {count, outcome, entry, ...}, from the module's names of the fields in their order.
  function lineLayoutOf(vocabulary) {
    const names = vocabulary.lineFields || [];
    const layout = { count: names.length };
    for (const name of LineFieldsRead) {
      layout[name] = names.indexOf(name);
      if (layout[name] < 0) throw new Error(`the module's line records have no field named ${name}`);
    }
    return layout;
  }

  // Where the words of the module's batch header stand (in 32-bit words from its start), by the names
  // the module gives them, and how many words it takes: {count, textLength, fields, records, text, size}.
  const BatchFieldsRead = ["count", "textLength", "fields", "records", "text"];
  function batchLayoutOf(vocabulary) {
    const at = { size: 0 };
    for (const name of BatchFieldsRead) {
      const word = (vocabulary.batchFields || {})[name];
      if (word === undefined) throw new Error(`the module's line batch has no field named ${name}`);
      at[name] = word;
      at.size = Math.max(at.size, word + 1);
    }
    return at;
  }

  // What the line records' decoding does with each outcome (named by the module's vocabulary).
  // The outcomes whose entry the records keep: the entry that replaced, or that the line recorded.
  const Kind = { other: 0, uses: 1 };
  // (A conditional that leaves lines out keeps the first entry of the name it looked up, 0: none.)
  const KindOf = { "substituted": Kind.uses, "define": Kind.uses, "conditional-leaves-out": Kind.uses };

  // Grows by doubling: one typed array for each field of the line records.
  function grown(array, size) {
    const larger = new array.constructor(size);
    larger.set(array);
    return larger;
  }

  // The most bytes one buffer of an answer may hold: a browser refuses to hand a larger one from a
  // worker to its page (chromium from about 2 GiB on). The lines' bytes are kept in parts of at most
  // TextPartBytes.
  const MostHandedBytes = 2 ** 31 - 2 ** 24;
  const TextPartBytes = 2 ** 28;

  // The lines' bytes of a run, in parts of at most TextPartBytes (a batch of lines never split
  // between two), so that no buffer grows past what can be handed over, and none is copied to grow
  // past a part. first: the first record of each part.
  class TextParts {
    // ahead(): as for Growing.
    constructor(capacity, pool, most = TextPartBytes, ahead = null) {
      this.pool = pool;
      this.most = most;
      this.ahead = ahead;
      this.done = [];
      this.first = [0];
      this.part = new Growing(capacity, pool, most);
      this.part.ahead = ahead;
    }
    // Adds the bytes of the lines from record `record` on; returns where they begin in their part.
    add(bytes, record) {
      if (this.part.length > 0 && this.part.length + bytes.length > this.most) {
        this.done.push(this.part.snug(1.125));
        this.first.push(record);
        this.part = new Growing(this.most, this.pool, this.most);
        this.part.ahead = this.ahead;
      }
      const at = this.part.length;
      this.part.append(bytes);
      return at;
    }
    finish() {
      return { texts: [...this.done, this.part.snug()], textFirst: Int32Array.from(this.first) };
    }
  }

  // The line records of one run, built from the core's reports as it runs: one entry per input line
  // in typed arrays (so that a run of any size costs a few bytes a line and crosses from a worker
  // without a copy), the lines' bytes in parts of a most size.
  // Every field is what the core reported of the line; none is worked out here.
  //   outcome[i]  an index into names.events; entry[i] the entry a substitution used or a definition
  //               line recorded
  //   region[i]   the record of the directive that began the left-out region line i was handled in
  //               (the one that ends it too), or -1 (regionOf)
  //   texts, textFirst  the lines' bytes, in parts (TextParts): part k holds those of records
  //               textFirst[k] on (textPartOf finds a record's)
  //   textEnd[i]  where line i's bytes end in its part (they begin where line i-1's end, or at the
  //               part's start for the part's first record); the text after a substitution, or the
  //               value a definition line recorded, follows the text as read, from
  //               afterAt[i]
  //   outLine[i]  the line's number in its output file, or 0 when it was not written
  //   depth[i]    the conditionals open after line i
  //   replacedAt[i], replacedLength[i], tailAt[i]  for a substitution, where (from 0) the replaced name
  //               stood in the line as read, how long it was, and where the text behind it stands in the
  //               line as written (replacedOf); -1, 0 and -1
  //   note[i]     an index into names.notes: a rule the line ran into that its writer may not have meant
  //   unreplacedEntry[i], unreplacedAt[i]  for a substitution, the entry that would have replaced had
  //               the replaced name not stood there (a name left unreplaced; 0 for none), and where it
  //               stands in the line as read
  //   partRecord, partNote, partAt, partLength  the records with a note about a part of their line, in
  //               order: the note (an index into names.notes) and the part's bytes in the line as read
  //               (partOf looks one up)
  //   cutRecord, cutLength  the records of the lines cut at the line limit, in order, and each one's
  //               length as read (cutOf looks one up)
  //   namedRecord, namedAt, namedLength  the records of the definition and conditional lines that name
  //               a name, in order, where (from 0) each one's name stands and its length as
  //               KOND takes it (nameOf looks one up); for a conditional that looked its name up, entry[i]
  //               is the first entry of that name (0: not defined)
  // Every part is a typed array, so that an answer of any size crosses from a worker as moved buffers.
  class LineRecords {
    // textBytes, lineCount: about how many bytes the lines' texts will take and how many lines there
    // will be, to make room for them at once.
    // layout: where the fields stand in a record of the module's batch (lineLayoutOf); pool: buffers
    // given back, to take room from; defines: how many entries the table holds, which sets how wide an
    // entry number is kept.
    constructor(names, layout, progress, textBytes, lineCount, pool = noPool, defines = 255, textPart = TextPartBytes) {
      this.names = names;
      this.layout = layout;
      const Entries = defines <= 0xff ? Uint8Array : defines <= 0xffff ? Uint16Array : Uint32Array;
      // (At most 4M lines at first: a guess from the first bytes may be far too many; past it they grow.)
      this.capacity = Math.max(1024, Math.min(lineCount, 1 << 22));
      this.replacedAt = pool.take(Int16Array, this.capacity);
      this.replacedLength = pool.take(Uint8Array, this.capacity);
      this.tailAt = pool.take(Int16Array, this.capacity);
      this.depth = pool.take(Int32Array, this.capacity);
      this.note = pool.take(Uint8Array, this.capacity);
      this.unreplacedEntry = pool.take(Entries, this.capacity);
      this.unreplacedAt = pool.take(Int16Array, this.capacity);
      this.cutRecord = new Int32Array(16);
      this.cutLength = new Int32Array(16);
      this.cuts = 0;
      // The lines with a note about a part of them, in order: each one's record, note and span.
      this.partRecord = new Int32Array(16);
      this.partNote = new Uint8Array(16);
      this.partAt = new Int32Array(16);
      this.partLength = new Int32Array(16);
      this.parts = 0;
      this.namedRecord = new Int32Array(16);
      this.namedAt = new Int32Array(16);
      this.namedLength = new Int32Array(16);
      this.named = 0;
      this.defines = [];
      this.end = null;
      this.argument = 0;
      this.count = 0;
      this.outcome = pool.take(Uint8Array, this.capacity);
      this.entry = pool.take(Entries, this.capacity);
      this.region = pool.take(Int32Array, this.capacity);
      this.textEnd = pool.take(Uint32Array, this.capacity);
      this.afterAt = pool.take(Uint32Array, this.capacity);
      this.outLine = pool.take(Int32Array, this.capacity);
      // ahead(): how many times the input bytes read so far the inputs hold (0: not known yet), by
      // which the records' room grows to about what the run will take.
      this.ahead = () => 0;
      this.text = new TextParts(textBytes, pool, textPart, () => this.ahead());
      this.inputs = [];
      this.lastOpened = null;
      this.lastCreated = null;
      this.current = null;
      this.widest = 0;
      this.kinds = Uint8Array.from(names.events, (name) => KindOf[name] || Kind.other);
      this.noNote = names.notes.indexOf("none");  // the note that says nothing
      this.progress = progress;
    }
    // endOfText: at a file's end, 0, or the input ended at a 0x1A byte and this many bytes of the core's
    // buffer, from that byte on, were left unread; stop: {at, unread}, where the host found that byte.
    file(kind, depth, active, endOfText, stop) {
      if (this.names.events[kind] === "file-begins") {
        this.current = { file: this.lastOpened, output: this.lastCreated, first: this.count, lines: 0, written: 0, complete: false };
        this.inputs.push(this.current);
        return;
      }
      // At its end: the regions still open carry over into the next file; endOfText: its input ended
      // at a 0x1A byte, the bytes from there on unread.
      this.current.complete = true;
      this.current.end = { depth, active: active !== 0 };
      // stopped: where the 0x1A stood in the file (from 0) and the bytes after it, none of them read,
      // when there are any (a 0x1A that is the file's last byte is its usual end mark).
      if (endOfText > 0) {
        this.current.end.endOfText = true;
        if (stop && stop.unread > 0) this.current.stopped = { after: this.current.lines, at: stop.at, unread: stop.unread };
      }
    }
    // Where the core was: an argument (from 1) and, in the file it names, a line (from 1; 0 outside
    // its lines).
    place(argument, line) {
      const at = {};
      if (argument > 0) at.argument = argument;
      if (line > 0 && this.current && !this.current.complete) {
        at.file = this.current.file;
        at.number = line;
        at.input = this.inputs.length - 1;
      }
      return at;
    }
    define(entry, name, nameWritten, value, valueWritten, expanded, sameNameAs, keptBy, replaces, argument, line) {
      const from = line > 0 ? this.place(0, line) : { argument };
      if (line > 0) from.record = this.count;  // the record its line is about to get
      const define = { entry, name: binaryOf(name), value: binaryOf(value), expanded: binaryOf(expanded), from,
        nameWritten, valueWritten, nameCut: nameWritten > name.length, valueCut: valueWritten > value.length,
        replaces: replaces !== 0 };
      if (sameNameAs > 0) define.sameNameAs = sameNameAs;
      if (keptBy > 0) define.keptBy = keptBy;
      this.defines.push(define);
    }
    finishWith(end, status, failure, place, argument, line) {
      const kind = this.names.ends[end];
      this.end = { kind, status, ...this.place(argument, line) };
      if (kind === "failure") {
        this.end.failure = failure;
        this.end.place = place >>> 0;
      }
    }
    // count line records taken from the module's batch (LineBatch in kond_wasm.cc): records, their
    // fields as this.layout places them; text, the texts they point into, in the order the records'
    // bytes keep them.
    lines(records, count, text) {
      const first = this.count;
      if (first + count > this.capacity) {
        // Room for about as many lines as the inputs will make, as far as the bytes read so far tell
        // (a quarter more than there was at least; twice as much when nothing is read yet).
        const about = Math.ceil((first + count) * this.ahead() * 1.02);
        const size = Math.max(first + count, Math.ceil(this.capacity * 1.25), about > 0 ? about : 2 * this.capacity);
        for (const field of ["outcome", "entry", "region", "textEnd", "afterAt", "outLine", "replacedAt", "replacedLength", "tailAt", "depth", "note",
          "unreplacedEntry", "unreplacedAt"]) {
          this[field] = grown(this[field], size);
        }
        this.capacity = size;
      }
      const base = this.text.add(text, first);
      this.count = first + count;
      const current = this.current;
      current.lines += count;
      const { outcome, entry: entries, region, textEnd, afterAt, outLine, replacedAt, replacedLength, tailAt, depth, note, unreplacedEntry,
        unreplacedAt, kinds } = this;
      // (Each field's place read once: the layout, made field by field, is an object V8 looks its
      // properties up in by name, too slow to ask twenty times a line.)
      const { count: width, outcome: atOutcome, entry: atEntry, textAt: atText, beforeLength: atBefore, textEnd: atEnd,
        afterLength: atAfter, lengthAsRead: atAsRead, replacedAt: atReplaced, replacedLength: atReplacedLength, tailAt: atTail,
        unreplacedEntry: atUnreplaced, unreplacedAt: atUnreplacedAt, note: atNote, outputLine: atOutput, regionStart: atRegion,
        depth: atDepth, partNote: atPartNote, partAt: atPartAt, partLength: atPartLength, nameAt: atName, nameLength: atNameLength } = this.layout;
      const { noNote, progress } = this;
      let { widest } = this;
      let written = current.written;
      for (let r = 0, f = 0; r < count; r++, f += width) {
        const i = first + r;
        const kind = records[f + atOutcome];
        const beforeLength = records[f + atBefore];
        const afterLength = records[f + atAfter];
        afterAt[i] = base + records[f + atText] + beforeLength;
        textEnd[i] = base + records[f + atEnd];
        if (beforeLength > widest) widest = beforeLength;
        if (afterLength > widest) widest = afterLength;
        const out = records[f + atOutput];
        if (out > 0) written = out;
        outcome[i] = kind;
        entries[i] = kinds[kind] === Kind.uses ? records[f + atEntry] : 0;
        // The core numbers the run's records from 1 (0: none); here they count from 0.
        region[i] = records[f + atRegion] - 1;
        outLine[i] = out;
        replacedLength[i] = records[f + atReplacedLength];
        tailAt[i] = records[f + atTail];
        depth[i] = records[f + atDepth];
        const partNote = records[f + atPartNote];
        if (partNote !== noNote) this.partOf(i, partNote, records[f + atPartAt], records[f + atPartLength]);
        replacedAt[i] = records[f + atReplaced];
        note[i] = records[f + atNote];
        unreplacedEntry[i] = records[f + atUnreplaced];
        unreplacedAt[i] = records[f + atUnreplacedAt];
        const lengthAsRead = records[f + atAsRead];
        if (lengthAsRead > beforeLength) this.cutAt(i, lengthAsRead);
        const nameAt = records[f + atName];
        if (nameAt >= 0) this.nameAt(i, nameAt, records[f + atNameLength]);
        if (progress && (i & 8191) === 8191) {
          current.written = written;
          progress(i + 1);
        }
      }
      current.written = written;
      this.widest = widest;
    }
    cutAt(i, lengthAsRead) {
      if (this.cuts === this.cutRecord.length) {
        this.cutRecord = grown(this.cutRecord, 2 * this.cuts);
        this.cutLength = grown(this.cutLength, 2 * this.cuts);
      }
      this.cutRecord[this.cuts] = i;
      this.cutLength[this.cuts] = lengthAsRead;
      this.cuts += 1;
    }
    partOf(i, note, at, length) {
      if (this.parts === this.partRecord.length) {
        for (const field of ["partRecord", "partNote", "partAt", "partLength"]) this[field] = grown(this[field], 2 * this.parts);
      }
      this.partRecord[this.parts] = i;
      this.partNote[this.parts] = note;
      this.partAt[this.parts] = at;
      this.partLength[this.parts] = length;
      this.parts += 1;
    }
    nameAt(i, at, length) {
      if (this.named === this.namedRecord.length) {
        for (const field of ["namedRecord", "namedAt", "namedLength"]) this[field] = grown(this[field], 2 * this.named);
      }
      this.namedRecord[this.named] = i;
      this.namedAt[this.named] = at;
      this.namedLength[this.named] = length;
      this.named += 1;
    }
    // The records alone, cut to their count (views, not copies): what a result carries.
    finish() {
      const n = this.count;
      return {
        count: n,
        widest: this.widest,  // the most bytes in a line, as read or after its substitution
        outcome: this.outcome.subarray(0, n),
        entry: this.entry.subarray(0, n),
        region: this.region.subarray(0, n),
        textEnd: this.textEnd.subarray(0, n),
        afterAt: this.afterAt.subarray(0, n),
        outLine: this.outLine.subarray(0, n),
        replacedAt: this.replacedAt.subarray(0, n),
        replacedLength: this.replacedLength.subarray(0, n),
        tailAt: this.tailAt.subarray(0, n),
        depth: this.depth.subarray(0, n),
        note: this.note.subarray(0, n),
        unreplacedEntry: this.unreplacedEntry.subarray(0, n),
        unreplacedAt: this.unreplacedAt.subarray(0, n),
        cutRecord: this.cutRecord.subarray(0, this.cuts),
        cutLength: this.cutLength.subarray(0, this.cuts),
        partRecord: this.partRecord.subarray(0, this.parts),
        partNote: this.partNote.subarray(0, this.parts),
        partAt: this.partAt.subarray(0, this.parts),
        partLength: this.partLength.subarray(0, this.parts),
        namedRecord: this.namedRecord.subarray(0, this.named),
        namedAt: this.namedAt.subarray(0, this.named),
        namedLength: this.namedLength.subarray(0, this.named),
        ...this.text.finish(),
      };
    }
  }

  // The records with each field's buffer no more than a little larger than the field (a copy of
  // those that grew past what the run took).
  function trimmed(records) {
    for (const [field, value] of Object.entries(records)) {
      if (ArrayBuffer.isView(value) && value.buffer.byteLength > 1.125 * value.byteLength + 65536) records[field] = value.slice();
    }
    return records;
  }

  // The part of the lines' bytes that holds record i's (an index into records.texts).
  function textPartOf(records, i) {
    const first = records.textFirst;
    let low = 0;
    let high = first.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (first[mid] <= i) low = mid;
      else high = mid - 1;
    }
    return low;
  }

  // Which input (an index into inputs) record i belongs to: the inputs hold their records in order.
  function inputOf(inputs, i) {
    let low = 0;
    let high = inputs.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (inputs[mid].first <= i) low = mid;
      else high = mid - 1;
    }
    return low;
  }

  // Record i's length as read when the line was cut at the line limit, otherwise 0.
  function cutOf(records, i) {
    const k = indexIn(records.cutRecord, i);
    return k < 0 ? 0 : records.cutLength[k];
  }

  // The length of the well-formed UTF-8 sequence that starts at bytes[at]: 1 for an ASCII byte, 2 to 4
  // for U+0080 to U+10FFFF (no surrogate, no longer form than needed), 0 when none starts there. The
  // one test of UTF-8 that the page and the editor's server both make.
  function utf8LengthAt(bytes, at) {
    const b = bytes[at];
    if (b < 0x80) return 1;
    const tail = (k, low = 0x80, high = 0xbf) => at + k < bytes.length && bytes[at + k] >= low && bytes[at + k] <= high;
    if (b >= 0xc2 && b <= 0xdf) return tail(1) ? 2 : 0;
    if (b >= 0xe0 && b <= 0xef) {
      const second = b === 0xe0 ? tail(1, 0xa0) : b === 0xed ? tail(1, 0x80, 0x9f) : tail(1);
      return second && tail(2) ? 3 : 0;
    }
    if (b >= 0xf0 && b <= 0xf4) {
      const second = b === 0xf0 ? tail(1, 0x90) : b === 0xf4 ? tail(1, 0x80, 0x8f) : tail(1);
      return second && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
  }

  // The code point of the well-formed sequence of `length` bytes (utf8LengthAt) at bytes[at].
  function codePointAt(bytes, at, length) {
    if (length === 1) return bytes[at];
    let code = bytes[at] & (0xff >> (length + 1));
    for (let k = 1; k < length; k++) code = (code << 6) | (bytes[at + k] & 0x3f);
    return code;
  }

  // The first index of list (sorted) that holds i, or -1.
  function indexIn(list, i) {
    let low = 0;
    let high = list.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (list[mid] < i) low = mid + 1;
      else high = mid;
    }
    return low < list.length && list[low] === i ? low : -1;
  }

  // The note about a part of record i's line: {note (an index into names.notes), at, length} (the
  // part's bytes in the line as read), or null.
  function partOf(records, i) {
    const k = indexIn(records.partRecord, i);
    return k < 0 ? null : { note: records.partNote[k], at: records.partAt[k], length: records.partLength[k] };
  }

  // The record of the directive that began the left-out region record i was handled in, or -1.
  const regionOf = (records, i) => records.region[i];

  // For a substitution, where the replaced name stood in the line as read and where the text behind it
  // went in the line as written: {at, length, tailAt}, or null.
  function replacedOf(records, i) {
    return records.replacedAt[i] >= 0 ? { at: records.replacedAt[i], length: records.replacedLength[i], tailAt: records.tailAt[i] } : null;
  }

  // Where (from 0) the byte at `offset` of record i's line as written came from in the line as read:
  // before the replaced name the same place, inside the value that replaced it the name's first byte,
  // behind it the same byte of the text behind the name.
  function readOffsetOf(records, i, offset) {
    const r = replacedOf(records, i);
    if (!r || offset < r.at) return offset;
    if (offset < r.tailAt) return r.at;
    return offset - r.tailAt + r.at + r.length;
  }

  // The record of the line that recorded the entry record i used (a substitution's, or a definition
  // line's own), or -1 when a -D recorded it or the line used none. result: {records, defines}.
  function definedAtOf(result, i) {
    const entry = result.records.entry[i];
    const d = entry > 0 ? result.defines[entry - 1] : null;
    return d && d.from.record !== undefined ? d.from.record : -1;
  }

  // Where record i stands: its input (an index into inputs), that input's file, and its line (from 1).
  function placeOf(inputs, i) {
    const input = inputOf(inputs, i);
    return { input, file: inputs[input].file, number: i - inputs[input].first + 1 };
  }

  // The name a directive line names (record i): {at, length} in the line as read, or null.
  function nameOf(records, i) {
    const k = records.namedRecord ? indexIn(records.namedRecord, i) : -1;
    return k < 0 ? null : { at: records.namedAt[k], length: records.namedLength[k] };
  }

  // For a substitution, the name left unreplaced in record i: {entry, at}, or null.
  function unreplacedOf(records, i) {
    const entry = records.unreplacedEntry[i];
    return entry > 0 ? { entry, at: records.unreplacedAt[i] } : null;
  }

  // The bytes of record i: as read, and after its substitution.
  function textOfRecord(records, i) {
    const part = textPartOf(records, i);
    const start = i === records.textFirst[part] ? 0 : records.textEnd[i - 1];
    return records.texts[part].subarray(start, records.afterAt[i]);
  }
  function afterOfRecord(records, i) {
    return records.texts[textPartOf(records, i)].subarray(records.afterAt[i], records.textEnd[i]);
  }

  // The records as one object per line (what run answers):
  //   {file, input, number, outcome, text, entry?, after?, definedAt?, by?, insideLeftOutRegion?}
  // and, with facts, what the core knows of the line beyond its outcome:
  //   {replaced?: {at, length}, unreplaced?: {entry, at}, cut?: {lengthAsRead}, note?, part?: {note, at,
  //    length}}
  function linesOf(records, inputs, names, defines, facts) {
    const lines = new Array(records.count);
    const place = (i) => {
      const { file, number, input } = placeOf(inputs, i);
      return { file, number, input };
    };
    let input = 0;
    for (let i = 0; i < records.count; i++) {
      while (input + 1 < inputs.length && inputs[input + 1].first <= i) input += 1;
      const kind = names.events[records.outcome[i]];
      const line = { file: inputs[input].file, input, number: i - inputs[input].first + 1, outcome: kind,
        text: binaryOf(textOfRecord(records, i)) };
      const ref = regionOf(records, i);
      switch (kind) {
        case "substituted": {
          line.entry = records.entry[i];
          line.after = binaryOf(afterOfRecord(records, i));
          const at = definedAtOf({ records, defines }, i);
          line.definedAt = at >= 0 ? place(at) : null;
          if (facts && replacedOf(records, i)) line.replaced = { at: records.replacedAt[i], length: records.replacedLength[i] };
          if (facts && records.unreplacedEntry[i] > 0) line.unreplaced = unreplacedOf(records, i);
          break;
        }
        case "define":
          line.entry = records.entry[i];
          if (line.entry > 0) line.value = binaryOf(afterOfRecord(records, i));
          if (ref >= 0) line.insideLeftOutRegion = place(ref);
          break;
        case "endif-ends-region":
        case "conditional-counted":
        case "endif-inside-region":
        case "left-out":
          line.by = ref >= 0 ? place(ref) : null;
          break;
      }
      if (facts && cutOf(records, i) > 0) line.cut = { lengthAsRead: cutOf(records, i) };
      if (facts && names.notes[records.note[i]] !== "none") line.note = names.notes[records.note[i]];
      if (facts && partOf(records, i)) {
        const part = partOf(records, i);
        line.part = { note: names.notes[part.note], at: part.at, length: part.length };
      }
      lines[i] = line;
    }
    return lines;
  }

  // The inputs as run answers them: {file, lines, complete, end?: {depth, active}, stopped?: {after, at,
  // unread}} (end: the nesting count and whether lines were active when the file ended; stopped: where
  // a byte 0x1A ended the input, after how many lines, with the bytes after it unread).
  const inputsOf = (inputs) => inputs.map((i) => {
    const input = { file: i.file, lines: i.lines, complete: i.complete };
    if (i.end) input.end = { ...i.end };
    if (i.stopped) input.stopped = { ...i.stopped };
    return input;
  });

  // The command line (after the program's name) that the module's split (host.splitCommandLine) splits
  // into these arguments, or null when the rules cannot say it (by the DOS rules an argument cannot be
  // empty or hold a blank). Only the way back is written here: the split itself is the core's.
  function joinCommandLine(args, rules) {
    if (rules === "dos") {
      if (args.some((a) => a === "" || /[\x00-\x20]/.test(a))) return null;
      return args.join(" ");
    }
    if (args.some((a) => a.includes("\0"))) return null;
    return args.map((arg) => {
      if (arg === "") return '""';
      // Blanks and control bytes and apostrophes go inside "...", double quotes inside '...'.
      let out = "";
      let mode = null;
      for (const ch of arg) {
        const c = ch.charCodeAt(0);
        const want = ch === '"' ? "'" : ch === "'" || c <= 32 ? '"' : null;
        if (want !== mode) {
          if (mode) out += mode;
          if (want) out += want;
          mode = want;
        }
        out += ch;
      }
      return mode ? out + mode : out;
    }).join(" ");
  }

  // options: {progress(linesDone)} called now and then while the core runs, textPart: the most bytes
  // a part of the lines' texts holds (TextPartBytes); pool: buffers given back.
  function instantiateRun(module, vocabulary, request, options, pool = noPool) {
    const rules = request.rules === undefined ? "native" : request.rules;
    const command = commandLineOf(request, rules, vocabulary);
    if (command.bytes.length >= vocabulary.limits.commandRoom) throw new RangeError("the command line is too long");
    const folder = new Map();
    const files = request.files || {};
    for (const name of Object.keys(files)) {
      bytesOf(name, "a file name");
      // The run only reads the files it is given: they are held as they are, not copied.
      const what = `files[${JSON.stringify(name)}]`;
      const given = files[name];
      const onDemand = given !== null && typeof given === "object" && typeof given.read === "function";
      folder.set(name, onDemand ? new ReadOnDemand(given, what) : Growing.holding(asBytes(given, what)));
    }
    const stdin = asBytes(request.stdin, "stdin");
    let stdinAt = 0;
    const stdout = new Growing();
    const handles = new Map();
    const { standardInput: StandardInput, standardOutput: StandardOutput } = vocabulary.handles;
    if (Math.max(StandardInput, StandardOutput) >= FirstFileHandle) throw new Error("the module's standard handles are where this host puts files");
    let nextHandle = FirstFileHandle;
    // The lines' texts take about the bytes of the inputs (their line ends left out, the texts after
    // substitution added, which in definition-heavy text are a third more): room for half as much
    // again as the folder and standard input hold, most of it never touched when the run needs less.
    // The lines: about as many as the line ends in the first bytes of each input suggest.
    let inputBytes = stdin.length;
    let lineCount = linesAbout(Growing.holding(stdin));
    for (const file of folder.values()) {
      inputBytes += file.length;
      lineCount += linesAbout(file);
    }
    // The line view keeps four bytes a line in fields that are handed over whole: a run of more lines
    // than one field can hold is refused before it begins.
    const mostLines = Math.floor(MostHandedBytes / 4);
    if (lineCount > mostLines) {
      throw new RangeError(`these inputs hold about ${lineCount} lines, and the line view holds at most ${mostLines}: the run would not fit`);
    }
    const layout = lineLayoutOf(vocabulary);
    let bytesRead = 0;
    const view = new LineRecords(vocabulary.names, layout, options && options.progress, Math.ceil(inputBytes * 1.5), lineCount,
      pool, vocabulary.limits.defines, options && options.textPart);
    view.ahead = () => (bytesRead > 0 ? inputBytes / bytesRead : 0);
    const failures = vocabulary.failures;
    const created = new Set();
    let lastRead = null;  // the input last closed: its bytes and how many of them the core took
    let memory = null;

    const bytesAt = (pointer, length) => new Uint8Array(memory.buffer, pointer, length);
    // The module's memory as bytes (made again only if the memory grew).
    let heapBytes = null;
    const heap = () => (heapBytes !== null && heapBytes.buffer === memory.buffer ? heapBytes : (heapBytes = new Uint8Array(memory.buffer)));
    const textAt = (pointer, length) => binaryOf(bytesAt(pointer, length));

    // The line records the module has written into its batch and not yet handed over (LineBatch in
    // kond_wasm.cc, its words read by their names: count, textLength, fields, records, text), taken into
    // the view, the batch emptied.
    // Taken when the module says the batch is full, before the events that must follow every line so
    // far (a file's bounds, a definition: its record number), and once the run is over, however it
    // ended.
    let batchAt = 0;
    let batch = null;
    const at = batchLayoutOf(vocabulary);
    const takeLines = () => {
      if (batch === null || batch.header.buffer !== memory.buffer) {
        const header = new Int32Array(memory.buffer, batchAt, at.size);
        if (header[at.fields] !== layout.count) throw new Error(`the module's line records have ${header[at.fields]} fields, not the ${layout.count} it names`);
        batch = { header, records: new Int32Array(memory.buffer, header[at.records] >>> 0), text: new Uint8Array(memory.buffer, header[at.text] >>> 0) };
      }
      const count = batch.header[at.count];
      if (count === 0) return;
      view.lines(batch.records, count, batch.text.subarray(0, batch.header[at.textLength]));
      batch.header[at.count] = 0;
      batch.header[at.textLength] = 0;
    };

    const imports = {
      kond: {
        open(pointer, length, create) {
          const name = textAt(pointer, length);
          if (!create) {
            let file = folder.get(name);
            if (!file && request.read) {
              const bytes = request.read(name);
              if (bytes) {
                file = new Growing();
                file.append(asBytes(bytes, `read(${JSON.stringify(name)})`));
                folder.set(name, file);
              }
            }
            if (!file) return -failures.fileNotFound;
            handles.set(nextHandle, { name, file, reading: true, at: 0 });
            view.lastOpened = name;
            return nextHandle++;
          }
          // The file being read keeps its bytes: it cannot be created over while it is open.
          for (const open of handles.values()) {
            if (open.reading && open.name === name) return -failures.accessDenied;
          }
          // Room for about what the file being read will make of itself (its lines each ending in CR LF
          // can take a little more), so that a large output is not copied over and over as it grows.
          const reading = folder.get(view.lastOpened);
          const file = new Growing(reading ? Math.ceil(reading.length * 1.1) : 256, pool);
          file.ahead = view.ahead;
          folder.set(name, file);
          view.lastCreated = name;
          created.add(name);
          handles.set(nextHandle, { name, file, reading: false });
          return nextHandle++;
        },
        read(handle, pointer, size) {
          if (handle === StandardInput && request.input) {
            const got = asBytes(request.input(size), "input()").subarray(0, size);
            bytesAt(pointer, got.length).set(got);
            return got.length;
          }
          if (handle === StandardInput) {
            const n = Math.min(size, stdin.length - stdinAt);
            bytesAt(pointer, n).set(stdin.subarray(stdinAt, stdinAt + n));
            stdinAt += n;
            return n;
          }
          const open = handles.get(handle);
          if (!open) return -failures.invalidHandle;
          if (!open.reading) return -failures.accessDenied;
          const n = Math.max(0, Math.min(size, open.file.length - open.at));
          heap().set(open.file.bytesAt(open.at, n), pointer);
          open.at += n;
          bytesRead += n;
          return n;
        },
        write(handle, pointer, size) {
          if (handle === StandardOutput) {
            stdout.appendFrom(heap(), pointer, size);
            if (request.output) request.output(heap().slice(pointer, pointer + size));
            return size;
          }
          const open = handles.get(handle);
          if (!open) return -failures.invalidHandle;
          if (open.reading) return -failures.accessDenied;
          open.file.appendFrom(heap(), pointer, size);
          return size;
        },
        close(handle) {
          if (handle === StandardInput || handle === StandardOutput) return 0;
          const open = handles.get(handle);
          if (open && open.reading) lastRead = open;
          return handles.delete(handle) ? 0 : -failures.invalidHandle;
        },
        // Standard output is the page's console; standard input and the files are not devices.
        is_device(handle) {
          return handle === StandardOutput ? 1 : 0;
        },
        console_char(c) {
          stdout.append([c & 0xff]);
          if (request.output) request.output(Uint8Array.of(c & 0xff));
        },
        exit(status) {
          throw new Exited(status);
        },
        command_line_kind() {
          return command.kind;
        },
        command_line(pointer, capacity) {
          if (command.bytes.length >= capacity) return -1;
          bytesAt(pointer, command.bytes.length).set(command.bytes);
          return command.bytes.length;
        },
        observe_lines() {
          takeLines();
        },
        observe_file(event, depth, active, endOfText) {
          takeLines();
          // The 0x1A stands where the core left its buffer of the input (closed by now): the bytes handed
          // to it, less those unread.
          let stop = null;
          if (endOfText > 0 && lastRead) {
            const at = lastRead.at - endOfText;
            stop = { at, unread: lastRead.file.length - at - 1 };
          }
          view.file(event, depth, active, endOfText, stop);
        },
        observe_define(entry, name, nameLength, nameWritten, value, valueLength, valueWritten, expanded, expandedLength,
          sameNameAs, keptBy, replaces, argument, line) {
          takeLines();
          view.define(entry, bytesAt(name, nameLength), nameWritten, bytesAt(value, valueLength), valueWritten,
            bytesAt(expanded, expandedLength), sameNameAs, keptBy, replaces, argument, line);
        },
        observe_end(end, status, failure, place, argument, line) {
          view.finishWith(end, status, failure, place, argument, line);
        },
        vocabulary_word() {},
        argument() {},
        stem_name() {
          return -1;
        },
      },
    };

    return WebAssembly.instantiate(module, imports).then((instance) => {
      memory = instance.exports.memory;
      batchAt = instance.exports.kond_line_batch();
      let status = -1;
      let error;
      const started = now();
      try {
        instance.exports.kond_run();
        error = "the program returned without ending the run";
      } catch (e) {
        if (e instanceof Exited) {
          status = e.status;
        } else if (e instanceof WebAssembly.RuntimeError) {
          error = `the program stopped: ${e.message}`;
        } else {
          // The host itself failed once the run began (a read answer that threw, room refused): no
          // exit status, and no refusal of the request either.
          if (e !== null && typeof e === "object") e.duringRun = true;
          throw e;
        }
      }
      takeLines();
      const coreMs = now() - started;
      // created: the names of the files the run created (or emptied), in the order it first did.
      const result = { status, stdout: stdout.bytes(), files: {}, created: [...created], records: trimmed(view.finish()), inputs: view.inputs,
        defines: view.defines, end: view.end, names: vocabulary.names, limits: vocabulary.limits, coreMs };
      // (A file read on demand is given back as it was given.)
      for (const [name, file] of folder) result.files[name] = file instanceof ReadOnDemand ? file.given : file.bytes();
      if (error !== undefined) result.error = error;
      return result;
    });
  }

  // sources: {native, dos}, each the module's bytes (or a compiled WebAssembly.Module, or a promise of
  // either). Each run gets a fresh instance, so every run starts from clean static state.
  function create(sources) {
    const compiled = {};
    const moduleFor = (rules) => {
      if (!(rules in sources)) return Promise.reject(new RangeError(`rules must be "native" or "dos", not ${JSON.stringify(rules)}`));
      if (!compiled[rules]) {
        compiled[rules] = Promise.resolve(sources[rules]).then((s) => (s instanceof WebAssembly.Module ? s : WebAssembly.compile(s)));
      }
      return compiled[rules];
    };
    const vocabularies = {};
    const vocabularyFor = (rules) => {
      if (!vocabularies[rules]) vocabularies[rules] = moduleFor(rules).then(vocabularyOf);
      return vocabularies[rules];
    };
    const splitters = {};
    const splitterFor = (rules) => {
      if (!splitters[rules]) {
        splitters[rules] = Promise.all([moduleFor(rules), vocabularyFor(rules)]).then(([m, v]) => splitterOf(m, v));
      }
      return splitters[rules];
    };
    const stemmers = {};
    const stemmerFor = (rules) => {
      if (!stemmers[rules]) {
        stemmers[rules] = Promise.all([moduleFor(rules), vocabularyFor(rules)]).then(([m, v]) => stemmerOf(m, v));
      }
      return stemmers[rules];
    };
    const records = (request, options) => {
      const rules = request.rules === undefined ? "native" : request.rules;
      return Promise.all([moduleFor(rules), vocabularyFor(rules)]).then(([m, v]) => instantiateRun(m, v, request, options, pool))
        .finally(() => pool.clear());
    };
    const pool = new Pool();
    return {
      // The answer of the scripting surface: one object per line. options: {lineFacts: true} puts
      // each line's facts on its object too.
      run(request, options) {
        return records(request).then((result) => answer(result, options));
      },
      // The same run with its lines as records (LineRecords); inputs also say where their records
      // begin (first), their output file (output) and how many lines they wrote (written).
      runRecords: records,
      // Gives back the buffers of an earlier result (its records, files, standard output) that their
      // holder is done with: the next run writes into them, and lets go of those it does not use.
      recycle(buffers) {
        pool.give(buffers);
      },
      // The module's names for the numbers it reports and its limits: {names, limits, failures}.
      vocabulary(rules = "native") {
        return vocabularyFor(rules);
      },
      // The arguments the program takes from this command line (after the program's name): split by
      // the module itself, as KOND.EXE splits its command line or, by the DOS rules, its tail.
      splitCommandLine(line, rules = "native") {
        return splitterFor(rules).then((split) => split(line, rules));
      },
      // The module's rule for an output name's stem: resolves to stemOf(name), the number of leading
      // characters of a name (one per byte, at most limits.stemName) that an output name made from
      // it keeps before the output extension.
      stems(rules = "native") {
        return stemmerFor(rules);
      },
    };
  }

  // A result with records made into the answer of run: {status, stdout, files, lines, inputs, defines,
  // end, names, limits, error?}.
  //   defines: each definition as the core recorded it, in entry order: {entry, name, value, expanded,
  //     from: {argument} (a -D, its name's argument from 1) | {file, number, input, record},
  //     nameWritten, valueWritten, nameCut, valueCut, replaces, sameNameAs?, keptBy?} (name and value as
  //     stored, cut to their lengths; value before and expanded after the earlier entries were brought
  //     in; sameNameAs the first earlier entry of the same name; keptBy the earlier entry of the name
  //     that has a value and so keeps replacing it; replaces: this entry is the one that replaces its
  //     name, having a value and no earlier entry of the name having one)
  //   end: how the run ended: {kind (a name of names.ends), status, failure?, place?, argument?, file?,
  //     number?, input?}, or null when the core did not say (it stopped)
  function answer(result, options) {
    const facts = Boolean(options && options.lineFacts);
    const out = { status: result.status, stdout: result.stdout, files: result.files,
      lines: linesOf(result.records, result.inputs, result.names, result.defines, facts), inputs: inputsOf(result.inputs),
      defines: result.defines.map((d) => ({ ...d, from: { ...d.from } })), end: result.end && { ...result.end },
      names: result.names, limits: result.limits };
    if (result.error !== undefined) out.error = result.error;
    return out;
  }

  // The buffers an answer moves, each with what it holds: [[what, ArrayBuffer]].
  function handedBuffers(result) {
    const handed = [];
    for (const [field, value] of Object.entries(result.records)) {
      if (ArrayBuffer.isView(value)) handed.push([`the line view's ${field}`, value.buffer]);
      else if (Array.isArray(value)) for (const v of value) if (ArrayBuffer.isView(v)) handed.push([`the line view's ${field}`, v.buffer]);
    }
    for (const [name, bytes] of Object.entries(result.files)) handed.push([`the file ${name}`, bytes.buffer]);
    handed.push(["standard output", result.stdout.buffer]);
    return handed;
  }

  // The worker's side (the page makes its worker of its own script, which calls serve there): compiles
  // the modules it is sent once, runs each request on a fresh instance, and answers with the records,
  // their buffers moved rather than copied. Messages in: {modules: {native, dos}}, {id, request},
  // {recycle: [ArrayBuffer]} (moved: the buffers of a result the page no longer shows);
  // out: {id, progress}, {id, result} or {id, error: {name, message, failed}} (failed: the run began
  // and could not finish, or its result could not be handed back; else the request was refused).
  // progressEvery: the least time (ms) between two progress messages. Each one has the page draw a
  // frame while the run goes on, and on a loaded machine those frames take the run's own time.
  function serve(scope, { progressEvery = 250 } = {}) {
    let host = null;
    scope.onmessage = (e) => {
      const message = e.data;
      if (message.modules) {
        host = create(message.modules);
        return;
      }
      if (message.recycle) {
        host.recycle(message.recycle);
        return;
      }
      const { id, request } = message;
      const received = now();
      let told = received;
      const progress = (lines) => {
        const at = now();
        if (at - told < progressEvery) return;
        told = at;
        scope.postMessage({ id, progress: lines });
      };
      const fail = (e, failed) => scope.postMessage({ id, error: { name: e && e.name, message: e && e.message ? e.message : String(e),
        failed: Boolean(failed || (e && e.duringRun)) } });
      // A file may come as a Blob (a File the page's user picked, or the copy its storage gives back):
      // the page posts large files so, with no copy made on its thread, and read here from where the
      // browser holds them: a part at a time as the run reads it where a worker can read a Blob at
      // once (FileReaderSync), else whole before the run.
      const unread = (name, e) => Object.assign(new Error(`the file ${name} could not be read (${e && e.message ? e.message : e})`),
        { duringRun: true });
      const files = Object.entries(request.files || {}).map(async ([name, value]) => {
        if (typeof Blob === "undefined" || !(value instanceof Blob)) return [name, value];
        if (typeof FileReaderSync !== "undefined") {
          const reader = new FileReaderSync();
          return [name, { size: value.size, read(at, end) {
            let got;
            try {
              got = new Uint8Array(reader.readAsArrayBuffer(value.slice(at, end)));
            } catch (e) {
              throw unread(name, e);
            }
            // (A file changed or gone since it was picked may read as fewer bytes, with no error.)
            if (got.length !== end - at) throw unread(name, `it no longer holds the ${value.size} bytes it held when it was picked`);
            return got;
          } }];
        }
        try {
          return [name, new Uint8Array(await value.arrayBuffer())];
        } catch (e) {
          throw unread(name, e);
        }
      });
      Promise.all(files).then((read) => host.runRecords({ ...request, files: Object.fromEntries(read) }, { progress })).then((result) => {
        result.workerMs = now() - received;  // from the request's arrival to the answer
        // A file that came as a Blob the page holds already: it goes back only if the run wrote it.
        for (const [name, value] of Object.entries(request.files || {})) {
          if (typeof Blob !== "undefined" && value instanceof Blob && !result.created.includes(name)) delete result.files[name];
        }
        const handed = handedBuffers(result);
        try {
          scope.postMessage({ id, result }, [...new Set(handed.map(([, buffer]) => buffer))]);
        } catch (e) {
          const [what, largest] = handed.reduce((most, h) => (h[1].byteLength > most[1].byteLength ? h : most));
          fail(new Error(`the run ended, but its result could not be handed back to the page (${e && e.message ? e.message : e}; ` +
            `the largest part, ${what}, holds ${largest.byteLength} bytes)`), true);
        }
      }, (e) => fail(e, false));
    };
  }

  const now = () => (typeof performance !== "undefined" ? performance.now() : Date.now());

  // The run model: what the records say of each line, for the page, the editor's server and its
  // compile map alike.
  const api = { create, serve, answer, binaryOf, bytesOf, joinCommandLine, textOfRecord, afterOfRecord, textPartOf, inputOf, placeOf, cutOf,
    nameOf, unreplacedOf, replacedOf, readOffsetOf, regionOf, definedAtOf, partOf, utf8LengthAt, codePointAt };
  if (typeof module === "object" && module.exports) {
    module.exports = api;
  } else {
    global.KondHost = api;
  }
})(typeof globalThis !== "undefined" ? globalThis : this);
