// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Sharing: the work as a link, and the console command that does what Run does.

function makeSharing(page) {
  const pageState = () => page.kept.pageState();
  const request = () => page.cards.request();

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

  // The state as a link: JSON (bytes in base64), deflate-raw, base64url, in the fragment.
  async function linkOf(state) {
    const json = JSON.stringify({ ...state, files: state.files.map((f) => (f.bytes ? { name: f.name, bytes: toBase64(f.bytes) } : f)) });
    const packed = await through(new CompressionStream("deflate-raw"), encoder.encode(json));
    if (packed.length > LinkLimit) {
      const e = new RangeError(`This work is too large for a link: ${plural(packed.length, "byte")} compressed, ` +
        `a link holds at most ${plural(LinkLimit, "byte")}. It is kept in this browser; save the files to share them.`);
      e.size = packed.length;
      throw e;
    }
    return location.href.replace(/#.*$/, "") + LinkPrefix + toBase64(packed, true);
  }

  async function stateOfLink(hash) {
    const packed = fromBase64(hash.slice(LinkPrefix.length));
    const json = decoder.decode(await through(new DecompressionStream("deflate-raw"), packed));
    const state = JSON.parse(json);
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
  function printfText(bytes) {
    let out = "";
    for (const ch of bytes) {
      const c = ch.charCodeAt(0);
      if (ch === "\\") out += "\\\\";
      else if (ch === "%") out += "%%";
      else if (ch === "'") out += "'\\''";
      else if (c === 13) out += "\\r";
      else if (c === 10) out += "\\n";
      else if (c < 32 || c === 127) out += "\\" + c.toString(8).padStart(3, "0");
      else out += ch;
    }
    return textOf(out);
  }

  // The console command that does what Run does, with the input files saved in the current folder.
  async function commandOf(req) {
    if (req.rules === "dos") {
      return `KOND-DOS ${textOf(req.commandLine)}` + (req.stdin.length ? " <ANSWERS.TXT" : "");
    }
    const split = await page.runner.host.splitCommandLine(req.commandLine, "native");
    const args = split.map((a) => shellWord(textOf(a)));
    const line = ["kond", ...args].join(" ");
    return req.stdin.length ? `printf '${printfText(req.stdin)}' | ${line}` : line;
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
