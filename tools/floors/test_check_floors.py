#!/usr/bin/env python3
"""Tests of check_floors.py: small trees that show each finding, and its
function lengths against universal-ctags over the real tree.

    test_check_floors.py SOURCE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_floors  # noqa: E402

SOURCE_DIR = None

FLOORS = """\
low        1
low/probe  1  tests
mid        2
high       3
bench      3  unshipped
"""


class Tree:
    """A throw-away source tree with its floors and allow-list."""

    def __init__(self, files, allowed=""):
        self.top = tempfile.mkdtemp(prefix="floors-")
        self.write("floors.txt", FLOORS)
        self.write("allowed.txt", allowed)
        for path, text in files.items():
            self.write(path, textwrap.dedent(text))

    def write(self, path, text):
        full = os.path.join(self.top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def check(self):
        out, ok = check_floors.check(self.top, os.path.join(self.top, "floors.txt"),
                                     os.path.join(self.top, "allowed.txt"))
        return [line.split("    (")[0] for line in out], ok

    def close(self):
        shutil.rmtree(self.top)


class IncludeTest(unittest.TestCase):
    def findings(self, files, allowed=""):
        tree = Tree(files, allowed)
        try:
            return tree.check()
        finally:
            tree.close()

    def test_includes(self):
        # (files, the findings expected)
        cases = [
            # Up a floor, by bare name through an include folder.
            ({"low/a.cpp": '#include "b.h"\n', "high/include/b.h": ""},
             ["include low/a.cpp -> high/include/b.h"]),
            # Down and level are fine; a system header is no file of ours.
            ({"high/a.cpp": '#include "b.h"\n#include <vector>\n#include "c.h"\n',
              "low/include/b.h": "", "high/c.h": ""}, []),
            # The file beside the includer wins over a same-named one elsewhere.
            ({"low/a.cpp": '#include "b.h"\n', "low/b.h": "", "high/b.h": ""}, []),
            # Through a folder path; angle brackets too.
            ({"low/a.cpp": "#include <x/b.h>\n", "high/inc/x/b.h": ""},
             ["include low/a.cpp -> high/inc/x/b.h"]),
            # Shipped code takes no test code, even of a lower floor; tests may
            # take lower floors' doubles; benchmarks may too.
            ({"mid/a.cpp": '#include "d.h"\n', "low/tests/d.h": "",
              "mid/tests/t.cpp": '#include "d.h"\n#include "p.h"\n', "low/probe/p.h": "",
              "bench/b.cpp": '#include "d.h"\n'},
             ["include mid/a.cpp -> low/tests/d.h"]),
            # Tests reach no higher floor either.
            ({"low/tests/t.cpp": '#include "h.h"\n', "high/h.h": ""},
             ["include low/tests/t.cpp -> high/h.h"]),
            # A folder with no floor is named.
            ({"attic/a.cpp": ""}, ["folder attic/ has no floor: add it to floors.txt"]),
        ]
        for files, expected in cases:
            with self.subTest(files=sorted(files)):
                out, ok = self.findings(files)
                self.assertEqual(out, expected)
                self.assertEqual(ok, not expected)

    def test_allow_list_only_shrinks(self):
        files = {"low/a.cpp": '#include "b.h"\n', "high/b.h": ""}
        out, ok = self.findings(files, "include low/a.cpp -> high/b.h  # for now\n")
        self.assertEqual((out, ok), ([], True))
        del files["high/b.h"]
        files["low/b.h"] = ""
        out, ok = self.findings(files, "include low/a.cpp -> high/b.h\n")
        self.assertFalse(ok)
        self.assertEqual(out, ["include low/a.cpp -> high/b.h"])


class CMakeTest(unittest.TestCase):
    def test_targets(self):
        files = {
            "low/CMakeLists.txt": """
                add_library(lowlib STATIC a.cpp)  # a comment (with parentheses)
                set(more highlib)
                foreach(lib midlib)
                  target_link_libraries(lowlib PUBLIC ${lib} PRIVATE ${more} GTest::gtest)
                endforeach()
                target_include_directories(lowlib PRIVATE ${CMAKE_SOURCE_DIR}/high
                                           ${CMAKE_CURRENT_SOURCE_DIR}/tests)
                lum_add_test_suite(NAME low_tests LIBS lowlib lowdoubles)
                add_library(lowdoubles STATIC tests/d.cpp)
                """,
            "low/a.cpp": "", "low/tests/d.cpp": "",
            "mid/CMakeLists.txt": """
                add_library(midlib STATIC m.cpp $<TARGET_OBJECTS:highobj>)
                target_sources(midlib PRIVATE ${CMAKE_SOURCE_DIR}/low/tests/d.cpp)
                target_link_libraries(midlib PUBLIC lowlib lowdoubles)
                """,
            "mid/m.cpp": "",
            "high/CMakeLists.txt": """
                add_library(highlib STATIC h.cpp)
                add_library(highobj OBJECT h.cpp)
                add_executable(hightool h.cpp)
                target_link_libraries(hightool PRIVATE midlib lowlib)
                """,
            "high/h.cpp": "",
            "bench/CMakeLists.txt": """
                add_executable(bench_x b.cpp ${CMAKE_SOURCE_DIR}/low/tests/d.cpp)
                target_link_libraries(bench_x PRIVATE lowdoubles highlib)
                """,
            "bench/b.cpp": "",
        }
        tree = Tree(files)
        try:
            out, ok = tree.check()
        finally:
            tree.close()
        self.assertFalse(ok)
        self.assertEqual(sorted(out), [
            "incdir lowlib -> high",
            "incdir lowlib -> low/tests",
            "link lowlib -> highlib",
            "link lowlib -> midlib",
            "link midlib -> highobj",
            "link midlib -> lowdoubles",
            "source midlib -> low/tests/d.cpp",
        ])


class LengthTest(unittest.TestCase):
    def body(self, lines):
        return "\n".join(["  x();"] * lines)

    def test_long_functions(self):
        filler = self.body(9)
        # (source, the functions over 10 lines with their lengths)
        cases = [
            (f"int f(int a)\n{{\n{filler}\n}}\n", [("f", 12)]),
            (f"int f(int a) {{\n{self.body(7)}\n}}\n", []),
            # Inside namespaces and classes; a nested class's method.
            (f'namespace a {{ extern "C" {{ struct S : B {{\n  struct T {{ void g() const {{\n{filler}\n'
             f"  }} }};\n}}; }} }}\n", [("g", 11)]),
            # A constructor's braced member initialisers belong to its body.
            (f"S::S(int a) : m_a{{a}},\n  m_b(a), m_c{{\n  1}} {{\n{self.body(8)}\n}}\n", [("S::S", 12)]),
            # Tables, initialisers and lambdas held by a variable are no functions.
            (f"const int t[] = {{\n{filler}\n}};\nauto l = [](int) {{\n{filler}\n}};\n", []),
            # Braces in comments, literals and preprocessor lines are no braces.
            (f'void f() {{\n  // }}\n  /* }} */ g("}}", \'}}\', R"x(}})x", 1\'000);\n#define X }}\n'
             f"{self.body(4)}\n}}\n", []),
            (f'void f() {{\n  // }}\n  /* }} */ g("}}", \'}}\', R"x(}})x");\n#define X }}\n{filler}\n}}\n',
             [("f", 14)]),
            # Operators by their names.
            (f"bool S::operator==(const S& o) const {{\n{filler}\n  return true;\n}}\n", [("S::operator==", 12)]),
        ]
        for text, expected in cases:
            with self.subTest(text=text[:40]):
                self.assertEqual(check_floors.long_functions(text, limit=10), expected)

    def test_agrees_with_ctags_on_the_tree(self):
        """Every function over 100 lines that universal-ctags finds in the
        shipped code, found with the same length give or take the lines of
        its signature, and none that ctags does not find."""
        ctags = shutil.which("ctags")
        self.assertIsNotNone(ctags, "universal-ctags is missing (tools/scripts/deps.sh installs it)")
        floors = check_floors.Floors.load(os.path.join(os.path.dirname(check_floors.__file__), "floors.txt"))
        files = [f for f in check_floors.source_files(SOURCE_DIR)
                 if f.endswith((".cpp", ".h")) and not floors.is_test(f) and floors.floor(f) is not None]
        run = subprocess.run([ctags, "-L", "-", "--languages=C++", "--kinds-C++=f", "--fields=+ne",
                              "--map-C++=+.h", "-f", "-"], input="\n".join(files), text=True,
                             capture_output=True, cwd=SOURCE_DIR, check=True)
        theirs = {}
        for row in run.stdout.splitlines():
            cols = row.split("\t")
            fields = dict(c.split(":", 1) for c in cols[3:] if ":" in c)
            if "end" in fields:
                theirs[(cols[1], cols[0])] = int(fields["end"]) - int(fields["line"]) + 1
        ours = {}
        for f in files:
            with open(os.path.join(SOURCE_DIR, f), encoding="utf-8", errors="replace") as src:
                for name, lines in check_floors.long_functions(src.read(), limit=90):
                    ours[(f, name.rsplit("::", 1)[-1])] = lines
        far = {k: v for k, v in theirs.items() if v > 104}
        self.assertGreater(len(far), 10)
        for key, lines in far.items():
            with self.subTest(function=key):
                self.assertIn(key, ours)
                self.assertLessEqual(abs(ours[key] - lines), 4)
        for key, lines in ours.items():
            if lines > 104:
                with self.subTest(function=key):
                    self.assertIn(key, theirs)


if __name__ == "__main__":
    SOURCE_DIR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else \
        os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    unittest.main()
