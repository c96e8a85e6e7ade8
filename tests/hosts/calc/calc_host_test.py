# The Calc extension in a real LibreOffice Calc: installs the built extension with unopkg into
# a fresh user profile, recalculates worksheet_functions.fods in a headless office driven over
# a UNO pipe, and compares every result cell bit for bit with the same routine called directly
# on the built shared objects; an error cell must hold the expected Calc error. It also checks
# what the Insert Function dialog lists for each function.
#
# Run with the Python that Debian's python3-uno belongs to:
#   /usr/bin/python3 calc_host_test.py EXTENSION LIBRARY_DIR DOCUMENT WORK_DIR
# The office runs in this process's group, so a time limit that ends the group (timeout) ends
# it too; on every other way out the office is ended here.

import ctypes
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

# Calc's error codes, as XCell.getError gives them.
NUM = 503  # #NUM!: what a NaN or an infinity shows
VALUE = 519  # #VALUE!: a wrong shape or a cell that is not an acceptable number
PARAMETER_ERROR = 504  # Err:504: Calc's own, for a range holding an error value
DIVISION_BY_ZERO = 532  # #DIV/0!

# Every worksheet function with its arguments, as the Insert Function dialog must list them.
FUNCTIONS = {
    "CKSOLVE": ("system",),
    "CKSOLVE_MATRIX": ("system",),
    "CKROW_TOTALS": ("table",),
    "CKCOLUMN_MEANS": ("table",),
    "CKADD": ("a", "b"),
    "CKMEAN": ("x",),
    "CKSTAGED_SUM": ("a", "b"),
    "CKSTAGED_MEAN": ("a", "b"),
    "CKMIXED_SUM": ("k", "x"),
    "CKMIXED_MEAN": ("k", "x"),
    "CKPAYMENT": ("target", "rate", "periods"),
    "CKSCHEDULE": ("rate", "periods", "payment"),
    "CKENTHALPY_WATER_LIQUID": ("T",),
    "CKENTHALPY_WATER_VAPOUR": ("T",),
    "CKENTHALPY_ETHANOL_LIQUID": ("T",),
    "CKENTHALPY_ETHANOL_VAPOUR": ("T",),
    "CKPOWER": ("x", "y"),
}
# The category Calc files every add-in function under ("Add-In").
ADD_IN_CATEGORY = 11
# How Calc names the functions in a formula it hands out through the API.
PROGRAMMATIC_PREFIX = "CELLKITS.WORKSHEETFUNCTIONS."

OFFICE_START_SECONDS = 90
UNOPKG_SECONDS = 120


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
    ("J61", "=CKMEAN({1;2;3;4.5})", Library(((1.0, 2.0, 3.0, 4.5),))),
    # Calc does not call a function whose range argument holds an error value.
    ("J63", "=CKMEAN(B63:C63)", Error(PARAMETER_ERROR)),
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
    ("J99", "=CKPAYMENT(200000;B99:C99;240)", Error(VALUE)),
    # The schedule of the payment J87 computed.
    ("J101:L340", "=CKSCHEDULE(0.01;240;J87)", Library(0.01, 240, "J87")),
    ("J342:L342", "=CKSCHEDULE(0.01;0;100)", Error(VALUE)),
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
    routines("solvekit", "GJ_Elimination_Main", None, Doubles, Int32, Int32)(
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

# The office: a fresh profile, the extension installed, a headless instance on a pipe.


def Property(name, value):
    result = PropertyValue()
    result.Name, result.Value = name, value
    return result


def As_Non_Root(command):
    """unopkg refuses a per-user installation to root; run it as an ordinary user id in a user
    namespace of its own, which writes the profile as root outside."""
    if os.getuid() != 0:
        return command
    return ["unshare", "--user", "--map-user=1000", "--map-group=1000"] + command


def Install_Extension(profile_url, extension):
    subprocess.run(As_Non_Root(["unopkg", "add", "-env:UserInstallation=" + profile_url,
                                extension]), check=True, timeout=UNOPKG_SECONDS,
                   stdin=subprocess.DEVNULL)


class Office:
    """A headless office on a pipe of its own, ended with every process it started."""

    def __init__(self, profile_url):
        self.pipe = "cellkits_calc_test_%d" % os.getpid()
        self.process = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             "--nolockcheck", "-env:UserInstallation=" + profile_url,
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe],
            stdin=subprocess.DEVNULL)
        try:
            self.context = self.Connect()
        except BaseException:
            Kill_Tree(self.process)
            raise
        self.desktop = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", self.context)

    def Connect(self):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + OFFICE_START_SECONDS
        while True:
            try:
                return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" %
                                        self.pipe)
            except NoConnectException:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("the office did not come up on its pipe")
                time.sleep(0.2)

    def Service(self, name):
        return self.context.ServiceManager.createInstanceWithContext(name, self.context)

    def End(self):
        try:
            self.desktop.terminate()
            self.process.wait(timeout=30)
        except Exception:
            pass
        Kill_Tree(self.process)


def Kill_Tree(process):
    """Ends a process that has not ended yet and every process below it (soffice starts
    oosplash, which starts soffice.bin). One that has ended is left alone: its id may be
    another process's by now."""
    if process.poll() is not None:
        return
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    pending, tree = [process.pid], []
    while pending:
        current = pending.pop()
        tree.append(current)
        pending.extend(children.get(current, []))
    for member in tree:
        try:
            os.kill(member, signal.SIGKILL)
        except ProcessLookupError:
            pass


# The checks.


class Failures:

    def __init__(self):
        self.messages = []

    def __call__(self, message):
        self.messages.append(message)
        print("FAIL: " + message)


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


def Check_Case(fail, routines, sheet, target, formula, expectation):
    result = Result(sheet.getCellRangeByName(target))
    held = result.Formula()
    if held != formula:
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


def Check_Descriptions(fail, office):
    """Every function is listed, under Add-In, with a description and its named arguments."""
    descriptions = office.Service("com.sun.star.sheet.FunctionDescriptions")
    listed = {}
    for index in range(descriptions.getCount()):
        properties = {entry.Name: entry.Value for entry in descriptions.getByIndex(index)}
        listed[properties["Name"]] = properties
    for name, arguments in FUNCTIONS.items():
        entry = listed.get(name)
        if entry is None:
            fail("Insert Function does not list %s" % name)
            continue
        shown = tuple((argument.Name, argument.Description, argument.IsOptional)
                      for argument in entry["Arguments"] or ())
        if entry["Category"] != ADD_IN_CATEGORY or not entry["Description"]:
            fail("%s: category %r, description %r" %
                 (name, entry["Category"], entry["Description"]))
        if tuple(argument[0] for argument in shown) != arguments:
            fail("%s: arguments %r, expected %r" % (name, shown, arguments))
        if any(not description or optional for _, description, optional in shown):
            fail("%s: every argument is required and described: %r" % (name, shown))


def Run(extension, library_dir, document, work_dir):
    fail = Failures()
    called = {formula[1:formula.index("(")] for _, formula, _ in CASES}
    if called != set(FUNCTIONS):
        fail("the document does not call %s" % sorted(set(FUNCTIONS) - called))
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    profile_url = uno.systemPathToFileUrl(os.path.join(os.path.abspath(work_dir), "profile"))
    started = time.monotonic()
    Install_Extension(profile_url, extension)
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
        Check_Descriptions(fail, office)
        book.close(True)
    finally:
        office.End()
    print("unopkg add %.1f s, office start %.1f s, load and recalculation %.1f s, total %.1f s" %
          (installed - started, up - installed, recalculated - up, time.monotonic() - started))
    print("%d cases, %d failures" % (len(CASES), len(fail.messages)))
    return 1 if fail.messages else 0


def End_On_Signal(number, frame):
    raise SystemExit("ended by signal %d" % number)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, End_On_Signal)
    sys.exit(Run(*sys.argv[1:5]))
