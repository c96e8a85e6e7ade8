#!/usr/bin/python3
"""Checks what the hand-written code of the VBA modules of hosts/vba/ must do and cannot be
seen from cells run in LibreOffice (vba_modules_run_test.py runs the worksheet functions): their
generated lists, the DLLs, the Declares and the Insert Function texts, are held to their sources
by generate_lists.py itself.

The modules are read as the VBA editor imports them (CRLF line ends, "Attribute VB_Name" first,
plain ASCII so that no code page can change a character), and their blocks must close. Then:

- The loader's own Declares into kernel32 name their entry points in an Alias spelled exactly as
  kernel32 exports them: the VBA editor re-cases identifiers, never strings.
- The loader raises its own error at once on a Mac, tells a missing dependency apart in its
  message for Windows error 126, and finds a DLL of the same name that the process already holds
  (GetModuleHandleW, GetModuleFileNameW) to let its own go again (FreeLibrary).
- The worksheet functions are exactly those of hosts/worksheet_functions.json, with its argument
  names, in the list's category.
- What reading costs: a range's values are read (Value2) only after its size is checked with
  CountLarge, and either after it is cut to its sheet's used range, the reader then dropping the
  empty rows and columns at the end (IsEmpty), or whole by the reader of the functions that
  spread (the list's result kind spread), whose result has the range's shape. Every function
  reaches the reader of its kind, and no other, the scan that passes an error value on, and the
  loader. A function that spreads reads each argument with one Value2 access outside the loop
  over the result's cells, makes all its DLL calls in that one loop, and returns the loop's
  result in one statement after it. A schedule's count is checked against the sheet's rows
  before anything is allocated or called.
- Cellkits_Register always runs to its end: every MacroOptions call is trapped, the DLL check
  comes after the descriptions and is trapped too, one message box at most, and a workbook saved
  before is marked saved again.

usage: check_vba_modules.py SOURCE_DIR
"""

import glob
import json
import os
import re
import sys


CATEGORY = "cellkits"
# The kernel32 routines the loader calls, as kernel32 exports them.
KERNEL32_EXPORTS = {"LoadLibraryW", "FreeLibrary", "GetModuleHandleW", "GetModuleFileNameW"}
# The rows of a sheet, the most periods a schedule may have.
SHEET_ROWS = 1048576
# What the loader's message for Windows error 126 must say: the file, or a DLL it needs.
MISSING_DEPENDENCY_TEXT = "missing, or a DLL it needs is missing"
VBA_LINE_LIMIT = 1023
VBA_CONTINUATION_LIMIT = 24

# Blocks whose opening and closing lines must pair up, as (opening pattern, closing pattern).
BLOCKS = [
    (r"#If\b.*\bThen$", r"#End If$"),
    (r"((Public|Private|Friend)\s+)?(Static\s+)?Sub\s+\w+", r"End Sub$"),
    (r"((Public|Private|Friend)\s+)?(Static\s+)?Function\s+\w+", r"End Function$"),
    (r"((Public|Private)\s+)?Type\s+\w+$", r"End Type$"),
    (r"((Public|Private)\s+)?Enum\s+\w+$", r"End Enum$"),
    (r"If\b.*\bThen$", r"End If$"),
    (r"Select\s+Case\b", r"End Select$"),
    (r"For\b", r"Next\b"),
    (r"Do\b", r"Loop\b"),
    (r"With\b", r"End With$"),
]

problems = []


def Problem(where, text):
    problems.append(f"{where}: {text}")


# ---- Reading the modules ----------------------------------------------------------------------


def Read_Module(path):
    """The module's physical lines, after checking how the file is written."""
    name = os.path.basename(path)
    data = open(path, "rb").read()
    if any(byte > 0x7E or (byte < 0x20 and byte not in (0x0D, 0x0A, 0x09)) for byte in data):
        Problem(name, "holds a byte that is not printable ASCII")
    if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
        Problem(name, "has a line end that is not CRLF")
    if not data.endswith(b"\r\n"):
        Problem(name, "does not end with CRLF")
    lines = data.decode("ascii", "replace").split("\r\n")[:-1]
    stem = os.path.splitext(name)[0]
    if not lines or lines[0] != f'Attribute VB_Name = "{stem}"':
        Problem(name, f'the first line is not Attribute VB_Name = "{stem}"')
    for number, line in enumerate(lines, 1):
        if len(line) > VBA_LINE_LIMIT:
            Problem(f"{name}:{number}", f"longer than {VBA_LINE_LIMIT} characters")
    return lines


def Code_Of(line):
    """The line without its comment (a ' outside a string literal starts one)."""
    inside = False
    for position, character in enumerate(line):
        if character == '"':
            inside = not inside
        elif character == "'" and not inside:
            return line[:position].rstrip()
    return line.rstrip()


def Logical_Lines(name, lines):
    """(line number, code) of each statement, continuation lines joined, comments removed."""
    result, pending, first, continued = [], "", 0, 0
    for number, line in enumerate(lines, 1):
        code = Code_Of(line)
        if not pending:
            first = number
        if code.endswith(" _"):
            pending += code[:-2].strip() + " "
            continued += 1
            continue
        statement = (pending + code.strip()).strip()
        if continued > VBA_CONTINUATION_LIMIT:
            Problem(f"{name}:{first}", f"more than {VBA_CONTINUATION_LIMIT} line continuations")
        pending, continued = "", 0
        if statement:
            result.append((first, statement))
    return result


def Check_Blocks(name, statements):
    """Every block opened is closed by its own closing statement, innermost first."""
    stack = []
    for number, code in statements:
        for part in Statements_Of(code):
            for index, (opening, closing) in enumerate(BLOCKS):
                if re.match(closing, part):
                    if not stack or stack[-1][0] != index:
                        Problem(f"{name}:{number}", f"'{part}' closes no open block of its kind")
                    else:
                        stack.pop()
                    break
                if re.match(opening, part) and not part.startswith(("End ", "Exit ")):
                    stack.append((index, number))
                    break
    for index, number in stack:
        Problem(f"{name}:{number}", "block opened here is never closed")


def Statements_Of(code):
    """The statements of one logical line: split at ':' outside strings, except a label's."""
    parts, current, inside = [], "", False
    for character in code:
        if character == '"':
            inside = not inside
        if character == ":" and not inside:
            parts.append(current.strip())
            current = ""
        else:
            current += character
    parts.append(current.strip())
    # "name:" alone is a line label; "Macro:=x" is a named argument, not a separator.
    if len(parts) == 2 and parts[1] == "" and re.match(r"^\w+$", parts[0]):
        return [parts[0] + ":"]
    if ":=" in code:
        return [code]
    return [part for part in parts if part]


# ---- Declares --------------------------------------------------------------------------------

DECLARE = re.compile(
    r"^(?:(Public|Private)\s+)?Declare\s+(PtrSafe\s+)?(Sub|Function)\s+(\w+)\s+"
    r'Lib\s+"([^"]+)"(?:\s+Alias\s+"([^"]+)")?\s*\((.*)\)(?:\s+As\s+(\w+))?$')
PARAMETER = re.compile(r"^(ByVal|ByRef)\s+(\w+)\s+As\s+(\w+)$")


def Check_Kernel32_Declares(modules):
    """Every Declare into kernel32 names a routine the loader calls, in an Alias."""
    for name, statements in modules.items():
        for number, code in statements:
            match = DECLARE.match(code)
            if match and match.group(5).lower() == "kernel32":
                alias = match.group(6)
                if alias is None:
                    Problem(f"{name}:{number}", f"{match.group(4)} has no Alias: the entry point "
                                                "looked up would follow the VBA editor's re-casing")
                elif alias not in KERNEL32_EXPORTS:
                    Problem(f"{name}:{number}", f'{match.group(4)}: Alias "{alias}" is none of '
                                                f"the kernel32 routines {sorted(KERNEL32_EXPORTS)}")


# ---- The loader and the worksheet functions --------------------------------------------------


def String_Value(expression, variables):
    """The value of a string expression of literals, ChrW(n) and known variables joined by &."""
    value = ""
    for term in Split_Top_Level(expression, "&"):
        term = term.strip()
        if re.match(r'^"([^"]|"")*"$', term):
            value += term[1:-1].replace('""', '"')
        elif re.match(r"^ChrW\$?\((\d+)\)$", term):
            value += chr(int(re.match(r"^ChrW\$?\((\d+)\)$", term).group(1)))
        elif term in variables:
            value += variables[term]
        else:
            raise ValueError(f"cannot evaluate '{term}'")
    return value


def Split_Top_Level(text, separator):
    """text split at separator outside string literals and parentheses."""
    parts, current, depth, inside = [], "", 0, False
    for character in text:
        if character == '"':
            inside = not inside
        elif not inside and character == "(":
            depth += 1
        elif not inside and character == ")":
            depth -= 1
        if character == separator and not inside and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += character
    parts.append(current)
    return parts


def Read_Published_Functions(source_dir):
    """{name: {"arguments": [names], "spreads": whether its result kind is spread}} of the one
    list of worksheet functions, hosts/worksheet_functions.json."""
    path = os.path.join(source_dir, "hosts", "worksheet_functions.json")
    published = {}
    for function in json.load(open(path, encoding="utf-8"))["functions"]:
        published[function["name"]] = {
            "spreads": function["result"] == "spread",
            "arguments": [argument["name"] for argument in function["arguments"]],
        }
    return published


def Check_Worksheet_Functions(modules, published):
    functions, category = {}, None
    for name, statements in modules.items():
        for number, code in statements:
            where = f"{name}:{number}"
            match = re.match(r"^Public\s+Function\s+(\w+)\s*\((.*)\)\s+As\s+Variant$", code)
            if match and match.group(1).startswith("CK"):
                parameters = [p.strip() for p in match.group(2).split(",") if p.strip()]
                names = []
                for parameter in parameters:
                    argument = re.match(r"^ByVal\s+(\w+)\s+As\s+Variant$", parameter)
                    if not argument:
                        Problem(where, f"argument '{parameter}' is not 'ByVal <name> As Variant'")
                    else:
                        names.append(argument.group(1))
                functions[match.group(1)] = (names, where)
            match = re.match(r'^(?:Private\s+)?Const\s+CK_CATEGORY\s+As\s+String\s*=\s*(.*)$',
                             code)
            if match:
                category = String_Value(match.group(1), {})
    if category != CATEGORY:
        Problem("vba", f"the functions' category is {category!r}, not {CATEGORY!r}")
    for function in sorted(set(functions) | set(published)):
        if function not in functions:
            Problem("vba", f"no worksheet function {function}")
            continue
        names, where = functions[function]
        if function not in published:
            Problem(where, f"{function} is not one of the published worksheet functions")
        elif names != published[function]["arguments"]:
            Problem(where, f"{function}({', '.join(names)}): the published arguments are "
                           f"({', '.join(published[function]['arguments'])})")
    return functions


# ---- Procedures and what they reach ----------------------------------------------------------

PROCEDURE = re.compile(r"^(?:(?:Public|Private|Friend)\s+)?(?:Static\s+)?(Sub|Function)\s+(\w+)")
PROCEDURE_END = re.compile(r"^End\s+(Sub|Function)$")


def Procedures_Of(modules):
    """{lower-case name: {"name", "where", "body": [(where, code)]}} of every Sub and Function."""
    procedures, current = {}, None
    for name, statements in modules.items():
        for number, code in statements:
            where = f"{name}:{number}"
            match = PROCEDURE.match(code)
            if match and current is None:
                current = {"name": match.group(2), "where": where, "body": []}
                procedures[match.group(2).lower()] = current
                continue
            if current is not None and PROCEDURE_END.match(code):
                current = None
                continue
            if current is not None:
                current["body"].append((where, code))
    return procedures


def Without_Strings(code):
    return re.sub(r'"([^"]|"")*"', '""', code)


def Literal_Text(code):
    """The string literals of a statement, joined: the fixed text of a message."""
    return "".join(match.group(0)[1:-1].replace('""', '"')
                   for match in re.finditer(r'"(?:[^"]|"")*"', code))


def Calls_Of(procedure, procedures):
    """The procedures of the modules that a procedure's body names."""
    named = set()
    for _, code in procedure["body"]:
        for word in re.findall(r"\b\w+\b", Without_Strings(code)):
            if word.lower() in procedures and word.lower() != procedure["name"].lower():
                named.add(word.lower())
    return named


def Reached_From(name, procedures):
    """The procedures a call of name can run, itself included."""
    reached, pending = set(), [name.lower()]
    while pending:
        current = pending.pop()
        if current in reached or current not in procedures:
            continue
        reached.add(current)
        pending.extend(Calls_Of(procedures[current], procedures))
    return reached


def Reached_By_Statement(code, procedures):
    """The procedures one statement can run, through the procedures it names."""
    reached = set()
    for word in re.findall(r"\b\w+\b", Without_Strings(code)):
        if word.lower() in procedures:
            reached |= Reached_From(word, procedures)
    return reached


def Statements_Matching(procedure, pattern):
    return [(index, where, code) for index, (where, code) in enumerate(procedure["body"])
            if re.search(pattern, Without_Strings(code))]


def Trapped_Before(procedure, index):
    """Whether an error handler (On Error GoTo label) is in force at statement index."""
    trapped = False
    for where, code in procedure["body"][:index]:
        if re.match(r"^On\s+Error\s+GoTo\s+0$", code):
            trapped = False
        elif re.match(r"^On\s+Error\s+GoTo\s+\w+$", code):
            trapped = True
    return trapped


def Procedure(procedures, name):
    if name.lower() not in procedures:
        Problem("vba", f"no procedure {name}")
        return None
    return procedures[name.lower()]


# ---- How the worksheet functions read their arguments ----------------------------------------

CUT_TO_USED = re.compile(r"^Set\s+(\w+)\s*=\s*Intersect\((\w+),\s*\2\.Worksheet\.UsedRange\)$")


def Check_Argument_Reading(procedures, functions, published):
    """Values leave a range only once its size is checked, and either through the used-range
    cut, the reader then dropping the empty rows and columns at the end, or whole, for the
    functions that spread; every worksheet function reaches the reader of its kind and no other,
    the scan for error values and the loader."""
    readers, whole_readers, error_scans = set(), set(), set()
    empty_tests = {key for key, procedure in procedures.items()
                   if Statements_Matching(procedure, r"\bIsEmpty\(")}
    for key, procedure in procedures.items():
        cut = None
        counted = set()
        first_read, dropped = None, False
        for index, (where, code) in enumerate(procedure["body"]):
            plain = Without_Strings(code)
            match = CUT_TO_USED.match(code)
            if match:
                cut = match.group(1)
            counted |= set(re.findall(r"\b(\w+)\.CountLarge\s*>", plain))
            if re.search(r"\bIsError\(", plain):
                error_scans.add(key)
            for read in re.finditer(r"(\w+)\.(Value2|Value|Formula|Text)\b", plain):
                name = read.group(1)
                if name not in counted:
                    Problem(where, f"{name}.{read.group(2)} is read before its size is checked "
                                   f"with {name}.CountLarge")
                elif name == cut:
                    readers.add(key)
                    first_read = index if first_read is None else first_read
                elif cut is None:
                    whole_readers.add(key)
                else:
                    Problem(where, f"{name}.{read.group(2)} is read without the cut to its "
                                   "sheet's used range (Set part = Intersect(range, "
                                   "range.Worksheet.UsedRange))")
            if first_read is not None and index > first_read:
                dropped = dropped or bool(empty_tests & Reached_By_Statement(code, procedures))
        if first_read is not None and not dropped:
            Problem(procedure["where"], f"{procedure['name']} reads a range's values but does not "
                                        "then drop the empty rows and columns at its end (IsEmpty)"
                                        ": the used range reaches as far as the sheet's longest "
                                        "column")
    if not readers:
        Problem("vba", "no procedure reads a range's values after the cut to the used range")
    if not error_scans:
        Problem("vba", "no procedure looks for error values (IsError) among the arguments")
    for function, (names, where) in sorted(functions.items()):
        reached = Reached_From(function, procedures)
        spreads = published.get(function, {}).get("spreads", False)
        own, other = (whole_readers, readers) if spreads else (readers, whole_readers)
        if names and not reached & own:
            Problem(where, f"{function} never reaches the reader that " +
                    ("reads a range whole" if spreads else "cuts a range to its used range"))
        if reached & other:
            Problem(where, f"{function} reaches the reader that " +
                    ("cuts a range to its used range: the function spreads over the whole range"
                     if spreads else "reads a range whole"))
        if names and not reached & error_scans:
            Problem(where, f"{function} never reaches the scan that passes an error value on")
        if "cellkits_load" not in reached:
            Problem(where, f"{function} never calls Cellkits_Load, which says why the DLLs "
                           "cannot be used")
    return whole_readers


def Without_Own_Name(procedure, code):
    """A statement of a procedure without the procedure's own name: there it is the result,
    not a call."""
    return re.sub(rf"\b{procedure['name']}\b", "", code, flags=re.I)


def Dll_Routines(modules):
    """The names of the routines the modules declare from the cellkits DLLs."""
    return {match.group(4).lower() for statements in modules.values() for _, code in statements
            for match in [DECLARE.match(code)] if match and match.group(5).lower() != "kernel32"}


def Calls_Dll(code, dll_routines):
    return bool(dll_routines & {word.lower() for word in
                                re.findall(r"\b\w+\b", Without_Strings(code))})


def Check_Spread_Shape(procedures, functions, published, whole_readers, dll_routines):
    """A function that spreads reads each argument once, outside the loop over the result's
    cells, calls the DLL only inside that one loop, and returns the loop's result in one
    statement after it."""
    for reader in sorted(whole_readers):
        reading = Loops_Of(procedures[reader]["body"])
        for index, line, _ in Statements_Matching(procedures[reader], r"\.Value2\b"):
            if reading[index]:
                Problem(line, f"{procedures[reader]['name']} reads Value2 in a loop: one access "
                              "per range is the rule")
    for function, (_, where) in sorted(functions.items()):
        if not published.get(function, {}).get("spreads", False):
            continue
        reached = Reached_From(function, procedures)
        loops = []
        for key in sorted(reached):
            body = procedures[key]["body"]
            enclosing = Loops_Of(body)
            for index, (_, code) in enumerate(body):
                runs = Reached_By_Statement(Without_Own_Name(procedures[key], code), procedures)
                if enclosing[index] and (Calls_Dll(code, dll_routines) or
                                         any(Calls_Dll(c, dll_routines)
                                             for r in runs for _, c in procedures[r]["body"])):
                    loops.append((key, min(enclosing[index])))
        loops = sorted(set(loops))
        if len(loops) != 1:
            Problem(where, f"{function} calls the DLL in {len(loops)} loops, not in one loop over "
                           "the result's cells")
            continue
        key, start = loops[0]
        body = procedures[key]["body"]
        enclosing = Loops_Of(body)
        inside = [index for index in range(len(body)) if start in enclosing[index]]
        name = procedures[key]["name"]
        inner = set().union(*(Reached_By_Statement(Without_Own_Name(procedures[key], body[i][1]),
                                                   procedures) for i in inside))
        for other in sorted(reached):
            for index, (line, code) in enumerate(procedures[other]["body"]):
                in_loop = other == key and index in inside
                if Calls_Dll(code, dll_routines) and not in_loop and other not in inner:
                    Problem(line, f"{function} calls the DLL outside its loop over the result's "
                                  "cells")
        for index in inside:
            if Reached_By_Statement(Without_Own_Name(procedures[key], body[index][1]),
                                    procedures) & whole_readers:
                Problem(body[index][0], f"{function} reads its arguments inside the loop over "
                                        "the result's cells: once each is the rule")
        assigned = [index for index, (_, code) in enumerate(body)
                    if re.match(rf"^{name}\s*=", code)]
        returned = [index for index in assigned
                    if re.match(rf"^{name}\s*=\s*Spread_Result\(", body[index][1])]
        if len(returned) != 1 or returned[0] < max(inside) or set(assigned) & set(inside):
            Problem(procedures[key]["where"], f"{name} does not return its loop's result once, "
                                              "after the loop (= Spread_Result(...))")


def Loops_Of(body):
    """For each statement of a body, the loops (For … Next, Do … Loop) it lies in, by the index
    of the statement that opens each."""
    loops, open_loops = [], []
    for index, (_, code) in enumerate(body):
        parts = Statements_Of(code)
        if any(re.match(r"^(Next|Loop)\b", part) for part in parts) and open_loops:
            open_loops.pop()
        loops.append(set(open_loops))
        if any(re.match(r"^(For|Do)\b", part) for part in parts):
            open_loops.append(index)
    return loops


def Check_Schedule_Count(procedures):
    """CKSCHEDULE refuses more periods than a sheet has rows before it allocates or computes."""
    schedule = Procedure(procedures, "CKSCHEDULE")
    if schedule is None:
        return
    limit = [index for index, _, _ in Statements_Matching(schedule, r"\bCK_SHEET_ROWS\b")]
    work = [index for index, _, _ in Statements_Matching(schedule,
                                                         r"^ReDim\b|\bAnnuity_Payout\b")]
    if not limit:
        Problem(schedule["where"], "CKSCHEDULE does not hold its count to CK_SHEET_ROWS")
    elif work and min(work) < min(limit):
        Problem(schedule["where"], "CKSCHEDULE allocates or computes before it holds its count to "
                                   "CK_SHEET_ROWS")


def Check_Sheet_Rows(modules):
    for name, statements in modules.items():
        for number, code in statements:
            match = re.match(r"^(?:Private\s+)?Const\s+CK_SHEET_ROWS\s+As\s+Long\s*=\s*(\d+)$",
                             code)
            if match and int(match.group(1)) != SHEET_ROWS:
                Problem(f"{name}:{number}", f"CK_SHEET_ROWS is {match.group(1)}; a sheet has "
                                            f"{SHEET_ROWS} rows")


# ---- The loader's messages and checks --------------------------------------------------------


def Check_Loader_Messages(procedures):
    load = Procedure(procedures, "Cellkits_Load")
    if load is None:
        return
    body = load["body"]
    mac_raise = (len(body) > 1 and re.match(r"^#If\s+Mac\s+Then$", body[0][1])
                 and body[1][1].startswith("Err.Raise CK_LOAD_ERROR,"))
    if not mac_raise:
        Problem(load["where"], "Cellkits_Load does not begin with #If Mac Then and an Err.Raise "
                               "CK_LOAD_ERROR saying the DLLs are Windows-only")
    elif "Windows-only" not in Literal_Text(body[1][1]):
        Problem(body[1][0], "the message for Office for Mac does not say the DLLs are "
                            "Windows-only")
    reached = Reached_From("Cellkits_Load", procedures)
    for routine in ("GetModuleHandleW", "GetModuleFileNameW", "FreeLibrary", "LoadLibraryW"):
        if not any(Statements_Matching(procedures[key], rf"\b{routine}\(|^{routine}\b")
                   for key in reached):
            Problem(load["where"], f"Cellkits_Load never calls {routine}, which its check "
                                   "for a DLL held from another folder needs")
    Check_Missing_Dependency_Message(procedures)


def Check_Missing_Dependency_Message(procedures):
    """The Case of ERROR_MOD_NOT_FOUND (126) says the file or a DLL it needs is missing."""
    for procedure in procedures.values():
        body = procedure["body"]
        for index, (where, code) in enumerate(body):
            if re.match(r"^Case\b.*\bERROR_MOD_NOT_FOUND\b", code):
                text = ""
                for _, following in body[index + 1:]:
                    if re.match(r"^(Case\b|End\s+Select$)", following):
                        break
                    text += Literal_Text(following)
                if MISSING_DEPENDENCY_TEXT not in text:
                    Problem(where, f"the message for error 126 does not say "
                                   f"\"{MISSING_DEPENDENCY_TEXT}\"")
                return
    Problem("vba", "no Case ERROR_MOD_NOT_FOUND in the loader's messages")


def Check_Constants(modules):
    for name, statements in modules.items():
        for number, code in statements:
            match = re.match(r"^(?:Private\s+)?Const\s+ERROR_MOD_NOT_FOUND\s+As\s+Long\s*=\s*"
                             r"(\d+)$", code)
            if match and match.group(1) != "126":
                Problem(f"{name}:{number}", "ERROR_MOD_NOT_FOUND is 126")


# ---- Cellkits_Register -----------------------------------------------------------------------


def Check_Register(procedures):
    register = Procedure(procedures, "Cellkits_Register")
    if register is None:
        return
    body = register["body"]
    for where, code in body:
        plain = Without_Strings(code)
        if (re.search(r"\b(Exit\s+Sub|Stop|Err\.Raise)\b", plain)
                or re.match(r"^(End|On\s+Error\s+GoTo\s+0)$", code)):
            Problem(where, f"'{code}' in Cellkits_Register: it must always run to its end")
    reached = Reached_From("Cellkits_Register", procedures)

    for key in reached:
        procedure = procedures[key]
        for index, where, code in Statements_Matching(procedure, r"\bApplication\.MacroOptions\b"):
            if not Trapped_Before(procedure, index):
                Problem(where, "MacroOptions without an error handler: one refused description "
                               "would stop Cellkits_Register")
        if key == "cellkits_load":
            continue
        for index, where, code in Statements_Matching(procedure, r"\bCellkits_Load\b"):
            if not Trapped_Before(procedure, index):
                Problem(where, "Cellkits_Load without an error handler in Cellkits_Register's "
                               "DLL check")

    describes = [index for index, _, _ in Statements_Matching(register, r"^Describe\b")]
    loads = [index for index, (_, code) in enumerate(body)
             if not code.startswith("Describe ")
             and "cellkits_load" in Reached_By_Statement(code, procedures)]
    if not loads:
        Problem(register["where"], "Cellkits_Register never checks that the DLLs load")
    elif describes and min(loads) < max(describes):
        Problem(register["where"], "Cellkits_Register checks the DLLs before it has described "
                                   "every function")

    boxes = [(key, where) for key in reached
             for _, where, _ in Statements_Matching(procedures[key], r"\bMsgBox\b")]
    if len(boxes) != 1:
        Problem(register["where"], f"Cellkits_Register can show {len(boxes)} message boxes; it "
                                   "shows one at the end")

    saved = [(index, match.group(1)) for index, (_, code) in enumerate(body)
             for match in [re.match(r"^(\w+)\s*=\s*ThisWorkbook\.Saved$", code)] if match]
    if not saved or (describes and saved[0][0] > min(describes)):
        Problem(register["where"], "Cellkits_Register does not note ThisWorkbook.Saved before it "
                                   "describes the functions")
        return
    variable = saved[0][1]
    marks = {key for key in reached
             if Statements_Matching(procedures[key], r"^ThisWorkbook\.Saved\s*=\s*True$")}
    guarded = [code for _, code in body
               if re.match(rf"^If\s+{variable}\s+Then\b", code)
               and marks & Reached_By_Statement(code, procedures)]
    if not guarded:
        Problem(register["where"], f"Cellkits_Register does not mark a workbook that was saved "
                                   f"(If {variable} Then …) as saved again")


def main():
    source_dir = sys.argv[1]
    published = Read_Published_Functions(source_dir)
    modules = {}
    for path in sorted(glob.glob(os.path.join(source_dir, "hosts", "vba", "*.bas"))):
        name = os.path.basename(path)
        modules[name] = Logical_Lines(name, Read_Module(path))
        Check_Blocks(name, modules[name])
    if not modules:
        Problem("vba", "no module")
    Check_Kernel32_Declares(modules)
    functions = Check_Worksheet_Functions(modules, published)
    procedures = Procedures_Of(modules)
    whole_readers = Check_Argument_Reading(procedures, functions, published)
    Check_Spread_Shape(procedures, functions, published, whole_readers, Dll_Routines(modules))
    Check_Schedule_Count(procedures)
    Check_Sheet_Rows(modules)
    Check_Loader_Messages(procedures)
    Check_Constants(modules)
    Check_Register(procedures)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problems in the VBA modules")
        return 1
    print(f"{len(modules)} modules, {len(functions)} worksheet functions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
