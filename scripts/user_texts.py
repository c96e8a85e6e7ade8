#!/usr/bin/python3
"""Writes the texts users read from the tree's one lists, so that none of them is copied by hand:
the tables of docs/ and the README of each release package.

  user_texts.py reference [--check]      rewrites the function table of docs/functions.md from
                                         hosts/worksheet_functions.json and the export table of
                                         docs/c-api.md from the libraries' exports.txt and
                                         headers (make docs); with --check, fails when a
                                         committed table differs, or the function list names
                                         an export its library does not list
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
import re
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FUNCTION_LIST = os.path.join(SOURCE_DIR, "hosts", "worksheet_functions.json")
GOLDEN_DIR = os.path.join(SOURCE_DIR, "tests", "programs", "golden")
REFERENCE = os.path.join(SOURCE_DIR, "docs", "functions.md")
C_API = os.path.join(SOURCE_DIR, "docs", "c-api.md")
LIBRARIES = os.path.join(SOURCE_DIR, "libraries")
BEGIN = "<!-- begin: written by make docs from {source}; edit that -->"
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


def Library_Names():
    """The libraries in the order libraries/CMakeLists.txt adds them."""
    with open(os.path.join(LIBRARIES, "CMakeLists.txt"), encoding="utf-8") as stream:
        return [line.split("(")[1].split(")")[0] for line in stream
                if line.startswith("add_subdirectory(")]


def Export_Table():
    lines = ["| Library | What it holds | Exports, as its header declares them |",
             "|---|---|---|"]
    for library in Library_Names():
        with open(os.path.join(LIBRARIES, library, library + ".h"), encoding="utf-8") as stream:
            header = stream.read()
        summary = header.split("\n", 1)[0].split(":", 1)[1].strip().rstrip(".")
        declarations = [" ".join(line.split()) for line in
                        re.findall(r"^CK_API [^;]*;", header, re.MULTILINE | re.DOTALL)]
        exports = "<br>".join(f"`{declaration}`" for declaration in declarations)
        lines.append(f"| `{library}` | {summary} | {exports} |")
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


def Rewritten(path, source, lines):
    """The document with its generated block replaced, or None when it has no markers."""
    with open(path, encoding="utf-8") as stream:
        text = stream.read()
    begin = BEGIN.format(source=source)
    if begin not in text or END not in text:
        return text, None
    head, rest = text.split(begin, 1)
    _, tail = rest.split(END, 1)
    return text, head + begin + "\n" + "\n".join(lines) + "\n" + END + tail


def Reference(check):
    functions = Read_Functions()
    documents = ((REFERENCE, "hosts/worksheet_functions.json", Reference_Table(functions)),
                 (C_API, "libraries/*/exports.txt and headers", Export_Table()))
    failed = False
    for problem in Export_Problems(functions):
        print(f"{FUNCTION_LIST}: {problem}")
        failed = True
    for path, source, lines in documents:
        text, written = Rewritten(path, source, lines)
        if written is None:
            print(f"{path}: the markers of its table from {source} are missing")
            failed = True
        elif written != text:
            if check:
                print(f"{path}: its table is not the one {source} gives; run make docs")
                failed = True
            else:
                with open(path, "w", encoding="utf-8") as stream:
                    stream.write(written)
                print(f"wrote {path}")
        elif check:
            print(f"{path}: its table from {source} is current")
    return 1 if failed else 0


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
