# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The conformance case table: its parser, and the interface between run.py and the backends.

Backend interface (stable; backend_native.py, backend_windows.py and backend_dos.py follow it)
--------------------------------------------------------------------------------------------
A backend is a module `backend_<build>.py` next to run.py with one function

    run_all(program: str, jobs: list[Job]) -> list[Result]

which runs the program once per job and returns one Result per job, in the same order. All jobs of a
run are handed over at once, so a backend may run them in one session (DOSBox) or keep a server alive
(Wine). The runner prepares every job's folder before the call and compares afterwards.

Job fields:
    name     the case name (for messages only)
    folder   absolute path of the case's folder (C0001, C0002, ... under one fresh root); the program's
             working directory. It holds the case's input files and nothing else.
    scratch  absolute path of a second, empty folder (S0001, ...) that belongs to the backend alone:
             put batch files, captured output and the like there, never in `folder` (the runner
             reports every file in `folder` that the case does not expect).
    args     list[str] of arguments after the program name, or None when `cmdline` is given. Each str
             holds exact bytes: get them with arg_bytes(s) (file-system encoding, surrogateescape).
    cmdline  the raw command-line text after the program name (str, same byte convention), or None.
             Only windows and dos cases carry one; it must reach the program verbatim.
    stdin    bytes for standard input (may be empty: the program then sees end of input at once).
    timeout  seconds the backend should allow this job.
    stdin_pipe  standard input must be a pipe whose writer has gone away once it wrote the bytes
             (native: always so; windows: honoured; dos: never set).
    closed   names of standard streams ("stdin", "stdout") the program starts without (native only).
    file_size_limit  the most bytes a file written by the program may hold, or None (native only).

Result fields:
    stdout   bytes written to standard output
    status   exit status (an int; negative for "killed by a signal" or "did not run")
    stderr   bytes written to standard error, or None when the backend cannot tell them apart
    error    None, or a text saying why the job did not run normally (timeout, emulator trouble)
    skipped  None, or why the job could not be run as the case sets it up (a standard stream it closes
             was taken by something else in the process before the program started): the case is
             reported skipped, neither passed nor failed

A backend that cannot run at all (emulator missing) raises BackendUnavailable(reason).
"""

from __future__ import annotations

import dataclasses
import os
import re

BUILDS = ("native", "windows", "dos")
# Builds that run the table's cases of another build and take its expectations: the playground's
# WebAssembly modules. Their in-memory folder holds files only, so they skip the cases that set up
# links or folders, and those marked needs-host (which need what the host's file system does with
# names or devices).
DERIVED_BUILDS = {"wasm": "native", "wasm-dos": "dos"}


def table_build(build: str) -> str:
    """The build of the table whose cases and expectations a build takes."""
    return DERIVED_BUILDS.get(build, build)


STREAMS = ("stdin", "stdout")


class BackendUnavailable(Exception):
    """Raised by a backend that cannot run its build on this machine."""


class TableError(Exception):
    """A mistake in the case table; the message names the line."""


@dataclasses.dataclass
class Job:
    name: str
    folder: str
    scratch: str
    args: list[str] | None
    cmdline: str | None
    stdin: bytes
    timeout: float = 20.0
    stdin_pipe: bool = False
    closed: tuple = ()
    file_size_limit: int | None = None


@dataclasses.dataclass
class Result:
    stdout: bytes
    status: int
    stderr: bytes | None = None
    error: str | None = None
    skipped: str | None = None


def arg_bytes(s: str) -> bytes:
    """The exact bytes of an argument or command-line text held in a Job."""
    return os.fsencode(s)


def bytes_to_arg(b: bytes) -> str:
    return os.fsdecode(b)


# ----------------------------------------------------------------------------------------------------
# The program's limits, as src/platform/limits.h names them: the table writes {MaxDefines},
# {MaxDefines+1} or {LineLength-ValueLength-1} for the number, so that a case follows a limit that is
# changed there.

LIMITS_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "platform", "limits.h")
_LIMIT_RE = re.compile(r"^inline constexpr \w+ (\w+) = (-?\d+);", re.M)
_TERM = r"(?:[A-Z][A-Za-z]*|\d+)"
_PLACEHOLDER_RE = re.compile(r"(?<!\\)\{([A-Z][A-Za-z]*(?:[+-]" + _TERM + r")*)\}")


def limits_of(header: str = LIMITS_HEADER) -> dict[str, int]:
    """The numbers a limits header names: {"MaxDefines": 200, ...}."""
    with open(header, encoding="utf-8") as f:
        return {name: int(value) for name, value in _LIMIT_RE.findall(f.read())}


def put_limits(text: str, limits: dict[str, int], where: str) -> str:
    """The text with each {LIMIT+N-OTHER...} replaced by its number."""
    def number(m):
        total = 0
        for sign, term in re.findall(r"([+-]?)(" + _TERM + ")", m.group(1)):
            if term.isdigit():
                value = int(term)
            elif term in limits:
                value = limits[term]
            else:
                raise TableError(f"{where}: {{{term}}} names no limit of limits.h")
            total += -value if sign == "-" else value
        return str(total)
    return _PLACEHOLDER_RE.sub(number, text)


# ----------------------------------------------------------------------------------------------------
# Byte strings of the table: "..." with \r \n \t \0 \\ \" \{ \xHH escapes and {TEXT*N} repeats.

_SIMPLE_ESCAPES = {"r": b"\r", "n": b"\n", "t": b"\t", "0": b"\0", "\\": b"\\", '"': b'"',
                   "{": b"{", "}": b"}", "$": b"$"}


def decode_text(text: str, where: str) -> bytes:
    """Decode the inside of a quoted string (or a bare token) into bytes."""
    out, i = _decode(text, 0, where, nested=False)
    assert i == len(text)
    return out


def _decode(text: str, i: int, where: str, nested: bool) -> tuple[bytes, int]:
    out = bytearray()
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text):
                raise TableError(f"{where}: a backslash ends the text")
            e = text[i + 1]
            if e == "x":
                hexdigits = text[i + 2:i + 4]
                if not re.fullmatch(r"[0-9A-Fa-f]{2}", hexdigits):
                    raise TableError(f"{where}: \\x needs two hex digits")
                out.append(int(hexdigits, 16))
                i += 4
                continue
            if e not in _SIMPLE_ESCAPES:
                raise TableError(f"{where}: unknown escape \\{e}")
            out += _SIMPLE_ESCAPES[e]
            i += 2
        elif c == "{":
            piece, i = _decode(text, i + 1, where, nested=True)
            m = re.match(r"\*(\d+)\}", text[i:])
            if not m:
                raise TableError(f"{where}: a repeat is written {{TEXT*COUNT}}")
            out += piece * int(m.group(1))
            i += m.end()
        elif nested and c == "*":
            return bytes(out), i
        elif c == "}":
            raise TableError(f"{where}: '}}' without '{{' (write \\}} for the character)")
        else:
            out += c.encode("latin-1") if ord(c) < 256 else c.encode("utf-8")
            i += 1
    if nested:
        raise TableError(f"{where}: unclosed repeat {{...*N}}")
    return bytes(out), i


def _quoted_pieces(value: str, where: str) -> list[tuple[str, str]]:
    """Split a value into ('q', inside-of-quotes) and ('w', bare word) pieces."""
    pieces = []
    i = 0
    while i < len(value):
        if value[i].isspace():
            i += 1
            continue
        if value[i] == '"':
            j = i + 1
            while j < len(value) and value[j] != '"':
                j += 2 if value[j] == "\\" else 1
            if j >= len(value):
                raise TableError(f"{where}: unclosed quote")
            pieces.append(("q", value[i + 1:j]))
            i = j + 1
        else:
            j = i
            while j < len(value) and not value[j].isspace():
                if value[j] == '"':
                    raise TableError(f"{where}: a quote inside a bare word")
                j += 1
            pieces.append(("w", value[i:j]))
            i = j
    return pieces


def escape_bytes(data: bytes, limit: int = 400) -> str:
    """Readable form of bytes in the table's own notation; repeats become {TEXT*N}."""
    out = []
    i = 0
    while i < len(data):
        best_period, best_count = 1, 1
        for period in range(1, 17):
            unit = data[i:i + period]
            if len(unit) < period:
                break
            count = 1
            while data[i + count * period:i + (count + 1) * period] == unit:
                count += 1
            if count * period > best_count * best_period and count >= 3 and count * period >= 6:
                best_period, best_count = period, count
        unit = "".join(_escape_one(b) for b in data[i:i + best_period])
        if best_count > 1:
            out.append("{" + unit + "*" + str(best_count) + "}")
        else:
            out.append(unit)
        i += best_period * best_count
    text = '"' + "".join(out) + '"'
    if len(text) > limit:
        text = text[:limit] + "...(" + str(len(data)) + " bytes)"
    return text


def _escape_one(b: int) -> str:
    special = {0x0D: "\\r", 0x0A: "\\n", 0x09: "\\t", 0x00: "\\0", 0x5C: "\\\\", 0x22: '\\"',
               0x7B: "\\{", 0x7D: "\\}", 0x24: "\\$"}
    if b in special:
        return special[b]
    if 0x20 <= b < 0x7F:
        return chr(b)
    return "\\x%02x" % b


# ----------------------------------------------------------------------------------------------------
# Cases

ABSENT = "absent"
UNCHANGED = "unchanged"


@dataclasses.dataclass
class Setting:
    """One value of a case with its per-build overrides: base (None = not given) and by build."""
    base: object = None
    base_given: bool = False
    by_build: dict = dataclasses.field(default_factory=dict)

    def set(self, builds, value, where):
        if builds is None:
            if self.base_given:
                raise TableError(f"{where}: given twice")
            self.base, self.base_given = value, True
        else:
            for b in builds:
                if b in self.by_build:
                    raise TableError(f"{where}: given twice for {b}")
                self.by_build[b] = value

    def get(self, build):
        return self.by_build[build] if build in self.by_build else self.base

    def given_for(self, build):
        return build in self.by_build or self.base_given


@dataclasses.dataclass
class Case:
    name: str
    line: int
    builds: tuple = BUILDS
    args: Setting = dataclasses.field(default_factory=Setting)
    cmdline: Setting = dataclasses.field(default_factory=Setting)
    stdin: Setting = dataclasses.field(default_factory=Setting)
    stdout: Setting = dataclasses.field(default_factory=Setting)   # ('bytes', b) or ('re', pattern)
    status: Setting = dataclasses.field(default_factory=Setting)
    # Setup and expectations keyed by path ('/'-separated, relative to the case folder).
    files: dict = dataclasses.field(default_factory=dict)      # path -> Setting(bytes | ABSENT)
    dirs: dict = dataclasses.field(default_factory=dict)       # path -> Setting(True | ABSENT)
    symlinks: dict = dataclasses.field(default_factory=dict)   # path -> target (native, windows)
    hardlinks: dict = dataclasses.field(default_factory=dict)  # path -> existing path (native only)
    expect: dict = dataclasses.field(default_factory=dict)     # path -> Setting(bytes|ABSENT|UNCHANGED)
    needs_host: Setting = dataclasses.field(default_factory=Setting)  # why a file-only folder cannot run it
    # How the process is started (native only).
    stdin_pipe: bool = False          # native and windows
    closed: tuple = ()                # standard streams closed at the start
    file_size_limit: int | None = None

    def host_only(self, build):
        """Why a derived build skips the case, or None when it runs it."""
        if build not in DERIVED_BUILDS:
            return None
        setup = self.resolved(table_build(build))
        if setup["symlinks"] or setup["hardlinks"] or setup["dirs"]:
            return "it sets up links or folders"
        if self.stdin_pipe or self.closed or self.file_size_limit is not None:
            return "it starts the process with a pipe, closed streams or a file-size limit"
        return self.needs_host.get(table_build(build))

    def resolved(self, build):
        """The case as it applies to one build (a plain dict), or None when it does not apply."""
        if build not in self.builds:
            return None

        def pick(table):
            out = {}
            for path, setting in table.items():
                v = setting.get(build)
                if v is not None and v != ABSENT:
                    out[path] = v
                elif v == ABSENT:
                    out[path] = ABSENT
            return out

        files = {p: v for p, v in pick(self.files).items() if v != ABSENT}
        dirs = [p for p, v in pick(self.dirs).items() if v != ABSENT]
        return {
            "args": self.args.get(build),
            "cmdline": self.cmdline.get(build) if build != "native" else None,
            "stdin": self.stdin.get(build) or b"",
            "stdout": self.stdout.get(build),
            "status": self.status.get(build),
            "files": files,
            "dirs": dirs,
            # Wine follows the host's symbolic links, so they serve the Windows build too.
            "symlinks": dict(self.symlinks) if build in ("native", "windows") else {},
            "hardlinks": dict(self.hardlinks) if build == "native" else {},
            "expect": pick(self.expect),
            "stdin_pipe": self.stdin_pipe,
            "closed": self.closed if build == "native" else (),
            "file_size_limit": self.file_size_limit if build == "native" else None,
        }


_KEY_RE = re.compile(r'^(?P<key>[a-z-]+)(?:\s+(?P<name>"(?:[^"\\]|\\.)*"|[^\s\[:"]+))?(?:\[(?P<builds>[a-z, ]+)\])?:\s?(?P<value>.*)$')
_CASE_NAME_RE = re.compile(r"^[A-Za-z0-9][A-Za-z0-9_.+-]*$")


def _builds(text, where):
    if text is None:
        return None
    names = tuple(b.strip() for b in text.split(",") if b.strip())
    for b in names:
        if b not in BUILDS:
            raise TableError(f"{where}: unknown build {b!r}")
    return names


def parse_table(path: str, limits: dict[str, int] | None = None) -> list[Case]:
    """The cases of a table, its limits placeholders taken from limits (by default limits.h's)."""
    if limits is None:
        limits = limits_of()
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    cases: list[Case] = []
    names = set()
    lets: dict[str, bytes] = {}
    case: Case | None = None
    i = 0
    while i < len(lines):
        raw = lines[i]
        lineno = i + 1
        where = f"{os.path.basename(path)}:{lineno}"
        i += 1
        stripped = raw.strip()
        if not stripped or stripped.startswith("#"):
            continue
        # A value may go on over the following lines that start with blanks and a quote.
        while i < len(lines) and re.match(r'^\s+"', lines[i]):
            stripped += " " + lines[i].strip()
            i += 1
        stripped = put_limits(stripped, limits, where)
        if stripped.startswith("let "):
            m = re.fullmatch(r"let\s+([A-Z][A-Z0-9_]*)\s*=\s*(.*)", stripped)
            if not m:
                raise TableError(f"{where}: let NAME = value")
            lets[m.group(1)] = _bytes_value(m.group(2), lets, where)
            continue
        if stripped.startswith("case "):
            name = stripped[5:].strip()
            if not _CASE_NAME_RE.match(name):
                raise TableError(f"{where}: bad case name {name!r}")
            if name in names:
                raise TableError(f"{where}: case {name} defined twice")
            names.add(name)
            case = Case(name=name, line=lineno)
            cases.append(case)
            continue
        if case is None:
            raise TableError(f"{where}: a field outside any case")
        _parse_field(case, stripped, lets, where)
    for c in cases:
        _check_case(c, path)
    return cases


def _path_name(word, where):
    if word.startswith('"'):
        b = decode_text(word[1:-1], where)
    else:
        b = decode_text(word, where)
    name = b.decode("utf-8", "surrogateescape")
    if not name or name.startswith("/") or ".." in name.split("/"):
        raise TableError(f"{where}: file names stay inside the case folder")
    return name


def _parse_field(case: Case, text: str, lets, where):
    # Setup lines without a colon.
    m = re.fullmatch(r"(symlink|hardlink)\s+(\S+)\s+->\s+(\S+)", text)
    if m:
        kind, name, target = m.groups()
        name = _path_name(name, where)
        table = case.symlinks if kind == "symlink" else case.hardlinks
        if name in table:
            raise TableError(f"{where}: {name} set up twice")
        table[name] = target if kind == "symlink" else _path_name(target, where)
        return
    m = re.fullmatch(r'dir\s+("(?:[^"\\]|\\.)*"|[^\s\[:"]+)(?:\[([a-z, ]+)\])?(?:\s*:\s*(absent))?', text)
    if m:
        name = _path_name(m.group(1), where)
        case.dirs.setdefault(name, Setting()).set(_builds(m.group(2), where),
                                                  ABSENT if m.group(3) else True, where)
        return
    m = _KEY_RE.match(text)
    if not m:
        raise TableError(f"{where}: cannot read this line")
    key, name, value = m.group("key"), m.group("name"), m.group("value").strip()
    builds = _builds(m.group("builds"), where)
    if key in ("file", "expect"):
        if name is None:
            raise TableError(f"{where}: {key} needs a file name")
        path = _path_name(name, where)
        if key == "file":
            v = ABSENT if value == ABSENT else _bytes_value(value, lets, where)
            case.files.setdefault(path, Setting()).set(builds, v, where)
        else:
            if value in (ABSENT, UNCHANGED):
                v = value
            else:
                v = _bytes_value(value, lets, where)
            case.expect.setdefault(path, Setting()).set(builds, v, where)
        return
    if name is not None:
        raise TableError(f"{where}: {key} takes no name")
    if key == "builds":
        if builds is not None:
            raise TableError(f"{where}: builds takes no override")
        case.builds = _builds(value.replace(" ", ","), where)
        if not case.builds:
            raise TableError(f"{where}: empty build list")
    elif key == "args":
        case.args.set(builds, _args_value(value, where), where)
    elif key == "cmdline":
        b = _bytes_value(value, lets, where)
        case.cmdline.set(builds, bytes_to_arg(b), where)
    elif key in ("stdin", "stdin-pipe"):
        if key == "stdin-pipe":
            if builds is not None:
                raise TableError(f"{where}: stdin-pipe takes no override")
            case.stdin_pipe = True
        case.stdin.set(builds, _bytes_value(value, lets, where), where)
    elif key == "stdout":
        case.stdout.set(builds, ("bytes", _bytes_value(value, lets, where)), where)
    elif key == "stdout-re":
        pattern = "".join(p for kind, p in _quoted_pieces(value, where) if kind == "q")
        if not pattern or any(kind != "q" for kind, _ in _quoted_pieces(value, where)):
            raise TableError(f"{where}: stdout-re takes quoted regular-expression text")
        try:
            compiled = re.compile(pattern.encode("latin-1"), re.DOTALL)
        except re.error as e:
            raise TableError(f"{where}: bad regular expression: {e}") from None
        case.stdout.set(builds, ("re", compiled), where)
    elif key == "needs-host":
        if not value:
            raise TableError(f"{where}: needs-host says why")
        case.needs_host.set(builds, value, where)
    elif key in ("closed", "file-size-limit"):
        if builds is not None:
            raise TableError(f"{where}: {key} takes no override")
        if key == "closed":
            streams = tuple(value.split())
            if not streams or any(n not in STREAMS for n in streams) or len(set(streams)) != len(streams):
                raise TableError(f"{where}: closed names stdin, stdout or both")
            case.closed = streams
        else:
            if not re.fullmatch(r"\d+", value):
                raise TableError(f"{where}: file-size-limit is a number of bytes")
            case.file_size_limit = int(value)
    elif key == "status":
        if not re.fullmatch(r"\d+", value):
            raise TableError(f"{where}: status is a number")
        case.status.set(builds, int(value), where)
    else:
        raise TableError(f"{where}: unknown field {key!r}")


def _bytes_value(value: str, lets, where) -> bytes:
    out = bytearray()
    pieces = _quoted_pieces(value, where)
    if not pieces:
        raise TableError(f"{where}: a value is needed (\"\" for none)")
    for kind, text in pieces:
        if kind == "q":
            out += decode_text(text, where)
        elif text.startswith("$") and text[1:] in lets:
            out += lets[text[1:]]
        else:
            raise TableError(f"{where}: {text!r} is neither a quoted string nor a known $NAME")
    return bytes(out)


def _args_value(value: str, where) -> list[str]:
    """Arguments: bare words or quoted strings; (A B)*N repeats a group of arguments."""
    args: list[str] = []
    group: list[str] | None = None
    for kind, text in _quoted_pieces(value, where):
        opens = closes = False
        count = 1
        if kind == "w" and text.startswith("("):
            if group is not None:
                raise TableError(f"{where}: nested argument groups")
            opens, text = True, text[1:]
        if kind == "w":
            m = re.search(r"\)\*(\d+)$", text)
            if m:
                closes, count, text = True, int(m.group(1)), text[:m.start()]
        if opens:
            group = []
        if text or kind == "q":
            arg = bytes_to_arg(decode_text(text, where))
            (group if group is not None else args).append(arg)
        if closes:
            if group is None:
                raise TableError(f"{where}: ')*N' without '('")
            args.extend(group * count)
            group = None
    if group is not None:
        raise TableError(f"{where}: unclosed argument group")
    return args


def _check_case(c: Case, path):
    where = f"{os.path.basename(path)}:{c.line} (case {c.name})"
    if c.hardlinks and c.builds != ("native",):
        raise TableError(f"{where}: hard links are for native-only cases")
    if (c.closed or c.file_size_limit is not None) and c.builds != ("native",):
        raise TableError(f"{where}: closed streams and file-size limits are for native-only cases")
    if c.stdin_pipe and not set(c.builds) <= {"native", "windows"}:
        raise TableError(f"{where}: stdin-pipe is for native and windows cases")
    if "stdin" in c.closed and c.stdin.base_given:
        raise TableError(f"{where}: a closed standard input has no bytes")
    if c.symlinks and not set(c.builds) <= {"native", "windows"}:
        raise TableError(f"{where}: symbolic links are for native and windows cases")
    for b in c.builds:
        r = c.resolved(b)
        if r["stdout"] is None:
            raise TableError(f"{where}: no stdout for {b}")
        if r["status"] is None:
            raise TableError(f"{where}: no status for {b}")
        if r["args"] is None and r["cmdline"] is None:
            raise TableError(f"{where}: neither args nor cmdline for {b}")
        if b == "dos":
            for p in list(r["files"]) + r["dirs"] + list(r["expect"]):
                for part in p.split("/"):
                    if not _is_8_3(part):
                        raise TableError(f"{where}: {p!r} is no 8.3 name (the case applies to dos)")
    if c.cmdline.base_given and "native" in c.builds and not c.args.given_for("native"):
        raise TableError(f"{where}: cmdline cases need args for native, or leave native out")


def _is_8_3(part: str) -> bool:
    if part in (".", ".."):
        return True
    m = re.fullmatch(r"([^.\s]{1,8})(?:\.([^.\s]{0,3}))?", part)
    return m is not None
