#!/usr/bin/env python3
"""Plays a feedback replay back in a fresh, isolated per-user folder.

    tools/replay_diagnostic.py [--user-dir DIR] PROGRAM REPLAY ROM

PROGRAM is the game program that recorded the replay (same build), REPLAY the
replay file as found in a report's "logs" folder (its sidecars beside it, with
the same name and the suffixes .sav, .config.ini, .mods.txt and .mods.toml),
ROM the image it was recorded with. The set is copied into the folder's
"logs", the recording's ".config.ini" becomes the folder's "settings.ini",
and the program runs there with --replay-diagnostic and the ROM; its exit
code is this script's: 0 every recorded frame matched, 1 the replay was
refused before the first frame, 2 a frame diverged or the replay did not
finish (the program's lines say which frame and which part of the machine).

The folder is a new temporary one, removed afterwards, or DIR (which must not
exist yet; it is created and kept). The replay files themselves are only
read.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SIDECARS = (".sav", ".config.ini", ".mods.txt", ".mods.toml")


def main(argv):
    parser = argparse.ArgumentParser(description="Play a feedback replay back in an isolated per-user folder.")
    parser.add_argument("--user-dir", help="the per-user folder to create and keep (must not exist)")
    parser.add_argument("program", help="the game program that recorded the replay")
    parser.add_argument("replay", help="the replay file, its sidecars beside it")
    parser.add_argument("rom", help="the ROM image the replay was recorded with")
    args = parser.parse_args(argv)

    replay = os.path.abspath(args.replay)
    if not os.path.isfile(replay):
        print(f"replay_diagnostic: no replay file at {args.replay}", file=sys.stderr)
        return 1
    if args.user_dir:
        folder = os.path.abspath(args.user_dir)
        try:
            os.mkdir(folder)
        except OSError as error:
            print(f"replay_diagnostic: cannot create a fresh folder {folder}: {error.strerror}", file=sys.stderr)
            return 1
    else:
        folder = tempfile.mkdtemp(prefix="replay-diagnostic-")
    try:
        name = os.path.basename(replay)
        logs = os.path.join(folder, "logs")
        os.mkdir(logs)
        shutil.copyfile(replay, os.path.join(logs, name))
        for suffix in SIDECARS:
            if os.path.isfile(replay + suffix):
                shutil.copyfile(replay + suffix, os.path.join(logs, name + suffix))
        if os.path.isfile(replay + ".config.ini"):
            shutil.copyfile(replay + ".config.ini", os.path.join(folder, "settings.ini"))
        env = dict(os.environ)
        env["GENESIS_USER_DIR"] = folder
        command = [os.path.abspath(args.program), "--replay-diagnostic", "logs/" + name, os.path.abspath(args.rom)]
        try:
            code = subprocess.call(command, env=env, cwd=folder)
        except OSError as error:
            print(f"replay_diagnostic: cannot run {args.program}: {error.strerror}", file=sys.stderr)
            return 1
        # A program ended by a signal answers as a shell would.
        return code if code >= 0 else 128 - code
    finally:
        if not args.user_dir:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
