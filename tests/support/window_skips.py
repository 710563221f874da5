#!/usr/bin/env python3
"""window_skips.py JUNIT: run in a build folder after a CTest run under a
virtual display (ctest --output-junit JUNIT). Fails, naming them, when tests
that open a window (RESOURCE_LOCK x_display) were skipped: with a display of
their own they must run, so a skip there is a fault, not a pass."""
import json
import subprocess
import sys
import xml.etree.ElementTree as ET


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    skipped = {case.get("name") for case in ET.parse(sys.argv[1]).getroot().iter("testcase")
               if case.find("skipped") is not None}
    listing = json.loads(subprocess.run(["ctest", "--show-only=json-v1"], check=True,
                                        capture_output=True, text=True).stdout)
    windows = set()
    for test in listing.get("tests", []):
        for prop in test.get("properties", []):
            if prop.get("name") == "RESOURCE_LOCK" and "x_display" in prop.get("value", []):
                windows.add(test.get("name"))
    bad = sorted(skipped & windows)
    for name in bad:
        print(f"window test skipped under the virtual display: {name}", file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
