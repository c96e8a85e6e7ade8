# The example of every worksheet function, as hosts/worksheet_functions.json gives it and the
# function reference and the packages' READMEs print it, computed in a real headless Calc with
# the built extension: the example cells filled in, each example formula entered over a block
# of its result's size, and every result cell required to show the listed number (to the 15
# significant digits Calc shows).
#   /usr/bin/python3 examples_test.py EXTENSION FUNCTION_LIST WORK_DIR

import json
import os
import re
import shutil
import sys

import uno

from calc_office import Install_Extensions, Office, Property


def Calc_Formula(formula):
    """The list's formulas separate arguments with ',' as Excel does; Calc's API takes ';'."""
    return formula.replace(", ", ";")


def Cell_Position(reference):
    letters, digits = re.fullmatch(r"([A-Z]+)([0-9]+)", reference).groups()
    column = 0
    for letter in letters:
        column = column * 26 + ord(letter) - ord("A") + 1
    return column - 1, int(digits) - 1


def main():
    extension, function_list, work_dir = sys.argv[1:4]
    with open(function_list, encoding="utf-8") as stream:
        functions = json.load(stream)
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    profile_url = uno.systemPathToFileUrl(os.path.join(work_dir, "profile"))
    Install_Extensions(profile_url, [extension])
    office = Office(profile_url)
    failures = []
    try:
        document = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                       (Property("Hidden", True),))
        sheet = document.Sheets.getByIndex(0)
        for block, rows in functions["example_cells"].items():
            column, row = Cell_Position(block.split(":")[0])
            for r, values in enumerate(rows):
                for c, value in enumerate(values):
                    sheet.getCellByPosition(column + c, row + r).setValue(value)
        # Each result goes below the example cells, one block after another, from row 11.
        row = 10
        placed = []
        for function in functions["functions"]:
            example = function["example"]
            expected = example["result"]
            height, width = len(expected), len(expected[0])
            block = sheet.getCellRangeByPosition(0, row, width - 1, row + height - 1)
            formula = Calc_Formula(example["formula"])
            if height * width == 1:
                block.getCellByPosition(0, 0).setFormula(formula)
            else:
                block.setArrayFormula(formula)
            placed.append((function["name"], example["formula"], block, expected))
            row += height + 1
        document.calculateAll()
        for name, formula, block, expected in placed:
            shown = []
            for r, values in enumerate(expected):
                for c, value in enumerate(values):
                    cell = block.getCellByPosition(c, r)
                    if cell.getError() != 0:
                        shown.append("error %d" % cell.getError())
                    else:
                        shown.append("%.15g" % cell.getValue())
            wanted = ["%.15g" % value for values in expected for value in values]
            if shown != wanted:
                failures.append(f"{name}: {formula} gives {shown}, the list says {wanted}")
            else:
                print(f"{formula}: {', '.join(shown)}")
        document.close(True)
    finally:
        office.End()
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
