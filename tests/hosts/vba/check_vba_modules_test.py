#!/usr/bin/python3
"""Shows that check_vba_modules.py finds the faults it is there to find.

Each case copies what the check reads (the VBA modules, the list of worksheet
functions) into a scratch tree, makes one change a developer could make by mistake, and requires
the check to fail naming it. The unchanged copy must pass, so that every failure below is the
change's.

usage: check_vba_modules_test.py SOURCE_DIR
"""

import glob
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = None
CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_vba_modules.py")

LIBRARY = "hosts/vba/cellkits_library.bas"
FUNCTIONS = "hosts/vba/cellkits_functions.bas"
LIST = "hosts/worksheet_functions.json"

# (what the change breaks, file, text replaced (its first occurrence), replacement, what the
# check must say). Module texts use the modules' CRLF line ends.
FAULTS = [
    ("a kernel32 Alias the loader does not call", LIBRARY,
     'Alias "GetModuleHandleW"', 'Alias "GetModuleHandleA"',
     'Alias "GetModuleHandleA" is none of the kernel32 routines'),
    ("a description without its trap", FUNCTIONS,
     "    On Error GoTo not_described\r\n", "",
     "MacroOptions without an error handler"),
    ("the DLL check first and untrapped", FUNCTIONS,
     "    was_saved = ThisWorkbook.Saved\r\n",
     "    was_saved = ThisWorkbook.Saved\r\n    Cellkits_Load\r\n",
     "checks the DLLs before it has described every function"),
    ("Cellkits_Register leaving early", FUNCTIONS,
     "    Report_Registration report, Load_Problem()\r\n",
     "    If report.described = 0 Then Exit Sub\r\n"
     "    Report_Registration report, Load_Problem()\r\n",
     "in Cellkits_Register: it must always run to its end"),
    ("a second message box", FUNCTIONS,
     "    Load_Problem = Err.Description\r\n",
     "    Load_Problem = Err.Description\r\n    MsgBox Load_Problem\r\n",
     "Cellkits_Register can show 2 message boxes"),
    ("the saved state not restored", FUNCTIONS,
     "    If was_saved Then Mark_Saved\r\n", "",
     "as saved again"),
    ("error 126 called a missing file only", LIBRARY,
     '" is missing, or a DLL it needs " & _', '" is not there " & _',
     "the message for error 126 does not say"),
    ("no word of Windows-only on a Mac", LIBRARY,
     '"cellkits: the cellkits DLLs are Windows-only: "', '"cellkits: cannot load: "',
     "does not say the DLLs are Windows-only"),
    ("no Mac branch", LIBRARY,
     "#If Mac Then\r\n", "#If MAC_OFFICE Then\r\n",
     "Cellkits_Load does not begin with #If Mac Then"),
    ("a DLL from another folder kept", LIBRARY,
     "    FreeLibrary own\r\n", "",
     "Cellkits_Load never calls FreeLibrary"),
    ("a range read whole", FUNCTIONS,
     "Set used = Intersect(argument, argument.Worksheet.UsedRange)", "Set used = argument",
     "CKADD never reaches the reader that cuts a range to its used range"),
    ("a range read before its size is known", FUNCTIONS,
     "    If used.CountLarge > CK_MOST_CELLS Then Exit Sub\r\n", "",
     "is read before its size is checked with used.CountLarge"),
    ("a function that bypasses the reader", FUNCTIONS,
     "CKSOLVE = Solve_System(system, False)", "CKSOLVE = system",
     "CKSOLVE never reaches the reader"),
    ("errors in cells no longer passed on", FUNCTIONS,
     "    If Error_Found(argument, block, failure) Then Exit Function\r\n", "",
     "CKMEAN never reaches the scan that passes an error value on"),
    ("the empty end of a range kept", FUNCTIONS,
     "    Drop_Empty_End argument, block\r\n", "",
     "Read_Range reads a range's values but does not then drop the empty rows and columns"),
    ("a schedule allocated before its count is held to the sheet", FUNCTIONS,
     "    If Not Count_Value(cell_values(1), CK_SHEET_ROWS, n, failure) Then GoTo refused\r\n",
     "    ReDim interest(0 To 0)\r\n"
     "    If Not Count_Value(cell_values(1), CK_SHEET_ROWS, n, failure) Then GoTo refused\r\n",
     "CKSCHEDULE allocates or computes before it holds its count to CK_SHEET_ROWS"),
    ("a spreading function's range cut to the used range", FUNCTIONS,
     "        Read_Whole_Argument arguments(k), blocks(k)\r\n",
     "        Read_Argument arguments(k), blocks(k)\r\n",
     "CKPOWER reaches the reader that cuts a range to its used range"),
    ("a spreading function that reads its arguments for every cell", FUNCTIONS,
     "            If Not Elements_At(arguments, blocks, r, c, values, result(r, c)) Then\r\n"
     "            ElseIf Not Number_Value(values(0), x_value, result(r, c)) Then\r\n",
     "            If Not Spread_In(arguments, blocks, spread, values, result, failure) Then\r\n"
     "            ElseIf Not Elements_At(arguments, blocks, r, c, values, result(r, c)) Then\r\n"
     "            ElseIf Not Number_Value(values(0), x_value, result(r, c)) Then\r\n",
     "CKPOWER reads its arguments inside the loop over the result's cells"),
    ("a spreading function that calls the DLL before its loop", FUNCTIONS,
     "    arguments = Array(x, y)\r\n",
     "    arguments = Array(x, y)\r\n    x_value = calculate_exponential(2#, 2#)\r\n",
     "CKPOWER calls the DLL outside its loop over the result's cells"),
    ("a spreading function that returns each cell", FUNCTIONS,
     "                result(r, c) = Result_Cell(calculate_exponential(x_value, y_value))\r\n",
     "                CKPOWER = Result_Cell(calculate_exponential(x_value, y_value))\r\n",
     "CKPOWER does not return its loop's result once"),
    ("a spreading reader that reads a range cell by cell", FUNCTIONS,
     "        argument = argument.Value2\r\n",
     "        For k = 1 To block.row_count\r\n            x = argument.Cells(k, 1).Value2\r\n"
     "        Next k\r\n",
     "Read_Whole_Range reads Value2 in a loop"),
    ("an argument renamed in the list", LIST,
     '"name": "periods",\n          "description": "The number of periods, a whole number."',
     '"name": "n",\n          "description": "The number of periods, a whole number."',
     "CKPAYMENT(target, rate, periods): the published arguments are (target, rate, n)"),
]


def Copy_Checked_Files(source_dir, scratch):
    patterns = ["hosts/vba/*", LIST]
    for pattern in patterns:
        for path in glob.glob(os.path.join(source_dir, pattern)):
            target = os.path.join(scratch, os.path.relpath(path, source_dir))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(path, target)


def Run_Check(tree):
    run = subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


class VbaModuleCheck(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="vba_check_")
        Copy_Checked_Files(SOURCE_DIR, self.scratch)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def test_the_modules_as_they_are_pass(self):
        status, output = Run_Check(self.scratch)
        self.assertEqual(status, 0, output)

    def test_each_fault_is_named(self):
        for fault, relative, old, new, expected in FAULTS:
            with self.subTest(fault):
                path = os.path.join(self.scratch, relative)
                original = pathlib.Path(path).read_bytes()
                text = original.decode("utf-8")
                self.assertIn(old, text, f"the case no longer applies to {relative}")
                pathlib.Path(path).write_bytes(text.replace(old, new, 1).encode("utf-8"))
                try:
                    status, output = Run_Check(self.scratch)
                finally:
                    pathlib.Path(path).write_bytes(original)
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    SOURCE_DIR = sys.argv.pop(1)
    unittest.main()
