#!/usr/bin/python3
"""Writes the texts users read from the tree's one lists, so that none of them is copied by hand:
the function reference of docs/functions.md and the README of each release package.

  user_texts.py reference [--check]      rewrites the table of docs/functions.md from
                                         hosts/worksheet_functions.json (make docs); with
                                         --check, fails when the committed table differs or
                                         names an export its library does not list
  user_texts.py readme TEMPLATE OUT HOST fills a package README's template (make dist and the
                                         build): HOST is excel or calc

A template's lines that start with "%%" are notes for the tree's developers and are dropped; a
line that holds only @NAME@ is replaced, at its indentation, by:
  @EXAMPLE_CELLS@      the example cells every function example reads
  @FUNCTION_EXAMPLES@  every worksheet function's example and result, in the host's separators
  @PROGRAM_OUTPUTS@    what each console program prints (tests/programs/golden), long ones cut
"""

import json
import os
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FUNCTION_LIST = os.path.join(SOURCE_DIR, "hosts", "worksheet_functions.json")
GOLDEN_DIR = os.path.join(SOURCE_DIR, "tests", "programs", "golden")
REFERENCE = os.path.join(SOURCE_DIR, "docs", "functions.md")
BEGIN = "<!-- begin: written by make docs from hosts/worksheet_functions.json; edit that -->"
END = "<!-- end: written by make docs -->"
# A program's output longer than this is shown by its first and last lines.
LONGEST_OUTPUT = 12


def Read_Functions():
    with open(FUNCTION_LIST, encoding="utf-8") as stream:
        return json.load(stream)


def Number(value):
    return "%.15g" % value


def Result_Text(rows, times="×"):
    """One number, or a block: its size, then its rows separated by '/'. The READMEs are plain
    ASCII and write the size with an x."""
    if len(rows) == 1 and len(rows[0]) == 1:
        return Number(rows[0][0])
    cells = " / ".join(" ".join(Number(value) for value in row) for row in rows)
    return f"{len(rows)} {times} {len(rows[0])}: {cells}"


def Host_Formula(formula, host):
    """The list writes formulas as Excel does, arguments separated by ','; Calc takes ';'."""
    return formula.replace(", ", "; ") if host == "calc" else formula


def Reference_Table(functions):
    cells = "; ".join(f"{block} holds {' / '.join('`' + ' '.join(Number(v) for v in row) + '`' for row in rows)}"
                      for block, rows in functions["example_cells"].items())
    lines = [f"The examples read these cells: {cells}.", "",
             "| Worksheet function | Export | Library | Arguments | Example | Result |",
             "|---|---|---|---|---|---|"]
    for function in functions["functions"]:
        arguments = ", ".join(
            f"`{argument['name']}` ({argument['kind']})" for argument in function["arguments"])
        example = function["example"]
        lines.append(f"| `{function['name']}` | `{function['export']}` | {function['library']} | "
                     f"{arguments} | `{example['formula']}` | {Result_Text(example['result'])} |")
    return lines


def Export_Problems(functions):
    problems = []
    for function in functions["functions"]:
        path = os.path.join(SOURCE_DIR, "libraries", function["library"], "exports.txt")
        try:
            with open(path, encoding="utf-8") as stream:
                names = {line.split("#")[0].strip() for line in stream}
        except OSError:
            problems.append(f"{function['name']}: no library {function['library']}")
            continue
        if function["export"] not in names:
            problems.append(f"{function['name']}: {function['library']} exports no "
                            f"{function['export']}")
    return problems


def Reference(check):
    functions = Read_Functions()
    with open(REFERENCE, encoding="utf-8") as stream:
        text = stream.read()
    if BEGIN not in text or END not in text:
        print(f"{REFERENCE}: the table's markers are missing")
        return 1
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    written = head + BEGIN + "\n" + "\n".join(Reference_Table(functions)) + "\n" + END + tail
    problems = Export_Problems(functions)
    for problem in problems:
        print(f"{FUNCTION_LIST}: {problem}")
    if check:
        if written != text:
            print(f"{REFERENCE}: the function table is not the one hosts/worksheet_functions.json "
                  "gives; run make docs")
            return 1
        if problems:
            return 1
        print(f"{REFERENCE}: the table of all {len(functions['functions'])} functions is current")
        return 0
    if written != text:
        with open(REFERENCE, "w", encoding="utf-8") as stream:
            stream.write(written)
        print(f"wrote {REFERENCE}")
    return 1 if problems else 0


def Example_Cells(functions):
    lines = []
    for block, rows in functions["example_cells"].items():
        values = " / ".join(" ".join(Number(value) for value in row) for row in rows)
        lines.append(f"{block}: {values}")
    return lines


def Function_Examples(functions, host):
    pairs = [(Host_Formula(function["example"]["formula"], host),
              Result_Text(function["example"]["result"], "x"))
             for function in functions["functions"]]
    width = max(len(formula) for formula, _ in pairs) + 2
    return [formula.ljust(width) + result for formula, result in pairs]


def Program_Outputs(host):
    lines = []
    for name in sorted(os.listdir(GOLDEN_DIR)):
        program = name[:-len(".out")]
        with open(os.path.join(GOLDEN_DIR, name), encoding="utf-8") as stream:
            output = [line.expandtabs(8).rstrip() for line in stream.read().splitlines()]
        command = f"win64\\{program}.exe" if host == "excel" else f"bin/{program}"
        lines.append(f"{command} prints:")
        if len(output) > LONGEST_OUTPUT:
            shown = output[:LONGEST_OUTPUT - 2] + [f"... ({len(output)} lines in all) ...",
                                                   output[-1]]
        else:
            shown = output
        lines.extend("    " + line for line in shown)
        lines.append("")
    return lines[:-1]


def Readme(template, out, host):
    functions = Read_Functions()
    blocks = {"@EXAMPLE_CELLS@": lambda: Example_Cells(functions),
              "@FUNCTION_EXAMPLES@": lambda: Function_Examples(functions, host),
              "@PROGRAM_OUTPUTS@": lambda: Program_Outputs(host)}
    written = []
    with open(template, encoding="utf-8") as stream:
        for line in stream.read().splitlines():
            if line.startswith("%%"):
                continue
            key = line.strip()
            if key in blocks:
                indent = line[:len(line) - len(line.lstrip())]
                written.extend((indent + text).rstrip() for text in blocks[key]())
            else:
                written.append(line)
    # The Windows zip's README is read in Notepad: CRLF line ends.
    newline = "\r\n" if host == "excel" else "\n"
    with open(out, "w", encoding="utf-8", newline="") as stream:
        stream.write(newline.join(written) + newline)
    return 0


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "reference":
        return Reference("--check" in sys.argv[2:])
    if len(sys.argv) == 5 and sys.argv[1] == "readme" and sys.argv[4] in ("excel", "calc"):
        return Readme(sys.argv[2], sys.argv[3], sys.argv[4])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
