#!/usr/bin/env python3
"""Checks the README and docs/ against the tree they describe.

  docs_test.py SOURCE_DIR links     the two set-up commands come first; every
                                    relative link resolves (file and heading),
                                    in the folder maps too
  docs_test.py SOURCE_DIR maps      every file of a folder with a map (its
                                    README.md) is named in the file column of
                                    one of its rows, and every file a row
                                    names there is there
  docs_test.py SOURCE_DIR options [PROGRAM IMAGE]
                                    docs/running.md's option table names the
                                    option parser's options, no more, no less;
                                    with a program, the ranges and defaults
                                    the table states hold when it is run
  docs_test.py SOURCE_DIR switches  every environment switch the programs
                                    read has a row in docs/running.md's
                                    switch table, every row names a switch
                                    they read, and the row states each rule
                                    the code reads it by (READ_RULES)
  docs_test.py SOURCE_DIR picture PROGRAM IMAGE [--update]
                                    the README's picture is the test
                                    cartridge's frame 180 as PROGRAM shows it
"""
import fnmatch
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77


def fail(message):
    print("FAIL: " + message)
    return 1


def markdown_files(src):
    files = [os.path.join(src, "README.md")]
    docs = os.path.join(src, "docs")
    files += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    files += [os.path.join(src, m) for m in folder_maps(src)]
    return files


def tree_files(src):
    """The tree's files relative to src: git's list in a checkout (files
    removed from the working tree left out), else every file below src."""
    try:
        run = subprocess.run(["git", "-C", src, "ls-files", "-z"], capture_output=True, check=True)
        files = [f for f in run.stdout.decode("utf-8", "replace").split("\0") if f]
        if files:
            return sorted(f for f in set(files) if os.path.isfile(os.path.join(src, f)))
    except (OSError, subprocess.CalledProcessError):
        pass
    out = []
    for top, dirs, names in os.walk(src):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        out += [os.path.relpath(os.path.join(top, n), src) for n in names]
    return sorted(out)


def folder_maps(src, files=None):
    """Every folder's README.md below the root, third-party code aside."""
    files = tree_files(src) if files is None else files
    return [f for f in files if os.path.basename(f) == "README.md" and "/" in f and not f.startswith("third_party/")]


def map_rows(path):
    """The backticked names in the file column (the first cell) of a map's
    table rows; a name in a description cell maps nothing."""
    first = []
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
    for line in text.splitlines():
        cells = line.split("|")
        if not line.startswith("|") or len(cells) < 3:
            continue
        first += re.findall(r"`([^`]+)`", cells[1])
    return first


def names(token, rel):
    """Whether a row's name (a file, a pattern, or a folder ending in "/")
    names rel, a path relative to the map's folder."""
    if token.endswith("/"):
        return rel.startswith(token)
    return fnmatch.fnmatchcase(rel, token) or ("/" not in token and fnmatch.fnmatchcase(os.path.basename(rel), token))


def check_maps(src):
    files = tree_files(src)
    maps = folder_maps(src, files)
    folders = sorted((os.path.dirname(m) for m in maps), key=len, reverse=True)
    errors = []
    for m in sorted(maps):
        folder = os.path.dirname(m)
        inner = [f for f in folders if f.startswith(folder + "/")]
        # A file below a folder with a map of its own is that map's.
        own = [f[len(folder) + 1 :] for f in files if f.startswith(folder + "/")
               and not any(f.startswith(i + "/") for i in inner)]
        below = [f[len(folder) + 1 :] for f in files if f.startswith(folder + "/")]
        first = map_rows(os.path.join(src, m))
        if not first:
            errors.append("%s: no table rows" % m)
            continue
        for rel in own:
            if os.path.basename(rel) in ("README.md", "CMakeLists.txt"):
                continue
            if not any(names(t, rel) for t in first):
                errors.append("%s: no row names %s" % (m, rel))
        for t in first:
            if not re.search(r"[./*]", t) or " " in t:
                continue
            if not any(names(t, rel) for rel in below):
                errors.append("%s: a row names `%s`, which is not there" % (m, t))
    for e in errors:
        print("FAIL: " + e)
    if not errors:
        print("%d folder maps name their files" % len(maps))
    return 1 if errors else 0


def anchors(path):
    """GitHub's heading anchors: lower case, punctuation dropped, spaces to '-'."""
    out = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"#+\s+(.*)", line)
            if m:
                text = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower())
                out.add(text.replace(" ", "-"))
    return out


def check_links(src):
    errors = []
    with open(os.path.join(src, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    first_block = re.search(r"```[a-z]*\n(.*?)```", readme, re.S)
    before = readme[: first_block.start()] if first_block else readme
    commands = [l.split()[0] for l in first_block.group(1).splitlines() if l.strip()] if first_block else []
    if commands != ["scripts/run", "scripts/test"] or "`" in before.replace("```", ""):
        errors.append("README: the first commands must be scripts/run and scripts/test, got %s" % commands)
    for path in markdown_files(src):
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            where = os.path.relpath(path, src)
            if not os.path.exists(resolved):
                errors.append("%s: link to %s: no such file" % (where, target))
            elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
                errors.append("%s: link to %s: no such heading" % (where, target))
    for e in errors:
        print("FAIL: " + e)
    return 1 if errors else 0


def parser_options(src):
    with open(os.path.join(src, "runtime/host/host_options.cpp"), encoding="utf-8") as f:
        code = f.read()
    names = set(re.findall(r'\bis\((?:a|argv\[1\]), "(--[a-z-]+)"\)', code))
    names |= set(re.findall(r'strncmp\(a, "(--[a-z-]+=)"', code))
    return names


def documented_options(src):
    with open(os.path.join(src, "docs/running.md"), encoding="utf-8") as f:
        text = f.read()
    section = text.split("## Command-line options", 1)[1].split("\n## ", 1)[0]
    names = set()
    for line in section.splitlines():
        cells = line.split("|")
        if len(cells) > 2 and cells[1].strip().startswith("`--"):
            names |= set(re.findall(r"`(--[a-z-]+=?)`", cells[1]))
    return names


def option_rows(src):
    """The option table's rows: first option name -> (values, default) cells."""
    with open(os.path.join(src, "docs/running.md"), encoding="utf-8") as f:
        text = f.read()
    section = text.split("## Command-line options", 1)[1].split("\n## ", 1)[0]
    rows = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.split("|")]
        if len(cells) > 4 and cells[1].startswith("`--"):
            name = re.findall(r"`(--[a-z-]+=?)`", cells[1])[0]
            rows[name] = (cells[2], cells[3])
    return rows


def run_program(program, image, args, user, timeout):
    env = dict(os.environ, GENESIS_USER_DIR=user, GENESIS_NO_LAUNCHER="1", SDL_VIDEODRIVER="dummy",
               SDL_AUDIODRIVER="dummy")
    try:
        run = subprocess.run([program] + args + [image], env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return -1, "(still running after %d s)" % timeout
    return run.returncode, run.stderr


def check_option_values(src, program, image):
    """Runs the program at the edges of the ranges the table states, and once
    with nothing given for the defaults it states."""
    rows = option_rows(src)
    errors = []

    def expect(args, code, line=None):
        with tempfile.TemporaryDirectory() as user:
            # A refusal comes before the first frame; a run of one frame is short too.
            got, err = run_program(program, image, args, user, 60)
        if got != code or (line and line not in err):
            errors.append("%s: exit %d (want %d)%s\n%s" % (" ".join(args), got, code,
                                                          ", no line " + repr(line) if line else "", err[-600:]))

    # "LO..HI": one below and one above are option errors.
    lo, hi = map(int, re.fullmatch(r"(\d+)\.\.(\d+)", rows["--measure-runtime"][0]).groups())
    for n in (lo - 1, hi + 1):
        expect(["--measure-runtime", str(n)], 2, "--measure-runtime requires %d..%d frames" % (lo, hi))
    if rows["--benchmark"][0] != "N > 0":
        errors.append("--benchmark's values are no longer N > 0: check what the program does")
    expect(["--benchmark", "0"], 2, "--benchmark requires a positive frame count")
    # "WxH, AxB..CxD": the smallest runs; one pixel less, or more, is refused.
    a, b, c, d = map(int, re.fullmatch(r"WxH, (\d+)x(\d+)\.\.(\d+)x(\d+)", rows["--window-size"][0]).groups())
    bounds = "Window size outside %dx%d..%dx%d" % (a, b, c, d)
    expect(["--window-size", "%dx%d" % (a - 1, b)], 2, bounds)
    expect(["--window-size", "%dx%d" % (c, d + 1)], 2, bounds)
    expect(["--window-size", "%dx%d" % (a, b), "--max-frames", "1"], 0, "[VIDEO] window %dx%d" % (a, b))
    # "1..65535": a number outside keeps the server off, text is an option error.
    port_lo, port_hi = map(int, re.fullmatch(r"(\d+)\.\.(\d+)", rows["--port"][0]).groups())
    expect(["--port", "abc"], 2, "--port requires a port number %d..%d, not 'abc'" % (port_lo, port_hi))
    # The defaults, from a run with none of these options.
    target = rows["--target-fps"][1]
    interlace = rows["--interlace-display"][1].strip("`")
    expect(["--max-frames", "1"], 0, "[pacer] target frame rate: %s" % target)
    expect(["--max-frames", "1"], 0, "[display] interlace_display=%s\n" % interlace)
    for e in errors:
        print("FAIL: " + e)
    if not errors:
        print("the table's ranges and defaults hold")
    return 1 if errors else 0


def check_options(src):
    parsed, documented = parser_options(src), documented_options(src)
    if len(parsed) < 20:
        return fail("found only %d options in the parser: has its form changed?" % len(parsed))
    errors = ["undocumented option " + o for o in sorted(parsed - documented)]
    errors += ["documented option the parser does not know: " + o for o in sorted(documented - parsed)]
    for e in errors:
        print("FAIL: " + e)
    if not errors:
        print("%d options documented" % len(parsed))
    return 1 if errors else 0


# --- the environment switches ---

SWITCH = r"(?:GENESIS|VASK|REZ|FERROX|PSX|VUREZUDOVAZED)_[A-Z0-9_]*[A-Z0-9]"
PRODUCT = ("runtime/", "platform/", "hub/", "launcher/", "games/", "stub/", "tools/")
LOOKUP = r"(?:std::)?getenv|\benv"  # the C library's, and host_options' lookup

READ_RULES = """
The rules a switch is read by, and how the table's values column says them:
  flag               platform_env_flag, platform_flag_value, or a helper of
                     one text parameter that calls them
  any                the lookup only tested for null: set at all, even empty
  non-empty          a helper's non-empty text (else null) only tested for null
  `A` or `B`         the text compared whole with these (strcmp, is), at the
                     start of the values
  not "A" or "B"     the same beside a test for an empty text: any other
                     non-empty text counts
  starts with "A"    the first character compared (v[0] == 'A')
A switch may be read by several rules (in several places): its row names each.
Any other use of the text (a path, a number, a word parsed by hand, a text
passed on) is a value, which the row describes in its own words; a switch
read as a value too may have rules in its row that cannot be checked here.
"""


def code_text(path):
    """A source file without its comments (string literals kept)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    pattern = r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/'
    return re.sub(pattern, lambda m: m.group(0) if m.group(0)[0] in "\"'" else
                  re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)


def use_rule(text, var):
    """The rule of a text var as text uses it, or None when text uses var in
    some other way (a value). Printing the text is not using it."""
    v = re.escape(var)
    text = re.sub(r"\bf?printf\([^;]*;", "", text)
    compared = re.findall(r'(?:std::)?strcmp\(%s, "([^"]*)"\)|\bis\(%s, "([^"]*)"\)' % (v, v), text)
    compared = sorted(set(a or b for a, b in compared))
    first = sorted(set(re.findall(r"%s\[0\] == '(.)'" % v, text)))
    flag = re.search(r"platform_flag_value\(%s\)" % v, text)
    # A non-empty test beside the comparisons: the texts compared are the
    # ones that do not count.
    filled = re.search(r"!\*%s\b|&& \*%s\b|%s\[0\] &&|!%s\[0\]" % (v, v, v, v), text)
    rest = text
    for pattern in (r'!?(?:std::)?strcmp\(%s, "[^"]*"\)(?: [=!]= 0)?' % v, r'\bis\(%s, "[^"]*"\)' % v,
                    r"%s\[0\] == '.'" % v, r"platform_flag_value\(%s\)" % v, r"!?\*%s\b" % v,
                    r"!?%s\[0\]" % v, r"!%s\b" % v, r"\b%s\b(?= &&| \|\||\)| \?)" % v):
        rest = re.sub(pattern, "", rest)
    if re.search(r"\b%s\b" % v, rest):
        return None
    if flag and not compared and not first:
        return "flag"
    if compared and not first and not flag:
        return ("not " if filled else "exactly ") + "|".join(compared)
    if first and not compared and not flag:
        return "starts " + "|".join(first)
    return None


def consumer(lines, at, end, var):
    """Where var, assigned at lines[at] up to column end, is used: the rest of
    that line when it uses var, the block an if opens there, else the first
    line after it that uses var."""
    word = r"\b%s\b" % re.escape(var)
    tail = lines[at][end:]
    if re.search(word, tail):
        return tail
    if tail.rstrip().endswith("{"):
        indent = len(lines[at]) - len(lines[at].lstrip())
        block = []
        for line in lines[at + 1 :]:
            if line.strip().startswith("}") and len(line) - len(line.lstrip()) == indent:
                break
            block.append(line)
        return "\n".join(block)
    for line in lines[at + 1 : at + 6]:
        if re.search(word, line):
            return line
    return ""


def read_rule(lines, at, start, end):
    """The rule of the read lines[at][start:end]."""
    line = lines[at]
    before, after = line[:start], line[end:]
    if re.search(r"platform_flag_value\($", before) and after.startswith(")"):
        return "flag"
    if re.match(r"\s*[!=]= nullptr", after) or (
            re.search(r"(?:if \(!?|&& |!)$", before) and re.match(r"\s*(?:\)|&&|\|\||;)", after)):
        return "any"
    assigned = re.search(r"(?:(?:const )?char\s*\*\s*|auto\s+)(\w+) = [^;=]*$", before)
    if assigned:
        return use_rule(consumer(lines, at, end, assigned.group(1)), assigned.group(1)) or "value"
    return "value"


def helpers(text):
    """Functions and lambdas of one text parameter that read the switch it
    names: name -> ("rule", rule) or ("text", None) for one that returns a
    non-empty text or null."""
    found = {}
    for m in re.finditer(r"(\w+)\s*(?:=\s*\[[^\]]*\])?\s*\(const char\s*\*\s*(\w+)(?:, [^()]*)?\)[^;{]*\{", text):
        name, param = m.groups()
        body = text[m.end() : text.find("\n}", m.end()) if "\n}" in text[m.end():] else len(text)]
        body = body[: body.find("};")] if "};" in body else body
        p = re.escape(param)
        if re.search(r"\b(?:platform_env_flag|hub_env_flag)\(%s\)" % p, body):
            found[name] = ("rule", "flag")
            continue
        read = re.search(r"(?:const )?char\s*\*\s*(\w+) = (?:%s)\(%s\);" % (LOOKUP, p), body)
        if not read:
            continue
        var = re.escape(read.group(1))
        use = body[read.end() :]
        if re.search(r"return (?:%s && %s\[0\]|non_empty\(%s\)) \? %s : nullptr;" % (var, var, var, var), use):
            found[name] = ("text", None)
        else:
            rule = use_rule(use.split(";")[0], read.group(1))
            found[name] = ("rule", rule or "value")
    return found


def switch_reads(src):
    """Every read of a switch in the programs' code: name -> {rule: [where]}."""
    files = [f for f in tree_files(src) if f.startswith(PRODUCT) and f.endswith((".cpp", ".h", ".c"))]
    texts = {f: code_text(os.path.join(src, f)) for f in files}
    table = {}
    for f in files:
        table.update(helpers(texts[f]))
    table.update({"platform_env_flag": ("rule", "flag"), "hub_env_flag": ("rule", "flag")})
    reads = {}
    for f in files:
        text = texts[f]
        constants = dict(re.findall(r'\b(k\w+)(?:\[\])? = "(%s)"' % SWITCH, text))
        lines = text.splitlines()
        for at, line in enumerate(lines):
            where = "%s:%d" % (f, at + 1)
            for m in re.finditer(r'\b(\w+)\((?:"(%s)"|(k\w+))(\)?)' % SWITCH, line):
                fn, name = m.group(1), m.group(2) or constants.get(m.group(3))
                if not name or not (m.group(4) or line[m.end() :].startswith(",")):
                    continue
                start = m.start(1) - 5 if line[: m.start(1)].endswith("std::") else m.start(1)
                if fn in ("getenv", "env"):
                    rule = read_rule(lines, at, start, m.end())
                elif fn in table:
                    kind, rule = table[fn]
                    if kind == "text":
                        tested = re.match(r"\s*(?:[!=]= nullptr|&&|\))", line[m.end() :])
                        passed = re.search(r"(?:\w\(|char\s*\*\s*\w+ = )$", line[:start])
                        rule = "non-empty" if tested and not passed else "value"
                else:
                    continue
                reads.setdefault(name, {}).setdefault(rule, []).append(where)
    return reads


def doc_claims(piece):
    """The rules one values text states (READ_RULES)."""
    claims = set()
    if re.search(r"\bflag\b", piece):
        claims.add("flag")
    if re.search(r"\bany\b", piece):
        claims.add("any")
    if re.search(r"\bnon-empty\b", piece):
        claims.add("non-empty")
    quoted = r'((?:"[^"]*"(?:, | or )?)+)'
    for kind, word in (("starts", r"starts with "), ("not", r"\bnot ")):
        for m in re.finditer(word + quoted, piece):
            claims.add(kind + " " + "|".join(sorted(re.findall(r'"([^"]*)"', m.group(1)))))
    lead = re.match(r"((?:`[^`]+`(?:, | or )?)+)(?=$|[ :(])", piece.strip())
    if lead:
        claims.add("exactly " + "|".join(sorted(re.findall(r"`([^`]+)`", lead.group(1)))))
    return claims


def said(rule):
    """A rule as the values column says it."""
    kind, _, texts = rule.partition(" ")
    texts = texts.split("|")
    if kind == "exactly":
        return " or ".join("`%s`" % t for t in texts)
    if kind in ("not", "starts"):
        return ("not " if kind == "not" else "starts with ") + " or ".join('"%s"' % t for t in texts)
    return rule


def switch_rows(src):
    """docs/running.md's switch table: name -> (claims, first line); a name
    in several rows has the claims of all."""
    with open(os.path.join(src, "docs/running.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("## Environment switches")
    section = text[start:].split("\n## ", 1)[0]
    first = text[:start].count("\n") + 1
    rows = {}
    for i, line in enumerate(section.splitlines()):
        cells = [c.strip() for c in line.split("|")]
        if len(cells) < 4 or not cells[1].startswith("`"):
            continue
        names = re.findall(r"`(%s)`" % SWITCH, cells[1])
        pieces = [p.strip() for p in cells[2].split(";")]
        if len(pieces) != len(names):
            pieces = [cells[2]] * len(names)
        for name, piece in zip(names, pieces):
            claims, line = rows.get(name, (set(), first + i))
            rows[name] = (claims | doc_claims(piece), line)
    return rows


def check_switches(src):
    reads, rows = switch_reads(src), switch_rows(src)
    if len(reads) < 60:
        return fail("found only %d switches read in the code: has the form of the reads changed?" % len(reads))
    errors = []
    for name in sorted(reads):
        rules = reads[name]
        checked = set(rules) - {"value"}
        if name not in rows:
            errors.append("%s (read at %s) has no row in docs/running.md" % (name, ", ".join(
                w for ws in rules.values() for w in ws)))
            continue
        claims, line = rows[name]
        for rule in sorted(checked - claims):
            errors.append("docs/running.md:%d: %s is read as %s at %s, which its row does not say (it says: %s)"
                          % (line, name, said(rule), ", ".join(rules[rule]),
                             "; ".join(said(c) for c in sorted(claims)) or "no rule"))
        if "value" not in rules:
            for claim in sorted(claims - checked):
                errors.append("docs/running.md:%d: %s's row says %s, but the code reads it only as %s"
                              % (line, name, said(claim), "; ".join(said(c) for c in sorted(checked))))
    for name in sorted(set(rows) - set(reads)):
        errors.append("docs/running.md:%d: %s is read nowhere in the programs" % (rows[name][1], name))
    for e in errors:
        print("FAIL: " + e)
    if errors:
        print(READ_RULES)
    else:
        print("%d switches documented with their rules" % len(reads))
    return 1 if errors else 0


def png_rows(data):
    """(width, height, RGB rows) of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[0], header[1], header[2], header[3]
    if depth != 8 or colour not in (2, 6):
        raise ValueError("only 8-bit RGB(A) PNGs are read here")
    bpp = 3 if colour == 2 else 4
    raw, stride, prev, rows, at = zlib.decompress(idat), width * bpp, bytearray(width * bpp), [], 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1 : at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(x for j in range(0, stride, bpp) for x in line[j : j + 3]))
        prev = line
    return width, height, rows


def png_write(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def check_picture(src, program, image, update):
    if not os.environ.get("DISPLAY"):
        print("skipped: no X display for the window")
        return SKIP
    committed = os.path.join(src, "docs/img/testcart.png")
    with tempfile.TemporaryDirectory() as user:
        with open(os.path.join(user, "shot.txt"), "w") as f:
            f.write("WAIT 180\nSCREENSHOT shot.png\nEXIT\n")
        env = dict(os.environ, GENESIS_USER_DIR=user, GENESIS_NO_LAUNCHER="1", SDL_AUDIODRIVER="dummy")
        run = subprocess.run([program, "--input-script", "shot.txt", image], env=env, capture_output=True,
                             text=True, timeout=120)
        if run.returncode != 0:
            return fail("the program ended with %d:\n%s" % (run.returncode, run.stderr[-2000:]))
        with open(os.path.join(user, "shot.png"), "rb") as f:
            shot = png_rows(f.read())
    if update:
        png_write(committed, *shot)
        print("wrote " + committed)
        return 0
    with open(committed, "rb") as f:
        kept = png_rows(f.read())
    if kept != shot:
        return fail("docs/img/testcart.png is not what the cartridge shows at frame 180; "
                    "refresh it with: tests/docs/docs_test.py . picture PROGRAM IMAGE --update")
    print("the README's picture is frame 180 (%dx%d)" % (shot[0], shot[1]))
    return 0


def main(argv):
    src, what = argv[1], argv[2]
    if what == "links":
        return check_links(src)
    if what == "maps":
        return check_maps(src)
    if what == "options":
        names = check_options(src)
        return names or (check_option_values(src, argv[3], argv[4]) if len(argv) > 4 else 0)
    if what == "switches":
        return check_switches(src)
    if what == "picture":
        return check_picture(src, argv[3], argv[4], "--update" in argv[5:])
    return fail("unknown check " + what)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
