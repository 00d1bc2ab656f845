// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The fields of a run: the input files (the cards), the arguments, the rules and standard input; the
// request they make, and kond.load, which puts a request's inputs into them.

import { $, KondHost, binaryOf, bytesOf, counts, strictDecoder, utf8 } from "./base.js";
import { bytesOfCard, cardOf, onDisk } from "./card.js";
import { Examples } from "./examples.js";

// The rules chosen: "native" or "dos".
export const rules = () => document.querySelector("input[name=rules]:checked").value;

// cards: the file cards (makeCards); changed() is called after each change of the work made here.
export function makeFields({ cards, changed }) {
  const { inputs, setCards, showHints } = cards;

  function setRules(value) {
    document.querySelector(`input[name=rules][value=${value === "dos" ? "dos" : "native"}]`).checked = true;
    showHints();
  }

  // Puts an example in place of the work (the report unless another is given).
  function exampleFiles(example = Examples[0]) {
    setCards(example.files.map((f) => cardOf(f.name, bytesOf(f.bytes))));
    $("args").value = example.args;
    $("stdin").value = "";
    setRules(example.rules);
    changed();
  }

  // The request the fields make: names, arguments and standard input as byte strings, files' bytes.
  function request() {
    const files = {};
    for (const file of inputs) {
      if (!file.name) throw new Error("every input file needs a name");
      // Names are compared as the bytes they become, not as typed.
      const key = utf8(file.name);
      if (Object.prototype.hasOwnProperty.call(files, key)) throw new Error(`two input files are named ${file.name}`);
      files[key] = bytesOfCard(file);
    }
    return {
      commandLine: utf8($("args").value),
      files,
      stdin: utf8($("stdin").value.replace(/\n/g, "\r\n")),
      rules: rules(),
    };
  }

  // The files of a request as they are posted to the worker: a large file that the browser reads back
  // from the disk or its own storage (a card that holds no copy of it) goes as that Blob (nothing copied
  // on this thread), any other as its bytes, copied into the message. Never a Blob made from bytes in
  // memory: past some hundreds of MB the browser cannot read one back.
  // A picked file that changed on the disk since it was opened, or is gone, is refused, as the run
  // would read other bytes than the card was opened with: the browser takes a picked file's size and
  // time once, and refuses to read it once they are no longer so, which a read of its first byte shows
  // (its size says nothing: it is the one taken).
  async function postedFiles(files) {
    for (const file of inputs) {
      if (!onDisk(file) || files[utf8(file.name)] !== file.source) continue;
      try {
        await file.source.slice(0, 1).arrayBuffer();
      } catch (e) {
        throw new Error(`${file.name} is no longer on the disk as it was when it was opened (${counts.format(file.size)} bytes): open it again.`);
      }
    }
    return { ...files };
  }

  const textField = (bytes, what) => {
    try {
      return strictDecoder.decode(bytes instanceof Uint8Array ? bytes : KondHost.bytesOf(bytes, what));
    } catch (e) {
      if (e instanceof TypeError && /string/.test(e.message)) throw e;
      throw new RangeError(`${what} must be UTF-8 to go into the page's fields`);
    }
  };

  // Puts a request's inputs into the fields (kond.load).
  function load(req) {
    const r = req.rules === undefined ? "native" : req.rules;
    if (r !== "native" && r !== "dos") throw new RangeError(`rules must be "native" or "dos", not ${JSON.stringify(r)}`);
    let line;
    if (req.args !== undefined) {
      if (req.commandLine !== undefined) throw new TypeError("give either args or commandLine, not both");
      line = KondHost.joinCommandLine(req.args.map((a, n) => binaryOf(KondHost.bytesOf(a, `args[${n}]`))), r);
      if (line === null) throw new RangeError("these arguments cannot be written as a command line by these rules");
    } else {
      line = req.commandLine || "";
    }
    const args = textField(line, "the command line");
    let stdin = req.stdin === undefined ? "" : textField(req.stdin, "stdin");
    if (/\r(?!\n)|(^|[^\r])\n/.test(stdin)) throw new RangeError("stdin must end its lines with CR LF to go into the page's field");
    stdin = stdin.replace(/\r\n/g, "\n");
    const loaded = Object.entries(req.files || {}).map(([name, value]) =>
      cardOf(textField(name, "a file name"), value instanceof Uint8Array ? value : KondHost.bytesOf(value, "a file")));
    if (loaded.length === 0) loaded.push({ name: "", kind: "text", text: "", lineEnd: "lf" });
    setCards(loaded);
    $("args").value = args;
    $("stdin").value = stdin;
    setRules(r);
    changed();
  }

  return { setRules, exampleFiles, request, postedFiles, load };
}
