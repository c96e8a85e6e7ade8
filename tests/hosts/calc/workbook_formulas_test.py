# The formulas of workbooks that move between Calc with the extension and Excel, in a real
# headless Calc: the conditional formats and validations of a workbook from Excel that call the
# worksheet functions are resolved when it opens and stored under Excel's names when it is saved
# as .xlsx, and so are those made in Calc; references to sheets whose names hold quotes keep the
# calls after them typed; names that only contain a listed name (xckpower, my_ckmean) and texts
# that read like a call stay as Excel wrote them; a protected sheet's calls are mended too; and a
# sheet of 10,000 calls from Excel is mended in a few entries, with nothing left to undo. The
# office's log (asked of it through SAL_LOG) says how many formulas the mending entered and in
# how many entries.
#
#   /usr/bin/python3 workbook_formulas_test.py EXTENSION WORK_DIR
# The office runs in this process's group, so a time limit that ends the group (timeout) ends
# it too; on every other way out the office is ended here.

import html
import os
import re
import shutil
import signal
import sys
import time
import zipfile

import uno

from calc_office import (End_On_Signal, Failures, Install_Extensions, Office, Property,
                         Write_Excel_Workbook)

PREFIX = "CELLKITS.WORKSHEETFUNCTIONS."
XLSX_FILTER = "Calc MS Excel 2007 XML"

# Where a part stores a formula: the text of these elements, and the value of a threshold
# (<cfvo val="…">).
STORED_FORMULA = re.compile(
    r'<(f|formula|formula1|formula2|xm:f)(?: [^>]*)?>([^<]*)</\1>|<cfvo type="formula" val="([^"]*)"')
# A call of a worksheet function that Calc has not resolved, as an .ods stores it.
UNRESOLVED_CALL = re.compile(r"(?<![.\w])ck[a-z_]+\(", re.IGNORECASE)


def Stored_Formulas(path, part="xl/worksheets/sheet1.xml"):
    """Every formula of a part, in the order stored, unescaped."""
    with zipfile.ZipFile(path) as archive:
        text = archive.read(part).decode("utf-8")
    return [html.unescape(element_text or value)
            for _, element_text, value in STORED_FORMULA.findall(text)]


def Load(office, path):
    return office.desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                               (Property("Hidden", True),))


def Save_As(book, path, filter_name):
    """Save As, which the extension rewrites for Excel (a copy stored elsewhere it does not)."""
    book.storeAsURL(uno.systemPathToFileUrl(path), (Property("FilterName", filter_name),))


def Check_Resolved(fail, book, path, expected_calls):
    """Every call of a worksheet function in the workbook is one Calc resolved: saved as .ods,
    it carries the add-in's name, at least expected_calls times."""
    book.storeToURL(uno.systemPathToFileUrl(path), (Property("FilterName", "calc8"),))
    with zipfile.ZipFile(path) as archive:
        content = html.unescape(archive.read("content.xml").decode("utf-8"))
    unresolved = UNRESOLVED_CALL.findall(content)
    if unresolved:
        fail("%s: unresolved calls %s" % (os.path.basename(path), sorted(set(unresolved))))
    if content.count(PREFIX) < expected_calls:
        fail("%s: %d resolved calls, expected %d" %
             (os.path.basename(path), content.count(PREFIX), expected_calls))


# Conditional formats and validations as Excel writes them, calling the VBA module's functions:
# a formula that is the condition, a comparison between two formulas, the thresholds of a
# colour scale, a data bar and an icon set, a custom validation and one between two formulas.
RULES_SHEET = """<sheetData>\
<row r="1"><c r="A1"><v>5</v></c><c r="C1"><v>1</v></c><c r="D1"><v>1</v></c></row>\
<row r="2"><c r="A2"><v>6</v></c><c r="C2"><v>2</v></c></row></sheetData>\
<conditionalFormatting sqref="A1:A3"><cfRule type="expression" dxfId="0" priority="1">\
<formula>CKPOWER(A1,2)&gt;30</formula></cfRule><cfRule type="cellIs" dxfId="0" priority="2" \
operator="between"><formula>CKPOWER(2,3)</formula><formula>ckmean(C1:C2)</formula></cfRule>\
</conditionalFormatting>\
<conditionalFormatting sqref="C1:C3"><cfRule type="colorScale" priority="3"><colorScale>\
<cfvo type="formula" val="CKPOWER(2,0)"/><cfvo type="max"/><color rgb="FFF8696B"/>\
<color rgb="FF63BE7B"/></colorScale></cfRule></conditionalFormatting>\
<conditionalFormatting sqref="E1:E3"><cfRule type="dataBar" priority="4"><dataBar>\
<cfvo type="formula" val="CKPOWER(2,1)"/><cfvo type="max"/><color rgb="FF638EC6"/></dataBar>\
</cfRule></conditionalFormatting>\
<conditionalFormatting sqref="F1:F3"><cfRule type="iconSet" priority="5"><iconSet>\
<cfvo type="percent" val="0"/><cfvo type="formula" val="CKPOWER(2,2)"/>\
<cfvo type="formula" val="CKPOWER(2,3)"/></iconSet></cfRule></conditionalFormatting>\
<dataValidations count="2"><dataValidation type="custom" allowBlank="1" sqref="D1:D3">\
<formula1>CKPOWER(D1,2)&lt;100</formula1></dataValidation><dataValidation type="decimal" \
operator="between" allowBlank="1" sqref="G1"><formula1>CKPOWER(2,1)</formula1>\
<formula2>CKPOWER(2,5)</formula2></dataValidation></dataValidations>"""
# What the saved .xlsx stores for them (the data bar's threshold twice: once more in Excel
# 2010's extension), beside the 0 Calc stores as the custom validation's second formula.
RULES_STORED = ["CKPOWER(A1,2)>30", "CKPOWER(2,3)", "CKMEAN(C1:C2)", "CKPOWER(2,0)",
                "CKPOWER(2,1)", "CKPOWER(2,2)", "CKPOWER(2,3)", "CKPOWER(D1,2)<100",
                "CKPOWER(2,1)", "CKPOWER(2,5)", "CKPOWER(2,1)"]


def Check_Rules_From_Excel(fail, office, folder):
    """Opened, every rule's call is resolved; saved as .xlsx, each is stored as typed; that
    file opened again is resolved again."""
    path = os.path.join(folder, "rules_from_excel.xlsx")
    Write_Excel_Workbook(path, [("rules", RULES_SHEET)])
    saved = os.path.join(folder, "rules_saved.xlsx")
    for opened in (path, saved):
        book = Load(office, opened)
        try:
            Check_Resolved(fail, book, opened.replace(".xlsx", ".ods"), 9)
            Save_As(book, saved, XLSX_FILTER)
        finally:
            book.close(True)
        stored = sorted(formula for formula in Stored_Formulas(saved) if formula != "0")
        if stored != sorted(RULES_STORED):
            fail("%s saved stores %s, expected %s" % (os.path.basename(opened), stored,
                                                      sorted(RULES_STORED)))


def Ranges_Of(book, sheet, target):
    ranges = book.createInstance("com.sun.star.sheet.SheetCellRanges")
    ranges.addRangeAddress(sheet.getCellRangeByName(target).getRangeAddress(), False)
    return ranges


def Add_Condition(book, sheet, target, operator, formulas):
    formats = sheet.ConditionalFormats
    identifier = formats.createByRange(Ranges_Of(book, sheet, target))
    rules = [rule for rule in formats.getConditionalFormats() if rule.ID == identifier][0]
    rules.createEntry(uno.getConstantByName("com.sun.star.sheet.ConditionEntryType.CONDITION"), 0)
    entry = rules.getByIndex(0)
    entry.Operator = uno.getConstantByName("com.sun.star.sheet.ConditionFormatOperator." +
                                           operator)
    entry.Formula1 = formulas[0]
    if len(formulas) > 1:
        entry.Formula2 = formulas[1]
    entry.StyleName = "Accent"


def Add_Validation(sheet, target, kind, formulas):
    cells = sheet.getCellRangeByName(target)
    validation = cells.Validation
    validation.Type = uno.Enum("com.sun.star.sheet.ValidationType", kind)
    validation.setOperator(uno.Enum("com.sun.star.sheet.ConditionOperator",
                                    "BETWEEN" if len(formulas) > 1 else "EQUAL"))
    validation.setFormula1(formulas[0])
    if len(formulas) > 1:
        validation.setFormula2(formulas[1])
    cells.Validation = validation


def Check_Rules_Made_In_Calc(fail, office, folder):
    """Conditional formats and validations typed in Calc, saved as .xlsx, store the typed
    names."""
    path = os.path.join(folder, "rules_from_calc.xlsx")
    book = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                               (Property("Hidden", True),))
    try:
        sheet = book.Sheets.getByIndex(0)
        sheet.getCellRangeByName("A1").setValue(5.0)
        Add_Condition(book, sheet, "A1:A3", "EXPRESSION", ["CKPOWER(A1;2)>30"])
        Add_Condition(book, sheet, "B1:B3", "BETWEEN", ["CKPOWER(2;3)", "CKMEAN(A1:A2)"])
        Add_Validation(sheet, "D1:D3", "CUSTOM", ["CKPOWER(D1;2)<100"])
        Add_Validation(sheet, "E1", "DECIMAL", ["CKPOWER(2;1)", "CKPOWER(2;5)"])
        Save_As(book, path, XLSX_FILTER)
    finally:
        book.close(True)
    expected = sorted(["CKPOWER(A1,2)>30", "CKPOWER(2,3)", "CKMEAN(A1:A2)",
                       "CKPOWER(D1,2)<100", "CKPOWER(2,1)", "CKPOWER(2,5)"])
    stored = sorted(formula for formula in Stored_Formulas(path) if formula != "0")
    if stored != expected:
        fail("rules made in Calc store %s, expected %s" % (stored, expected))


# Sheets whose names hold quotes, which Calc stores as &apos; and &quot; (a"b) and as a doubled
# apostrophe (it's), and a call after each reference.
QUOTED_SHEETS = ('a"b', "it's")
QUOTED_CELLS = (("A1", "='a\"b'.B1+CKPOWER(2;3)", "'a\"b'!B1+CKPOWER(2,3)"),
                ("A2", "='it''s'.B1+CKPOWER(2;3)", "'it''s'!B1+CKPOWER(2,3)"))


def Check_Quoted_Sheet_Names(fail, office, folder):
    path = os.path.join(folder, "quoted_sheets.xlsx")
    book = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                               (Property("Hidden", True),))
    try:
        for index, name in enumerate(QUOTED_SHEETS):
            book.Sheets.insertNewByName(name, index + 1)
            book.Sheets.getByName(name).getCellRangeByName("B1").setValue(1.0)
        sheet = book.Sheets.getByIndex(0)
        for cell, formula, _ in QUOTED_CELLS:
            sheet.getCellRangeByName(cell).setFormula(formula)
        Save_As(book, path, XLSX_FILTER)
    finally:
        book.close(True)
    stored = Stored_Formulas(path)
    expected = [typed for _, _, typed in QUOTED_CELLS]
    if stored != expected:
        fail("the references to quoted sheet names store %s, expected %s" % (stored, expected))


# Cells as Excel writes them with their cached results: names that only contain a listed
# name, and a text that reads like a call, none of which Calc must enter again (it would show
# #NAME? for the names, and the text typed); and one call, which it must.
FOREIGN_SHEET = """<sheetData><row r="1">\
<c r="A1"><f>xckpower(2,3)</f><v>8</v></c><c r="B1"><f>my_ckmean(5)</f><v>5</v></c>\
<c r="C1"><f>XCKPOWER(2,3)</f><v>8</v></c>\
<c r="D1" t="str"><f>"x ckpower(2,3)"&amp;"x"</f><v>x ckpower(2,3)x</v></c>\
<c r="E1"><f>CKPOWER(2,3)</f><v>0</v></c></row></sheetData>"""
FOREIGN_CELLS = (("A1", "=xckpower(2;3)", 8.0), ("B1", "=my_ckmean(5)", 5.0),
                 ("C1", "=XCKPOWER(2;3)", 8.0), ("D1", "=\"x ckpower(2,3)\"&\"x\"",
                                                 "x ckpower(2,3)x"))


def Check_Foreign_Names(fail, office, folder):
    path = os.path.join(folder, "foreign_names.xlsx")
    Write_Excel_Workbook(path, [("names", FOREIGN_SHEET)])
    book = Load(office, path)
    try:
        sheet = book.Sheets.getByIndex(0)
        for cell, formula, shown in FOREIGN_CELLS:
            held = sheet.getCellRangeByName(cell)
            value = held.getString() if isinstance(shown, str) else held.getValue()
            if held.getError() != 0 or value != shown:
                fail("%s (%s) shows error %d, %r; Excel saved %r" %
                     (cell, held.getFormula(), held.getError(), value, shown))
            if held.getFormula().lower() != formula.lower():
                fail("%s holds %s, Excel wrote %s" % (cell, held.getFormula(), formula))
        if not sheet.getCellRangeByName("E1").getFormula().startswith("=" + PREFIX):
            fail("E1 holds %s: the workbook was not mended" %
                 sheet.getCellRangeByName("E1").getFormula())
    finally:
        book.close(True)


# A protected sheet from Excel: Calc refuses a fill and formulas entered by range there, and
# takes them cell by cell; every call must be mended, and the sheet stay protected.
PROTECTED_CELLS = 5
PROTECTED_SHEET = "<sheetData>%s</sheetData><sheetProtection sheet=\"1\"/>" % "".join(
    '<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d"><f>CKPOWER(A%d,2)</f><v>0</v></c></row>' %
    (k, k, k, k, k) for k in range(1, PROTECTED_CELLS + 1))


# One shared formula down a column whose rows 2 and 4 are hidden, as filtered rows are: a fill
# may pass over them, and every call must be mended all the same.
HIDDEN_ROWS_SHEET = "<sheetData>%s</sheetData>" % "".join(
    '<row r="%d"%s><c r="A%d"><v>%d</v></c><c r="B%d">%s<v>0</v></c></row>' %
    (k, ' hidden="1"' if k in (2, 4) else "", k, k, k,
     '<f t="shared" ref="B1:B%d" si="0">CKPOWER(A1,2)</f>' % PROTECTED_CELLS if k == 1 else
     '<f t="shared" si="0"/>') for k in range(1, PROTECTED_CELLS + 1))


def Check_Cells_A_Fill_Leaves(fail, office, folder):
    for name, content in (("protected", PROTECTED_SHEET), ("hidden_rows", HIDDEN_ROWS_SHEET)):
        path = os.path.join(folder, name + ".xlsx")
        Write_Excel_Workbook(path, [(name, content)])
        book = Load(office, path)
        try:
            book.calculateAll()
            sheet = book.Sheets.getByIndex(0)
            if sheet.isProtected() != (name == "protected"):
                fail("the %s sheet opens %s" % (name, "protected" if sheet.isProtected() else
                                                "unprotected"))
            for k in range(1, PROTECTED_CELLS + 1):
                held = sheet.getCellRangeByName("B%d" % k)
                if held.getError() != 0 or held.getValue() != float(k * k):
                    fail("%s B%d (%s): error %d, %r" % (name, k, held.getFormula(),
                                                        held.getError(), held.getValue()))
            if name == "hidden_rows" and sheet.getRows().getByIndex(1).IsVisible:
                fail("row 2 of the hidden_rows sheet opens visible")
        finally:
            book.close(True)


# A sheet from Excel with many cells calling CKPOWER, as Excel writes them: down column B one
# shared formula (=CKPOWER(Ak,2)); in column C a formula of another shape above the copies of
# one, of which one cell is bold; in column D the same formula in every cell, which is no copy
# of the first (=CKPOWER(A1,2) in every row). The mending enters the copies of one formula in
# one fill and must keep every cell's format (one cell at a time, Calc's time grows with the
# square of the cells: it is the entries, not the time, that are counted; make bench-calc times
# the opening).
MANY_CELLS = 10000
FEW_CELLS = 4
MOST_ENTRIES = 7


def Many_Cells_Sheet():
    rows = []
    for k in range(1, MANY_CELLS + 1):
        cells = ['<c r="A%d"><v>%d</v></c>' % (k, k)]
        cells.append('<c r="B%d"><f t="shared" ref="B1:B%d" si="0">CKPOWER(A1,2)</f><v>0</v></c>' %
                     (k, MANY_CELLS) if k == 1 else
                     '<c r="B%d"><f t="shared" si="0"/><v>0</v></c>' % k)
        if k == 1:
            cells.append('<c r="C1"><f>CKMEAN(A1:A3)</f><v>0</v></c>')
        elif k <= FEW_CELLS + 1:
            cells.append('<c r="C%d" s="%d"><f>CKPOWER(A%d,3)</f><v>0</v></c>' %
                         (k, 1 if k == 3 else 0, k))
        if k <= FEW_CELLS:
            cells.append('<c r="D%d"><f>CKPOWER(A1,2)</f><v>0</v></c>' % k)
        rows.append('<row r="%d">%s</row>' % (k, "".join(cells)))
    return "<sheetData>%s</sheetData>" % "".join(rows)


# What the cells of columns C and D show once calculated.
FEW_RESULTS = {"C1": 2.0, "C2": 8.0, "C3": 27.0, "C4": 64.0, "C5": 125.0,
               "D1": 1.0, "D2": 1.0, "D3": 1.0, "D4": 1.0}
BOLD = 150.0


def Check_Many_Cells(fail, office, folder, log):
    path = os.path.join(folder, "many_cells.xlsx")
    Write_Excel_Workbook(path, [("many", Many_Cells_Sheet())])
    book = Load(office, path)
    try:
        if book.getUndoManager().isUndoPossible():
            fail("opening leaves %s to undo" % (book.getUndoManager().getAllUndoActionTitles(),))
        if book.isModified():
            fail("the workbook is modified by opening it")
        book.calculateAll()
        sheet = book.Sheets.getByIndex(0)
        values = sheet.getCellRangeByName("B1:B%d" % MANY_CELLS).getDataArray()
        wrong = [k for k, (value,) in enumerate(values, start=1) if value != float(k * k)]
        if wrong:
            fail("%d of the %d cells are wrong, the first B%d" % (len(wrong), MANY_CELLS, wrong[0]))
        for cell, expected in FEW_RESULTS.items():
            held = sheet.getCellRangeByName(cell)
            if held.getError() != 0 or held.getValue() != expected:
                fail("%s (%s): error %d, %r, expected %r" % (cell, held.getFormula(),
                                                             held.getError(), held.getValue(),
                                                             expected))
        weights = [sheet.getCellRangeByName("C%d" % k).CharWeight for k in range(2, 6)]
        if weights != [100.0, BOLD, 100.0, 100.0]:
            fail("C2:C5 have the weights %s, Excel wrote C3 bold" % weights)
    finally:
        book.close(True)
    logged = ""
    if os.path.exists(log):
        with open(log, encoding="utf-8", errors="replace") as stream:
            logged = stream.read()
    mended = re.findall(r"mended (\d+) formulas in (\d+) entries: \S*many_cells\.xlsx", logged)
    if len(mended) != 1:
        fail("the office's log says %r of many_cells.xlsx" % mended)
        return
    formulas, entries = map(int, mended[0])
    print("%d cells from Excel mended in %d entries" % (formulas, entries))
    expected = MANY_CELLS + 1 + 2 * FEW_CELLS
    if formulas != expected or entries > MOST_ENTRIES:
        fail("%d formulas mended in %d entries, expected %d in at most %d" %
             (formulas, entries, expected, MOST_ENTRIES))


def Run(extension, work_dir):
    fail = Failures()
    shutil.rmtree(work_dir, ignore_errors=True)
    folder = os.path.join(os.path.abspath(work_dir), "workbooks")
    os.makedirs(folder)
    profile_url = uno.systemPathToFileUrl(os.path.join(os.path.abspath(work_dir), "profile"))
    Install_Extensions(profile_url, [extension])
    # The office logs what the mending entered (the extension's informational messages only).
    log = os.path.join(os.path.abspath(work_dir), "office.log")
    office = Office(profile_url, environment={"SAL_LOG": "+INFO.cellkits.calc", "SAL_LOG_FILE": log})
    try:
        for check in (Check_Rules_From_Excel, Check_Rules_Made_In_Calc, Check_Quoted_Sheet_Names,
                      Check_Foreign_Names, Check_Cells_A_Fill_Leaves):
            check(fail, office, folder)
        started = time.monotonic()
        Check_Many_Cells(fail, office, folder, log)
        print("%d cells from Excel written, opened, checked in %.1f s" %
              (MANY_CELLS, time.monotonic() - started))
    finally:
        office.End()
    print("%d failures" % len(fail.messages))
    return 1 if fail.messages else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, End_On_Signal)
    sys.exit(Run(*sys.argv[1:3]))
