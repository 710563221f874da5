#!/usr/bin/env python3
"""maps_test.py SOURCE_DIR DOCS_TEST: docs_test.py's maps check on a copy of
the tree, in a temporary folder. The copy as it is passes. Then hub/ gets a
row of its own for a new file, whose description names a second new file,
hub/settings.ini: only the file column maps a file, so the check fails and
names settings.ini, and nothing else."""
import os
import shutil
import subprocess
import sys
import tempfile

ROW = "| `hub_notes.txt` | Notes kept beside the player's `settings.ini`. |\n"
WANT = "FAIL: hub/README.md: no row names settings.ini\n"


def maps(docs_test, tree):
    run = subprocess.run([sys.executable, docs_test, tree, "maps"], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def main(argv):
    src, docs_test = argv[1], argv[2]
    sys.path.insert(0, os.path.dirname(docs_test))
    sys.dont_write_bytecode = True  # nothing new in the source tree
    import docs_test as checks

    with tempfile.TemporaryDirectory() as tree:
        for rel in checks.tree_files(src):
            os.makedirs(os.path.join(tree, os.path.dirname(rel)), exist_ok=True)
            shutil.copyfile(os.path.join(src, rel), os.path.join(tree, rel))
        code, out = maps(docs_test, tree)
        if code != 0:
            print("FAIL: the copy of the tree does not pass as the tree does:\n" + out)
            return 1
        with open(os.path.join(tree, "hub/README.md"), "a", encoding="utf-8") as f:
            f.write(ROW)
        for name in ("hub_notes.txt", "settings.ini"):
            with open(os.path.join(tree, "hub", name), "w", encoding="utf-8") as f:
                f.write("x\n")
        code, out = maps(docs_test, tree)
        if code != 1 or out != WANT:
            print("FAIL: a file named only in a description: exit %d (want 1), output (want %r):\n%s" % (code, WANT, out))
            return 1
    print("a file named only in a description is not mapped")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
