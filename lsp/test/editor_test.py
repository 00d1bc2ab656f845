#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Opens a small workspace (the bundled example and main.src, a git repository, and for a start with no
settings lone.src and a file deep below the folder) in a real editor that starts kond-lsp, and runs
that editor's checks: editor_test.py nvim|emacs --server kond-lsp.js
--example examples/report.src."""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEEP = "units/platform/common/graphics/dialogs/deep.src"  # 48 characters below the folder


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("editor", choices=["nvim", "emacs", "vim"])
    parser.add_argument("--server", required=True)
    parser.add_argument("--example", required=True)
    parser.add_argument("--fpc", default="fpc", help="the Pascal compiler kond.compile runs")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as ws:
        shutil.copy(args.example, os.path.join(ws, "report.src"))
        shutil.copy(os.path.join(HERE, "workspace", "main.src"), os.path.join(ws, "main.src"))
        # For the start with no settings: a file at the top and one deeper than a file name holds.
        lone = "#ifdef DEBUG\nx\n#endif\ny\n"
        with open(os.path.join(ws, "lone.src"), "w") as f:
            f.write(lone)
        os.makedirs(os.path.join(ws, os.path.dirname(DEEP)))
        with open(os.path.join(ws, DEEP), "w") as f:
            f.write("#define N 1\n" + lone + "N_ := N;\n")
        # A Pascal program with errors after a replaced name and on lines that a #define line and a
        # left-out region moved: kond.compile shows them at (5,21) and (10,11).
        shutil.copy(os.path.join(HERE, "workspace", "compile.src"), os.path.join(ws, "compile.src"))
        # A Pascal unit, served once the files KOND serves name it, and a file that is none.
        with open(os.path.join(ws, "unit.pas"), "w") as f:
            f.write(lone)
        with open(os.path.join(ws, "notes.txt"), "w") as f:
            f.write(lone)
        # A project in a folder named with a blank and a non-ASCII letter (project.js): a program with an
        # error, a unit no argument names, a unit and an include they name, a plain include; a note in each.
        project = subprocess.run(["node", os.path.join(HERE, "project.js"), ws, "main.src"], check=True,
                                 capture_output=True, text=True).stdout
        project_args = " ".join(f'"{a}"' if " " in a else a for a in json.loads(project)["args"])
        # A compiler that never ends, for the time limit.
        hang = os.path.join(ws, "hang.sh")
        with open(hang, "w") as f:
            f.write("#!/bin/sh\nexec sleep 60\n")
        os.chmod(hang, 0o755)
        subprocess.run(["git", "init", "-q", ws], check=True)
        env = dict(os.environ, KOND_LSP_CMD=f"node {os.path.abspath(args.server)} --stdio", KOND_WS=ws, KOND_DEEP=DEEP,
                   KOND_COMPILE=f"{args.fpc} -vew", KOND_COMPILE_NOTES=f"{args.fpc} -vewn",
                   KOND_PROJECT=project, KOND_PROJECT_ARGS=project_args, KOND_HANG=hang,
                   KOND_EDITORS=os.path.join(HERE, "..", "editors"),
                   HOME=ws, XDG_CONFIG_HOME=ws, XDG_DATA_HOME=ws, XDG_STATE_HOME=ws)
        if args.editor == "vim":
            # ALE starts the server by a program's name: a small one that runs the bundle in node.
            wrapper = os.path.join(ws, "kond-lsp")
            with open(wrapper, "w") as f:
                f.write(f"#!/bin/sh\nexec node {shlex.quote(os.path.abspath(args.server))} \"$@\"\n")
            os.chmod(wrapper, 0o755)
            env.update(KOND_LSP=wrapper, KOND_ALE_LOG=os.path.join(ws, "ale.log"))
            command = ["vim", "-N", "-u", "NONE", "-i", "NONE", "-es", "-S", os.path.join(HERE, "ale_test.vim")]
        elif args.editor == "nvim":
            command = ["nvim", "--headless", "-u", "NONE", "-i", "NONE", "-n",
                       "-c", f"luafile {os.path.join(HERE, 'nvim_test.lua')}"]
        else:
            command = ["emacs", "--batch", "-Q", "-l", os.path.join(HERE, "eglot_test.el")]
        try:
            done = subprocess.run(command, cwd=ws, env=env, stdin=subprocess.DEVNULL, timeout=120,
                                  capture_output=True, text=True)
        except subprocess.TimeoutExpired as e:
            sys.stderr.write((e.stderr or b"").decode() if isinstance(e.stderr, bytes) else (e.stderr or ""))
            print(f"{args.editor}: no end within 120 s")
            return 1
        if args.editor == "vim" and os.path.exists(env["KOND_ALE_LOG"]):
            with open(env["KOND_ALE_LOG"]) as f:
                print(f.read(), end="")
        for line in done.stderr.splitlines():
            if line.startswith(("ok", "FAIL")) or args.editor == "nvim" or done.returncode:
                print(line)
        if done.returncode != 0:
            print(f"{args.editor} ended with {done.returncode}")
        return done.returncode


if __name__ == "__main__":
    sys.exit(main())
