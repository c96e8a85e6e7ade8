#!/usr/bin/python3
"""Shows that hosts/vba/generate_lists.py writes what its sources say and refuses what a VBA
module cannot hold.

Each case copies the generator's sources and the modules into a scratch tree. A module whose
generated lines were edited by hand is found in check mode and written back in write mode; a
source a Declare or Excel cannot take stops the generator naming it.

usage: generate_lists_test.py SOURCE_DIR LIBRARY...
"""

import glob
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR, LIBRARIES = None, None
LIBRARY = "hosts/vba/cellkits_library.bas"
FUNCTIONS = "hosts/vba/cellkits_functions.bas"
LIST = "hosts/worksheet_functions.json"

# (what is wrong, file, text replaced (its first occurrence), replacement, what the generator
# must say).
REFUSED = [
    ("an export its header does not declare", "libraries/arithkit/exports.txt",
     "calculate_sum\n", "calculate_sum\ncalculate_product\n",
     "libraries/arithkit/arithkit.h does not declare calculate_product"),
    ("a parameter type no Declare passes", "libraries/arithkit/arithkit.h",
     "calculate_sum(double a, double b)", "calculate_sum(float a, double b)",
     "arithkit calculate_sum: a parameter of type float has no VBA form"),
    ("a result type no Declare returns", "libraries/arithkit/arithkit.h",
     "CK_API double CK_CALL calculate_sum", "CK_API int32_t CK_CALL calculate_sum",
     "arithkit calculate_sum: a result of type int32_t has no VBA form"),
    ("a description longer than Excel takes", LIST,
     '"The mean of a series, added in order."', '"' + "The mean of a series. " * 12 + '"',
     "longer than the 255 characters Excel takes"),
    ("a module without its markers", FUNCTIONS,
     "    ' ---- end of generated descriptions ----\r\n", "",
     "no lines"),
]


def Copy_Sources(source_dir, scratch):
    for pattern in ["hosts/vba/*", LIST, "libraries/*/exports.txt", "libraries/*/*.h"]:
        for path in glob.glob(os.path.join(source_dir, pattern)):
            target = os.path.join(scratch, os.path.relpath(path, source_dir))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(path, target)


def Generate(tree, mode):
    generator = os.path.join(tree, "hosts", "vba", "generate_lists.py")
    run = subprocess.run([sys.executable, generator, tree, mode] + LIBRARIES,
                         capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def Replace(path, old, new):
    text = pathlib.Path(path).read_bytes().decode("utf-8")
    if old not in text:
        raise AssertionError(f"the case no longer applies to {path}")
    pathlib.Path(path).write_bytes(text.replace(old, new, 1).encode("utf-8"))


class GeneratedLists(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="vba_lists_")
        Copy_Sources(SOURCE_DIR, self.scratch)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def test_a_hand_edited_list_is_found_and_written_back(self):
        module = os.path.join(self.scratch, FUNCTIONS)
        committed = pathlib.Path(module).read_bytes()
        Replace(module, '"The mean of a series, added in order."', '"The mean."')
        self.assertEqual(Generate(self.scratch, "check")[0], 1)
        self.assertEqual(Generate(self.scratch, "write")[0], 0)
        self.assertEqual(pathlib.Path(module).read_bytes(), committed)
        self.assertEqual(Generate(self.scratch, "check"), (0, ""))

    def test_a_new_export_gets_its_declares(self):
        Replace(os.path.join(self.scratch, "libraries/arithkit/exports.txt"),
                "calculate_sum\n", "calculate_sum\ncalculate_product\n")
        Replace(os.path.join(self.scratch, "libraries/arithkit/arithkit.h"),
                "CK_API double CK_CALL calculate_difference",
                "CK_API double CK_CALL calculate_product(double a, double* b);\n"
                "CK_API double CK_CALL calculate_difference")
        self.assertEqual(Generate(self.scratch, "write")[0], 0)
        text = pathlib.Path(self.scratch, LIBRARY).read_bytes().decode("ascii")
        for safe in ("PtrSafe ", ""):
            self.assertIn(f'Public Declare {safe}Function calculate_product Lib "arithkit.dll" '
                          'Alias "calculate_product" _\r\n'
                          '    (ByVal a As Double, ByRef b As Double) As Double\r\n', text)

    def test_what_a_module_cannot_hold_is_refused(self):
        for fault, relative, old, new, expected in REFUSED:
            with self.subTest(fault):
                path = os.path.join(self.scratch, relative)
                original = pathlib.Path(path).read_bytes()
                Replace(path, old, new)
                try:
                    status, output = Generate(self.scratch, "check")
                finally:
                    pathlib.Path(path).write_bytes(original)
                self.assertNotEqual(status, 0, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    SOURCE_DIR, LIBRARIES = sys.argv[1], sys.argv[2:]
    del sys.argv[1:]
    unittest.main()
