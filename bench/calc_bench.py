# The Calc benchmark (make bench-calc): the worksheet functions of the cellkits extension beside
# Calc's own functions for the same work, and beside the floor (CKFLOOR, an add-in function that
# only returns its argument), in one headless office with a fresh profile. Each workload is a
# document of its own holding one variant's formulas over the same inputs; the variants are
# recalculated in turn, round after round, and each one's median is printed. Beside them, the
# opening of workbooks from Excel with many cellkits cells, in the office with the extension and
# in one without it, in turn. A benchmark, not a test: it fails only when a variant's cells show
# errors where they should show numbers.
#
#   /usr/bin/python3 calc_bench.py EXTENSION FLOOR_EXTENSION WORK_DIR [ROUNDS [WORKLOADS]]
#
# WORKLOADS, e.g. powers,systems, picks some of: powers, systems, means, column (a whole column
# filled), ten (a whole column over ten numbers), the one-value functions spread over 10,000
# rows as one array formula: spread-powers, spread-enthalpies, spread-payments, with what
# reading an argument and writing a result cost (spread-io), and opening (workbooks from Excel
# opened); the failed calls are always timed.

import os
import random
import shutil
import statistics
import sys
import time

import uno
from com.sun.star.sheet.FillDirection import TO_BOTTOM

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "hosts", "calc"))
from calc_office import Install_Extensions, Office, Property, Write_Excel_Workbook  # noqa: E402

ROWS = 10000
ERROR_RESULT = 4  # com.sun.star.sheet.FormulaResult.ERROR
SHEET_ROWS = 1048576


class Workload:
    """Documents that differ only in their formulas, each built by a function of the sheet."""

    def __init__(self, office, what, fill, variants, cells):
        self.what, self.cells, self.books = what, cells, {}
        for name, formulas in variants.items():
            book = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                       (Property("Hidden", True),))
            sheet = book.Sheets.getByIndex(0)
            fill(sheet)
            formulas(sheet)
            book.calculateAll()
            self.books[name] = book
        self.seconds = {name: [] for name in variants}

    def Round(self):
        for name, book in self.books.items():
            started = time.perf_counter()
            book.calculateAll()
            self.seconds[name].append(time.perf_counter() - started)

    def Median(self, name):
        return statistics.median(self.seconds[name])

    def Close(self):
        for book in self.books.values():
            book.close(True)


def Fill_Columns(sheet, target, columns):
    sheet.getCellRangeByName(target).setDataArray(tuple(zip(*columns)))


def Powers(office, randomly):
    bases = [randomly.uniform(0.5, 4.0) for _ in range(ROWS)]
    exponents = [randomly.uniform(-3.0, 3.0) for _ in range(ROWS)]

    def Fill(sheet):
        Fill_Columns(sheet, "A1:B%d" % ROWS, (bases, exponents))

    def Column(formula):
        def Formulas(sheet):
            sheet.getCellRangeByName("C1:C%d" % ROWS).setFormulaArray(
                tuple((formula.format(k=k),) for k in range(1, ROWS + 1)))
        return Formulas

    return Workload(office, "10,000 cells =CKPOWER(Ak;Bk) / =POWER(Ak;Bk)", Fill, {
        "cellkits": Column("=CKPOWER(A{k};B{k})"),
        "calc": Column("=POWER(A{k};B{k})"),
        "floor": Column("=CKFLOOR(A{k})"),
    }, ROWS)


def Systems(office, randomly):
    """10,000 3 × 4 systems, one under the other, each diagonally dominant."""
    rows = []
    for _ in range(ROWS):
        for i in range(3):
            row = [randomly.uniform(-1.0, 1.0) for _ in range(4)]
            row[i] += 4.0
            rows.append(tuple(row))

    def Fill(sheet):
        sheet.getCellRangeByName("A1:D%d" % (3 * ROWS)).setDataArray(tuple(rows))

    def Arrays(formula):
        def Formulas(sheet):
            for k in range(ROWS):
                top, bottom = 3 * k + 1, 3 * k + 3
                sheet.getCellRangeByName("F%d:F%d" % (top, bottom)).setArrayFormula(
                    formula.format(top=top, bottom=bottom))
        return Formulas

    def Floor(sheet):
        sheet.getCellRangeByName("F1:F%d" % ROWS).setFormulaArray(
            tuple(("=CKFLOOR(A%d)" % (3 * k + 1),) for k in range(ROWS)))

    return Workload(office, "10,000 3 x 4 systems {=CKSOLVE(...)} / {=MMULT(MINVERSE(...);...)}",
                    Fill, {
                        "cellkits": Arrays("=CKSOLVE(A{top}:D{bottom})"),
                        "calc": Arrays("=MMULT(MINVERSE(A{top}:C{bottom});D{top}:D{bottom})"),
                        "floor": Floor,
                    }, ROWS)


def Column_Means(office, randomly):
    table = tuple(tuple(randomly.uniform(-100.0, 100.0) for _ in range(100)) for _ in range(1000))

    def Fill(sheet):
        sheet.getCellRangeByName("A1:CV1000").setDataArray(table)

    def Means(sheet):
        sheet.getCellRangeByName("A1002:CV1002").setArrayFormula("=CKCOLUMN_MEANS(A1:CV1000)")

    def Averages(sheet):
        columns = sheet.getColumns()
        sheet.getCellRangeByName("A1002:CV1002").setFormulaArray((tuple(
            "=AVERAGE(%s1:%s1000)" % ((columns.getByIndex(j).getName(),) * 2)
            for j in range(100)),))

    def Floor(sheet):
        sheet.getCellRangeByName("A1002").setFormula("=CKFLOOR(A1)")

    return Workload(office, "{=CKCOLUMN_MEANS(A1:CV1000)} / 100 x =AVERAGE(...)", Fill, {
        "cellkits": Means, "calc": Averages, "floor": Floor}, 1)


def Whole_Column(office, filled_rows):
    """Column A filled with distinct numbers down to filled_rows; one formula over A:A."""

    def Fill(sheet):
        sheet.getCellRangeByName("A1:A2").setDataArray(((0.25,), (0.5,)))
        sheet.getCellRangeByName("A1:A%d" % filled_rows).fillAuto(TO_BOTTOM, 2)

    def One(formula):
        def Formulas(sheet):
            sheet.getCellRangeByName("C1").setFormula(formula)
        return Formulas

    return Workload(office, "=CKMEAN(A:A) / =AVERAGE(A:A), %s rows filled" %
                    format(filled_rows, ","), Fill, {
                        "cellkits": One("=CKMEAN(A1:A%d)" % SHEET_ROWS),
                        "calc": One("=AVERAGE(A1:A%d)" % SHEET_ROWS),
                        "floor": One("=CKFLOOR(A1)"),
                        "cellkits, the filled rows only": One("=CKMEAN(A1:A%d)" % filled_rows),
                    }, 1)


# The one-value functions spread over columns: one array formula over 10,000 rows beside the
# same function in 10,000 cells, and beside Calc's own way in 10,000 cells and as one array
# formula. Column k of the inputs is argument k.
SPREAD_VARIANTS = ("cellkits array", "cellkits cells", "calc cells", "calc array")
COLUMNS = "ABC"
# The water vapour's enthalpy change from 25 °C, the same polynomial as Calc cells.
VAPOUR_POLYNOMIAL = ("({T}-25)*0.03346+({T}^2-625)*(6.88E-06/2)+({T}^3-15625)*(7.604E-09/3)")


def Spread(office, what, inputs, function, calc_cell, calc_array):
    """function over the input columns; calc_cell and calc_array format Calc's own formulas from
    the argument ranges' texts, for one row (A1) and for the whole columns (A1:A10000)."""

    def Fill(sheet):
        Fill_Columns(sheet, "A1:%s%d" % (COLUMNS[len(inputs) - 1], ROWS), inputs)

    def Arguments(row):
        return ["%s%s" % (column, row) for column in COLUMNS[:len(inputs)]]

    def Cells(formula):
        def Formulas(sheet):
            sheet.getCellRangeByName("E1:E%d" % ROWS).setFormulaArray(
                tuple((formula(*Arguments(k)),) for k in range(1, ROWS + 1)))
        return Formulas

    def Column_Ranges():
        return ["%s1:%s%d" % (column, column, ROWS) for column in COLUMNS[:len(inputs)]]

    def Whole(formula):
        def Formulas(sheet):
            sheet.getCellRangeByName("E1:E%d" % ROWS).setArrayFormula(formula(*Column_Ranges()))
        return Formulas

    def Call(*arguments):
        return "=%s(%s)" % (function, ";".join(arguments))

    return Workload(office, what, Fill, {
        "cellkits array": Whole(Call),
        "cellkits cells": Cells(Call),
        "calc cells": Cells(calc_cell),
        "calc array": Whole(calc_array),
    }, ROWS)


def Spread_Powers(office, randomly):
    bases = [randomly.uniform(0.5, 4.0) for _ in range(ROWS)]
    exponents = [randomly.uniform(-3.0, 3.0) for _ in range(ROWS)]

    def power(x, y):
        return "=POWER(%s;%s)" % (x, y)

    return Spread(office, "=CKPOWER(A;B) / =POWER(A;B), 10,000 rows", (bases, exponents),
                  "CKPOWER", power, power)


def Spread_Enthalpies(office, randomly):
    temperatures = [randomly.uniform(0.0, 400.0) for _ in range(ROWS)]

    def polynomial(T):
        return "=" + VAPOUR_POLYNOMIAL.format(T=T)

    return Spread(office, "=CKENTHALPY_WATER_VAPOUR(A) / its polynomial, 10,000 rows",
                  (temperatures,), "CKENTHALPY_WATER_VAPOUR", polynomial, polynomial)


def Spread_Payments(office, randomly):
    targets = [randomly.uniform(1e3, 1e6) for _ in range(ROWS)]
    rates = [randomly.uniform(0.001, 0.02) for _ in range(ROWS)]
    periods = [float(randomly.randint(1, 480)) for _ in range(ROWS)]

    def payment(target, rate, n):
        return "=PMT(%s;%s;0;-%s)" % (rate, n, target)

    return Spread(office, "=CKPAYMENT(A;B;C) / =PMT(B;C;0;-A), 10,000 rows",
                  (targets, rates, periods), "CKPAYMENT", payment, payment)


def Spread_Input_Output(office, randomly):
    """Where an array formula's time goes besides its function: Calc reading one 10,000-row
    argument into an add-in's values (the floor over the column) and writing a 10,000-row result
    (an array formula that only copies the column)."""
    column = [randomly.uniform(0.5, 4.0) for _ in range(ROWS)]

    def Fill(sheet):
        Fill_Columns(sheet, "A1:A%d" % ROWS, (column,))

    def Reading(sheet):
        sheet.getCellRangeByName("E1").setFormula("=CKFLOOR(A1:A%d)" % ROWS)

    def Writing(sheet):
        sheet.getCellRangeByName("E1:E%d" % ROWS).setArrayFormula("=A1:A%d" % ROWS)

    return Workload(office, "reading, writing", Fill, {"reading": Reading, "writing": Writing},
                    ROWS)


def Failed_Calls(office):
    """1,000 cells that fail (a text among the numbers) beside 1,000 that do not."""

    def Fill(sheet):
        sheet.getCellRangeByName("L1:M3").setDataArray(((1.0, 1.0), ("x", 2.0), (3.0, 3.0)))

    def Cells(column):
        def Formulas(sheet):
            sheet.getCellRangeByName("A1:A1000").setFormulaArray(
                tuple(("=CKMEAN(%s1:%s3)" % (column, column),) for _ in range(1000)))
        return Formulas

    return Workload(office, "1,000 cells =CKMEAN(L1:L3), a text in L2 (#VALUE!) / the same "
                    "over numbers", Fill, {"failing": Cells("L"), "succeeding": Cells("M")},
                    1000)


def Check_Results(workloads):
    """Every variant computed numbers, but for the failing cells, which show errors."""
    problems = []
    for workload in workloads:
        for name, book in workload.books.items():
            errors = book.Sheets.getByIndex(0).queryFormulaCells(ERROR_RESULT).getCount()
            expected = (name == "failing")
            if bool(errors) != expected:
                problems.append("%s, %s: %d cells with errors" % (workload.what, name, errors))
    return problems


def Leak_Per_Failed_Call(office, workload, recalculations):
    """The office's growth over many recalculations of the failing cells, per failed call."""
    book = workload.books["failing"]
    book.calculateAll()
    before = office.Resident_Bytes()
    for _ in range(recalculations):
        book.calculateAll()
    return (office.Resident_Bytes() - before) / (recalculations * 1000)


def Format_Seconds(seconds, cells):
    per_cell = seconds / cells * 1e6
    if seconds >= 0.1:
        return "%.3f s (%.2f µs a cell)" % (seconds, per_cell) if cells > 1 else "%.3f s" % seconds
    return ("%.2f ms (%.2f µs a cell)" % (seconds * 1e3, per_cell) if cells > 1 else
            "%.2f ms" % (seconds * 1e3))


def Print_Table(workloads, failed, leak):
    print("| what | cellkits (C++ component) | Calc's own way | cellkits / Calc | floor (CKFLOOR) |")
    print("|---|---|---|---|---|")
    for workload in workloads:
        if workload is failed or "cellkits" not in workload.seconds:
            continue
        ours, theirs, floor = (workload.Median(n) for n in ("cellkits", "calc", "floor"))
        print("| %s | %s | %s | %.2f | %s |" % (workload.what, Format_Seconds(ours, workload.cells),
                                              Format_Seconds(theirs, workload.cells),
                                              ours / theirs,
                                              Format_Seconds(floor, workload.cells)))
        extra = "cellkits, the filled rows only"
        if extra in workload.seconds:
            print("| the same, =CKMEAN(A1:Ak) over the filled rows | %s | | | |" %
                  Format_Seconds(workload.Median(extra), 1))
    failing, succeeding = failed.Median("failing"), failed.Median("succeeding")
    print("| a failed call (#VALUE!) | %.2f µs, %.1f bytes kept per call | a successful call: "
          "%.2f µs | %.2f | |" % (failing / 1000 * 1e6, leak, succeeding / 1000 * 1e6,
                                  failing / succeeding))


def Print_Spread_Table(workloads):
    """The spread functions as one array formula, against the same function in cells and Calc's
    own way, and what reading an argument and writing the result cost."""
    spread = [workload for workload in workloads if "cellkits array" in workload.seconds]
    io = [workload for workload in workloads if "reading" in workload.seconds]
    if not spread and not io:
        return
    print("\n| one array formula over 10,000 rows | cellkits array | cellkits cells | "
          "array / cells | Calc cells | array / Calc cells | Calc array | array / Calc array |")
    print("|---|---|---|---|---|---|---|---|")
    for workload in spread:
        array, cells, calc_cells, calc_array = (workload.Median(name) for name in SPREAD_VARIANTS)
        print("| %s | %s | %s | %.2f | %s | %.2f | %s | %.2f |" % (
            workload.what, Format_Seconds(array, workload.cells),
            Format_Seconds(cells, workload.cells), array / cells,
            Format_Seconds(calc_cells, workload.cells), array / calc_cells,
            Format_Seconds(calc_array, workload.cells), array / calc_array))
    for workload in io:
        print("| where it goes: reading one 10,000-row argument (=CKFLOOR(A1:A10000)) | %s | | | |"
              " | | |" % Format_Seconds(workload.Median("reading"), workload.cells))
        print("| where it goes: writing a 10,000-row result ({=A1:A10000}) | %s | | | | | | |" %
              Format_Seconds(workload.Median("writing"), workload.cells))


# The workbooks from Excel opened: this many cells =CKPOWER(Ak,2), one shared formula down a
# column as Excel writes it.
OPENED_CELLS = (2500, 10000, 40000, 200000)


def Excel_Workbook_Of(path, cells):
    rows = ['<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B%d" si="0">'
            'CKPOWER(A1,2)</f><v>1</v></c></row>' % cells]
    rows += ['<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d"><f t="shared" si="0"/><v>%d</v></c>'
             '</row>' % (k, k, k, k, k * k) for k in range(2, cells + 1)]
    Write_Excel_Workbook(path, [("cells", "<sheetData>%s</sheetData>" % "".join(rows))])


def Opening_Seconds(office, path):
    started = time.perf_counter()
    book = office.desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                               (Property("Hidden", True),))
    seconds = time.perf_counter() - started
    book.close(True)
    return seconds


def Print_Openings(office, plain_office, work_dir, rounds):
    """Each workbook opened with the extension and without it, in turn, round after round."""
    print("\nopening a workbook from Excel, medians of %d openings each, in turn:\n" % rounds)
    print("| cells =CKPOWER(Ak,2) | with the extension | without it | with / without |")
    print("|---|---|---|---|")
    for cells in OPENED_CELLS:
        path = os.path.join(os.path.abspath(work_dir), "opened_%d.xlsx" % cells)
        Excel_Workbook_Of(path, cells)
        seconds = {"with": [], "without": []}
        for _ in range(rounds):
            seconds["with"].append(Opening_Seconds(office, path))
            seconds["without"].append(Opening_Seconds(plain_office, path))
        with_it, without_it = (statistics.median(seconds[name]) for name in ("with", "without"))
        print("| %s | %.3f s | %.3f s | %.2f |" % (format(cells, ","), with_it, without_it,
                                                  with_it / without_it), flush=True)


def Run(extension, floor_extension, work_dir, rounds=5, only=""):
    rounds = int(rounds)
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    profile_url = uno.systemPathToFileUrl(os.path.join(os.path.abspath(work_dir), "profile"))
    Install_Extensions(profile_url, [extension, floor_extension])
    # The office without the extension, for the openings, on a profile made before either
    # office runs.
    plain_profile_url = uno.systemPathToFileUrl(os.path.join(os.path.abspath(work_dir),
                                                             "plain_profile"))
    Install_Extensions(plain_profile_url, [])
    office = Office(profile_url)
    try:
        print("LibreOffice %s" % office.Service(
            "com.sun.star.configuration.ConfigurationProvider").createInstanceWithArguments(
                "com.sun.star.configuration.ConfigurationAccess",
                (Property("nodepath", "/org.openoffice.Setup/Product"),)).getByName(
                    "ooSetupVersionAboutBox"))
        randomly = random.Random(20261222)
        print("building the documents …", flush=True)
        builders = {
            "powers": lambda: Powers(office, randomly),
            "systems": lambda: Systems(office, randomly),
            "means": lambda: Column_Means(office, randomly),
            "column": lambda: Whole_Column(office, SHEET_ROWS),
            "ten": lambda: Whole_Column(office, 10),
            "spread-powers": lambda: Spread_Powers(office, randomly),
            "spread-enthalpies": lambda: Spread_Enthalpies(office, randomly),
            "spread-payments": lambda: Spread_Payments(office, randomly),
            "spread-io": lambda: Spread_Input_Output(office, randomly),
        }
        chosen = only.split(",") if only else list(builders) + ["opening"]
        workloads = [builders[name]() for name in chosen if name != "opening"]
        failed = Failed_Calls(office)
        workloads.append(failed)
        problems = Check_Results(workloads)
        for round_number in range(rounds):
            for workload in workloads:
                workload.Round()
        leak = Leak_Per_Failed_Call(office, failed, 1000)
        print("medians of %d recalculations, the variants of each workload in turn:\n" % rounds)
        Print_Table(workloads, failed, leak)
        Print_Spread_Table(workloads)
        for workload in workloads:
            workload.Close()
        if "opening" in chosen:
            plain_office = Office(plain_profile_url, name="_plain")
            try:
                Print_Openings(office, plain_office, work_dir, rounds)
            finally:
                plain_office.End()
    finally:
        office.End()
    for problem in problems:
        print("WRONG RESULT: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(Run(*sys.argv[1:6]))
