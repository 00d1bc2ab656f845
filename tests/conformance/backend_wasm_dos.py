# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""Runs conformance jobs through the playground's DOS-profile module (kond-dos.wasm) in node, with the
DOS rules: the command line goes in as the DOS tail. See backend_wasm.py."""

from __future__ import annotations

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import backend_wasm  # noqa: E402
from kondcase import Job, Result  # noqa: E402


def run_all(program: str, jobs: list[Job]) -> list[Result]:
    return backend_wasm.run_all(program, jobs, rules="dos")
