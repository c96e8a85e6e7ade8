# The VBA modules' own code run from cells: a copy of hosts/vba/*.bas, bridged over the gaps
# of LibreOffice Basic's VBA mode (the changes are listed below, each with its reason), goes into
# a Calc document with the sheet cases below; the document is saved as .ods and opened again with
# macros allowed (only then do cells call a document's Basic functions), recalculated in one
# headless office, and every result cell compared with what the worksheet function must give:
# numbers bit for bit with the same routine called directly on the built shared objects, error
# values by name. The shipped modules are never changed.
#
# The libraries are reached through the same routines: each Declare becomes a Basic stand-in of
# its name that hands the same arguments, and the memory a Declare would hand over, to
# native_calls.py in the office's process, which calls that export of the shared object the
# loader's LoadLibraryW stand-in mapped under the DLL's file name (win64/ beside the workbook, as
# the cellkits zip unpacks), as Windows binds a Declare. A second workbook, without the DLLs
# beside it, shows #VALUE! and the loader's message naming the file and the folder.
#
# The example of every function in hosts/worksheet_functions.json, which the packages' READMEs
# and docs/functions.md print, is computed too, over the list's example cells on a sheet of its
# own, and must show the list's result to the 15 significant digits the list gives.
#
# Then each of FAULTS, a mistake a developer could make in the worksheet functions' code, is
# made in a copy of its own, run the same way in the same office, and must change the result
# of the case it names.
#
# Run with the Python that Debian's python3-uno belongs to, with the office's Python script
# provider (Debian: libreoffice-script-provider-python):
#   /usr/bin/python3 vba_modules_run_test.py SOURCE_DIR LIBRARY_DIR WORK_DIR

import ctypes
import glob
import json
import math
import os
import re
import shutil
import sys

import uno

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "calc"))
from calc_office import Office, Property  # noqa: E402
from check_vba_modules import DECLARE, PARAMETER, Logical_Lines, Read_Module  # noqa: E402

# The conditional-compilation constants of 64-bit Office for Windows, the branch the modules
# are run in.
WINDOWS_64 = {"VBA7": True, "Win64": True, "Mac": False}

# What Cellkits_Register and only it uses: it describes the functions to Excel's Insert Function
# dialog (Application.MacroOptions, which the office lacks) and keeps its report in a Type whose
# array members it ReDims, which LibreOffice Basic does not compile. Its texts are generated and
# its shape checked by check_vba_modules.py; here it is left out of the copy.
REGISTRATION = ("Cellkits_Register", "Describe", "Hold_Back", "Report_Registration",
                "Mark_Saved", "Load_Problem", "Registration_Report")

# The error values of Excel as VBA's CVErr numbers them (xlErrNA, …): a CVErr result shows in a
# LibreOffice cell as the text "Error <number>".
EXCEL_ERRORS = {2000: "#NULL!", 2007: "#DIV/0!", 2015: "#VALUE!", 2023: "#REF!",
                2029: "#NAME?", 2036: "#NUM!", 2042: "#N/A"}

# (what the change breaks, text of cellkits_functions.bas replaced (its first occurrence),
# replacement, the case whose result it must change). Texts use the modules' line ends.
FAULTS = [
    ("an error value in CKMEAN's argument answered #VALUE!",
     "        CKMEAN = failure\r\n", "        CKMEAN = CVErr(xlErrValue)\r\n",
     "=CKMEAN(L1:L2)"),
    ("every row of a one-column range taken for empty",
     "For j = block.first_column To block.first_column + block.column_count - 1\r\n"
     "        If Not IsEmpty(values(i, j))",
     "For j = block.first_column To block.first_column + block.column_count - 2\r\n"
     "        If Not IsEmpty(values(i, j))",
     "=CKMEAN(H3)"),
    ("a range's form checked while it is read",
     "    Drop_Empty_End argument, block\r\n",
     "    Drop_Empty_End argument, block\r\n"
     "    If Not Has_Form(block, ONE_LINE) Then block.row_count = 0\r\n",
     "=CKSOLVE(P1:Q2)"),
    ("the first series' form checked before the second's errors",
     "    If Error_Found(b, block_b, failure) Then Exit Function\r\n",
     "    If Not Has_Form(block_a, ONE_LINE) Then Exit Function\r\n"
     "    If Error_Found(b, block_b, failure) Then Exit Function\r\n",
     "=CKADD(F1:G2;L2)"),
    ("each cell's form checked before the next cell's errors",
     "    Next k\r\n    For k = LBound(arguments) To UBound(arguments)\r\n"
     "        If Error_Found(arguments(k), blocks(k), failure) Then Exit Function\r\n",
     "    Next k\r\n    For k = LBound(arguments) To UBound(arguments)\r\n"
     "        If Error_Found(arguments(k), blocks(k), failure) Then Exit Function\r\n"
     "        If Not Has_Form(blocks(k), ONE_CELL) Then Exit Function\r\n",
     "=CKSCHEDULE(H1:H2;L2;100)"),
    ("a payment's count held to more than 32 bits",
     "CK_MOST_PERIODS As Double = 2147483647#", "CK_MOST_PERIODS As Double = 4294967295#",
     "=CKPAYMENT(200000;0.01;2147483648)"),
    ("a payment's count taken as any 32-bit whole number",
     "ElseIf Count_Value(values(2), CK_MOST_PERIODS, n, result(r, c)) Then",
     "ElseIf Whole_Long_In(values(2), n) Then",
     "=CKPAYMENT(200000;0.01;-12)"),
    ("a count beyond the most a function takes answered #VALUE!",
     "    ElseIf x < 1 Or x > most Then\r\n        failure = CVErr(xlErrNum)\r\n",
     "    ElseIf x < 1 Or x > most Then\r\n        failure = CVErr(xlErrValue)\r\n",
     "=CKSCHEDULE(0.01;1048577;100)"),
]

# The Basic half of the bridge, a module of its own in the document.
BRIDGE_MODULE = """Option VBASupport 1
Option Explicit

' The error that the last LoadLibraryW stand-in left, for Err.LastDllError.
Private last_dll_error As Long

' Calls export of library (a DLL's file name, or kernel32) in the office's process with the
' arguments, each of the kind named by its letter in kinds (after the result's): the result,
' then each argument's memory after the call, then the last DLL error.
Public Function Ck_Call(ByVal library As String, ByVal export As String, _
                        ByVal kinds As String, ByVal arguments As Variant) As Variant
    Dim answer As Variant
    answer = Ck_Invoke("Call_Routine", Array(library, export, kinds, arguments))
    last_dll_error = answer(UBound(answer))
    Ck_Call = answer
End Function

' Calls routine of native_calls.py, in the office profile's Python scripts.
Private Function Ck_Invoke(ByVal routine As String, ByVal arguments As Variant) As Variant
    Dim factory As Variant, provider As Variant, script As Variant
    Dim out_positions() As Variant, out_values() As Variant
    factory = createUnoService("com.sun.star.script.provider.MasterScriptProviderFactory")
    provider = factory.createScriptProvider("")
    script = provider.getScript("vnd.sun.star.script:native_calls.py$" & routine & _
                                "?language=Python&location=user")
    Ck_Invoke = script.invoke(arguments, out_positions, out_values)
End Function

' Why Cellkits_Load cannot load the DLLs (its error's description), or "" when it can.
Public Function Ck_Load_Problem() As String
    On Error GoTo not_loaded
    Cellkits_Load
    Exit Function
not_loaded:
    Ck_Load_Problem = Err.Number & ": " & Err.Description
End Function

' True, once the modules of the library have compiled.
Public Function Ck_Compiled() As Boolean
    Ck_Compiled = True
End Function

Public Function Ck_Last_Dll_Error() As Long
    Ck_Last_Dll_Error = last_dll_error
End Function

' One word of the bits of x (0 the low, 1 the high), as LSet of a Double onto two Longs gives it.
Public Function Ck_Double_Word(ByVal x As Double, ByVal which As Long) As Long
    Dim words As Variant
    words = Ck_Invoke("Double_Words", Array(x))
    Ck_Double_Word = words(which)
End Function

' target = value, where the office would not: for an array element given a value read through
' itself, and for a Variant that holds an object (a range), to which the office's assignment
' would give the object's default property the value instead.
Public Sub Ck_Let(ByRef target As Variant, ByVal value As Variant)
    If IsObject(target) Then Set target = Nothing
    target = value
End Sub

' The object a Variant holds.
Public Function Ck_Object(ByVal holder As Variant) As Object
    Set Ck_Object = holder
End Function

' What a Declare hands over for an argument passed ByRef: for values(at), the elements from that
' one to the end of the array in the order VBA stores them (column by column); for a plain
' variable (at Empty), that variable alone.
Public Function Ck_Memory(ByRef values As Variant, ByVal at As Variant) As Variant
    Dim memory() As Variant
    Dim k As Long, first As Long
    If IsEmpty(at) Then
        Ck_Memory = Array(values)
        Exit Function
    End If
    first = Ck_Offset(values, at)
    ReDim memory(0 To Ck_Size(values) - first - 1)
    For k = 0 To UBound(memory)
        memory(k) = Ck_Get(values, first + k)
    Next k
    Ck_Memory = memory
End Function

' The memory after the call, back where Ck_Memory took it from.
Public Sub Ck_Store(ByRef values As Variant, ByVal at As Variant, ByVal memory As Variant)
    Dim k As Long, first As Long
    If IsEmpty(at) Then
        values = memory(0)
        Exit Sub
    End If
    first = Ck_Offset(values, at)
    For k = 0 To UBound(memory)
        Ck_Put values, first + k, memory(k)
    Next k
End Sub

' The length of an array's first dimension when it has a second, else 0.
Private Function Ck_Column_Length(ByRef values As Variant) As Long
    Dim second As Long
    On Error GoTo one_dimension
    second = UBound(values, 2)
    Ck_Column_Length = UBound(values, 1) - LBound(values, 1) + 1
one_dimension:
End Function

Private Function Ck_Size(ByRef values As Variant) As Long
    If Ck_Column_Length(values) = 0 Then
        Ck_Size = UBound(values) - LBound(values) + 1
    Else
        Ck_Size = Ck_Column_Length(values) * (UBound(values, 2) - LBound(values, 2) + 1)
    End If
End Function

Private Function Ck_Offset(ByRef values As Variant, ByVal at As Variant) As Long
    If Ck_Column_Length(values) = 0 Then
        Ck_Offset = at(0) - LBound(values)
    Else
        Ck_Offset = at(0) - LBound(values, 1) + (at(1) - LBound(values, 2)) * _
            Ck_Column_Length(values)
    End If
End Function

Private Function Ck_Get(ByRef values As Variant, ByVal k As Long) As Variant
    Dim rows As Long
    rows = Ck_Column_Length(values)
    If rows = 0 Then
        Ck_Get = values(LBound(values) + k)
    Else
        Ck_Get = values(LBound(values, 1) + k Mod rows, LBound(values, 2) + k \\ rows)
    End If
End Function

Private Sub Ck_Put(ByRef values As Variant, ByVal k As Long, ByVal x As Variant)
    Dim rows As Long
    rows = Ck_Column_Length(values)
    If rows = 0 Then
        values(LBound(values) + k) = x
    Else
        values(LBound(values, 1) + k Mod rows, LBound(values, 2) + k \\ rows) = x
    End If
End Sub

' A range's values as Excel's Value2 gives them: one cell's value, or a (1 To rows, 1 To
' columns) array; an empty cell Empty, text (a formula's too) a String, a number a Double, an
' error value the CVErr of Excel's number for it.
Public Function Ck_Value2(ByVal part As Object) As Variant
    Dim cells As Variant
    Dim values() As Variant
    Dim i As Long, j As Long
    cells = ThisComponent.Sheets.getByName(part.Worksheet.Name).getCellRangeByPosition( _
        part.Column - 1, part.Row - 1, part.Column + part.Columns.Count - 2, _
        part.Row + part.Rows.Count - 2)
    If part.Rows.Count = 1 And part.Columns.Count = 1 Then
        Ck_Value2 = Ck_Cell_Value(cells.getCellByPosition(0, 0))
        Exit Function
    End If
    ReDim values(1 To part.Rows.Count, 1 To part.Columns.Count)
    For i = 1 To part.Rows.Count
        For j = 1 To part.Columns.Count
            values(i, j) = Ck_Cell_Value(cells.getCellByPosition(j - 1, i - 1))
        Next j
    Next i
    Ck_Value2 = values
End Function

Private Function Ck_Cell_Value(ByVal cell As Variant) As Variant
    If cell.getError() <> 0 Then
        Ck_Cell_Value = CVErr(Ck_Excel_Error(cell.getError()))
    ElseIf cell.Type = com.sun.star.table.CellContentType.EMPTY Then
        Ck_Cell_Value = Empty
    ElseIf cell.Type = com.sun.star.table.CellContentType.TEXT Then
        Ck_Cell_Value = cell.getString()
    ElseIf cell.Type = com.sun.star.table.CellContentType.FORMULA And _
           cell.FormulaResultType2 = com.sun.star.sheet.FormulaResult.STRING Then
        Ck_Cell_Value = cell.getString()
    Else
        Ck_Cell_Value = cell.getValue()
    End If
End Function

' Excel's error number for a Calc error code; the codes Excel has no name for are #VALUE!.
Private Function Ck_Excel_Error(ByVal code As Long) As Long
    Select Case code
    Case 521: Ck_Excel_Error = 2000
    Case 532: Ck_Excel_Error = 2007
    Case 524: Ck_Excel_Error = 2023
    Case 525: Ck_Excel_Error = 2029
    Case 503: Ck_Excel_Error = 2036
    Case 32767: Ck_Excel_Error = 2042
    Case Else: Ck_Excel_Error = 2015
    End Select
End Function
"""

# ---- The bridge: the changes made to the copy ---------------------------------------------
#
# 1. "Attribute VB_Name" is dropped and "Option VBASupport 1" put first: the module's name is
#    given as the document's library takes it in, and VBA mode is what runs VBA's semantics.
# 2. #If / #Else / #End If are resolved for 64-bit Office for Windows (WINDOWS_64): LibreOffice
#    compiles and runs every branch, and does not compile Declare PtrSafe.
# 3. Each Declare becomes a Basic stand-in of the same name and visibility (Declare is not
#    executed on Linux, error 73). A parameter passed ByRef As Double or As Long (the DLL
#    reads and writes the memory from that element on) becomes two, the array and the
#    element's indices, and every call passes "M, Array(1, 1)" where it passed "M(1, 1)" (a
#    plain variable: "mean, Empty"): a Basic procedure cannot reach an array through one
#    element passed ByRef. LongPtr, the loader's handles and string addresses, becomes Variant,
#    and StrPtr(s) is s itself: Basic has neither. Of the loader's calls into kernel32,
#    native_calls.py does LoadLibraryW (a path's "\" read as "/") and GetModuleHandleW;
#    FreeLibrary and GetModuleFileNameW, which run only for a DLL of the same name that another
#    workbook loaded from another folder, it does not: that case is workbook_loading_test's
#    (on Windows) and the static check's.
# 4. range.Value2 is Ck_Value2(range): the office has no Value2, and its Value gives an error
#    cell as a number, so that no error value would ever reach the module.
# 5. CountLarge is Count, which the office has, and no sheet here has 2^31 cells.
# 6. vbObjectError, which the office lacks, is its value, &H80040000.
# 7. Err.LastDllError, which the office lacks, is what the last LoadLibraryW stand-in left.
# 8. "LSet words = bits" (a Type onto another, which the office does not compile) sets the two
#    words from the bits of bits.x.
# 9. Cellkits_Register and what only it uses (REGISTRATION) are left out: the office has no
#    MacroOptions and no Insert Function dialog to describe the functions to, and does not
#    compile a ReDim of a Type's array member. Its texts are generated (generate_lists.py) and
#    its always running to the end is check_vba_modules.py's.
# 10. "a(k) = a(k)(i, j)", an array element given a value read through itself, and
#     "argument = …Value2…", a range argument replaced by its values, are "Ck_Let target,
#     value": the office leaves such an element as it was, and assigns a value to a Variant
#     holding a range by writing it into the range's cells.
# 11. "argument.member", where argument is a parameter passed ByRef As Variant, is
#     "Ck_Object(argument).member": once such a parameter is used with a member, the office
#     makes it a copy, so that the caller never sees what the procedure then assigns to it
#     (the range's values, change 10).
#
# Two gaps are the test's to read around, not the copy's: a CVErr returned to a cell shows as the
# text "Error <number>" (EXCEL_ERRORS names it), and cells call a document's Basic functions only
# once it is saved as .ods and opened again with macros allowed (Computed_Workbook does so).


def Resolve_Conditionals(statements):
    """Change 2: only the statements of the branches 64-bit Office for Windows compiles."""
    kept, taking = [], [True]
    for code in statements:
        match = re.match(r"^#If\s+(\w+)\s+Then$", code)
        if match:
            taking.append(taking[-1] and WINDOWS_64[match.group(1)])
        elif code == "#Else":
            taking[-1] = not taking[-1] and taking[-2]
        elif code == "#End If":
            taking.pop()
        elif taking[-1]:
            kept.append(code)
    return kept


def Without_Registration(statements):
    """Change 9: the statements outside the procedures and Type of REGISTRATION."""
    kept, skipping = [], None
    for code in statements:
        opening = re.match(r"^(?:Public\s+|Private\s+)?(Sub|Function|Type)\s+(\w+)", code)
        if skipping is None and opening and opening.group(2) in REGISTRATION:
            skipping = "End " + opening.group(1)
        elif skipping is not None:
            if code == skipping:
                skipping = None
        else:
            kept.append(code)
    return kept


def Declares_Of(statements):
    """{name: (visibility, kind, library, alias, [(passing, name, type)], result)}."""
    declares = {}
    for code in statements:
        match = DECLARE.match(code)
        if match:
            parameters = [PARAMETER.match(piece.strip()).groups()
                          for piece in match.group(7).split(",") if piece.strip()]
            declares[match.group(4)] = (match.group(1) or "Public", match.group(3),
                                        match.group(5), match.group(6), parameters,
                                        match.group(8))
    return declares


def Kind_Of(passing, vba_type):
    """The letter native_calls.py knows a parameter by: d, i a Double, a Long by value; D, I by
    reference; s a handle or a string, which only the loader's calls into kernel32 take."""
    if vba_type == "LongPtr":
        return "s"
    letter = {"Double": "d", "Long": "i"}[vba_type]
    return letter.upper() if passing == "ByRef" else letter


def Basic_Type(vba_type):
    """LongPtr, which Basic lacks, as Variant (change 3)."""
    return "Variant" if vba_type == "LongPtr" else vba_type


def Stand_In(name, declare):
    """Change 3: the Basic procedure that takes a Declare's place."""
    visibility, kind, library, alias, parameters, result = declare
    listed, passed, stores = [], [], []
    for passing, parameter, vba_type in parameters:
        if passing == "ByRef":
            listed += [f"ByRef {parameter} As Variant", f"ByVal {parameter}_at As Variant"]
            passed.append(f"Ck_Memory({parameter}, {parameter}_at)")
            stores.append(f"    Ck_Store {parameter}, {parameter}_at, answer({len(passed)})")
        else:
            listed.append(f"ByVal {parameter} As {Basic_Type(vba_type)}")
            passed.append(parameter)
    kinds = ("d" if result == "Double" else "s" if result == "LongPtr" else
             "i" if result == "Long" else "v")
    kinds += "".join(Kind_Of(passing, vba_type) for passing, _, vba_type in parameters)
    lines = [f"{visibility} {kind} {name}({', '.join(listed)})" +
             (f" As {Basic_Type(result)}" if kind == "Function" else ""),
             "    Dim answer As Variant",
             f'    answer = Ck_Call("{library}", "{alias}", "{kinds}", Array({", ".join(passed)}))']
    lines += stores
    if kind == "Function":
        lines.append(f"    {name} = answer(0)")
    lines.append(f"End {kind}")
    return lines


def Arguments_At(code, start):
    """The argument texts of a call whose list begins at code[start], and where it ends: in
    parentheses when code[start] is "(", else to the end of the statement."""
    if start < len(code) and code[start] == "(":
        depth, position = 0, start
        while True:
            depth += {"(": 1, ")": -1}.get(code[position], 0)
            if depth == 0:
                break
            position += 1
        inner, end = code[start + 1:position], position + 1
    else:
        inner, end = code[start:], len(code)
    parts, current, depth, inside = [], "", 0, False
    for character in inner:
        inside = not inside if character == '"' else inside
        depth += {"(": 1, ")": -1}.get(character, 0) if not inside else 0
        if character == "," and depth == 0 and not inside:
            parts.append(current.strip())
            current = ""
        else:
            current += character
    parts.append(current.strip())
    return parts, end


def Rewrite_Calls(code, declares):
    """Change 3 at the call sites: an element passed ByRef becomes its array and its indices."""
    if re.match(r"^(Public|Private)?\s*(Sub|Function)\b", code):
        return code
    for name, (_, _, _, _, parameters, _) in declares.items():
        by_reference = [index for index, (passing, _, _) in enumerate(parameters)
                        if passing == "ByRef"]
        if not by_reference:
            continue
        for match in reversed(list(re.finditer(rf"\b{name}\b\s*", code))):
            arguments, end = Arguments_At(code, match.end())
            for index in by_reference:
                element = re.match(r"^(\w+)\((.*)\)$", arguments[index])
                arguments[index] = (f"{element.group(1)}, Array({element.group(2)})" if element
                                    else f"{arguments[index]}, Empty")
            joined = ", ".join(arguments)
            call = f"{name}({joined})" if code[match.end():match.end() + 1] == "(" else \
                f"{name} {joined}"
            code = code[:match.start()] + call + code[end:]
    return code


def By_Reference_Variants(code):
    """The parameters passed ByRef As Variant of the procedure that code opens, or None when it
    opens none."""
    match = re.match(r"^(?:Public\s+|Private\s+)?(?:Sub|Function)\s+\w+\s*\((.*)\)", code)
    if not match:
        return None
    return [parameter.group(1) for piece in match.group(1).split(",")
            for parameter in [re.match(r"^(?:ByRef\s+)?(\w+)(?:\(\))?\s+As\s+Variant$",
                                       piece.strip())] if parameter]


def Bridged(statements, declares):
    """Changes 3 to 8, 10 and 11 on the statements of one module."""
    lines, variants = [], []
    for code in statements:
        match = DECLARE.match(code)
        if match:
            lines += Stand_In(match.group(4), declares[match.group(4)])
            continue
        code = re.sub(r"\b(\w+)\.Value2\b", r"Ck_Value2(\1)", code)
        opened = By_Reference_Variants(code)
        if opened is not None:
            variants = opened
        else:
            for name in variants:
                code = re.sub(rf"\b{name}\.(?=\w)", f"Ck_Object({name}).", code)
        code = Rewrite_Calls(code, declares)
        code = re.sub(r"\.CountLarge\b", ".Count", code)
        code = re.sub(r"\bvbObjectError\b", "&H80040000", code)
        code = re.sub(r"\bLongPtr\b", "Variant", code)
        code = re.sub(r"\bStrPtr\((\w+)\)", r"\1", code)
        code = re.sub(r"\bErr\.LastDllError\b", "Ck_Last_Dll_Error()", code)
        code = re.sub(r"^(\w+\(\w+\)) = \1(\(.*\))$", r"Ck_Let \1, \1\2", code)
        code = re.sub(r"^(\w+) = (.*\bCk_Value2\(.*)$", r"Ck_Let \1, \2", code)
        code = re.sub(r"^LSet\s+(\w+)\s*=\s*(\w+)$",
                      r"\1.low_word = Ck_Double_Word(\2.x, 0): "
                      r"\1.high_word = Ck_Double_Word(\2.x, 1)", code)
        lines.append(code)
    return lines


def Bridged_Modules(source_dir, fault):
    """{module name: Basic source} of the bridged copies of hosts/vba/*.bas."""
    statements = {}
    for name in ("cellkits_library", "cellkits_functions"):
        path = os.path.join(source_dir, "hosts", "vba", name + ".bas")
        lines = Read_Module(path)
        if fault and name == "cellkits_functions":
            old, new = fault
            text = "\r\n".join(lines)
            if old not in text:
                raise SystemExit("the fault's text is not in %s" % path)
            lines = text.replace(old, new, 1).split("\r\n")
        codes = [code for _, code in Logical_Lines(name, lines)][1:]
        statements[name] = Without_Registration(Resolve_Conditionals(codes))
    declares = {}
    for codes in statements.values():
        declares.update(Declares_Of(codes))
    return {name: "\n".join(["Option VBASupport 1"] + Bridged(codes, declares)) + "\n"
            for name, codes in statements.items()}


# ---- The sheet ----------------------------------------------------------------------------

# The argument cells: a number, or a formula or text as Calc takes it.
SYSTEM = [[0, 2, 0, 13], [3, 0, 0, 20], [0, 0, 3, 10]]
PIVOTING_SYSTEM = [[1e-20, 1, 1], [1, 1, 2]]
SINGULAR_SYSTEM = [[1, 2, 3], [2, 4, 6]]
CELLS = {
    "A1:D3": SYSTEM,
    "A5:C6": SINGULAR_SYSTEM,
    "A8:C9": PIVOTING_SYSTEM,
    "F1:G2": [[1, 2], [3, 4]],
    "H1:I4": [[1, 5], [2, 6], [3, 7], [4, 8]],
    # A column longer than the others, so that the used range reaches below theirs.
    "J1:J12": [[row] for row in range(1, 13)],
    # Formula cells inside a range, the last row of the range empty.
    "K1:K2": [["=1+1"], ["=2+2"]],
    "K5": [['=""']],
    "L1:L2": [["=NA()"], ["=1/0"]],
    "M1": [["text"]],
    # An empty cell between the numbers.
    "N1": [[1]],
    "N3": [[3]],
    # An error value in a block that is no system.
    "P1:Q2": [[1, "=NA()"], [3, 4]],
    "R1:T2": [[1, 2, 3], [4, 5, 6]],
    # A row below every result (the results go into columns X to AA, rows 1 on).
    "A200:C200": [[1, 2, 6]],
}


# The error Cellkits_Load raises, vbObjectError + 513.
LOAD_ERROR = -2147221504 + 513

# The sheet whose used range is too large to read whole.
WIDE_SHEET = "Wide"


class Error:
    """Every cell of the result, rows x columns, shows this error value."""

    def __init__(self, name, rows=1, columns=1):
        self.name, self.rows, self.columns = name, rows, columns


# The sheet of the list's example cells.
EXAMPLE_SHEET = "Examples"


class Example:
    """The result the function list gives for its example: rows of numbers as printed, to 15
    significant digits."""

    def __init__(self, rows):
        self.rows = rows


def Function_List(source_dir):
    with open(os.path.join(source_dir, "hosts", "worksheet_functions.json"),
              encoding="utf-8") as stream:
        return json.load(stream)


def Example_Cases(functions):
    """Each function's example, its cell references on the example sheet and its arguments
    separated as Calc's API takes them."""
    cases = []
    for function in functions["functions"]:
        formula = function["example"]["formula"].replace(", ", ";")
        formula = re.sub(r"\b([A-Z]{1,3}[0-9]+(?::[A-Z]{1,3}[0-9]+)?)\b",
                         lambda match: f"${EXAMPLE_SHEET}.{match.group(1)}", formula)
        cases.append((formula, Example(function["example"]["result"])))
    return cases


class Native:
    """What the routines give, called directly on the built shared objects."""

    def __init__(self, library_dir):
        self.library_dir = library_dir

    def Routine(self, library, export, result, *parameters):
        routine = getattr(ctypes.CDLL(os.path.join(self.library_dir, f"lib{library}.so")),
                          export)
        routine.restype, routine.argtypes = result, parameters
        return routine

    def Solve(self, system):
        """The reduced (R, R + 1) matrix, through a (0 To R, 0 To C) array passed by (1, 1)."""
        rows, columns = len(system), len(system[0])
        cells = (ctypes.c_double * ((rows + 1) * (columns + 1)))()
        for i in range(rows):
            for j in range(columns):
                cells[(i + 1) + (j + 1) * (rows + 1)] = system[i][j]
        first = ctypes.cast(ctypes.byref(cells, (rows + 2) * 8), ctypes.POINTER(ctypes.c_double))
        self.Routine("solvekit", "GJ_Elimination_Pivoted", None, ctypes.POINTER(ctypes.c_double),
                     ctypes.c_int32, ctypes.c_int32)(first, rows, columns)
        return [[cells[(i + 1) + (j + 1) * (rows + 1)] for j in range(columns)]
                for i in range(rows)]

    def Payment(self, target, rate, periods):
        return self.Routine("sinkfundkit", "Annuity_Amount", ctypes.c_double, ctypes.c_double,
                            ctypes.c_double, ctypes.c_int32)(target, rate, periods)

    def Schedule(self, rate, periods, payment):
        interest = (ctypes.c_double * (periods + 1))()
        total = (ctypes.c_double * (periods + 1))()
        self.Routine("sinkfundkit", "Annuity_Payout", None, ctypes.c_double, ctypes.c_int32,
                     ctypes.c_double, ctypes.POINTER(ctypes.c_double),
                     ctypes.POINTER(ctypes.c_double))(rate, periods, payment, interest, total)
        return [[m, interest[m], total[m]] for m in range(1, periods + 1)]

    def Enthalpy(self, export, temperature):
        return self.Routine("enthalpykit", export, ctypes.c_double,
                            ctypes.c_double)(temperature)

    def Power(self, x, y):
        return self.Routine("arithkit", "calculate_exponential", ctypes.c_double,
                            ctypes.c_double, ctypes.c_double)(x, y)


def Cases(native):
    """(formula, what its result must be: rows of numbers, or an Error in every cell)."""
    solved = native.Solve(SYSTEM)
    nan_column = [[row[-1]] for row in native.Solve(SINGULAR_SYSTEM)]
    return [
        # Array results of every shape, from ranges read whole.
        ("=CKSOLVE(A1:D3)", [[row[-1]] for row in solved]),
        ("=CKSOLVE_MATRIX(A1:D3)", solved),
        ("=CKSOLVE(A8:C9)", [[row[-1]] for row in native.Solve(PIVOTING_SYSTEM)]),
        ("=CKROW_TOTALS(F1:G2)", [[3], [7]]),
        ("=CKCOLUMN_MEANS(R1:T2)", [[2.5, 3.5, 4.5]]),
        ("=CKADD(H1:H4;I1:I4)", [[6], [8], [10], [12]]),
        ("=CKADD(R1:T1;H2:H4)", [[3, 5, 7]]),
        ("=CKSTAGED_SUM(H1:H4;I1:I4)", [[6], [8], [10], [12]]),
        ("=CKSTAGED_MEAN(H1:H4;I1:I4)", [[9]]),
        # Arrays rather than ranges: a column, and a row of whole numbers.
        ("=CKMIXED_SUM({1|2|3};{0.5|0.5|0.5})", [[1.5], [2.5], [3.5]]),
        ("=CKMIXED_MEAN({1;2;3};{0.5;0.5;0.5})", [[2.5]]),
        ("=CKMIXED_SUM({1;2.5};{1;1})", Error("#VALUE!", columns=2)),
        # The used-range cut and the empty end dropped: whole columns and rows, a range past
        # its last filled row, formula cells, one cell.
        ("=CKMEAN(H1:H4)", [[2.5]]),
        ("=CKMEAN(H:H)", [[2.5]]),
        ("=CKMEAN(H1:H100)", [[2.5]]),
        ("=CKMEAN(200:200)", [[3]]),
        ("=CKMEAN(K1:K3)", [[3]]),
        ("=CKMEAN(H3)", [[3]]),
        ("=CKADD(H:H;I1:I4)", [[6], [8], [10], [12]]),
        ("=CKROW_TOTALS(F1:G9)", [[3], [7]]),
        ("=CKMEAN(M2:M9)", Error("#VALUE!")),
        ("=CKMEAN(AE1:AE9)", Error("#VALUE!")),
        # A used part of more cells than may be read is refused unread, after the error values.
        (f"=CKMEAN(${WIDE_SHEET}.A:Q)", Error("#VALUE!")),
        (f"=CKADD(${WIDE_SHEET}.A:Q;L1)", Error("#N/A")),
        # Cells that are no numbers: an empty cell between numbers, text, a formula's "".
        ("=CKMEAN(N1:N3)", Error("#VALUE!")),
        ("=CKMEAN(M1)", Error("#VALUE!")),
        ("=CKMEAN(K5)", Error("#VALUE!")),
        # Error values first, the first row by row and argument by argument, whatever the
        # shapes; then the shapes and the lengths.
        ("=CKMEAN(L1:L2)", Error("#N/A")),
        ("=CKMEAN(L2:L3)", Error("#DIV/0!")),
        ("=CKSOLVE(P1:Q2)", Error("#N/A", rows=2)),
        ("=CKADD(F1:G2;L2)", Error("#DIV/0!")),
        ("=CKADD(M1;L1:L2)", Error("#N/A")),
        ("=CKPOWER(M1;L2)", Error("#DIV/0!")),
        ("=CKMEAN(F1:G2)", Error("#VALUE!")),
        ("=CKSOLVE(A1:C3)", Error("#VALUE!")),
        ("=CKADD(H1:H4;I1:I3)", Error("#VALUE!")),
        ("=CKSCHEDULE(H1:H2;L2;100)", Error("#DIV/0!", columns=3)),
        ("=CKSCHEDULE(H1:H2;0;100)", Error("#VALUE!", columns=3)),
        # Non-finite results, and counts: whole, within the function's domain.
        ("=CKSOLVE(A5:C6)", nan_column),
        ("=CKPOWER(0;-1)", Error("#NUM!")),
        ("=CKPOWER(2;10)", [[native.Power(2, 10)]]),
        ("=CKPAYMENT(200000;0.01;240)", [[native.Payment(200000, 0.01, 240)]]),
        ("=CKPAYMENT(200000;0;240)", [[native.Payment(200000, 0, 240)]]),
        ("=CKPAYMENT(200000;0.01;0)", Error("#NUM!")),
        ("=CKPAYMENT(200000;0.01;-12)", Error("#NUM!")),
        ("=CKPAYMENT(200000;0.01;2147483648)", Error("#NUM!")),
        ("=CKPAYMENT(200000;0.01;240.5)", Error("#VALUE!")),
        ("=CKSCHEDULE(0.01;3;100)", native.Schedule(0.01, 3, 100)),
        ("=CKSCHEDULE(0.01;1048577;100)", Error("#NUM!", columns=3)),
        ("=CKENTHALPY_WATER_LIQUID(100)", [[native.Enthalpy("H_L_Water", 100)]]),
        ("=CKENTHALPY_WATER_VAPOUR(100)", [[native.Enthalpy("H_V_Water", 100)]]),
        ("=CKENTHALPY_ETHANOL_LIQUID(100)", [[native.Enthalpy("H_L_Ethanol", 100)]]),
        ("=CKENTHALPY_ETHANOL_VAPOUR(H4)", [[native.Enthalpy("H_V_Ethanol", 4)]]),
        ("=CKENTHALPY_WATER_LIQUID(M1)", Error("#VALUE!")),
        # The functions that spread over ranges and arrays: each range read whole, one row or
        # column repeated along the others, #N/A where a shorter argument has no element, and
        # a cell's own text or error value in that cell only.
        ("=CKPOWER(H1:H4;2)", [[native.Power(x, 2)] for x in (1, 2, 3, 4)]),
        ("=CKPOWER(H1:H4;F1:G1)", [[native.Power(x, y) for y in (1, 2)] for x in (1, 2, 3, 4)]),
        ("=CKPOWER(H1:H4;I1:I2)", [[native.Power(1, 5)], [native.Power(2, 6)], ["#N/A"],
                                   ["#N/A"]]),
        ("=CKPOWER(K1:M1;2)", [[native.Power(2, 2), "#N/A", "#VALUE!"]]),
        ("=CKPOWER(H1:H2;L2)", [["#DIV/0!"], ["#DIV/0!"]]),
        ("=CKPOWER({2;3};{1|2})", [[native.Power(x, y) for x in (2, 3)] for y in (1, 2)]),
        ("=CKPAYMENT(1000;0.1;I1:I4)", [[native.Payment(1000, 0.1, n)] for n in (5, 6, 7, 8)]),
        ("=CKPAYMENT(1000;0.1;{3;0;2.5})", [[native.Payment(1000, 0.1, 3), "#NUM!",
                                             "#VALUE!"]]),
        ("=CKENTHALPY_WATER_VAPOUR(H1:I2)", [[native.Enthalpy("H_V_Water", t) for t in row]
                                             for row in ((1, 5), (2, 6))]),
        (f"=CKPOWER(${WIDE_SHEET}.A:Q;2)", Error("#VALUE!")),
        (f"=CKPOWER(${WIDE_SHEET}.A:Q;L1)", Error("#N/A")),
    ]


# The results go into column RESULT_COLUMN and those right of it, one below the other.
RESULT_COLUMN = 23


def Fill(document, example_cells):
    """The argument cells of the first sheet, a second sheet used from A1 to the last row of
    column Q: 17 columns of 1,048,576 rows, more cells than a range argument may bring in, and
    a third with the function list's example cells."""
    document.Sheets.insertNewByName(EXAMPLE_SHEET, 1)
    examples = document.Sheets.getByName(EXAMPLE_SHEET)
    for area, rows in (example_cells or {}).items():
        block = examples.getCellRangeByName(area)
        for i, row in enumerate(rows):
            for j, value in enumerate(row):
                block.getCellByPosition(j, i).setValue(value)
    sheet = document.Sheets.getByIndex(0)
    document.Sheets.insertNewByName(WIDE_SHEET, 1)
    wide = document.Sheets.getByName(WIDE_SHEET)
    wide.getCellRangeByName("A1").setValue(1)
    wide.getCellRangeByName("Q1048576").setValue(1)
    for area, rows in CELLS.items():
        block = sheet.getCellRangeByName(area)
        for i, row in enumerate(rows):
            for j, content in enumerate(row):
                cell = block.getCellByPosition(j, i)
                if isinstance(content, str):
                    cell.setFormula(content)
                else:
                    cell.setValue(content)


def Place(sheet, cases):
    """Enters each case's formula, over as many cells as its result has: [(cells, formula,
    expected)]."""
    placed, row = [], 0
    for formula, expected in cases:
        if isinstance(expected, Error):
            rows, columns = expected.rows, expected.columns
        elif isinstance(expected, Example):
            rows, columns = len(expected.rows), len(expected.rows[0])
        else:
            rows, columns = len(expected), len(expected[0])
        cells = sheet.getCellRangeByPosition(RESULT_COLUMN, row, RESULT_COLUMN + columns - 1,
                                             row + rows - 1)
        if rows * columns > 1:
            cells.setArrayFormula(formula)
        else:
            cells.getCellByPosition(0, 0).setFormula(formula)
        placed.append((cells, formula, expected))
        row += rows + 1
    return placed


def Shown(cell):
    """What a result cell shows: an error value's name, or its number."""
    text = cell.getString()
    match = re.match(r"^Error (\d+)$", text)
    if match:
        return EXCEL_ERRORS.get(int(match.group(1)), text)
    if cell.getError() != 0 or cell.FormulaResultType2 != 1:
        return "%r (error %d)" % (text, cell.getError())
    return cell.getValue()


def Wanted(value):
    """What a result cell must show for the routine's value: #NUM! for a NaN or an infinity."""
    return "#NUM!" if isinstance(value, float) and not math.isfinite(value) else value


def Same(shown, wanted):
    if isinstance(wanted, str) or isinstance(shown, str):
        return shown == wanted
    return float(shown).hex() == float(wanted).hex()


def Check(placed):
    failures = []
    for cells, formula, expected in placed:
        rows = cells.getRows().getCount()
        columns = cells.getColumns().getCount()
        for i in range(rows):
            for j in range(columns):
                shown = Shown(cells.getCellByPosition(j, i))
                if isinstance(expected, Example):
                    wanted = "%.15g" % expected.rows[i][j]
                    shown = shown if isinstance(shown, str) else "%.15g" % shown
                else:
                    wanted = expected.name if isinstance(expected, Error) else \
                        Wanted(expected[i][j])
                if not Same(shown, wanted):
                    failures.append("%s, cell (%d, %d): %r, not %r" % (formula, i + 1, j + 1,
                                                                      shown, wanted))
    return failures


def Workbook_Folder(work_dir, source_dir, library_dir):
    """The folder of the workbook, with win64/ beside it holding the shared objects under the
    DLLs' names, as the cellkits zip unpacks."""
    book = os.path.join(work_dir, "book")
    os.makedirs(os.path.join(book, "win64"))
    for list_file in glob.glob(os.path.join(source_dir, "libraries", "*", "exports.txt")):
        library = os.path.basename(os.path.dirname(list_file))
        shutil.copyfile(os.path.join(library_dir, f"lib{library}.so"),
                        os.path.join(book, "win64", f"{library}.dll"))
    return book


def Computed_Workbook(office, modules, book, cases, file_name, example_cells=None):
    """The cases in a document with the bridged modules, saved in book as file_name (.ods),
    opened again with macros allowed and recalculated: the failures, and why Cellkits_Load
    cannot load the DLLs ("" when it can)."""
    hidden = Property("Hidden", True)
    document = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                   (hidden,))
    document.BasicLibraries.VBACompatibilityMode = True
    library = document.BasicLibraries.getByName("Standard")
    library.insertByName("cellkits_bridge", BRIDGE_MODULE)
    for name, text in modules.items():
        library.insertByName(name, text)
    Fill(document, example_cells)
    Place(document.Sheets.getByIndex(0), cases)
    url = uno.systemPathToFileUrl(os.path.join(book, file_name))
    document.storeToURL(url, (Property("FilterName", "calc8"),))
    document.close(True)
    always_run_macros = 4  # com.sun.star.document.MacroExecMode.ALWAYS_EXECUTE_NO_WARN
    document = office.desktop.loadComponentFromURL(
        url, "_blank", 0, (hidden, Property("MacroExecutionMode", always_run_macros)))
    try:
        Compile(document)
        document.calculateAll()
        sheet = document.Sheets.getByIndex(0)
        return Check(Place(sheet, cases)), Basic_Function(document, "Ck_Load_Problem")()
    finally:
        document.close(True)


def Basic_Function(document, name):
    """The function name of the document's module cellkits_bridge, to call with no arguments."""
    script = document.getScriptProvider().getScript(
        f"vnd.sun.star.script:Standard.cellkits_bridge.{name}?language=Basic&location=document")
    return lambda: script.invoke((), (), ())[0]


def Compile(document):
    """Calls a function of the document's Basic, which compiles every module of its library
    first: when one does not compile, the office runs nothing and answers nothing, and every
    cell would be empty."""
    if Basic_Function(document, "Ck_Compiled")() is not True:
        raise SystemExit("the bridged modules do not compile in the office")


def Without_Libraries(office, modules, work_dir):
    """A workbook without the DLLs beside it: its cells show #VALUE!, and Cellkits_Load says
    which DLL is not in which folder. The failures."""
    book = os.path.join(work_dir, "book_without_libraries")
    os.makedirs(book)
    failures, problem = Computed_Workbook(office, modules, book,
                                          [("=CKPOWER(2;10)", Error("#VALUE!"))], "workbook.ods")
    expected = f"{LOAD_ERROR}: cellkits: arithkit.dll is not in {book}\\win64\\. Unpack the"
    if not problem.startswith(expected):
        failures.append(f"without the DLLs, Cellkits_Load says {problem!r}, not {expected!r}…")
    return failures


def Missed_Faults(office, source_dir, book, cases, example_cells):
    """The faults of FAULTS that leave the result of their case as it should be. Each is run on
    its case alone."""
    missed = []
    for index, (what, old, new, formula) in enumerate(FAULTS):
        named = [case for case in cases if case[0] == formula]
        failures, _ = Computed_Workbook(office, Bridged_Modules(source_dir, (old, new)), book,
                                        named, f"fault_{index}.ods", example_cells)
        if not any(failure.startswith(formula + ", ") for failure in failures):
            missed.append(f"{what}: {formula} is as it should be")
    return missed


def main():
    source_dir, library_dir, work_dir = sys.argv[1:4]
    shutil.rmtree(work_dir, ignore_errors=True)
    profile = os.path.join(work_dir, "profile")
    scripts = os.path.join(profile, "user", "Scripts", "python")
    os.makedirs(scripts)
    shutil.copyfile(os.path.join(os.path.dirname(os.path.abspath(__file__)), "native_calls.py"),
                    os.path.join(scripts, "native_calls.py"))
    book = Workbook_Folder(work_dir, source_dir, library_dir)
    functions = Function_List(source_dir)
    example_cells = functions["example_cells"]
    cases = Cases(Native(library_dir)) + Example_Cases(functions)
    office = Office(uno.systemPathToFileUrl(profile))
    try:
        modules = Bridged_Modules(source_dir, None)
        failures, problem = Computed_Workbook(office, modules, book, cases, "workbook.ods",
                                              example_cells)
        if problem:
            failures.append(f"the DLLs do not load from {book}/win64: {problem}")
        failures += Without_Libraries(office, modules, work_dir)
        missed = [] if failures else Missed_Faults(office, source_dir, book, cases,
                                                   example_cells)
    finally:
        office.End()
    for failure in failures + missed:
        print(failure)
    if failures:
        print("%d of the results are wrong" % len(failures))
        return 1
    if missed:
        print("%d of the faults change no result" % len(missed))
        return 1
    print("%d worksheet function cases computed by the VBA modules; each of the %d faults "
          "changes the result it should" % (len(cases), len(FAULTS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
