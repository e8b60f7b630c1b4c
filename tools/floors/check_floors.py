#!/usr/bin/env python3
"""Checks that nothing in the source tree reaches up a floor.

    check_floors.py SOURCE_DIR

Walks the C and C++ files under SOURCE_DIR (git's own files and build trees
left out), gives each its floor from floors.txt and fails on:
  include   a file that includes a file of a higher floor, or shipped code
            that includes test code;
  link      a target that links a target of a higher floor, or a shipped
            target that links a test-only target;
  incdir    a target whose include folders lie on a higher floor or in
            test code (for shipped targets);
  source    a target that compiles a file of a higher floor, or a shipped
            target that compiles test code;
  lines     a file outside test code over MAX_FILE_LINES lines;
  function  a function outside test code over MAX_FUNCTION_LINES lines.
Each finding is one line "kind from -> to". allowed.txt lists the findings
tolerated for now; a line there that no longer matches a finding fails too,
so that the list only shrinks.
"""

import fnmatch
import glob
import os
import re
import sys
from dataclasses import dataclass, field

MAX_FILE_LINES = 900
MAX_FUNCTION_LINES = 150
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".ipp")
HERE = os.path.dirname(os.path.abspath(__file__))


@dataclass
class Floors:
    """The folder map: longest matching folder wins."""
    folders: dict = field(default_factory=dict)   # folder -> floor
    test_folders: set = field(default_factory=set)
    unshipped_folders: set = field(default_factory=set)

    @staticmethod
    def load(path):
        floors = Floors()
        with open(path, encoding="utf-8") as f:
            for raw in f:
                line = raw.split("#", 1)[0].split()
                if not line:
                    continue
                folder, floor = line[0].strip("/"), int(line[1])
                floors.folders[folder] = floor
                if line[2:3] == ["tests"]:
                    floors.test_folders.add(folder)
                elif line[2:3] == ["unshipped"]:
                    floors.unshipped_folders.add(folder)
        return floors

    def folder_of(self, path):
        parts = path.split("/")
        for n in range(len(parts), 0, -1):
            prefix = "/".join(parts[:n])
            if prefix in self.folders:
                return prefix
        return None

    def floor(self, path):
        folder = self.folder_of(path)
        return None if folder is None else self.folders[folder]

    def is_test(self, path):
        if "tests" in path.split("/"):
            return True
        return any(path == t or path.startswith(t + "/") for t in self.test_folders)

    def may_use_tests(self, path):
        """Test code, and code that ships nowhere (benchmarks) and so may
        run the parts it measures over test doubles."""
        return self.is_test(path) or any(path == t or path.startswith(t + "/") for t in self.unshipped_folders)


def source_files(top):
    """Repository-relative paths of the C and C++ files, build trees left out."""
    found = []
    for root, dirs, files in os.walk(top):
        rel_root = os.path.relpath(root, top)
        # A build tree holds a CMakeCache.txt; git's folder and hidden ones are not ours.
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not os.path.exists(os.path.join(root, d, "CMakeCache.txt"))
                         and not (rel_root == "." and (d.startswith("build") or d == "out")))
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.normpath(os.path.join(rel_root, name)).replace(os.sep, "/"))
    return sorted(found)


# ---------------------------------------------------------------- includes

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


class IncludeResolver:
    """Finds the file an #include names. The project includes bare names
    through its targets' include folders, so a name is looked up as the
    compiler would first (beside the including file, for quotes) and then
    as a path suffix of any file in the tree; where several files end so,
    the one nearest the including file (longest common folder) wins. A
    name no file in the tree ends with is a system or outside header."""

    def __init__(self, files):
        self.files = set(files)
        self.by_name = {}
        for f in files:
            self.by_name.setdefault(f.rsplit("/", 1)[-1], []).append(f)

    def resolve(self, includer, quote, name):
        name = os.path.normpath(name).replace(os.sep, "/")
        if quote == '"':
            beside = os.path.normpath(os.path.join(os.path.dirname(includer), name)).replace(os.sep, "/")
            if beside in self.files:
                return beside
        candidates = [f for f in self.by_name.get(name.rsplit("/", 1)[-1], [])
                      if f == name or f.endswith("/" + name)]
        if not candidates:
            return None

        def shared(f):
            a, b = f.split("/")[:-1], includer.split("/")[:-1]
            n = 0
            while n < min(len(a), len(b)) and a[n] == b[n]:
                n += 1
            return n
        return max(candidates, key=lambda f: (shared(f), f))


def include_findings(top, files, floors):
    resolver = IncludeResolver(files)
    findings = {}
    for f in files:
        with open(os.path.join(top, f), encoding="utf-8", errors="replace") as src:
            text = src.read()
        for quote, name in INCLUDE.findall(text):
            target = resolver.resolve(f, quote, name)
            if target is None or target == f:
                continue
            ff, tf = floors.floor(f), floors.floor(target)
            if ff is None or tf is None:
                continue
            if tf > ff:
                findings[f"include {f} -> {target}"] = f"floor {ff} includes floor {tf}"
            elif floors.is_test(target) and not floors.may_use_tests(f):
                findings[f"include {f} -> {target}"] = "shipped code includes test code"
    return findings


# ------------------------------------------------------------------ CMake

CMAKE_COMMAND = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER", "STATIC", "SHARED",
                  "OBJECT", "MODULE", "ALL", "EXCLUDE_FROM_ALL", "IMPORTED", "GLOBAL", "WIN32"}


def cmake_commands(text):
    """(name, arguments) of each command, comments and quotes understood."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "#":
            i = text.find("\n", i)
            if i < 0:
                return
            continue
        m = CMAKE_COMMAND.match(text, i)
        if not m or (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")):
            i += 1
            continue
        i = m.end()
        args, cur, depth, quoted = [], "", 1, False
        while i < n and depth:
            c = text[i]
            if quoted:
                if c == "\\" and i + 1 < n:
                    cur += text[i:i + 2]
                    i += 2
                    continue
                if c == '"':
                    quoted = False
                else:
                    cur += c
            elif c == '"':
                quoted = True
            elif c == "#":
                i = text.find("\n", i)
                if i < 0:
                    break
                continue
            elif c == "(":
                depth += 1
                cur += c
            elif c == ")":
                depth -= 1
                if depth:
                    cur += c
            elif c.isspace():
                if cur:
                    args.append(cur)
                cur = ""
            else:
                cur += c
            i += 1
        if cur:
            args.append(cur)
        yield m.group(1).lower(), args


@dataclass
class Target:
    name: str
    folder: str                    # where its CMakeLists.txt lies
    test_suite: bool = False
    sources: list = field(default_factory=list)
    links: list = field(default_factory=list)
    incdirs: list = field(default_factory=list)


TOP = "@top@"     # the source folder, in paths that CMake variables name


def cmake_targets(top, files):
    """Our targets, from every CMakeLists.txt: what each compiles, links and
    includes. Variables set with set(), list(APPEND) and foreach() are
    followed; a file(GLOB) result is the target's own folder and left out."""
    targets = {}
    lists = sorted(f for f in files_named(top, "CMakeLists.txt"))
    for cmake in lists:
        folder = os.path.dirname(cmake)
        with open(os.path.join(top, cmake), encoding="utf-8") as f:
            text = f.read()
        variables = {"CMAKE_SOURCE_DIR": [TOP], "CMAKE_CURRENT_SOURCE_DIR": [f"{TOP}/{folder}"]}
        loops = []

        def expand(args):
            out = []
            for a in args:
                m = re.fullmatch(r"\$\{(\w+)\}", a)
                if m:
                    out.extend(variables.get(m.group(1), []))
                    continue
                a = re.sub(r"\$\{(CMAKE_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR)\}",
                           lambda v: variables[v.group(1)][0], a)
                out.append(a)
            return out

        def path_of(arg):
            """The tree's path an argument names, if it names one."""
            if "$" in arg or "::" in arg or arg in CMAKE_KEYWORDS or arg.startswith("-"):
                return None
            p = arg[len(TOP):] if arg.startswith(TOP) else os.path.join(folder, arg)
            p = os.path.normpath(p.lstrip("/") or ".").replace(os.sep, "/")
            return p if os.path.exists(os.path.join(top, p)) else None

        for name, raw in cmake_commands(text):
            if name == "foreach" and raw:
                loops.append(raw[0])
                items = expand(raw[1:])
                if items[:1] == ["IN"]:
                    items = [i for i in items[1:] if i not in ("LISTS", "ITEMS")]
                variables[raw[0]] = items
                continue
            if name == "endforeach" and loops:
                variables.pop(loops.pop(), None)
                continue
            args = expand(raw)
            if name == "set" and args:
                variables[raw[0]] = [a for a in args[1:] if a not in ("CACHE", "INTERNAL", "PATH", "STRING")]
            elif name == "file" and len(raw) > 2 and raw[0] in ("GLOB", "GLOB_RECURSE"):
                variables[raw[1]] = [f"{TOP}/{p}" for p in globbed(top, folder, args[2:], raw[0] == "GLOB_RECURSE")]
            elif name == "list" and len(raw) > 1 and raw[0] == "APPEND":
                variables.setdefault(raw[1], []).extend(args[2:])
            elif name in ("add_library", "add_executable") and args:
                t = targets.setdefault(args[0], Target(args[0], folder))
                t.folder = folder
                for a in args[1:]:
                    m = re.fullmatch(r"\$<TARGET_OBJECTS:([\w-]+)>", a)
                    if m:
                        t.links.append(m.group(1))
                    elif (p := path_of(a)) and os.path.isfile(os.path.join(top, p)):
                        t.sources.append(p)
            elif name == "lum_add_test_suite":
                suite, key = None, None
                for a in args:
                    if a in ("NAME", "LIBS", "DEPENDS"):
                        key = a
                    elif key == "NAME":
                        suite = targets.setdefault(a, Target(a, folder, test_suite=True))
                    elif key == "LIBS" and suite:
                        suite.links.append(a)
            elif name in ("target_link_libraries", "target_include_directories", "target_sources") and args:
                t = targets.setdefault(args[0], Target(args[0], folder))
                for a in args[1:]:
                    if name == "target_link_libraries":
                        if a not in CMAKE_KEYWORDS and not a.startswith("-") and "$" not in a:
                            t.links.append(a)
                    elif (p := path_of(a)):
                        (t.incdirs if name == "target_include_directories" else t.sources).append(p)
    return targets


def globbed(top, folder, patterns, recurse):
    """The files file(GLOB) finds, as tree paths."""
    found = []
    for pattern in patterns:
        if pattern in ("CONFIGURE_DEPENDS", "LIST_DIRECTORIES", "true", "false"):
            continue
        rel = pattern[len(TOP):].lstrip("/") if pattern.startswith(TOP) else os.path.join(folder, pattern)
        base, mask = os.path.split(os.path.normpath(rel))
        if recurse:
            for root, _, names in os.walk(os.path.join(top, base)):
                found += [os.path.relpath(os.path.join(root, n), top) for n in names if fnmatch.fnmatch(n, mask)]
        else:
            found += [os.path.relpath(p, top) for p in glob.glob(os.path.join(top, base, mask))]
    return sorted(p.replace(os.sep, "/") for p in found if os.path.isfile(os.path.join(top, p)))


def files_named(top, name):
    for root, dirs, files in os.walk(top):
        rel_root = os.path.relpath(root, top)
        dirs[:] = [d for d in dirs if not d.startswith(".")
                   and not os.path.exists(os.path.join(root, d, "CMakeCache.txt"))
                   and not (rel_root == "." and (d.startswith("build") or d == "out"))]
        if name in files:
            yield os.path.normpath(os.path.join(rel_root, name)).replace(os.sep, "/")


def cmake_findings(top, files, floors):
    targets = cmake_targets(top, files)
    findings = {}

    def test_only(t):
        """A suite, or a target whose every file is test code."""
        return t.test_suite or floors.may_use_tests(t.folder) or (
            bool(t.sources) and all(floors.is_test(s) for s in t.sources))

    for t in targets.values():
        own = floors.floor(t.folder) if t.folder else None
        if own is None:
            continue
        tests = test_only(t)

        def check(kind, other, floor, other_is_test):
            if floor is None:
                return
            if floor > own:
                findings[f"{kind} {t.name} -> {other}"] = f"floor {own} reaches floor {floor}"
            elif other_is_test and not tests:
                findings[f"{kind} {t.name} -> {other}"] = "shipped target reaches test code"

        for lib in t.links:
            other = targets.get(lib)
            if other is not None and other.folder:
                check("link", lib, floors.floor(other.folder), test_only(other))
        for d in t.incdirs:
            check("incdir", d, floors.floor(d), floors.is_test(d))
        for s in t.sources:
            check("source", s, floors.floor(s), floors.is_test(s))
    return findings


# ---------------------------------------------------------------- lengths

def strip_code(text):
    """The text with comments, string and character literals blanked (line
    breaks kept), so that braces can be counted."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() \
                    and re.match(r"[0-9a-fA-FxXbB']", text[i - 1]):
                prev = re.search(r"[\w']*$", text[:i]).group(0)
                if prev[:1].isdigit():
                    i += 1
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        elif c == "#" and (i == 0 or text[i - 1] == "\n" or text[:i].rstrip(" \t").endswith("\n")):
            # Preprocessor lines (with their continuations) hold no code braces.
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    j = n
                    break
                if text[k - 1] == "\\":
                    j = k + 1
                    continue
                j = k
                break
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


SCOPE_HEAD = re.compile(r"(?:\b(?:namespace|class|struct|union|enum)\b[^()=]*|^extern\s*\"\"\s*)$")
ACCESS = re.compile(r"^(?:(?:public|private|protected)\s*:(?!:)\s*)+")
NAME_BEFORE_PARAMS = re.compile(r"((?:[\w~]+(?:\s*<[^()]*>)?\s*::\s*)*~?\w+)\s*$")
OPERATOR = re.compile(r"\boperator\s*(\(\)|\[\]|[^\s\w(]+|\s+[\w:]+)")


def classify(head):
    """What a brace at namespace or class level opens, from the text before
    it: ("scope",), ("other",), or ("body"|"init", name). A parameter list
    and no "=" make a function; a function's head that ends in a member's
    name after its initialiser list opens a braced member initialiser."""
    head = ACCESS.sub("", head.strip())
    if SCOPE_HEAD.search(head):
        return ("scope", None)
    operators = []

    def mask(m):
        operators.append("operator" + m.group(1).strip())
        return f"operator_{len(operators) - 1}_"
    bare = OPERATOR.sub(mask, head)
    if "(" not in bare or re.search(r"(?<![=!<>+\-*/%&|^])=(?!=)", bare):
        return ("other", None)
    open_at = bare.find("(")
    m = NAME_BEFORE_PARAMS.search(bare[:open_at])
    name = re.sub(r"\s+", "", m.group(1)) if m else "?"
    name = re.sub(r"operator_(\d+)_", lambda o: operators[int(o.group(1))], name)
    depth, close_at = 0, len(bare)
    for k in range(open_at, len(bare)):
        depth += {"(": 1, ")": -1}.get(bare[k], 0)
        if depth == 0:
            close_at = k
            break
    rest = bare[close_at + 1:]
    inits = re.match(r"(?:\s|const\b|noexcept\b|override\b|final\b|&)*:(?!:)", rest)
    return ("init" if inits and re.search(r"[\w>]\s*$", rest) else "body", name)


def long_functions(text, limit=MAX_FUNCTION_LINES):
    """(name, lines) of each function body longer than limit, found by
    counting braces outside comments and literals. A constructor's braced
    member initialisers belong to the body that follows them."""
    code = strip_code(text)
    found = []
    # Each open brace: (kind, first line, name); kinds as classify() gives
    # them, and "inner" for any brace inside a body or initialiser.
    stack = []
    pending = None      # (name, first line) of a function whose braced member initialiser just closed
    head_start = 0
    for i, c in enumerate(code):
        if c == "{":
            if stack and stack[-1][0] != "scope":
                stack.append(("inner", 0, None))
            else:
                head = code[head_start:i]
                # A function's lines count from its signature's first.
                first = head_start + len(head) - len(head.lstrip())
                line = code.count("\n", 0, first) + 1
                if pending is not None and re.fullmatch(r"\s*(?:,.*)?", head, re.S):
                    name, line = pending
                    kind = "init" if re.search(r"\w\s*$", head) else "body"
                else:
                    kind, name = classify(head)
                stack.append((kind, line, name))
            pending = None
            head_start = i + 1
        elif c == "}":
            if stack:
                kind, start, name = stack.pop()
                if kind == "init":
                    pending = (name, start)
                elif kind == "body":
                    lines = code.count("\n", 0, i) + 1 - start + 1
                    if lines > limit:
                        found.append((name, lines))
            head_start = i + 1
        elif c == ";" and (not stack or stack[-1][0] == "scope"):
            head_start = i + 1
            pending = None
    return found


def length_findings(top, files, floors):
    findings = {}
    for f in files:
        if floors.is_test(f) or floors.floor(f) is None:
            continue
        with open(os.path.join(top, f), encoding="utf-8", errors="replace") as src:
            text = src.read()
        lines = text.count("\n") + (0 if text.endswith("\n") or not text else 1)
        if lines > MAX_FILE_LINES:
            findings[f"lines {f}"] = f"{lines} lines, over {MAX_FILE_LINES}"
        for name, length in long_functions(text):
            findings[f"function {f} {name}"] = f"{length} lines, over {MAX_FUNCTION_LINES}"
    return findings


# ------------------------------------------------------------------- main

def read_allowed(path):
    allowed = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for raw in f:
                line = raw.split("#", 1)[0].strip()
                if line:
                    allowed.append(" ".join(line.split()))
    return allowed


def check(top, floors_path, allowed_path):
    """The lines to print and whether the tree passes."""
    floors = Floors.load(floors_path)
    files = source_files(top)
    out = []
    unmapped = sorted({f.split("/")[0] for f in files if floors.floor(f) is None})
    for folder in unmapped:
        out.append(f"folder {folder}/ has no floor: add it to {os.path.relpath(floors_path, top)}")
    findings = {}
    findings.update(include_findings(top, files, floors))
    findings.update(cmake_findings(top, files, floors))
    findings.update(length_findings(top, files, floors))
    allowed = read_allowed(allowed_path)
    for key in sorted(findings):
        if key not in allowed:
            out.append(f"{key}    ({findings[key]})")
    for key in allowed:
        if key not in findings:
            out.append(f"{key}    (fixed: delete it from {os.path.relpath(allowed_path, top)})")
    return out, not out


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) >= 2 else 2
    top = os.path.abspath(argv[1])
    floors_path = argv[2] if len(argv) > 2 else os.path.join(HERE, "floors.txt")
    allowed_path = argv[3] if len(argv) > 3 else os.path.join(HERE, "allowed.txt")
    out, ok = check(top, floors_path, allowed_path)
    for line in out:
        print(line)
    if not ok:
        print(f"{len(out)} finding(s); docs/floors.md says what each floor may use", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
