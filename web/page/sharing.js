// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Sharing: the work as a link, and the console command that does what Run does.

import { $, LinkLimit, LinkPrefix, decodeBase64, decoder, encoder, plural, textOf } from "./base.js";

// pageState(): the work as it is kept (the kept state's); request(): the request the fields make (the
// cards'); host: the page's host of the modules, which splits a command line.
export function makeSharing({ pageState, request, host }) {

  // The state as a link and back.
  function toBase64(bytes, url) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    const b64 = btoa(text);
    return url ? b64.replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "") : b64;
  }

  function fromBase64(text) {
    const b64 = text.replace(/-/g, "+").replace(/_/g, "/");
    return decodeBase64(b64 + "===".slice((b64.length + 3) % 4));
  }

  async function through(stream, bytes) {
    const out = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(out).arrayBuffer());
  }

  // Deflate packs at most about 1,032 bytes into one: a state whose text is larger than a link's room
  // times that cannot fit whatever it holds, and is refused before anything is packed.
  const MostPacked = 1032;
  // The bytes of a file held as bytes go into the link's text in slices of this many (a multiple of
  // three, so that their base64 texts join into the whole one's).
  const Slice = 3 * 256 * 1024;

  const tooLarge = (why) => new RangeError(`This work is too large for a link: a link holds at most ` +
    `${plural(LinkLimit, "byte")} compressed, and ${why}. It is kept in this browser; save the files to share them.`);

  // The state's JSON (bytes in base64), in pieces of at most about a megabyte; a file the page holds
  // no copy of is read a slice at a time from where the browser holds it.
  async function* piecesOf(state) {
    const { files, ...head } = state;
    yield JSON.stringify(head).slice(0, -1) + ',"files":[';
    for (const [n, f] of files.entries()) {
      if (n > 0) yield ",";
      if (!f.bytes && !f.source) {
        yield JSON.stringify(f);
        continue;
      }
      yield `{"name":${JSON.stringify(f.name)},"bytes":"`;
      if (f.bytes) {
        for (let at = 0; at < f.bytes.length; at += Slice) yield toBase64(f.bytes.subarray(at, at + Slice));
      } else {
        for (let at = 0; at < f.size; at += Slice) {
          let slice;
          try {
            slice = new Uint8Array(await f.source.slice(at, at + Slice).arrayBuffer());
          } catch (e) {
            throw Object.assign(new Error(`This work cannot go into a link: ${f.name} is no longer on the disk as it was when it was opened. ` +
              "Open it again."), { unread: true });
          }
          yield toBase64(slice);
        }
      }
      yield '"}';
    }
    yield "]}";
  }

  // The state as a link: JSON, deflate-raw, base64url, in the fragment. Packed a piece at a time (no
  // long task), and given up as soon as the packed bytes pass the link's room.
  async function linkOf(state) {
    const text = state.files.reduce((n, f) => n + (f.bytes ? Math.ceil(f.bytes.length / 3) * 4
      : f.source ? Math.ceil(f.size / 3) * 4 : f.text.length), 0);
    if (text > LinkLimit * MostPacked) throw tooLarge(`its ${plural(text, "byte")} of text cannot pack into that`);
    const stream = new CompressionStream("deflate-raw");
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    const packed = [];
    let size = 0;
    const reading = (async () => {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) return true;
        size += value.length;
        if (size > LinkLimit) {
          reader.cancel().catch(() => {});
          return false;
        }
        packed.push(value);
      }
    })();
    let fits = true;
    const stopped = reading.then((whole) => {
      fits = whole;
    });
    let batch = "";
    const send = async () => {
      await writer.ready;
      writer.write(encoder.encode(batch)).catch(() => {});
      batch = "";
      // Gives the reader its turn, so that the packing stops soon after the room is passed.
      await new Promise((resolve) => setTimeout(resolve, 0));
    };
    try {
      for await (const piece of piecesOf(state)) {
        if (!fits) break;
        batch += piece;
        if (batch.length >= Slice) await send();
      }
      if (fits && batch) await send();
      if (fits) await writer.close();
    } catch (e) {
      if (e.unread) {
        reader.cancel().catch(() => {});
        throw e;
      }
      fits = false;
    }
    await Promise.race([stopped, reading]);
    if (!fits || size > LinkLimit) throw tooLarge("it packs to more than that");
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of packed) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return location.href.replace(/#.*$/, "") + LinkPrefix + toBase64(bytes, true);
  }

  async function stateOfLink(hash) {
    let state;
    try {
      const packed = fromBase64(hash.slice(LinkPrefix.length));
      state = JSON.parse(decoder.decode(await through(new DecompressionStream("deflate-raw"), packed)));
    } catch (e) {
      throw new Error("it is cut short or damaged: copy the whole link again");
    }
    state.files = state.files.map((f) => (f.bytes !== undefined ? { name: f.name, bytes: decodeBase64(f.bytes) } : f));
    return state;
  }

  async function copy(text, what) {
    const out = $("share-out");
    out.hidden = false;
    out.value = text;
    $("share-out").previousElementSibling.textContent = what;
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (e) {
      out.select();
      try {
        return document.execCommand("copy");
      } catch (e2) {
        return false;
      }
    }
  }

  // POSIX shell quoting for the native program.
  const shellWord = (arg) => (/^[A-Za-z0-9_@%+=:,.\/-]+$/.test(arg) ? arg : `'${arg.replace(/'/g, "'\\''")}'`);
  // Standard input as the argument of printf '%b', inside single quotes: the format comes first, so
  // no input is taken for an option, and %b reads \\, \r, \n and \0ooo in the argument only.
  function printfText(bytes) {
    let out = "";
    for (const ch of bytes) {
      const c = ch.charCodeAt(0);
      if (ch === "\\") out += "\\\\";
      else if (ch === "'") out += "'\\''";
      else if (c === 13) out += "\\r";
      else if (c === 10) out += "\\n";
      else if (c < 32 || c === 127) out += "\\0" + c.toString(8).padStart(3, "0");
      else out += ch;
    }
    return textOf(out);
  }

  // The console command that does what Run does, with the input files saved in the current folder.
  async function commandOf(req) {
    if (req.rules === "dos") {
      return `KOND-DOS ${textOf(req.commandLine)}` + (req.stdin.length ? " <ANSWERS.TXT" : "");
    }
    const split = await host.splitCommandLine(req.commandLine, "native");
    const args = split.map((a) => shellWord(textOf(a)));
    const line = ["kond", ...args].join(" ");
    return req.stdin.length ? `printf '%b' '${printfText(req.stdin)}' | ${line}` : line;
  }

  // Copy link: the work as it is now, as a link.
  async function copyLink() {
    const note = $("share-note");
    try {
      const link = await linkOf(pageState());
      const copied = await copy(link, "The link");
      note.textContent = `${copied ? "Link copied" : "The link is below: copy it from there"} (${plural(link.length, "character")}). Opening it shows this work as it is now.`;
    } catch (e) {
      $("share-out").hidden = true;
      note.textContent = e.message;
    }
  }

  // Copy as command line.
  async function copyCommand() {
    const note = $("share-note");
    try {
      const req = request();
      const command = await commandOf(req);
      const copied = await copy(command, "The command line");
      note.textContent = `${copied ? "Command line copied" : "The command line is below: copy it from there"}. ` +
        "Run it in a folder holding the input files" + (req.stdin.length && req.rules === "dos" ? ", with the standard input saved as ANSWERS.TXT." : ".");
    } catch (e) {
      note.textContent = e.message;
    }
  }

  return { linkOf, stateOfLink, copyLink, copyCommand };
}
