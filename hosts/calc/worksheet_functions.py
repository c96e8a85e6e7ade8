# The cellkits worksheet functions in LibreOffice Calc: a Calc add-in component that hands cell
# values to the cellkits shared objects carried in the extension's lib/ folder and returns
# their results to the cells. It computes nothing itself: it checks each argument's shape and
# cells, lays the values out as each export expects, calls the export, and maps a result that
# is a NaN or an infinity to the value Calc shows as #NUM!.
#
# Every argument arrives as a tuple of row tuples (the interface declares any[][]): a number is
# a float, a text or an empty cell of a range is a str. Calc itself passes an empty cell given
# on its own as 0.0, and a cell holding an error value stops the call before it is made.
#
# A wrong argument raises RuntimeException, which Calc shows in every cell of the result as
# #VALUE! (IllegalArgumentException would show as Err:502).

import ctypes
import math
import os
import struct

import unohelper
from cellkits import XWorksheetFunctions
from com.sun.star.uno import RuntimeException

IMPLEMENTATION_NAME = "cellkits.WorksheetFunctions"
ADD_IN_SERVICE = "com.sun.star.sheet.AddIn"
LIBRARY_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib")

# The quiet NaN with an empty payload: Calc shows it as #NUM!. Calc reads the low bits of a
# NaN's payload as an error code, so any other NaN could show as some other error.
NUM_ERROR = struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000000))[0]
INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1

Double = ctypes.c_double
Doubles = ctypes.POINTER(ctypes.c_double)
Int32 = ctypes.c_int32
Int32s = ctypes.POINTER(ctypes.c_int32)

# Each export this component calls: library, name, result type, parameter types.
EXPORTS = (
    ("solvekit", "GJ_Elimination_Main", None, (Doubles, Int32, Int32)),
    ("gridstatkit", "Compute_ADD_Column_Matrix", None, (Doubles, Int32, Int32)),
    ("gridstatkit", "Compute_AVG_Column_Matrix", None, (Doubles, Int32, Int32, Doubles)),
    ("seqstatkit", "Calculate_Vector_Sum", None, (Doubles, Doubles, Doubles, Int32)),
    ("seqstatkit", "Calculate_Vector_Average", Double, (Doubles, Int32)),
    ("stagedsumkit", "C_Vector_Main", Double, (Doubles, Doubles, Doubles, Int32)),
    ("mixsumkit", "Calculations_with_Columns", None, (Int32s, Doubles, Int32, Doubles, Doubles)),
    ("sinkfundkit", "Annuity_Amount", Double, (Double, Double, Int32)),
    ("sinkfundkit", "Annuity_Payout", None, (Double, Int32, Double, Doubles, Doubles)),
    ("enthalpykit", "H_L_Water", Double, (Double,)),
    ("enthalpykit", "H_V_Water", Double, (Double,)),
    ("enthalpykit", "H_L_Ethanol", Double, (Double,)),
    ("enthalpykit", "H_V_Ethanol", Double, (Double,)),
    ("arithkit", "calculate_exponential", Double, (Double, Double)),
)

_exports = {}


def Export(name):
    """The export of that name, its library loaded on first use."""
    if not _exports:
        libraries = {}
        for library, export, result, parameters in EXPORTS:
            if library not in libraries:
                path = os.path.join(LIBRARY_DIR, "lib%s.so" % library)
                libraries[library] = ctypes.CDLL(path)
            routine = getattr(libraries[library], export)
            routine.restype = result
            routine.argtypes = parameters
            _exports[export] = routine
    return _exports[name]


def Wrong_Argument(what):
    return RuntimeException("cellkits: %s" % what, None)


# Arguments: cell values to numbers, checked.


def Number(value):
    """A cell value that is a number; anything else (text, an empty cell) is refused."""
    if isinstance(value, bool) or not isinstance(value, (float, int)):
        raise Wrong_Argument("a cell is not a number")
    return float(value)


def Whole_Number(value):
    """A number that is whole and within the signed 32-bit range, as an int."""
    number = Number(value)
    if not number.is_integer() or not INT32_MIN <= number <= INT32_MAX:
        raise Wrong_Argument("not a whole number in the signed 32-bit range")
    return int(number)


def Single(cells):
    """The one value of a one-cell argument."""
    if len(cells) != 1 or len(cells[0]) != 1:
        raise Wrong_Argument("a single value is expected")
    return cells[0][0]


def Table(cells):
    """The numbers of an R × C argument, row by row."""
    return [[Number(value) for value in row] for row in cells]


class Series:
    """The values of a one-row or one-column argument, and which of the two it is."""

    def __init__(self, cells):
        if len(cells) == 1:
            self.values, self.is_row = list(cells[0]), True
        elif all(len(row) == 1 for row in cells):
            self.values, self.is_row = [row[0] for row in cells], False
        else:
            raise Wrong_Argument("a series is one row or one column")

    def Numbers(self):
        """The values as a series of doubles for an export, each checked to be a number."""
        return Doubles_Of([Number(value) for value in self.values])

    def Shaped(self, results):
        """Results laid out in this series' shape."""
        if self.is_row:
            return (tuple(results),)
        return tuple((value,) for value in results)


def Series_Pair(first, second):
    """Two series of the same length."""
    a, b = Series(first), Series(second)
    if len(a.values) != len(b.values):
        raise Wrong_Argument("the two series differ in length")
    return a, b


def Doubles_Of(numbers):
    return (Double * len(numbers))(*numbers)


def Spreadsheet_Matrix(rows, columns):
    """An R × columns spreadsheet matrix (column-major, column stride R + 1) holding the rows
    given, each padded with zeros to the given width."""
    R = len(rows)
    stride = R + 1
    matrix = (Double * (stride * columns))()
    for i, row in enumerate(rows):
        for j, value in enumerate(row):
            matrix[i + j * stride] = value
    return matrix


def Matrix_Column(matrix, R, j):
    return [matrix[i + j * (R + 1)] for i in range(R)]


# Results: finite numbers as they are, every NaN and infinity as #NUM!.


def Cell_Result(value):
    return value if math.isfinite(value) else NUM_ERROR


def Block(rows):
    return tuple(tuple(Cell_Result(value) for value in row) for row in rows)


def Column(values):
    return tuple((Cell_Result(value),) for value in values)


# The computations behind the functions.


def Solved_System(system):
    """The R × (R + 1) system reduced by GJ_Elimination_Main, and R."""
    rows = Table(system)
    R = len(rows)
    if len(rows[0]) != R + 1:
        raise Wrong_Argument("a system has R rows and R + 1 columns")
    matrix = Spreadsheet_Matrix(rows, R + 1)
    Export("GJ_Elimination_Main")(matrix, R, R + 1)
    return matrix, R


def Staged_Sum(first, second):
    """The series a + b written by C_Vector_Main, and its result."""
    a, b = Series_Pair(first, second)
    n = len(a.values)
    total = (Double * n)()
    mean = Export("C_Vector_Main")(a.Numbers(), b.Numbers(), total, n)
    return a.Shaped(total), mean


def Mixed_Sum(whole_numbers, numbers):
    """The series k + x and its mean, both written by Calculations_with_Columns."""
    k, x = Series_Pair(whole_numbers, numbers)
    n = len(k.values)
    integers = (Int32 * n)(*map(Whole_Number, k.values))
    total = (Double * n)()
    mean = Double()
    Export("Calculations_with_Columns")(integers, x.Numbers(), n, total, ctypes.byref(mean))
    return k.Shaped(total), mean.value


def Enthalpy(export, T):
    return Cell_Result(Export(export)(Number(Single(T))))


class Worksheet_Functions(unohelper.Base, XWorksheetFunctions):
    """The functions Calc calls, one method for each, named as a user types it."""

    def __init__(self, context):
        self.context = context

    def CKSOLVE(self, system):
        matrix, R = Solved_System(system)
        return Column(Matrix_Column(matrix, R, R))

    def CKSOLVE_MATRIX(self, system):
        matrix, R = Solved_System(system)
        columns = [Matrix_Column(matrix, R, j) for j in range(R + 1)]
        return Block(zip(*columns))

    def CKROW_TOTALS(self, table):
        rows = Table(table)
        R, C = len(rows), len(rows[0])
        # One more column than the table: Compute_ADD_Column_Matrix writes the totals there.
        matrix = Spreadsheet_Matrix(rows, C + 1)
        Export("Compute_ADD_Column_Matrix")(matrix, R, C + 1)
        return Column(Matrix_Column(matrix, R, C))

    def CKCOLUMN_MEANS(self, table):
        rows = Table(table)
        R, C = len(rows), len(rows[0])
        means = (Double * C)()
        Export("Compute_AVG_Column_Matrix")(Spreadsheet_Matrix(rows, C), R, C, means)
        return Block([means])

    def CKADD(self, a, b):
        first, second = Series_Pair(a, b)
        n = len(first.values)
        total = (Double * n)()
        Export("Calculate_Vector_Sum")(first.Numbers(), second.Numbers(), total, n)
        return Block(first.Shaped(total))

    def CKMEAN(self, x):
        series = Series(x)
        mean = Export("Calculate_Vector_Average")(series.Numbers(), len(series.values))
        return Cell_Result(mean)

    def CKSTAGED_SUM(self, a, b):
        return Block(Staged_Sum(a, b)[0])

    def CKSTAGED_MEAN(self, a, b):
        return Cell_Result(Staged_Sum(a, b)[1])

    def CKMIXED_SUM(self, k, x):
        return Block(Mixed_Sum(k, x)[0])

    def CKMIXED_MEAN(self, k, x):
        return Cell_Result(Mixed_Sum(k, x)[1])

    def CKPAYMENT(self, target, rate, periods):
        FV, i = Number(Single(target)), Number(Single(rate))
        n = Whole_Number(Single(periods))
        return Cell_Result(Export("Annuity_Amount")(FV, i, n))

    def CKSCHEDULE(self, rate, periods, payment):
        i, n = Number(Single(rate)), Whole_Number(Single(periods))
        P = Number(Single(payment))
        if n < 1:
            raise Wrong_Argument("a schedule has at least one period")
        interest, total = (Double * (n + 1))(), (Double * (n + 1))()
        Export("Annuity_Payout")(i, n, P, interest, total)
        return Block((float(m), interest[m], total[m]) for m in range(1, n + 1))

    def CKENTHALPY_WATER_LIQUID(self, T):
        return Enthalpy("H_L_Water", T)

    def CKENTHALPY_WATER_VAPOUR(self, T):
        return Enthalpy("H_V_Water", T)

    def CKENTHALPY_ETHANOL_LIQUID(self, T):
        return Enthalpy("H_L_Ethanol", T)

    def CKENTHALPY_ETHANOL_VAPOUR(self, T):
        return Enthalpy("H_V_Ethanol", T)

    def CKPOWER(self, x, y):
        base, exponent = Number(Single(x)), Number(Single(y))
        return Cell_Result(Export("calculate_exponential")(base, exponent))


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(Worksheet_Functions, IMPLEMENTATION_NAME,
                                         (ADD_IN_SERVICE,))
