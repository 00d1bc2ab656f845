// The playground's host for the core's WebAssembly modules: an in-memory folder of files, standard
// input and output, the command line, and the line view built from what the core reports while it
// runs. A classic script, so that the page works opened from a file: in a page it defines
// globalThis.KondHost; in node it is the module's export.
//
//   const host = KondHost.create({native: bytesOrModule, dos: bytesOrModule});
//   const result = await host.run(request);
//
// request: {args?: string[], commandLine?: string, files: {NAME: Uint8Array}, stdin?: Uint8Array,
//           rules?: "native" | "dos"}
// result:  {status, stdout: Uint8Array, files: {NAME: Uint8Array}, lines: [...], inputs: [...], error?}
//
// In every string of a request or result each character stands for one byte (codes 0 to 255). The
// folder holds files only; its names are compared byte for byte (letter case counts, "./a" is not "a").
(function (global) {
  "use strict";

  // platform::CommandLine kinds.
  const CommandKind = { Split: 0, WindowsText: 1, DosTail: 2 };
  // The numbers of LineOutcome and FileEvent (src/engine/line_outcome.h), in their order.
  const Events = [
    "file-begins", "file-ends", "kept", "substituted", "define", "conditional-leaves-out",
    "conditional-keeps", "conditional-counted", "endif-ends-region", "endif-active",
    "endif-inside-region", "left-out",
  ];
  const FailureFileNotFound = 2;
  const FailureAccessDenied = 5;
  const FailureInvalidHandle = 6;
  const StandardInput = 0;
  const StandardOutput = 1;
  const FirstFileHandle = 5;
  // The most bytes the module's command-line room takes (with the NUL it adds), and the DOS tail field.
  const CommandRoom = 65536;
  const DosTailRoom = 127;
  const ProgramName = "KOND";

  function binaryOf(bytes) {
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

  // Bytes that grow as they are written.
  class Growing {
    constructor() {
      this.data = new Uint8Array(256);
      this.length = 0;
    }
    append(bytes) {
      if (this.length + bytes.length > this.data.length) {
        let size = this.data.length;
        while (size < this.length + bytes.length) size *= 2;
        const larger = new Uint8Array(size);
        larger.set(this.data.subarray(0, this.length));
        this.data = larger;
      }
      this.data.set(bytes, this.length);
      this.length += bytes.length;
    }
    bytes() {
      return this.data.slice(0, this.length);
    }
  }

  class Exited extends Error {
    constructor(status) {
      super(`the program ended with ${status}`);
      this.status = status;
    }
  }

  // The command line as the module takes it: its kind and its bytes.
  function commandLineOf(request, rules) {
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
      return { kind: CommandKind.Split, bytes: bytesOf(text, "args") };
    }
    const line = request.commandLine === undefined ? "" : request.commandLine;
    if (rules === "dos") {
      const tail = bytesOf(line, "commandLine");
      if (tail.length > DosTailRoom) {
        throw new RangeError(`a DOS command line holds at most ${DosTailRoom} characters (this one has ${tail.length})`);
      }
      return { kind: CommandKind.DosTail, bytes: tail };
    }
    return { kind: CommandKind.WindowsText, bytes: bytesOf(`${ProgramName} ${line}\0`, "commandLine") };
  }

  // Builds the line view from the events of one run.
  class LineView {
    constructor() {
      this.lines = [];
      this.inputs = [];
      this.lastOpened = null;
      this.current = null;
      this.leftOutBy = null;  // where the current left-out region began
      this.definedAt = new Map();  // entry number -> where its "#define " line stands
    }
    event(kind, entry, before, after) {
      if (kind === "file-begins") {
        this.current = { file: this.lastOpened, lines: 0, complete: false };
        this.inputs.push(this.current);
        return;
      }
      if (kind === "file-ends") {
        this.current.complete = true;
        return;
      }
      this.current.lines += 1;
      const input = this.inputs.length - 1;
      const line = { file: this.current.file, input, number: this.current.lines, outcome: kind, text: before };
      // Places name the file, the line's number in it and which reading of a file it was (inputs[]).
      const here = { file: line.file, number: line.number, input };
      switch (kind) {
        case "kept":
          break;
        case "substituted":
          line.entry = entry;
          line.after = after;
          // An entry that no observed "#define " line made came from a -D argument.
          line.definedAt = this.definedAt.get(entry) || null;
          break;
        case "define":
          line.entry = entry;
          if (entry > 0) this.definedAt.set(entry, here);
          if (this.leftOutBy) line.insideLeftOutRegion = this.leftOutBy;
          break;
        case "conditional-leaves-out":
          this.leftOutBy = here;
          break;
        case "endif-ends-region":
          line.by = this.leftOutBy;
          this.leftOutBy = null;
          break;
        case "conditional-counted":
        case "endif-inside-region":
        case "left-out":
          line.by = this.leftOutBy;
          break;
      }
      this.lines.push(line);
    }
  }

  function instantiateRun(module, request) {
    const rules = request.rules === undefined ? "native" : request.rules;
    const command = commandLineOf(request, rules);
    if (command.bytes.length >= CommandRoom) throw new RangeError("the command line is too long");
    const folder = new Map();
    const files = request.files || {};
    for (const name of Object.keys(files)) {
      bytesOf(name, "a file name");
      const file = new Growing();
      file.append(asBytes(files[name], `files[${JSON.stringify(name)}]`));
      folder.set(name, file);
    }
    const stdin = asBytes(request.stdin, "stdin");
    let stdinAt = 0;
    const stdout = new Growing();
    const handles = new Map();
    let nextHandle = FirstFileHandle;
    const view = new LineView();
    let memory = null;

    const bytesAt = (pointer, length) => new Uint8Array(memory.buffer, pointer, length);
    const textAt = (pointer, length) => binaryOf(bytesAt(pointer, length));

    const imports = {
      kond: {
        open(pointer, length, create) {
          const name = textAt(pointer, length);
          if (!create) {
            const file = folder.get(name);
            if (!file) return -FailureFileNotFound;
            handles.set(nextHandle, { name, file, reading: true, at: 0 });
            view.lastOpened = name;
            return nextHandle++;
          }
          // The file being read keeps its bytes: it cannot be created over while it is open.
          for (const open of handles.values()) {
            if (open.reading && open.name === name) return -FailureAccessDenied;
          }
          const file = new Growing();
          folder.set(name, file);
          handles.set(nextHandle, { name, file, reading: false });
          return nextHandle++;
        },
        read(handle, pointer, size) {
          if (handle === StandardInput) {
            const n = Math.min(size, stdin.length - stdinAt);
            bytesAt(pointer, n).set(stdin.subarray(stdinAt, stdinAt + n));
            stdinAt += n;
            return n;
          }
          const open = handles.get(handle);
          if (!open) return -FailureInvalidHandle;
          if (!open.reading) return -FailureAccessDenied;
          const n = Math.max(0, Math.min(size, open.file.length - open.at));
          bytesAt(pointer, n).set(open.file.data.subarray(open.at, open.at + n));
          open.at += n;
          return n;
        },
        write(handle, pointer, size) {
          const bytes = bytesAt(pointer, size);
          if (handle === StandardOutput) {
            stdout.append(bytes);
            return size;
          }
          const open = handles.get(handle);
          if (!open) return -FailureInvalidHandle;
          if (open.reading) return -FailureAccessDenied;
          open.file.append(bytes);
          return size;
        },
        close(handle) {
          if (handle === StandardInput || handle === StandardOutput) return 0;
          return handles.delete(handle) ? 0 : -FailureInvalidHandle;
        },
        // Standard output is the page's console; standard input and the files are not devices.
        is_device(handle) {
          return handle === StandardOutput ? 1 : 0;
        },
        console_char(c) {
          stdout.append([c & 0xff]);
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
        observe_line(event, entry, before, beforeLength, after, afterLength) {
          view.event(Events[event], entry, textAt(before, beforeLength), textAt(after, afterLength));
        },
      },
    };

    return WebAssembly.instantiate(module, imports).then((instance) => {
      memory = instance.exports.memory;
      let status = -1;
      let error;
      try {
        instance.exports.kond_run();
        error = "the program returned without ending the run";
      } catch (e) {
        if (e instanceof Exited) {
          status = e.status;
        } else if (e instanceof WebAssembly.RuntimeError) {
          error = `the program stopped: ${e.message}`;
        } else {
          throw e;
        }
      }
      const result = { status, stdout: stdout.bytes(), files: {}, lines: view.lines, inputs: view.inputs };
      for (const [name, file] of folder) result.files[name] = file.bytes();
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
    return {
      run(request) {
        return moduleFor(request.rules === undefined ? "native" : request.rules).then((m) => instantiateRun(m, request));
      },
    };
  }

  const api = { create, binaryOf, bytesOf, Events };
  if (typeof module === "object" && module.exports) {
    module.exports = api;
  } else {
    global.KondHost = api;
  }
})(typeof globalThis !== "undefined" ? globalThis : this);
