#!/usr/bin/env python3
"""window_skips.py JUNIT [SKIPS]: run in a build folder after a CTest run
under a virtual display (ctest --output-junit JUNIT, with VASK_SKIP_REPORT
set to the folder SKIPS, where every test program tells its skipped cases).
Fails, naming them, when tests that open a window (RESOURCE_LOCK x_display)
were skipped: with a display of their own they must run, so a skip there is a
fault, not a pass. With SKIPS the check is per case: one skipped case of a
window test fails the run although its program passed, unless the skip says
why the machine cannot run it whatever the display (below), or names a tool
of scripts/setup's that is missing here ("no xdotool (scripts/setup)"); a
SKIPS folder that is not there fails the run too."""
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

# Skips that no display mends, matched as the skips word them, whole: a case
# another case runs in a child of its own ("run by" the case's name, or "the
# other cases", "the case below"), and what the machine lacks or holds
# (rights, a real pad, busy ports).
MACHINE_REASON = re.compile(
    r"run by [A-Z][A-Za-z0-9]*(\.[A-Z][A-Za-z0-9]*)?"
    r"|run by the other cases"
    r"|run by the case below"
    r"|no right to mount a small file system here"
    r"|a private file system needs root"
    r"|no private mount here"
    r"|a real joystick is attached"
    r"|port \d+ is taken on this machine"
    r"|no pair of free ports near \d+")
MISSING_TOOL = re.compile(r"no (\S+) \(scripts/setup\)")


def excused(reason):
    if MACHINE_REASON.fullmatch(reason):
        return True
    tool = MISSING_TOOL.fullmatch(reason)
    return tool is not None and shutil.which(tool.group(1)) is None


def window_programs(listing):
    """CTest names of the window tests, and the program names they run."""
    names, programs = set(), {}
    for test in listing.get("tests", []):
        props = {p.get("name"): p.get("value") for p in test.get("properties", [])}
        if "x_display" not in (props.get("RESOURCE_LOCK") or []):
            continue
        names.add(test.get("name"))
        for word in test.get("command", []):
            programs.setdefault(os.path.basename(word), test.get("name"))
    return names, programs


def skipped_cases(folder, programs):
    """(CTest name, case, reason) of each skipped case that window programs
    told in "<program>.skips" (one "Suite.Case<TAB>reason" a line)."""
    found = []
    for entry in sorted(os.listdir(folder)):
        program = entry[:-len(".skips")]
        if not entry.endswith(".skips") or program not in programs:
            continue
        with open(os.path.join(folder, entry), encoding="utf-8", errors="replace") as report:
            for line in report:
                case, _, reason = line.rstrip("\n").partition("\t")
                found.append((programs[program], case, reason.strip()))
    return found


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    skipped = {case.get("name") for case in ET.parse(sys.argv[1]).getroot().iter("testcase")
               if case.find("skipped") is not None}
    listing = json.loads(subprocess.run([os.environ.get("VASK_CTEST", "ctest"), "--show-only=json-v1"], check=True,
                                        capture_output=True, text=True).stdout)
    windows, programs = window_programs(listing)
    bad = 0
    for name in sorted(skipped & windows):
        print(f"window test skipped under the virtual display: {name}", file=sys.stderr)
        bad += 1
    if len(sys.argv) == 3:
        if not os.path.isdir(sys.argv[2]):
            print(f"no skip folder {sys.argv[2]}: the cases of the window tests cannot be checked", file=sys.stderr)
            return 1
        seen = set()
        for test, case, reason in skipped_cases(sys.argv[2], programs):
            if test in skipped or (test, case) in seen:
                continue
            seen.add((test, case))
            if excused(reason):
                continue
            print(f"window case skipped under the virtual display: {test} {case}: {reason}", file=sys.stderr)
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
