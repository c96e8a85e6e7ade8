#!/usr/bin/python3
"""Writes the lists of the VBA modules from their one sources.

- cellkits_library.bas: the loader's list of DLLs (CK_LIBRARIES), from the libraries in the
  build's order, and the Declare of every export, from each library's exports.txt (which exports,
  in which order, and the comment lines between them) and header (result and parameter types and
  names, and the comment above each declaration), in the VBA7 branch (PtrSafe) and in the branch
  for older Office;
- cellkits_functions.bas: the Insert Function texts Cellkits_Register gives each worksheet
  function and its arguments, from hosts/worksheet_functions.json.

Each list sits between a line "' ---- generated: <what> (…) ----" and a line "' ---- end of
generated <what> ----" of its module; everything else in the modules is written by hand. The
modules keep their form: CRLF line ends, plain ASCII (a character beyond it goes in as ChrW),
lines of at most 100 characters.

usage: generate_lists.py SOURCE_DIR check|write LIBRARY...
  check: exits 1, naming each module, when a committed module differs from what is generated
  write: rewrites the modules that differ
"""

import json
import os
import re
import sys

WIDTH = 100
# The longest text kept on one line rather than broken between its words.
SHORT_TEXT = 60
# Excel refuses a longer description or argument description.
EXCEL_TEXT_LIMIT = 255
# How a header's C types cross a Declare: (passing, VBA type).
C_KINDS = {
    "double": ("ByVal", "Double"),
    "int32_t": ("ByVal", "Long"),
    "double*": ("ByRef", "Double"),
    "int32_t*": ("ByRef", "Long"),
}
# Exports that an earlier library exports under the same name too: the name their Declare
# gives them, since two Public Declares of one name would make every call to it ambiguous.
DECLARED_NAMES = {("echosolvekit", "GJ_Elimination_Main"): "GJ_Elimination_Main_Echo"}
GENERATOR = "hosts/vba/generate_lists.py"


# ---- Reading the sources -----------------------------------------------------------------


def Read_Exports(path):
    """(the list's heading, [(export, [comment lines before it])]) of an exports.txt."""
    heading, exports, comments = None, [], []
    for line in open(path, encoding="utf-8"):
        comment = line.split("#", 1)[1].strip() if "#" in line else ""
        name = line.split("#", 1)[0].strip()
        if name:
            exports.append((name, comments))
            comments = []
        elif comment and heading is None:
            heading = comment
        elif comment:
            comments.append(comment)
    return heading, exports


def Read_Header(path):
    """{export: (result type, [(C type, name)], [comment lines])} of a library's header."""
    text = open(path, encoding="utf-8").read()
    exports = {}
    pattern = (r"(?:/\*((?:(?!\*/).)*)\*/\s*)?CK_API\s+(\w+)\s+CK_CALL\s+(\w+)\s*"
               r"\(([^)]*)\)\s*;")
    for comment, result, name, parameters in re.findall(pattern, text, flags=re.S):
        listed = []
        for piece in (p.strip() for p in parameters.split(",")):
            if piece and piece != "void":
                parameter = re.match(r"^(.*?)(\w+)$", piece, flags=re.S)
                c_type = re.sub(r"\bconst\b|\bstd::|\s", "", parameter.group(1))
                listed.append((c_type, parameter.group(2)))
        lines = [re.sub(r"^\s*\*\s?", "", line).strip() for line in comment.splitlines()]
        exports[name] = (result, listed, " ".join(line for line in lines if line))
    return exports


# ---- Writing VBA -------------------------------------------------------------------------


def Comment_Lines(text, indent=""):
    """text as comment lines of at most WIDTH characters."""
    lines, line = [], indent + "'"
    for word in text.split():
        if len(line) + 1 + len(word) > WIDTH and line != indent + "'":
            lines.append(line)
            line = indent + "'"
        line += " " + word
    return lines + [line]


class Piece:
    """A text that stays on one line, and how it joins the one before: with joint on the same
    line, or after a break with tail ending the line before and head opening the next."""

    def __init__(self, body, joint="", tail="", head="", literal=False):
        self.body, self.joint, self.tail, self.head = body, joint, tail, head
        self.literal = literal


def Continued(pieces, indent):
    """One statement laid out from pieces in lines of at most WIDTH characters, continued with
    " _" and indented by indent; string literals that meet on a line become one."""
    lines, line, ends_literal = [], "", False
    for piece in pieces:
        if ends_literal and piece.literal and piece.joint == " & ":
            joined = line[:-1] + piece.body[1:]
        else:
            joined = line + piece.joint + piece.body
        # Room is left for what may end the line: a joint's tail (" &" or ",") and " _".
        if not line or len(joined) + 4 <= WIDTH:
            line = joined
        else:
            lines.append(line + piece.tail + " _")
            line = indent + piece.head + piece.body
        ends_literal = piece.literal and piece.body.endswith('"')
    return lines + [line]


def Text_Pieces(text, joint, tail, head=""):
    """The pieces of a VBA string expression for text, a word each, and ChrW(n) for each
    character beyond printable ASCII; the first joins as joint, tail and head say."""
    if len(text) > EXCEL_TEXT_LIMIT:
        raise SystemExit(f"{text!r}: longer than the {EXCEL_TEXT_LIMIT} characters Excel takes")
    pieces = []
    for part in re.findall(r"[ -~]+|[^ -~]", text):
        if re.match(r"[ -~]", part):
            # A text that fits in a line stays whole; a longer one may break between words.
            quoted = part.replace('"', '""')
            words = [quoted] if len(quoted) <= SHORT_TEXT else re.findall(r"\S+\s*|\s+", quoted)
            pieces += [Piece(f'"{word}"', " & ", " &", literal=True) for word in words]
        else:
            pieces.append(Piece(f"ChrW({ord(part)})", " & ", " &"))
    pieces[0].joint, pieces[0].tail, pieces[0].head = joint, tail, head
    return pieces


def Closed(pieces, closing):
    """pieces with closing after the last."""
    pieces[-1].body += closing
    return pieces


def Declare_Lines(library, export, header, branch):
    """The Declare of one export, in branch "VBA7" (PtrSafe) or "older"."""
    result, parameters, _ = header[export]
    name = DECLARED_NAMES.get((library, export), export)
    kind = "Sub" if result == "void" else "Function"
    if result not in ("void", "double"):
        raise SystemExit(f"{library} {export}: a result of type {result} has no VBA form")
    safe = "PtrSafe " if branch == "VBA7" else ""
    pieces = [Piece(f'Public Declare {safe}{kind} {name} Lib "{library}.dll"'),
              Piece(f'Alias "{export}"', " ")]
    passed = []
    for c_type, parameter in parameters:
        if c_type not in C_KINDS:
            raise SystemExit(f"{library} {export}: a parameter of type {c_type} has no VBA form")
        passing, vba_type = C_KINDS[c_type]
        passed.append(f"{passing} {parameter} As {vba_type}")
    result = " As Double" if kind == "Function" else ""
    whole = f"({', '.join(passed)}){result}"
    if len(whole) <= WIDTH - 6:
        # The whole parameter list on the line that follows, when it fits there.
        pieces.append(Piece(whole, " "))
    else:
        pieces += [Piece(body, " (", "", "(") if index == 0 else Piece(body, ", ", ",")
                   for index, body in enumerate(passed)]
        pieces[-1].body += ")" + result
    return Continued(pieces, "    ")


def Declares(source_dir, libraries):
    """The generated Declares: the VBA7 branch, then the branch for older Office."""
    lines = []
    for branch in ("VBA7", "older"):
        lines.append("#If VBA7 Then" if branch == "VBA7" else "#Else")
        if branch == "older":
            lines += Comment_Lines("Office 2007 and earlier, always 32-bit: the same "
                                   "declarations without PtrSafe.")
        for library in libraries:
            folder = os.path.join(source_dir, "libraries", library)
            heading, exports = Read_Exports(os.path.join(folder, "exports.txt"))
            header = Read_Header(os.path.join(folder, library + ".h"))
            lines.append("")
            lines += Comment_Lines(heading + ".")
            for export, comments in exports:
                if export not in header:
                    raise SystemExit(f"libraries/{library}/{library}.h does not declare {export}")
                texts = comments + [header[export][2]]
                if (library, export) in DECLARED_NAMES:
                    texts.append(f"Declared as {DECLARED_NAMES[(library, export)]}: an earlier "
                                 f"library exports {export} too.")
                for text in (t for t in texts if t):
                    lines += Comment_Lines(text.rstrip(".") + ".")
                lines += Declare_Lines(library, export, header, branch)
        lines.append("")
    return lines + ["#End If"]


def Library_List(libraries):
    pieces = [Piece("Private Const CK_LIBRARIES As String =")]
    pieces += Text_Pieces(" ".join(libraries), " ", "")
    return Continued(pieces, "    ")


def Descriptions(source_dir):
    """The Describe statements of Cellkits_Register."""
    path = os.path.join(source_dir, "hosts", "worksheet_functions.json")
    lines = []
    for function in json.load(open(path, encoding="utf-8"))["functions"]:
        pieces = [Piece(f'    Describe "{function["name"]}"')]
        pieces += Text_Pieces(function["description"], ", ", ",")
        for index, argument in enumerate(function["arguments"]):
            if index == 0:
                pieces += Text_Pieces(argument["description"], ", Array(", ",", "Array(")
            else:
                pieces += Text_Pieces(argument["description"], ", ", ",")
        pieces = Closed(pieces, ")")
        pieces.append(Piece("report", ", ", ","))
        lines += Continued(pieces, "        ")
    return lines


# ---- The modules -------------------------------------------------------------------------


def Replaced(lines, what, generated, indent=""):
    """lines with the generated lines of what between its two marker lines."""
    opening = f"{indent}' ---- generated: {what} ({GENERATOR}) ----"
    closing = f"{indent}' ---- end of generated {what} ----"
    if opening not in lines or closing not in lines:
        raise SystemExit(f"no lines '{opening}' and '{closing}'")
    first, last = lines.index(opening), lines.index(closing)
    return lines[:first + 1] + generated + lines[last:]


def main():
    source_dir, mode, libraries = sys.argv[1], sys.argv[2], sys.argv[3:]
    folder = os.path.join(source_dir, "hosts", "vba")
    changes = {
        "cellkits_library.bas": [("DLL list", Library_List(libraries), ""),
                                 ("Declares", Declares(source_dir, libraries), "")],
        "cellkits_functions.bas": [("descriptions", Descriptions(source_dir), "    ")],
    }
    differing = []
    for module, lists in changes.items():
        path = os.path.join(folder, module)
        committed = open(path, "rb").read()
        lines = committed.decode("ascii").split("\r\n")
        for what, generated, indent in lists:
            lines = Replaced(lines, what, generated, indent)
        text = "\r\n".join(lines).encode("ascii")
        if text != committed:
            differing.append(module)
            if mode == "write":
                open(path, "wb").write(text)
    if mode == "check" and differing:
        for module in differing:
            print(f"hosts/vba/{module} differs from what {GENERATOR} writes from its sources: "
                  "regenerate it (cmake --build --preset native --target ck_vba_lists)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
