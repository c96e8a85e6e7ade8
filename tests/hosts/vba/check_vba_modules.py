#!/usr/bin/python3
"""Checks the VBA standard modules of hosts/vba/ against the libraries they call.

The modules are read as the VBA editor imports them (CRLF line ends, "Attribute VB_Name" first,
plain ASCII so that no code page can change a character), and their blocks must close. Then:

- Declares: every export listed in a library's exports.txt has exactly one Declare naming
  "<library>.dll" in the VBA7 branch (with PtrSafe) and one in the branch for older Office
  (without), the two alike; no Declare names an export that is not listed. Each parameter's
  passing and type follow from the library's header: a double is ByVal As Double, a 32-bit
  count ByVal As Long, a pointer to doubles ByRef As Double, a pointer to 32-bit integers ByRef
  As Long; a double result makes a Function As Double, none a Sub. Parameter names match the
  header's, in order. A VBA name that differs from the export's needs Alias "<export>"; an
  Alias equal to the name is allowed.
- The loader's list of DLLs is exactly the ten libraries.
- The worksheet functions are exactly the published list, with its argument names, and each is
  described once for the Insert Function dialog, one argument description per argument, in
  texts Excel accepts (at most 255 characters). The README.txt of the Windows zip shows each
  with an example.

usage: check_vba_modules.py SOURCE_DIR
"""

import glob
import os
import re
import sys

from export_list import Read_Export_List

# The published worksheet functions and their arguments, in order: the same list the Calc
# extension builds.
WORKSHEET_FUNCTIONS = {
    "CKSOLVE": ["system"],
    "CKSOLVE_MATRIX": ["system"],
    "CKROW_TOTALS": ["table"],
    "CKCOLUMN_MEANS": ["table"],
    "CKADD": ["a", "b"],
    "CKMEAN": ["x"],
    "CKSTAGED_SUM": ["a", "b"],
    "CKSTAGED_MEAN": ["a", "b"],
    "CKMIXED_SUM": ["k", "x"],
    "CKMIXED_MEAN": ["k", "x"],
    "CKPAYMENT": ["target", "rate", "periods"],
    "CKSCHEDULE": ["rate", "periods", "payment"],
    "CKENTHALPY_WATER_LIQUID": ["T"],
    "CKENTHALPY_WATER_VAPOUR": ["T"],
    "CKENTHALPY_ETHANOL_LIQUID": ["T"],
    "CKENTHALPY_ETHANOL_VAPOUR": ["T"],
    "CKPOWER": ["x", "y"],
}
CATEGORY = "cellkits"
EXCEL_TEXT_LIMIT = 255
VBA_LINE_LIMIT = 1023
VBA_CONTINUATION_LIMIT = 24

# C parameter types of the headers, and how a Declare passes each.
C_KINDS = {
    "double": ("ByVal", "Double"),
    "int32_t": ("ByVal", "Long"),
    "double*": ("ByRef", "Double"),
    "int32_t*": ("ByRef", "Long"),
}
C_RESULTS = {"double": ("Function", "Double"), "void": ("Sub", None)}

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


def Declares_Of(name, statements):
    """Declares by branch: {"VBA7": [...], "older": [...]} from the #If VBA7 blocks."""
    branches = {"VBA7": [], "older": []}
    conditions = []  # one entry per open #If: "VBA7", "older" or None for another condition
    for number, code in statements:
        if re.match(r"^#If\s+VBA7\s+Then$", code):
            conditions.append("VBA7")
            continue
        if re.match(r"^#If\b", code):
            conditions.append(None)
            continue
        if code == "#Else":
            if conditions and conditions[-1] == "VBA7":
                conditions[-1] = "older"
            continue
        if code == "#End If":
            if conditions:
                conditions.pop()
            continue
        if not re.search(r"\bDeclare\b", code):
            continue
        where = f"{name}:{number}"
        match = DECLARE.match(code)
        if not match:
            Problem(where, f"cannot read the Declare '{code}'")
            continue
        branch = next((c for c in reversed(conditions) if c), None)
        if branch is None:
            Problem(where, "a Declare outside #If VBA7 Then … #Else … #End If")
            continue
        if bool(match.group(2)) != (branch == "VBA7"):
            Problem(where, "PtrSafe belongs in the VBA7 branch and only there")
        parameters = []
        text = match.group(7).strip()
        for piece in (p.strip() for p in text.split(",")) if text else []:
            parameter = PARAMETER.match(piece)
            if not parameter:
                Problem(where, f"parameter '{piece}' is not 'ByVal|ByRef <name> As <type>'")
                continue
            parameters.append(parameter.groups())
        branches[branch].append({
            "where": where,
            "kind": match.group(3),
            "name": match.group(4),
            "lib": match.group(5),
            "alias": match.group(6),
            "parameters": parameters,
            "result": match.group(8),
        })
    return branches


def Read_Header(path):
    """{export: (result type, [(C type, parameter name), …])} of a library's header."""
    text = re.sub(r"/\*.*?\*/|//[^\n]*", "", open(path, encoding="utf-8").read(), flags=re.S)
    exports = {}
    for result, name, parameters in re.findall(
            r"CK_API\s+(\w+)\s+CK_CALL\s+(\w+)\s*\(([^)]*)\)\s*;", text):
        listed = []
        for piece in (p.strip() for p in parameters.split(",")):
            if not piece or piece == "void":
                continue
            parameter = re.match(r"^(.*?)(\w+)$", piece)
            c_type = re.sub(r"\bconst\b|\bstd::", "", parameter.group(1)).replace(" ", "")
            listed.append((c_type, parameter.group(2)))
        exports[name] = (result, listed)
    return exports


def Check_Declare(declare, library, export, header):
    where = f"{declare['where']} ({library}.dll {export})"
    if export not in header:
        Problem(where, f"libraries/{library}/{library}.h does not declare {export}")
        return
    result, c_parameters = header[export]
    if result not in C_RESULTS:
        Problem(where, f"the header's result type {result} has no VBA form")
    elif (declare["kind"], declare["result"]) != C_RESULTS[result]:
        kind, vba_result = C_RESULTS[result]
        wanted = f"Function … As {vba_result}" if vba_result else "Sub"
        Problem(where, f"the header returns {result}: it must be a {wanted}")
    if len(declare["parameters"]) != len(c_parameters):
        Problem(where, f"{len(declare['parameters'])} parameters; the header has "
                       f"{len(c_parameters)}")
        return
    for (passing, name, vba_type), (c_type, c_name) in zip(declare["parameters"], c_parameters):
        if c_type not in C_KINDS:
            Problem(where, f"the header's parameter type {c_type} {c_name} has no VBA form")
        elif (passing, vba_type) != C_KINDS[c_type]:
            wanted = " As ".join(C_KINDS[c_type])
            Problem(where, f"{passing} {name} As {vba_type}: the header's {c_type} {c_name} "
                           f"is passed {wanted}")
        if name.lower() != c_name.lower():
            Problem(where, f"parameter {name} is {c_name} in the header")


def Check_Declares(modules, libraries, source_dir):
    by_branch = {"VBA7": [], "older": []}
    for name, statements in modules.items():
        for branch, declares in Declares_Of(name, statements).items():
            by_branch[branch].extend(declares)

    signatures = {}
    for branch, declares in by_branch.items():
        seen_names, found = {}, {}
        for declare in declares:
            lib = declare["lib"].lower()
            if declare["name"].lower() in seen_names:
                Problem(declare["where"], f"{declare['name']} is declared twice in the {branch} "
                                          "branch; give one an Alias")
            seen_names[declare["name"].lower()] = declare
            if lib == "kernel32":
                signatures.setdefault(branch, {})[("kernel32", declare["name"])] = None
                continue
            library = lib[:-4] if lib.endswith(".dll") else lib
            if library not in libraries or not lib.endswith(".dll"):
                Problem(declare["where"], f'Lib "{declare["lib"]}" is none of the cellkits '
                                          'libraries (name it "<library>.dll")')
                continue
            # An Alias equal to the name is allowed: the editor changes the case of a name
            # throughout a project to match its latest spelling, but never a string's.
            export = declare["alias"] or declare["name"]
            if export not in libraries[library]:
                Problem(declare["where"], f"{library} exports no {export} "
                                          f"(libraries/{library}/exports.txt)")
                continue
            if (library, export) in found:
                Problem(declare["where"], f"{library} {export} is declared twice in the "
                                          f"{branch} branch")
            found[(library, export)] = declare
            header = Read_Header(os.path.join(source_dir, "libraries", library, library + ".h"))
            Check_Declare(declare, library, export, header)
            signatures.setdefault(branch, {})[(library, export)] = (
                declare["kind"], declare["name"], declare["parameters"], declare["result"])
        for library, exports in libraries.items():
            for export in exports:
                if (library, export) not in found:
                    Problem("vba", f"no Declare in the {branch} branch for {library}.dll "
                                   f"{export}")
    vba7, older = signatures.get("VBA7", {}), signatures.get("older", {})
    for key in sorted(set(vba7) | set(older)):
        if key[0] != "kernel32" and vba7.get(key) != older.get(key):
            Problem("vba", f"{key[0]} {key[1]} is declared differently in the two branches")
        if key not in vba7 or key not in older:
            Problem("vba", f"{key[0]} {key[1]} is declared in one branch only")
    return sum(len(declares) for declares in by_branch.values())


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


def Check_Loader(modules, libraries):
    for name, statements in modules.items():
        for number, code in statements:
            match = re.match(r"^(?:Private\s+|Public\s+)?Const\s+CK_LIBRARIES\s+As\s+String\s*="
                             r"\s*(.*)$", code)
            if match:
                listed = String_Value(match.group(1), {}).split()
                if sorted(listed) != sorted(libraries):
                    Problem(f"{name}:{number}", f"the loader loads {sorted(listed)}, not the "
                                                f"libraries {sorted(libraries)}")
                return
    Problem("vba", "no module has the loader's list CK_LIBRARIES")


def Check_Worksheet_Functions(modules):
    functions, descriptions, category = {}, {}, None
    for name, statements in modules.items():
        variables = {}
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
            match = re.match(r"^(\w+)\s*=\s*(.*)$", code)
            if match and not code.startswith(("Describe", "If", "Set")):
                try:
                    variables[match.group(1)] = String_Value(match.group(2), variables)
                except ValueError:
                    pass
            if code.startswith("Describe "):
                Read_Description(code[len("Describe "):], variables, where, descriptions)
    if category != CATEGORY:
        Problem("vba", f"the functions' category is {category!r}, not {CATEGORY!r}")
    for function in sorted(set(functions) | set(WORKSHEET_FUNCTIONS)):
        if function not in functions:
            Problem("vba", f"no worksheet function {function}")
            continue
        names, where = functions[function]
        if function not in WORKSHEET_FUNCTIONS:
            Problem(where, f"{function} is not one of the published worksheet functions")
            continue
        if names != WORKSHEET_FUNCTIONS[function]:
            Problem(where, f"{function}({', '.join(names)}): the published arguments are "
                           f"({', '.join(WORKSHEET_FUNCTIONS[function])})")
        if function not in descriptions:
            Problem(where, f"{function} is not described for the Insert Function dialog")
        elif descriptions[function] != len(names):
            Problem(where, f"{function} has {len(names)} arguments and "
                           f"{descriptions[function]} argument descriptions")
    return len(functions)


def Read_Description(arguments, variables, where, descriptions):
    parts = Split_Top_Level(arguments, ",")
    if len(parts) != 3:
        Problem(where, "Describe takes the function, its description and Array(…) of argument "
                       "descriptions")
        return
    try:
        function = String_Value(parts[0], variables)
        texts = [String_Value(parts[1], variables)]
        listed = re.match(r"^\s*Array\((.*)\)\s*$", parts[2])
        if not listed:
            raise ValueError("the argument descriptions are no Array(…)")
        argument_texts = [String_Value(p, variables) for p in Split_Top_Level(listed.group(1), ",")]
    except ValueError as error:
        Problem(where, str(error))
        return
    for text in texts + argument_texts:
        if not 0 < len(text) <= EXCEL_TEXT_LIMIT:
            Problem(where, f"a description of {len(text)} characters; Excel takes 1 to "
                           f"{EXCEL_TEXT_LIMIT}")
    if function in descriptions:
        Problem(where, f"{function} is described twice")
    descriptions[function] = len(argument_texts)


def Check_User_Readme(source_dir):
    text = open(os.path.join(source_dir, "hosts", "vba", "README.txt"), encoding="ascii").read()
    for function in WORKSHEET_FUNCTIONS:
        if f"={function}(" not in text:
            Problem("hosts/vba/README.txt", f"no example of {function}")


def main():
    source_dir = sys.argv[1]
    libraries = {}
    for list_file in sorted(glob.glob(os.path.join(source_dir, "libraries", "*", "exports.txt"))):
        libraries[os.path.basename(os.path.dirname(list_file))] = Read_Export_List(list_file)
    modules = {}
    for path in sorted(glob.glob(os.path.join(source_dir, "hosts", "vba", "*.bas"))):
        name = os.path.basename(path)
        modules[name] = Logical_Lines(name, Read_Module(path))
        Check_Blocks(name, modules[name])
    if not modules:
        Problem("vba", "no module")
    declares = Check_Declares(modules, libraries, source_dir)
    Check_Loader(modules, libraries)
    functions = Check_Worksheet_Functions(modules)
    Check_User_Readme(source_dir)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problems in the VBA modules")
        return 1
    exports = sum(len(names) for names in libraries.values())
    print(f"{len(modules)} modules: {declares} Declares for the {exports} exports of "
          f"{len(libraries)} libraries in both branches, {functions} worksheet functions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
