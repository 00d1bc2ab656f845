#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The README's pictures of kond-lsp in neovim: picture.py --server build/lsp/kond-lsp.js --out
doc/lsp-neovim.png. Opens the bundled example in neovim (lsp/editors/kond.lua, kond.arguments
report.src) inside tmux, shows the hover over a replaced name, captures the pane with its colours and
renders it to PNG with the installed chromium. With --compile fpc (--out doc/lsp-compile.png) it opens
a program with errors instead, saves it with kond.compile "fpc -vew" and shows the compiler's error
on the source. With --editor vim (--out doc/lsp-ale.png) it is vim with ALE (lsp/editors/kond-ale.vim), the
cursor on the left-out region and ALE's message; with --editor emacs (--out doc/lsp-emacs.png) Emacs
with eglot (lsp/editors/kond-eglot.el) and flymake's list of the file's diagnostics."""
import argparse
import html
import os
import re
import shutil
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)

# The 16 terminal colours (a dark theme), then the 6x6x6 cube and the grey ramp of 256-colour mode.
BASE = ["#1d1f21", "#cc6666", "#b5bd68", "#f0c674", "#81a2be", "#b294bb", "#8abeb7", "#c5c8c6",
        "#666666", "#d54e53", "#b9ca4a", "#e7c547", "#7aa6da", "#c397d8", "#70c0b1", "#eaeaea"]


def colour(n):
    if n < 16:
        return BASE[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return "#%02x%02x%02x" % (steps[n // 36], steps[(n // 6) % 6], steps[n % 6])
    v = 8 + (n - 232) * 10
    return "#%02x%02x%02x" % (v, v, v)


def to_html(capture):
    """tmux capture-pane -e output (SGR sequences) as lines of styled spans."""
    out = []
    for line in capture.split("\n"):
        fg, bg, bold, italic, underline, reverse = None, None, False, False, False, False
        pieces = []
        for part in re.split(r"(\x1b\[[0-9;:]*m)", line):
            if part.startswith("\x1b["):
                # An underline's style (4:3, a curl) is an underline here.
                codes = [int(c) if c else 0 for c in re.split(r"[;:]", re.sub(r"\b4:\d", "4", part[2:-1]))] or [0]
                i = 0
                while i < len(codes):
                    c = codes[i]
                    if c == 0:
                        fg, bg, bold, italic, underline, reverse = None, None, False, False, False, False
                    elif c == 1:
                        bold = True
                    elif c == 3:
                        italic = True
                    elif c == 4:
                        underline = True
                    elif c == 7:
                        reverse = True
                    elif c in (22, 23, 24, 27):
                        bold, italic, underline, reverse = ({22: (False, italic, underline, reverse),
                                                             23: (bold, False, underline, reverse),
                                                             24: (bold, italic, False, reverse),
                                                             27: (bold, italic, underline, False)})[c]
                    elif 30 <= c <= 37:
                        fg = BASE[c - 30]
                    elif 90 <= c <= 97:
                        fg = BASE[c - 90 + 8]
                    elif 40 <= c <= 47:
                        bg = BASE[c - 40]
                    elif 100 <= c <= 107:
                        bg = BASE[c - 100 + 8]
                    elif c == 39:
                        fg = None
                    elif c == 49:
                        bg = None
                    elif c in (38, 48, 58) and i + 1 < len(codes):
                        if codes[i + 1] == 5 and i + 2 < len(codes):
                            value = colour(codes[i + 2])
                            i += 2
                        elif codes[i + 1] == 2 and i + 4 < len(codes):
                            value = "#%02x%02x%02x" % tuple(codes[i + 2:i + 5])
                            i += 4
                        else:
                            value = None
                        if c == 38:
                            fg = value
                        elif c == 48:
                            bg = value
                    i += 1
                continue
            if not part:
                continue
            f, b = (bg or BASE[0], fg or BASE[7]) if reverse else (fg, bg)
            style = []
            if f:
                style.append(f"color:{f}")
            if b:
                style.append(f"background:{b}")
            if bold:
                style.append("font-weight:bold")
            if italic:
                style.append("font-style:italic")
            if underline:
                style.append("text-decoration:underline")
            pieces.append(f'<span style="{";".join(style)}">{html.escape(part)}</span>')
        out.append("".join(pieces))
    return ("<!DOCTYPE html><meta charset=utf-8><style>body{margin:0;background:%s;color:%s}"
            "pre{margin:0;padding:8px;font:15px/1.25 'DejaVu Sans Mono',monospace}</style><pre>%s</pre>"
            % (BASE[0], BASE[7], "\n".join(out)))


def editor_command(editor, ws, server, name):
    """The shell command that opens `name` in vim with ALE or in Emacs with eglot, as the README's lines
    set them up (the server run in node by a small program of its own)."""
    wrapper = os.path.join(ws, "kond-lsp")
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\nexec node {server} \"$@\"\n")
    os.chmod(wrapper, 0o755)
    if editor == "vim":
        vimrc = os.path.join(ws, "vimrc")
        with open(vimrc, "w") as f:
            f.write(f"set nocompatible number laststatus=0 noruler background=dark termguicolors\nsyntax on\n"
                    f"let g:kond_lsp = '{wrapper}'\nlet g:kond_arguments = 'report.src'\n"
                    f"source {os.path.join(HERE, 'editors', 'kond-ale.vim')}\n"
                    "let g:ale_sign_column_always = 1\nlet g:ale_virtualtext_cursor = 0\n")
        return f"cd {ws} && vim -N -i NONE -u {vimrc} {name}"
    init = os.path.join(ws, "init.el")
    with open(init, "w") as f:
        f.write('(require \'package)\n(setq package-directory-list (list "/usr/share/emacs/site-lisp/elpa"))\n'
                '(package-initialize)\n(setq inhibit-startup-screen t warning-minimum-level :error)\n'
                '(setq native-comp-async-report-warnings-errors \'silent)\n(menu-bar-mode -1)\n(global-display-line-numbers-mode 1)\n'
                f'(load "{os.path.join(HERE, "editors", "kond-eglot.el")}" nil t)\n'
                f'(push \'(kond-mode . ("{wrapper}" "--stdio")) eglot-server-programs)\n'
                '(add-hook \'kond-mode-hook #\'eglot-ensure)\n')
    subprocess.run(["git", "init", "-q", ws], check=True)
    return f"cd {ws} && emacs -nw -Q -l {init} {name}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--compile", help="the Pascal compiler: the picture of its error after a save")
    ap.add_argument("--editor", choices=["nvim", "vim", "emacs"], default="nvim")
    opts = ap.parse_args()
    server = os.path.abspath(opts.server)
    ws = tempfile.mkdtemp(prefix="kond-picture-")
    shutil.copy(os.path.join(TOP, "examples", "report.src"), os.path.join(ws, "report.src"))
    name, arguments, compile_line = "report.src", "report.src", ""
    # The hover over MAXLINES (line 7), as K shows it.
    steps = [(["7G", "11|"], 1.5), (["K"], 1.5)]
    if opts.compile:
        # Errors after a replaced name and on lines moved by a #define and a left-out region.
        shutil.copy(os.path.join(HERE, "test", "workspace", "compile.src"), os.path.join(ws, "compile.src"))
        name, arguments, compile_line = "compile.src", "compile.src", f"{opts.compile} -vew"
        # A save, then the compiler's message at line 5, column 21, as the diagnostic float shows it.
        steps = [([":w", "Enter"], 4), (["5G", "21|"], 0.5),
                 ([':lua vim.diagnostic.open_float({scope = "cursor", source = "always"})', "Enter"], 1.5),
                 ([":echo ''", "Enter"], 1)]
    command = editor_command(opts.editor, ws, server, name) if opts.editor != "nvim" else None
    if opts.editor == "vim":
        steps = [(["11G"], 2)]
    elif opts.editor == "emacs":
        steps = [(["M-x", "flymake-show-buffer-diagnostics", "Enter"], 2), (["M-g", "g", "11", "Enter"], 1.5)]
    init = os.path.join(ws, "init.lua")
    with open(init, "w") as f:
        f.write('vim.o.termguicolors = true\nvim.o.number = true\nvim.o.laststatus = 0\nvim.o.ruler = false\n'
                'vim.cmd("syntax on")\nvim.cmd("colorscheme default")\nvim.o.background = "dark"\n'
                'vim.cmd("highlight NormalFloat guibg=#373b41 guifg=#e0e0e0")\n'
                'vim.cmd("highlight DiagnosticUnderlineError gui=underline guisp=#cc6666")\n'
                f'vim.g.kond_arguments = "{arguments}"\nvim.g.kond_compile = "{compile_line}"\n'
                f'vim.g.kond_lsp_cmd = {{ "node", "{server}", "--stdio" }}\n'
                f'vim.cmd("source {os.path.join(HERE, "editors", "kond.lua")}")\n')
    session = f"kond-picture-{os.getpid()}"
    env = dict(os.environ, HOME=ws, XDG_CONFIG_HOME=ws, XDG_DATA_HOME=ws, XDG_STATE_HOME=ws, TERM="xterm-256color")
    subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "96", "-y", "26",
                    command or f"cd {ws} && nvim -n -i NONE -u {init} {name}"], env=env, check=True)
    try:
        time.sleep(3)
        for keys, pause in steps:
            subprocess.run(["tmux", "send-keys", "-t", session, *keys], check=True)
            time.sleep(pause)
        capture = subprocess.run(["tmux", "capture-pane", "-e", "-p", "-t", session], capture_output=True, text=True,
                                 check=True).stdout
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session])
    page = os.path.join(ws, "pane.html")
    with open(page, "w") as f:
        f.write(to_html(capture.rstrip("\n")))
    out = os.path.abspath(opts.out)
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    f"--screenshot={out}", "--window-size=920,560", f"file://{page}"],
                   capture_output=True, check=True, env=env)
    shutil.rmtree(ws, ignore_errors=True)
    print(out)


if __name__ == "__main__":
    main()
