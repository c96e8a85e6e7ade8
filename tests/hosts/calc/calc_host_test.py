# The Calc extension in a real LibreOffice Calc: installs the built extension with unopkg into
# a fresh user profile, recalculates worksheet_functions.fods in a headless office driven over
# a UNO pipe, and compares every result cell bit for bit with the same routine called directly
# on the built shared objects; an error cell must hold the expected Calc error. On a sheet it
# fills itself it checks what users do beyond the examples (whole columns and rows, error values
# in argument cells, impossible counts, with a time bound), it saves cells typed in Calc as an
# .xls, .xlsx and .xlsm, checks the names stored and the bits computed when each is opened again,
# and it opens an .xlsx as Excel writes one and computes its cells. It also checks
# what the Insert Function dialog lists for each function against the one list of the worksheet
# functions, and that the extension carries, and the office loads, nothing in Python.
#
# The extension itself needs no Python; this test drives the office over Python-UNO, so run it
# with the Python that Debian's python3-uno belongs to:
#   /usr/bin/python3 calc_host_test.py EXTENSION LIBRARY_DIR DOCUMENT FUNCTION_LIST WORK_DIR
# The office runs in this process's group, so a time limit that ends the group (timeout) ends
# it too; on every other way out the office is ended here.

import ctypes
import html
import json
import math
import os
import re
import shutil
import signal
import struct
import sys
import time
import zipfile

import uno

from calc_office import End_On_Signal, Failures, Install_Extensions, Office, Property
from com.sun.star.table.CellContentType import EMPTY as EMPTY_CELL

# Calc's error codes, as XCell.getError gives them.
NUM = 503  # #NUM!: what a NaN or an infinity shows
VALUE = 519  # #VALUE!: a wrong shape or a cell that is not an acceptable number
PARAMETER_ERROR = 504  # Err:504: Calc's own, for an argument of a type the function does not take
DIVISION_BY_ZERO = 532  # #DIV/0!
NOT_AVAILABLE = 32767  # #N/A

# The category Calc files every add-in function under ("Add-In").
ADD_IN_CATEGORY = 11
# How Calc names the functions in a formula it hands out through the API.
PROGRAMMATIC_PREFIX = "CELLKITS.WORKSHEETFUNCTIONS."

# What the extension holds: its manifest and description, its component's registration, type
# library and shared object.
EXTENSION_FILES = {"META-INF/manifest.xml", "description.xml", "description_en_us.txt",
                   "cellkits.components", "workbook_events.xcu", "worksheet_functions.rdb",
                   "cellkits_calc.so"}



class Library:
    """A result computed by the test itself from these arguments: ranges of the document
    (strings) or values, with the routine of the formula's function."""

    def __init__(self, *arguments):
        self.arguments = arguments


class Error:
    """Every cell of the result holds this Calc error."""

    def __init__(self, code):
        self.code = code


# Each case: the result range, the formula it holds, and what the result must be.
CASES = (
    ("J2:J4", "=CKSOLVE(B2:E4)", Library("B2:E4")),
    ("J6:M8", "=CKSOLVE_MATRIX(B6:E8)", Library("B6:E8")),
    ("J10:J13", "=CKSOLVE(B10:F13)", Library("B10:F13")),
    ("J15:N18", "=CKSOLVE_MATRIX(B15:F18)", Library("B15:F18")),
    ("J20", "=CKSOLVE(B20:C20)", Library("B20:C20")),
    # A singular system: the library's NaN column shows as #NUM!.
    ("J22:J24", "=CKSOLVE(B22:E24)", Library("B22:E24")),
    ("J26:M28", "=CKSOLVE_MATRIX(B26:E28)", Library("B26:E28")),
    ("J30:J32", "=CKSOLVE(B30:D32)", Error(VALUE)),
    ("J34", "=CKSOLVE(B34:C34)", Error(VALUE)),
    ("J36", "=CKSOLVE(B36:C36)", Error(VALUE)),
    ("J38:J39", "=CKROW_TOTALS(B38:D39)", Library("B38:D39")),
    ("J41:L41", "=CKCOLUMN_MEANS(B41:D42)", Library("B41:D42")),
    ("J44:J46", "=CKADD(B44:B46;D44:D46)", Library("B44:B46", "D44:D46")),
    ("J48:L48", "=CKADD(B48:D48;F48:F50)", Library("B48:D48", "F48:F50")),
    ("J52:J54", "=CKADD(B52:B54;D52:D53)", Error(VALUE)),
    ("J56:K57", "=CKADD(B56:C57;E56:F57)", Error(VALUE)),
    ("J59", "=CKMEAN(B59:E59)", Library("B59:E59")),
    # An inline array is no range: Calc does not call a function with it where a range belongs.
    ("J61", "=CKMEAN({1;2;3;4.5})", Error(PARAMETER_ERROR)),
    # The error value in the range (1/0) is the result.
    ("J63", "=CKMEAN(B63:C63)", Error(DIVISION_BY_ZERO)),
    ("J65:J67", "=CKSTAGED_SUM(B65:B67;D65:D67)", Library("B65:B67", "D65:D67")),
    ("J69", "=CKSTAGED_MEAN(B69:B71;D69:D71)", Library("B69:B71", "D69:D71")),
    ("J73:J75", "=CKMIXED_SUM(B73:B75;D73:D75)", Library("B73:B75", "D73:D75")),
    ("J77", "=CKMIXED_MEAN(B77:B79;D77:D79)", Library("B77:B79", "D77:D79")),
    ("J81:J82", "=CKMIXED_SUM(B81:B82;D81:D82)", Error(VALUE)),
    ("J84", "=CKMIXED_MEAN(B84:B85;D84:D85)", Error(VALUE)),
    ("J87", "=CKPAYMENT(200000;0.01;240)", Library(200000.0, 0.01, 240)),
    ("J89", "=CKPAYMENT(B89;C89;D89)", Library("B89", "C89", "D89")),
    ("J91", "=CKPAYMENT(200000;0;240)", Library(200000.0, 0.0, 240)),
    # No periods: the library's infinity shows as #NUM!.
    ("J93", "=CKPAYMENT(200000;0.01;0)", Library(200000.0, 0.01, 0)),
    ("J95", "=CKPAYMENT(200000;0.01;240.5)", Error(VALUE)),
    ("J97", "=CKPAYMENT(B97;0.01;240)", Error(VALUE)),
    # Two rates in one cell that is no array formula: the payments spread over them, the cell
    # shows the first.
    ("J99", "=CKPAYMENT(200000;B99:C99;240)", Library(200000.0, "B99", 240)),
    # The schedule of the payment J87 computed.
    ("J101:L340", "=CKSCHEDULE(0.01;240;J87)", Library(0.01, 240, "J87")),
    ("J342:L342", "=CKSCHEDULE(0.01;0;100)", Error(NUM)),
    ("J344", "=CKENTHALPY_WATER_LIQUID(100)", Library(100.0)),
    ("J346", "=CKENTHALPY_WATER_VAPOUR(120)", Library(120.0)),
    ("J348", "=CKENTHALPY_ETHANOL_LIQUID(-10)", Library(-10.0)),
    ("J350", "=CKENTHALPY_ETHANOL_VAPOUR(351.4)", Library(351.4)),
    ("J352", "=CKENTHALPY_WATER_LIQUID(B352)", Error(VALUE)),
    ("J354", "=CKPOWER(2;0.5)", Library(2.0, 0.5)),
    ("J356", "=CKPOWER(-8;1/3)", Library(-8.0, 1 / 3)),
    ("J358", "=CKPOWER(0;-1)", Library(0.0, -1.0)),
    # An error value as an argument stops the call; Calc shows that error.
    ("J360", "=CKPOWER(1/0;2)", Error(DIVISION_BY_ZERO)),
    # Calc hands a lone empty cell to a function as 0, so it cannot be told from a 0.
    ("J362", "=CKPOWER(B362;2)", Library(0.0, 2.0)),
)

# The routines, called directly on the built shared objects.

Double = ctypes.c_double
Doubles = ctypes.POINTER(ctypes.c_double)
Int32 = ctypes.c_int32


class Routines:

    def __init__(self, library_dir):
        self.library_dir = library_dir
        self.libraries = {}

    def __call__(self, library, export, result, *parameters):
        if library not in self.libraries:
            path = os.path.join(self.library_dir, "lib%s.so" % library)
            self.libraries[library] = ctypes.CDLL(path)
        routine = getattr(self.libraries[library], export)
        routine.restype = result
        routine.argtypes = parameters
        return routine


def Flat(rows):
    return [value for row in rows for value in row]


def Doubles_Of(values):
    return (Double * len(values))(*values)


class Macro_Array:
    """A (0 To R, 0 To C) array of doubles as a VBA macro holds it, column-major, filled in
    rows 1 … R and columns 1 … C and passed by its element (1, 1)."""

    def __init__(self, rows, columns):
        self.R, self.C = len(rows), columns
        self.cells = (Double * ((self.R + 1) * (columns + 1)))()
        for i, row in enumerate(rows, start=1):
            for j, value in enumerate(row, start=1):
                self.cells[i + j * (self.R + 1)] = value

    def First_Used(self):
        return ctypes.cast(ctypes.byref(self.cells, (self.R + 2) * ctypes.sizeof(Double)), Doubles)

    def Block(self, first_column, last_column):
        return [[self.cells[i + j * (self.R + 1)] for j in range(first_column, last_column + 1)]
                for i in range(1, self.R + 1)]


def Solved(routines, system):
    array = Macro_Array(system, len(system[0]))
    routines("solvekit", "GJ_Elimination_Pivoted", None, Doubles, Int32, Int32)(
        array.First_Used(), array.R, array.C)
    return array


def Solution_Column(routines, system):
    array = Solved(routines, system)
    return Flat(array.Block(array.C, array.C))


def Reduced_Matrix(routines, system):
    return Flat(Solved(routines, system).Block(1, len(system) + 1))


def Staged(routines, a, b):
    a, b = Flat(a), Flat(b)
    total = (Double * len(a))()
    mean = routines("stagedsumkit", "C_Vector_Main", Double, Doubles, Doubles, Doubles, Int32)(
        Doubles_Of(a), Doubles_Of(b), total, len(a))
    return list(total), mean


def Mixed(routines, k, x):
    k, x = Flat(k), Flat(x)
    total, mean = (Double * len(k))(), Double()
    routines("mixsumkit", "Calculations_with_Columns", None, ctypes.POINTER(Int32), Doubles, Int32,
             Doubles, Doubles)((Int32 * len(k))(*map(int, k)), Doubles_Of(x), len(k), total,
                               ctypes.byref(mean))
    return list(total), mean.value


def Row_Totals(routines, table):
    array = Macro_Array(table, len(table[0]) + 1)
    routines("gridstatkit", "Compute_ADD_Column_Matrix", None, Doubles, Int32, Int32)(
        array.First_Used(), array.R, array.C)
    return Flat(array.Block(array.C, array.C))


def Column_Means(routines, table):
    array = Macro_Array(table, len(table[0]))
    means = (Double * array.C)()
    routines("gridstatkit", "Compute_AVG_Column_Matrix", None, Doubles, Int32, Int32, Doubles)(
        array.First_Used(), array.R, array.C, means)
    return list(means)


def Vector_Sum(routines, a, b):
    a, b = Flat(a), Flat(b)
    total = (Double * len(a))()
    routines("seqstatkit", "Calculate_Vector_Sum", None, Doubles, Doubles, Doubles, Int32)(
        Doubles_Of(a), Doubles_Of(b), total, len(a))
    return list(total)


def Vector_Average(routines, x):
    x = Flat(x)
    return [routines("seqstatkit", "Calculate_Vector_Average", Double, Doubles, Int32)(
        Doubles_Of(x), len(x))]


def Single_Value(argument):
    """A scalar argument as a routine takes it: a one-cell range as its value."""
    if isinstance(argument, tuple):
        (value,), = argument
        return value
    return argument


def Schedule(routines, rate, periods, payment):
    i, n, P = Single_Value(rate), int(Single_Value(periods)), Single_Value(payment)
    interest, total = (Double * (n + 1))(), (Double * (n + 1))()
    routines("sinkfundkit", "Annuity_Payout", None, Double, Int32, Double, Doubles, Doubles)(
        i, n, P, interest, total)
    return Flat((float(m), interest[m], total[m]) for m in range(1, n + 1))


def Scalar(library, export, *parameters):
    """A routine of numbers that returns one: each argument a value or a one-cell range."""

    def Call(routines, *arguments):
        values = [Single_Value(argument) for argument in arguments]
        values = [int(value) if parameter is Int32 else value
                  for value, parameter in zip(values, parameters)]
        return [routines(library, export, Double, *parameters)(*values)]

    return Call


# For each function, its expected result cells, row by row, from its argument values.
REFERENCES = {
    "CKSOLVE": Solution_Column,
    "CKSOLVE_MATRIX": Reduced_Matrix,
    "CKROW_TOTALS": Row_Totals,
    "CKCOLUMN_MEANS": Column_Means,
    "CKADD": Vector_Sum,
    "CKMEAN": Vector_Average,
    "CKSTAGED_SUM": lambda routines, a, b: Staged(routines, a, b)[0],
    "CKSTAGED_MEAN": lambda routines, a, b: [Staged(routines, a, b)[1]],
    "CKMIXED_SUM": lambda routines, k, x: Mixed(routines, k, x)[0],
    "CKMIXED_MEAN": lambda routines, k, x: [Mixed(routines, k, x)[1]],
    "CKPAYMENT": Scalar("sinkfundkit", "Annuity_Amount", Double, Double, Int32),
    "CKSCHEDULE": Schedule,
    "CKENTHALPY_WATER_LIQUID": Scalar("enthalpykit", "H_L_Water", Double),
    "CKENTHALPY_WATER_VAPOUR": Scalar("enthalpykit", "H_V_Water", Double),
    "CKENTHALPY_ETHANOL_LIQUID": Scalar("enthalpykit", "H_L_Ethanol", Double),
    "CKENTHALPY_ETHANOL_VAPOUR": Scalar("enthalpykit", "H_V_Ethanol", Double),
    "CKPOWER": Scalar("arithkit", "calculate_exponential", Double, Double),
}

# The checks.


def Bits(value):
    return struct.pack("<d", value).hex()


def Argument_Values(sheet, argument):
    """A range of the document as rows of values, or a value (a number or rows) of a case."""
    if isinstance(argument, str):
        return sheet.getCellRangeByName(argument).getDataArray()
    return argument


def Expected_Cells(routines, sheet, function, expectation):
    values = [Argument_Values(sheet, argument) for argument in expectation.arguments]
    return REFERENCES[function](routines, *values)


class Result:
    """What the cells of a result block hold, row by row: its numbers as read in one call
    (a cell with an error reads as None) and, for a cell that holds no number, its error."""

    def __init__(self, block):
        self.block = block
        self.columns = block.getColumns().getCount()
        self.values = Flat(block.getDataArray())

    def Error(self, index):
        row, column = divmod(index, self.columns)
        return self.block.getCellByPosition(column, row).getError()

    def Formula(self):
        """The formula of a one-cell result, or of the array formula whose range is exactly
        the block (none when the block is not one array formula's range)."""
        held = self.block.getCellByPosition(0, 0).getFormula().replace(PROGRAMMATIC_PREFIX, "")
        if len(self.values) == 1:
            return held
        if not self.block.getArrayFormula() or not held.startswith("{"):
            return "no array formula over the block"
        return held[1:-1]


def Cell_Failure(result, index, expected, expected_error):
    """What is wrong with one result cell, or None."""
    held = result.values[index]
    if expected_error is None and not math.isfinite(expected):
        expected_error = NUM
    if expected_error is not None:
        error = result.Error(index) if held is None else 0
        if error != expected_error:
            return "error %d (holding %r), expected error %d" % (error, held, expected_error)
        return None
    if not isinstance(held, float):
        return "error %d, expected %r" % (result.Error(index), expected)
    if Bits(held) != Bits(expected):
        return "%r (%s), the routine gives %r (%s)" % (held, Bits(held), expected, Bits(expected))
    return None


def Check_Case(fail, routines, sheet, target, formula, expectation, formula_held=True):
    """The cells of target hold formula (when formula_held: as the document stores it) and
    the result expectation gives."""
    result = Result(sheet.getCellRangeByName(target))
    held = result.Formula()
    if formula_held and held != formula:
        fail("%s holds %s, the test expects %s" % (target, held, formula))
        return
    function = formula[1:formula.index("(")]
    if isinstance(expectation, Error):
        expected, expected_error = [None] * len(result.values), expectation.code
    else:
        expected, expected_error = Expected_Cells(routines, sheet, function, expectation), None
        if len(expected) != len(result.values):
            fail("%s: %d cells, the routine gives %d" %
                 (target, len(result.values), len(expected)))
            return
    for index, value in enumerate(expected):
        failure = Cell_Failure(result, index, value, expected_error)
        if failure:
            fail("%s %s, cell %d: %s" % (target, formula, index + 1, failure))


# What users do beyond the examples, on a sheet the test fills: whole columns and rows, error
# values in argument cells, impossible counts. Each entry: cells and what they hold (numbers, a
# text, or a formula).
SHEET_CELLS = (
    ("AA1:AD3", ((0.0, 2.0, 0.0, 13.0), (3.0, 0.0, 0.0, 20.0), (0.0, 0.0, 3.0, 10.0))),
    ("N1:N10", tuple((value,) for value in (0.1, 0.2, 0.3, 1e-17, 5.0, 6.0, 7.0, 8.0, 9.0, 1e17))),
    # A column longer than N: it does not lengthen N's.
    ("P1:P30", tuple((float(m),) for m in range(30))),
    ("Q1:Q3", ((1.0,), (2.0,), (3.0,))),
    ("Q5", 5.0),
    ("A40:D40", ((1.5, 2.5, 3.5, 4.5),)),
    ("R1:R3", ((1.0,), ("x",), (3.0,))),
    ("S1:S3", ((1.0,), ("=NA()",), (3.0,))),
    ("T1:T3", ((1.0,), (2.0,), ("=1/0",))),
    ("U1:U3", (("=NA()",), (2.0,), (3.0,))),
    ("V1:W2", ((1.0, "=NA()"), ("=1/0", 4.0))),
    ("V3", "=NA()"),
    # A tiny first pivot: the pivoted solve takes the second row's 1 instead.
    ("AF1:AH2", ((1e-20, 1.0, 1.0), (1.0, 1.0, 2.0))),
)
# The cases on that sheet: result range, formula, expected result.
SHEET_CASES = (
    # Whole columns and rows are read as far as they are filled.
    ("X1", "=CKMEAN(N1:N1048576)", Library("N1:N10")),
    ("X3:X5", "=CKSOLVE(AA1:AD1048576)", Library("AA1:AD3")),
    ("X9", "=CKMEAN(A40:AMJ40)", Library("A40:D40")),
    # The solve chooses its pivots (solvekit's GJ_Elimination_Pivoted): 1 and 1, not 0 and 1.
    ("X36:X37", "=CKSOLVE(AF1:AH2)", Library("AF1:AH2")),
    # An empty cell among the numbers stays no number.
    ("X7", "=CKMEAN(Q1:Q1048576)", Error(VALUE)),
    # The first error value, arguments from left to right, each one's cells row by row.
    ("X11:X13", "=CKADD(R1:R3;S1:S3)", Error(NOT_AVAILABLE)),
    ("X15:X17", "=CKADD(T1:T3;U1:U3)", Error(DIVISION_BY_ZERO)),
    ("X19:X20", "=CKROW_TOTALS(V1:W2)", Error(NOT_AVAILABLE)),
    # A value argument holding an error: Calc does not call the function and shows the error.
    ("X22", "=CKPOWER(V3;2)", Error(NOT_AVAILABLE)),
    # Counts: below one period #NUM!, not whole #VALUE!, a schedule longer than a sheet #NUM!.
    ("X24", "=CKPAYMENT(1000;0.05;-12)", Error(NUM)),
    ("X26", "=CKPAYMENT(1000;0.05;0)", Error(NUM)),
    ("X28", "=CKPAYMENT(1000;0.05;12.5)", Error(VALUE)),
    ("X30:Z30", "=CKSCHEDULE(0.01;-1;100)", Error(NUM)),
    ("X32:Z32", "=CKSCHEDULE(0.01;1048577;100)", Error(NUM)),
    ("X34:Z34", "=CKSCHEDULE(0.01;2147483647;100)", Error(NUM)),
    # A whole column beside a longer one (P): N's own filled cells.
    ("X42", "=CKMEAN(N:N)", Library("N1:N10")),
    # An error value in a range of the wrong shape: the error comes before the shape.
    ("X44:X45", "=CKSOLVE(V1:W2)", Error(NOT_AVAILABLE)),
    ("X47", "=CKMEAN(V1:W2)", Error(NOT_AVAILABLE)),
    # A whole count beyond the 32-bit range is #NUM! in both; one that is not whole #VALUE!.
    ("X49", "=CKPAYMENT(1000;0.05;3E9)", Error(NUM)),
    ("X51:Z51", "=CKSCHEDULE(0.01;3E9;100)", Error(NUM)),
    ("X53", "=CKPAYMENT(1000;0.05;3E9+0.5)", Error(VALUE)),
)
# The cases entered and recalculated, the whole columns among them, in less than this (a whole
# column read cell by cell takes more than a second).
SHEET_RECALCULATION_SECONDS = 0.5


def Fill(sheet, target, content):
    cells = sheet.getCellRangeByName(target)
    rows = content if isinstance(content, tuple) else ((content,),)
    for i, row in enumerate(rows):
        for j, value in enumerate(row):
            cell = cells.getCellByPosition(j, i)
            if isinstance(value, float):
                cell.setValue(value)
            elif value.startswith("="):
                cell.setFormula(value)
            else:
                cell.setString(value)


def Check_Sheet_Cases(fail, office, routines):
    book = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                               (Property("Hidden", True),))
    try:
        sheet = book.Sheets.getByIndex(0)
        for target, content in SHEET_CELLS:
            Fill(sheet, target, content)
        started = time.monotonic()
        for target, formula, _ in SHEET_CASES:
            block = sheet.getCellRangeByName(target)
            if ":" in target:
                block.setArrayFormula(formula)
            else:
                block.setFormula(formula)
        book.calculateAll()
        seconds = time.monotonic() - started
        for target, formula, expectation in SHEET_CASES:
            Check_Case(fail, routines, sheet, target, formula, expectation, formula_held=False)
        if seconds > SHEET_RECALCULATION_SECONDS:
            fail("the sheet with whole columns took %.2f s to compute" % seconds)
        return seconds
    finally:
        book.close(True)


# What counts as filled in a range argument, on a sheet the test fills: a cell holding a number
# (a date among them), a text or a formula, whatever the formula gives (a number, or "", which is
# a text); not a cell with only a note or only a format. A range is read up to its last filled row
# and column, so a formula's cell is read as a typed one is, in every kind of function; the cases
# put a formula, a text or a date in an argument's last filled row or column, where the range is
# cut. Each entry: cells and what they hold (numbers, a text, or a formula).
CONTENT_CELLS = (
    ("A1:A2", (("=1+1",), ("=2+2",))),
    ("B1:B2", ((1.0,), ("=B1+2",))),
    ("C1:C3", ((1.0,), (2.0,), ('=""',))),
    # A system whose last column is formulas.
    ("E1:G2", ((2.0, 1.0, "=1+2"), (1.0, 3.0, "=2*2"))),
    # Two rows of four columns: no system.
    ("I1:L2", ((2.0, 0.0, 4.0, 9.0), (0.0, 1.0, 3.0, 9.0))),
    # A system with a third row that is a formula giving "": three rows of three, no system.
    ("I5:K6", ((2.0, 1.0, 3.0), (1.0, 3.0, 4.0))),
    ("I7", '=""'),
    # A table whose last row is formulas, and one whose last row is a formula giving "".
    ("N1:O2", ((1.0, 2.0), ("=N1*3", "=O1+0.5"))),
    ("N5:N6", ((1.0,), ('=""',))),
    ("O5", 2.0),
    ("R1:R3", ((0.1,), (0.2,), (0.3,))),
    ("S1:S3", ((1.0,), (2.0,), ("=S1+S2",))),
    ("S5:S7", ((1.0,), (2.0,), ('=""',))),
    ("U1:V3", (("=1+0", 0.5), (2.0, 1.5), ("=U1+U2", 2.5))),
    ("U5:U7", ((1.0,), (2.0,), ('=""',))),
    ("X1:X3", (("=0.5/100",), ("=1+2",), ("=50*2",))),
    ("X5", '=""'),
    ("Z1:Z3", ((1.0,), (2.0,), ("x",))),
    ("AA1:AA2", ((1.0,), (45000.0,))),
    ("AB1:AB2", ((1.0,), (2.0,))),
)
# A date: a number with a date format. A note, and a background colour, on otherwise empty cells.
DATE_CELL = "AA2"
NOTE_CELL = "AB3"
COLOURED_CELL = "AB4"
# The cases on that sheet: result range, formula, expected result.
CONTENT_CASES = (
    # 3, the mean of 2 and 4; 2, the mean of 1 and 3.
    ("AD1", "=CKMEAN(A1:A3)", Library("A1:A2")),
    ("AD2", "=CKMEAN(B1:B3)", Library("B1:B2")),
    ("AD3", "=CKMEAN(B:B)", Library("B1:B2")),
    ("AD4", "=CKMEAN(C1:C4)", Error(VALUE)),
    ("AD6:AD7", "=CKSOLVE(E1:G3)", Library("E1:G2")),
    ("AD9:AF10", "=CKSOLVE_MATRIX(E1:G1048576)", Library("E1:G2")),
    ("AD12:AD13", "=CKSOLVE(I5:K8)", Error(VALUE)),
    ("AD15:AD16", "=CKSOLVE(I1:L2)", Error(VALUE)),
    ("AD18:AF19", "=CKSOLVE_MATRIX(I1:L2)", Error(VALUE)),
    ("AD21:AD22", "=CKROW_TOTALS(N1:O3)", Library("N1:O2")),
    ("AD24:AE24", "=CKCOLUMN_MEANS(N1:P3)", Library("N1:O2")),
    ("AD26:AD27", "=CKROW_TOTALS(N5:O7)", Error(VALUE)),
    ("AD29:AD31", "=CKADD(R1:R4;S1:S4)", Library("R1:R3", "S1:S3")),
    ("AD33:AD35", "=CKSTAGED_SUM(S1:S4;R1:R4)", Library("S1:S3", "R1:R3")),
    ("AD37", "=CKSTAGED_MEAN(S1:S4;R1:R4)", Library("S1:S3", "R1:R3")),
    ("AD39:AD40", "=CKADD(R1:R2;S5:S8)", Error(VALUE)),
    ("AD42", "=CKSTAGED_MEAN(R1:R2;S5:S8)", Error(VALUE)),
    ("AD44:AD46", "=CKMIXED_SUM(U1:U4;V1:V4)", Library("U1:U3", "V1:V3")),
    ("AD48", "=CKMIXED_MEAN(U1:U4;V1:V4)", Library("U1:U3", "V1:V3")),
    ("AD50", "=CKMIXED_MEAN(U5:U8;V1:V2)", Error(VALUE)),
    # Value arguments are given as Calc computes them: a formula's number, or its "", a text.
    ("AD52:AF54", "=CKSCHEDULE(X1;X2;X3)", Library("X1", "X2", "X3")),
    ("AD56:AF56", "=CKSCHEDULE(X1;X2;X5)", Error(VALUE)),
    ("AD58", "=CKMEAN(Z1:Z4)", Error(VALUE)),
    ("AD60", "=CKMEAN(AA1:AA3)", Library("AA1:AA2")),
    ("AD62", "=CKMEAN(AB1:AB5)", Library("AB1:AB2")),
)


def Check_Content_Cases(fail, office, routines):
    book = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                               (Property("Hidden", True),))
    try:
        sheet = book.Sheets.getByIndex(0)
        for target, content in CONTENT_CELLS:
            Fill(sheet, target, content)
        date_format = uno.getConstantByName("com.sun.star.util.NumberFormat.DATE")
        sheet.getCellRangeByName(DATE_CELL).NumberFormat = book.NumberFormats.getStandardFormat(
            date_format, uno.createUnoStruct("com.sun.star.lang.Locale"))
        sheet.Annotations.insertNew(sheet.getCellRangeByName(NOTE_CELL).getCellAddress(),
                                    "a note on an empty cell")
        sheet.getCellRangeByName(COLOURED_CELL).CellBackColor = 0xFFFF00
        for target, formula, _ in CONTENT_CASES:
            block = sheet.getCellRangeByName(target)
            if ":" in target:
                block.setArrayFormula(formula)
            else:
                block.setFormula(formula)
        book.calculateAll()
        for target, formula, expectation in CONTENT_CASES:
            Check_Case(fail, routines, sheet, target, formula, expectation, formula_held=False)
    finally:
        book.close(True)


# The one-value functions spread over ranges and arrays, on a sheet of their own. Each cell of
# an array result must hold what the routine gives for the arguments' elements at its place, or
# the error the one-value call gives for them; a text, or an empty cell of a range (Calc hands
# it over as a text), spoils its own cell only. An error value Calc never hands over: the whole
# call shows it (an array's) or Err:504 (a range's).
SPREAD_CELLS = (
    ("A1:A5", ((2.0,), (-8.0,), ("x",), ("",), (10.0,))),
    ("B1:D1", ((0.5, "=1/3", 400.0),)),
    ("F1:F3", ((2.0,), (1.5,), (7.0,))),
    ("G1:G2", ((3.0,), (0.5,))),
    ("H1:H5", ((12.0,), (0.0,), (12.5,), (3e9,), (240.0,))),
    ("I1", 1000.0),
    ("J1:J2", ((0.05,), (0.0,))),
    ("K1:K4", ((100.0,), (-10.0,), (351.4,), ("warm",))),
    ("L1:L3", ((1.0,), ("=NA()",), (3.0,))),
)
BASES = (2.0, -8.0, None, None, 10.0)
EXPONENTS = (0.5, 1 / 3, 400.0)
PERIODS = (12.0, 0.0, 12.5, 3e9, 240.0)


class Each:
    """Cell by cell, row by row: each a Library (the routine on these values) or an Error."""

    def __init__(self, *cells):
        self.cells = cells


class Sum_Of:
    """One cell: the sum of these results of the routine (exact in doubles, so in any order)."""

    def __init__(self, *cells):
        self.cells = cells


def Payment_Of(target, rate, periods):
    """What one CKPAYMENT call gives: the routine, or the error of a count outside its rules."""
    if periods != int(periods):
        return Error(VALUE)
    if periods < 1 or periods > 2147483647:
        return Error(NUM)
    return Library(target, rate, periods)


SPREAD_CASES = (
    # A column against a row: the grid; the text and the empty cell spoil their own rows.
    ("N1:P5", "=CKPOWER(A1:A5;B1:D1)",
     Each(*(Library(x, y) if x is not None else Error(VALUE) for x in BASES for y in EXPONENTS))),
    # Unequal lengths pair up to the shorter, the rest is #N/A; one cell repeats.
    ("N7:N9", "=CKPOWER(F1:F3;G1:G2)", Each(Library(2.0, 3.0), Library(1.5, 0.5),
                                            Error(NOT_AVAILABLE))),
    ("N11:P11", "=CKPOWER(2;TRANSPOSE(F1:F3))", Each(Library(2.0, 2.0), Library(2.0, 1.5),
                                                     Library(2.0, 7.0))),
    # Counts keep their rules in each cell.
    ("N13:N17", "=CKPAYMENT(I1;J1;H1:H5)", Each(*(Payment_Of(1000.0, 0.05, n) for n in PERIODS))),
    # A column of rates against a row of counts from another function's result.
    ("N19:R20", "=CKPAYMENT(I1;J1:J2;TRANSPOSE(H1:H5))",
     Each(*(Payment_Of(1000.0, i, n) for i in (0.05, 0.0) for n in PERIODS))),
    ("N22:N25", "=CKENTHALPY_WATER_VAPOUR(K1:K4)",
     Each(Library(100.0), Library(-10.0), Library(351.4), Error(VALUE))),
    ("N27:O27", "=CKENTHALPY_WATER_LIQUID({100;20})", Each(Library(100.0), Library(20.0))),
    ("N29:N30", "=CKENTHALPY_ETHANOL_LIQUID(K1:K2)", Each(Library(100.0), Library(-10.0))),
    ("N32:O32", "=CKENTHALPY_ETHANOL_VAPOUR({100;351.4})", Each(Library(100.0), Library(351.4))),
    # Calc hands over no error value: an array holding one makes the call show that error in
    # every cell, and a range holding one Calc refuses (Err:504).
    ("N34:P34", "=CKPOWER({1;2;3}/{1;0;1};2)", Error(DIVISION_BY_ZERO)),
    ("N36:N37", "=CKPOWER({4|9};0.5)", Each(Library(4.0, 0.5), Library(9.0, 0.5))),
    ("N39:N41", "=CKPOWER(L1:L3;2)", Error(PARAMETER_ERROR)),
    # One cell that is no array formula shows the first element; a function over the result
    # takes them all.
    ("N43", "=CKPOWER(F1:F3;2)", Each(Library(2.0, 2.0))),
    ("N45", "=SUM(CKPOWER(F1:F3;2))", Sum_Of(Library(2.0, 2.0), Library(1.5, 2.0),
                                             Library(7.0, 2.0))),
)


def Spread_Failure(routines, sheet, result, index, expectation, function):
    if isinstance(expectation, Error):
        return Cell_Failure(result, index, None, expectation.code)
    return Cell_Failure(result, index,
                        Expected_Cells(routines, sheet, function, expectation)[0], None)


def Check_Spread_Case(fail, routines, sheet, target, formula, expectation):
    result = Result(sheet.getCellRangeByName(target))
    function = re.search(r"CK\w+", formula).group(0)
    if isinstance(expectation, Error):
        expectation = Each(*(expectation,) * len(result.values))
    if isinstance(expectation, Sum_Of):
        expected = sum(Expected_Cells(routines, sheet, function, cell)[0]
                       for cell in expectation.cells)
        failure = Cell_Failure(result, 0, expected, None)
        if failure:
            fail("%s %s: %s" % (target, formula, failure))
        return
    if len(expectation.cells) != len(result.values):
        fail("%s: %d cells, the case gives %d" % (target, len(result.values),
                                                  len(expectation.cells)))
        return
    for index, cell in enumerate(expectation.cells):
        failure = Spread_Failure(routines, sheet, result, index, cell, function)
        if failure:
            fail("%s %s, cell %d: %s" % (target, formula, index + 1, failure))


def Check_Spread_Cases(fail, office, routines):
    book = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                               (Property("Hidden", True),))
    try:
        sheet = book.Sheets.getByIndex(0)
        for target, content in SPREAD_CELLS:
            Fill(sheet, target, content)
        if sheet.getCellRangeByName("A4").getType() != EMPTY_CELL:
            fail("A4 of the spread cases is not an empty cell")
        for target, formula, _ in SPREAD_CASES:
            block = sheet.getCellRangeByName(target)
            if ":" in target:
                block.setArrayFormula(formula)
            else:
                block.setFormula(formula)
        book.calculateAll()
        for target, formula, expectation in SPREAD_CASES:
            Check_Spread_Case(fail, routines, sheet, target, formula, expectation)
    finally:
        book.close(True)


# A workbook that moves to another spreadsheet program: cells typed in Calc, saved as an Excel
# 97-2003 workbook (.xls) and as an Excel workbook (.xlsx, .xlsm), each of which must store
# each function under the name a user types, and opened again, which must compute the same
# bits.
EXCHANGE_CELLS = (
    ("A1:B1", ((2.0, 0.5),)),
    ("G1:J3", ((0.0, 2.0, 0.0, 13.0), (3.0, 0.0, 0.0, 20.0), (0.0, 0.0, 3.0, 10.0))),
)
EXCHANGE_CASES = (
    ("C1", "=CKPOWER(A1;B1)", Library("A1", "B1")),
    ("E1:E3", "=CKSOLVE(G1:J3)", Library("G1:J3")),
    ("C3", "=CKPAYMENT(200000;0.01;240)", Library(200000.0, 0.01, 240)),
    ("C5", "=CKENTHALPY_WATER_LIQUID(100)", Library(100.0)),
)


def New_Exchange_Workbook(office):
    book = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                               (Property("Hidden", True),))
    sheet = book.Sheets.getByIndex(0)
    for target, content in EXCHANGE_CELLS:
        Fill(sheet, target, content)
    for target, formula, _ in EXCHANGE_CASES:
        block = sheet.getCellRangeByName(target)
        if ":" in target:
            block.setArrayFormula(formula)
        else:
            block.setFormula(formula)
    return book


def Check_Exchange(fail, office, routines, work_dir):
    path = os.path.join(os.path.abspath(work_dir), "exchange.xls")
    book = New_Exchange_Workbook(office)
    try:
        book.storeToURL(uno.systemPathToFileUrl(path), (Property("FilterName", "MS Excel 97"),))
    finally:
        book.close(True)
    with open(path, "rb") as stream:
        stored = stream.read()
    for _, formula, _ in EXCHANGE_CASES:
        name = formula[1:formula.index("(")].encode("ascii")
        if name not in stored:
            fail("the .xls does not name %s" % name.decode())
    if PROGRAMMATIC_PREFIX.encode("ascii") in stored.upper():
        fail("the .xls names a function %s…" % PROGRAMMATIC_PREFIX)
    book = office.desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                               (Property("Hidden", True),))
    try:
        book.calculateAll()
        sheet = book.Sheets.getByIndex(0)
        for target, formula, expectation in EXCHANGE_CASES:
            Check_Case(fail, routines, sheet, target, formula, expectation)
    finally:
        book.close(True)


# Beside the exchange cases, for .xlsx and .xlsm: a text that reads like a call as Calc stores
# one, which must stay as it is, a named expression that calls a function, which must be stored
# typed too, and a cell that uses it.
STORED_TEXT_CELL = ("C7", '="CELLKITS.WORKSHEETFUNCTIONS.CKSOLVE("&CKPOWER(A1;B1)',
                    '"CELLKITS.WORKSHEETFUNCTIONS.CKSOLVE("&CKPOWER(A1,B1)')
NAMED_EXPRESSION = ("power_of_two", "CKPOWER($Sheet1.$A$1;2)", "CKPOWER(Sheet1!$A$1,2)")
NAMED_CELL = ("C9", "=power_of_two")
# A cell changed after the first save, stored by a plain Save.
RESAVED_CELL = ("C11", "=CKENTHALPY_WATER_LIQUID(50)", "CKENTHALPY_WATER_LIQUID(50)",
                Library(50.0))


# Save As with each Office Open XML filter.
SAVED_FOR_EXCEL = (("for_excel.xlsx", "Calc MS Excel 2007 XML"),
                   ("for_excel.xlsm", "Calc MS Excel 2007 VBA XML"),
                   ("for_excel_open_xml.xlsx", "Calc Office Open XML"))


def Stored_Formulas(path):
    """The formula text of each cell of the first worksheet, and each defined name's, as the
    package stores them (unescaped)."""
    with zipfile.ZipFile(path) as archive:
        sheet = archive.read("xl/worksheets/sheet1.xml").decode("utf-8")
        workbook = archive.read("xl/workbook.xml").decode("utf-8")
    cells = {cell: html.unescape(text) for cell, text in
             re.findall(r'<c r="([A-Z]+[0-9]+)"[^>]*><f[^>]*>([^<]*)</f>', sheet)}
    names = {name: html.unescape(text) for name, text in
             re.findall(r'<definedName [^>]*name="([^"]+)"[^>]*>([^<]*)</definedName>', workbook)}
    return cells, names


def Check_Stored_Formulas(fail, path, expected_cells):
    cells, names = Stored_Formulas(path)
    for cell, formula in expected_cells.items():
        if cells.get(cell) != formula:
            fail("%s stores %r in %s, expected %r" %
                 (os.path.basename(path), cells.get(cell), cell, formula))
    name, _, stored = NAMED_EXPRESSION
    if names.get(name) != stored:
        fail("%s stores %r for %s, expected %r" %
             (os.path.basename(path), names.get(name), name, stored))


def Check_Reopened_For_Excel(fail, office, routines, path):
    book = office.desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                               (Property("Hidden", True),))
    try:
        book.calculateAll()
        sheet = book.Sheets.getByIndex(0)
        target, formula, _, expectation = RESAVED_CELL
        for target, formula, expectation in EXCHANGE_CASES + ((target, formula, expectation),):
            Check_Case(fail, routines, sheet, target, formula, expectation)
        named = sheet.getCellRangeByName(NAMED_CELL[0])
        expected = REFERENCES["CKPOWER"](routines, 2.0, 2.0)[0]
        if named.getError() != 0 or Bits(named.getValue()) != Bits(expected):
            fail("%s %s: error %d, value %r, expected %r" %
                 (os.path.basename(path), NAMED_CELL[1], named.getError(), named.getValue(),
                  expected))
        text = sheet.getCellRangeByName(STORED_TEXT_CELL[0])
        if text.getError() != 0 or not text.getString().startswith(PROGRAMMATIC_PREFIX):
            fail("%s %s shows %r" % (os.path.basename(path), STORED_TEXT_CELL[1],
                                     text.getString()))
    finally:
        book.close(True)


def Check_Saved_For_Excel(fail, office, routines, work_dir):
    """Save As .xlsx and .xlsm stores the typed names, and so does a Save after a change; Save
    As .ods stores what Calc stores."""
    folder = os.path.join(os.path.abspath(work_dir), "saved")
    os.makedirs(folder)
    expected_cells = {target.split(":")[0]: formula[1:].replace(";", ",")
                      for target, formula, _ in EXCHANGE_CASES}
    expected_cells[STORED_TEXT_CELL[0]] = STORED_TEXT_CELL[2]
    book = New_Exchange_Workbook(office)
    saved = []
    try:
        sheet = book.Sheets.getByIndex(0)
        sheet.getCellRangeByName(STORED_TEXT_CELL[0]).setFormula(STORED_TEXT_CELL[1])
        book.NamedRanges.addNewByName(NAMED_EXPRESSION[0], NAMED_EXPRESSION[1],
                                      uno.createUnoStruct("com.sun.star.table.CellAddress"), 0)
        sheet.getCellRangeByName(NAMED_CELL[0]).setFormula(NAMED_CELL[1])
        for file_name, filter_name in SAVED_FOR_EXCEL:
            path = os.path.join(folder, file_name)
            sheet.getCellRangeByName(RESAVED_CELL[0]).setString("")
            book.storeAsURL(uno.systemPathToFileUrl(path), (Property("FilterName", filter_name),))
            Check_Stored_Formulas(fail, path, expected_cells)
            sheet.getCellRangeByName(RESAVED_CELL[0]).setFormula(RESAVED_CELL[1])
            book.store()
            Check_Stored_Formulas(fail, path, dict(expected_cells,
                                                   **{RESAVED_CELL[0]: RESAVED_CELL[2]}))
            saved.append(path)
        ods = os.path.join(folder, "for_calc.ods")
        book.storeAsURL(uno.systemPathToFileUrl(ods), (Property("FilterName", "calc8"),))
    finally:
        book.close(True)
    # A workbook without cellkits cells: its package is opened, found unchanged and left as
    # Calc wrote it, with nothing left beside it.
    plain = os.path.join(folder, "no_cellkits.xlsx")
    book = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                               (Property("Hidden", True),))
    try:
        book.Sheets.getByIndex(0).getCellRangeByName("A1").setFormula("=SUM(1;2)")
        book.storeAsURL(uno.systemPathToFileUrl(plain),
                        (Property("FilterName", SAVED_FOR_EXCEL[0][1]),))
    finally:
        book.close(True)
    if Stored_Formulas(plain)[0].get("A1") != "SUM(1,2)":
        fail("no_cellkits.xlsx stores %r in A1" % Stored_Formulas(plain)[0].get("A1"))
    with zipfile.ZipFile(ods) as archive:
        content = archive.read("content.xml").decode("utf-8")
    if "of:=%sCKPOWER(" % PROGRAMMATIC_PREFIX not in content:
        fail("the .ods does not store CKPOWER as Calc does")
    left = sorted(set(os.listdir(folder)) - {name for name, _ in SAVED_FOR_EXCEL} -
                  {"for_calc.ods", "no_cellkits.xlsx"})
    if left:
        fail("saving left %s beside the workbooks" % left)
    for path in saved:
        Check_Reopened_For_Excel(fail, office, routines, path)


# A workbook from Excel: an .xlsx as Excel writes one whose cells call the VBA module's
# functions, typed in the names a user types (an array formula among them). It must compute the
# same bits as those formulas typed in Calc, open unmodified, and compute them again once Calc
# has saved it as .xlsx and opened it again.
XLSX_SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1"><v>0</v></c><c r="B1"><v>2</v></c><c r="C1"><v>0</v></c><c r="D1"><v>13</v></c>\
<c r="F1"><f t="array" ref="F1:F3">CKSOLVE(A1:D3)</f><v>0</v></c><c r="H1"><v>2</v></c>\
<c r="I1"><v>0.5</v></c><c r="J1"><f>CKPOWER(H1,I1)</f><v>0</v></c></row>
<row r="2"><c r="A2"><v>3</v></c><c r="B2"><v>0</v></c><c r="C2"><v>0</v></c><c r="D2"><v>20</v></c>\
<c r="F2"><v>0</v></c><c r="J2"><f>CKPAYMENT(200000,0.01,240)</f><v>0</v></c></row>
<row r="3"><c r="A3"><v>0</v></c><c r="B3"><v>0</v></c><c r="C3"><v>3</v></c><c r="D3"><v>10</v></c>\
<c r="F3"><v>0</v></c><c r="J3"><f>1+CKENTHALPY_WATER_LIQUID(100)-1</f><v>0</v></c></row>
<row r="4"><c r="J4"><f>"ckpower("&amp;CKPOWER(H1,I1)</f><v>0</v></c></row>
</sheetData></worksheet>"""
XLSX_PARTS = {
    "[Content_Types].xml": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>\
<Default Extension="xml" ContentType="application/xml"/>\
<Override PartName="/xl/workbook.xml" \
ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>\
<Override PartName="/xl/worksheets/sheet1.xml" \
ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>""",
    "_rels/.rels": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\
<Relationship Id="rId1" Target="xl/workbook.xml" Type="http://schemas.openxmlformats.org/\
officeDocument/2006/relationships/officeDocument"/></Relationships>""",
    "xl/workbook.xml": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" \
xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>\
<sheet name="functions" sheetId="1" r:id="rId1"/></sheets></workbook>""",
    "xl/_rels/workbook.xml.rels": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\
<Relationship Id="rId1" Target="worksheets/sheet1.xml" Type="http://schemas.openxmlformats.org/\
officeDocument/2006/relationships/worksheet"/></Relationships>""",
    "xl/worksheets/sheet1.xml": XLSX_SHEET,
}
XLSX_CASES = (
    ("F1:F3", "=CKSOLVE(A1:D3)", Library("A1:D3")),
    ("J1", "=CKPOWER(H1;I1)", Library("H1", "I1")),
    ("J2", "=CKPAYMENT(200000;0.01;240)", Library(200000.0, 0.01, 240)),
    # The names in an expression are mended, a text that reads like one is not.
    ("J3", "=1+CKENTHALPY_WATER_LIQUID(100)-1", None),
    ("J4", '="ckpower("&CKPOWER(H1;I1)', None),
)


def Check_Workbook_From_Excel(fail, office, routines, path):
    book = office.desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                               (Property("Hidden", True),))
    try:
        if book.isModified():
            fail("the workbook from Excel is modified by opening it")
        book.calculateAll()
        sheet = book.Sheets.getByIndex(0)
        for target, formula, expectation in XLSX_CASES:
            if expectation is None:
                held = sheet.getCellRangeByName(target).getFormula()
                if held.replace(PROGRAMMATIC_PREFIX, "") != formula:
                    fail("%s holds %s, the test expects %s" % (target, held, formula))
                continue
            Check_Case(fail, routines, sheet, target, formula, expectation)
        saved = path.replace(".xlsx", "_saved.xlsx")
        book.storeAsURL(uno.systemPathToFileUrl(saved),
                        (Property("FilterName", "Calc Office Open XML"),))
    finally:
        book.close(True)
    # Saved back, the cells store the formulas as Excel wrote them, typed names and all.
    cells, _ = Stored_Formulas(saved)
    for cell, formula in Excel_Formulas().items():
        if cells.get(cell) != formula:
            fail("%s stores %r in %s, Excel wrote %r" %
                 (os.path.basename(saved), cells.get(cell), cell, formula))
    return saved


def Excel_Formulas():
    """The formula text of each cell of the workbook from Excel, as Excel stores it."""
    return {cell: html.unescape(text) for cell, text in
            re.findall(r'<c r="([A-Z]+[0-9]+)"><f[^>]*>([^<]*)</f>', XLSX_SHEET)}


def Check_Excel_Workbooks(fail, office, routines, work_dir):
    path = os.path.join(os.path.abspath(work_dir), "from_excel.xlsx")
    with zipfile.ZipFile(path, "w") as archive:
        for name, content in XLSX_PARTS.items():
            archive.writestr(name, content)
    saved = Check_Workbook_From_Excel(fail, office, routines, path)
    Check_Workbook_From_Excel(fail, office, routines, saved)


def Listed_Functions(function_list):
    """The one list of the worksheet functions: for each name, its description and its
    arguments' names and descriptions."""
    with open(function_list, encoding="utf-8") as stream:
        functions = json.load(stream)["functions"]
    return {function["name"]: (function["description"],
                               tuple((argument["name"], argument["description"])
                                     for argument in function["arguments"]))
            for function in functions}


def Check_Descriptions(fail, office, functions):
    """Every function is listed, under Add-In, with the description and the required, described
    arguments of the one list."""
    descriptions = office.Service("com.sun.star.sheet.FunctionDescriptions")
    listed = {}
    for index in range(descriptions.getCount()):
        properties = {entry.Name: entry.Value for entry in descriptions.getByIndex(index)}
        listed[properties["Name"]] = properties
    for name, (description, arguments) in functions.items():
        entry = listed.get(name)
        if entry is None:
            fail("Insert Function does not list %s" % name)
            continue
        shown = tuple((argument.Name, argument.Description)
                      for argument in entry["Arguments"] or ())
        if entry["Category"] != ADD_IN_CATEGORY or entry["Description"] != description:
            fail("%s: category %r, description %r" %
                 (name, entry["Category"], entry["Description"]))
        if shown != arguments:
            fail("%s: arguments %r, expected %r" % (name, shown, arguments))
        if any(argument.IsOptional for argument in entry["Arguments"] or ()):
            fail("%s: an argument is listed as optional" % name)


def Check_No_Python(fail, office):
    """The office that computed the cells runs the component and no Python."""
    maps = office.Maps()
    names = {os.path.basename(path) for path in maps}
    if "cellkits_calc.so" not in names:
        fail("the office has not loaded cellkits_calc.so")
    python = sorted(name for name in names if "python" in name or "pyuno" in name)
    if python:
        fail("the office has loaded %s" % python)


def Check_Extension_Files(fail, extension):
    """The extension carries its component as native code: nothing in it needs Python."""
    with zipfile.ZipFile(extension) as archive:
        names = set(archive.namelist())
        manifest = archive.read("META-INF/manifest.xml").decode("utf-8")
    if names != EXTENSION_FILES:
        fail("the extension holds %s, expected %s" % (sorted(names), sorted(EXTENSION_FILES)))
    if "Python" in manifest:
        fail("the extension's manifest registers something in Python")


def Run(extension, library_dir, document, function_list, work_dir):
    fail = Failures()
    functions = Listed_Functions(function_list)
    called = {formula[1:formula.index("(")] for _, formula, _ in CASES}
    if called != set(functions):
        fail("the document does not call %s" % sorted(set(functions) - called))
    Check_Extension_Files(fail, extension)
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    profile_url = uno.systemPathToFileUrl(os.path.join(os.path.abspath(work_dir), "profile"))
    started = time.monotonic()
    Install_Extensions(profile_url, [extension])
    installed = time.monotonic()
    office = Office(profile_url)
    try:
        up = time.monotonic()
        book = office.desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(os.path.abspath(document)), "_blank", 0,
            (Property("Hidden", True), Property("ReadOnly", True)))
        book.calculateAll()
        recalculated = time.monotonic()
        sheet = book.Sheets.getByName("functions")
        routines = Routines(library_dir)
        for target, formula, expectation in CASES:
            Check_Case(fail, routines, sheet, target, formula, expectation)
        Check_No_Python(fail, office)
        Check_Descriptions(fail, office, functions)
        book.close(True)
        sheet_seconds = Check_Sheet_Cases(fail, office, routines)
        Check_Content_Cases(fail, office, routines)
        Check_Spread_Cases(fail, office, routines)
        Check_Exchange(fail, office, routines, work_dir)
        Check_Saved_For_Excel(fail, office, routines, work_dir)
        Check_Excel_Workbooks(fail, office, routines, work_dir)
    finally:
        office.End()
    print("unopkg add %.1f s, office start %.1f s, load and recalculation %.1f s, total %.1f s" %
          (installed - started, up - installed, recalculated - up, time.monotonic() - started))
    print("whole columns: the sheet's cases entered and computed in %.3f s" % sheet_seconds)
    print("%d cases, %d failures" %
          (len(CASES) + len(SHEET_CASES) + len(CONTENT_CASES) + len(SPREAD_CASES) +
           len(EXCHANGE_CASES) + len(SAVED_FOR_EXCEL) * (len(EXCHANGE_CASES) + 3) + 2 * len(XLSX_CASES),
           len(fail.messages)))
    return 1 if fail.messages else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, End_On_Signal)
    sys.exit(Run(*sys.argv[1:6]))
