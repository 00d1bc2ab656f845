# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
"""The emulators the tests run the Windows and DOS programs in: Wine and a headless DOSBox.

Wine: a 32-bit prefix of the caller's choosing, created on first use without any window or question
(`wine_environment`, `prepare_wine_prefix`); one wineserver kept for a series of runs
(`start_wineserver`, `stop_wineserver`); `wine_available` says whether Wine is installed.
DOSBox: a configuration that mounts a folder as C: and another as D: and runs D:\\RUN.BAT
(`dosbox_config`), the environment without sound or window (`dosbox_environment`) and the program
(`dosbox_program`, KOND_DOSBOX overrides the name).
"""

from __future__ import annotations

import os
import shutil
import subprocess

from kondcase import BackendUnavailable

WINE_READY_MARK = ".kond-ready"


def wine_available() -> bool:
    return shutil.which("wine") is not None and shutil.which("wineserver") is not None


def wine_environment(prefix: str) -> dict:
    """The environment of a Wine run in `prefix`: no display, no debug output, no Mono or Gecko."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEARCH="win32",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    env.setdefault("HOME", os.path.dirname(prefix))
    return env


def prepare_wine_prefix(prefix: str, env: dict) -> None:
    """Creates the prefix unless an earlier run finished creating it; BackendUnavailable if it fails."""
    if os.path.exists(os.path.join(prefix, WINE_READY_MARK)):
        return
    shutil.rmtree(prefix, ignore_errors=True)
    try:
        subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300, check=True)
        subprocess.run(["wineserver", "-w"], env=env, timeout=120, check=False)
    except (OSError, subprocess.SubprocessError) as e:
        raise BackendUnavailable(f"cannot set up the Wine prefix {prefix}: {e}") from None
    if not os.path.isdir(os.path.join(prefix, "dosdevices")):
        raise BackendUnavailable(f"wineboot did not create {prefix}")
    with open(os.path.join(prefix, WINE_READY_MARK), "w"):
        pass


def start_wineserver(env: dict) -> None:
    """Keeps a wineserver for the prefix until stop_wineserver; harmless when one runs already."""
    subprocess.run(["wineserver", "-p"], env=env, check=False, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_wineserver(env: dict) -> None:
    subprocess.run(["wineserver", "-k"], env=env, check=False, timeout=60, capture_output=True)


DOSBOX = os.environ.get("KOND_DOSBOX", "dosbox")

_DOSBOX_CONFIG = """\
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
[cpu]
core=auto
cputype=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=true
ems=false
umb=true
keyboardlayout=none
[ipx]
ipx=false
[autoexec]
mount c "{root}"
mount d "{io}"
d:
RUN.BAT
"""


def dosbox_program() -> str:
    """The DOSBox to run; BackendUnavailable when it is not installed."""
    found = shutil.which(DOSBOX)
    if found is None:
        raise BackendUnavailable(f"{DOSBOX} is not installed")
    return found


def dosbox_config(root: str, io: str) -> str:
    """A configuration that mounts `root` as C: and `io` as D: and runs D:\\RUN.BAT."""
    return _DOSBOX_CONFIG.format(root=root, io=io)


def dosbox_environment(home: str) -> dict:
    """The environment of a DOSBox session: no window, no sound, its own HOME for its settings."""
    return dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=home)
