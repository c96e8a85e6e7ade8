#!/usr/bin/python3
"""Reads the version resource back from every Windows DLL and program of a build tree.

Each binary must carry file and product version equal to the project's version, in the fixed
part (four 16-bit numbers) and in the strings; its own file description; product name cellkits;
its original file name; and a VarFileInfo translation naming the one string table.

usage: check_version_resources.py VERSION LIST
  LIST: one binary a line, "<path>\t<file description>".
"""

import os
import sys

import pefile

PRODUCT_NAME = "cellkits"
FILE_TYPES = {".dll": 2, ".exe": 1}  # VFT_DLL, VFT_APP


def Read_List(path):
    binaries = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line:
                file, description = line.split("\t")
                binaries.append((file, description))
    return binaries


def Version_Numbers(version):
    """The four numbers of FILEVERSION for "major.minor.patch[.tweak]"."""
    numbers = [int(part) for part in version.split(".")]
    return (numbers + [0, 0, 0, 0])[:4]


def Read_Resource(file):
    """(fixed file info, {string: value} of the one string table, its language key, translations)."""
    pe = pefile.PE(file, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    if not getattr(pe, "VS_FIXEDFILEINFO", None) or not getattr(pe, "FileInfo", None):
        return None
    strings, tables, translations = {}, [], []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables.append(table.LangID.decode().upper())
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                translations.extend(var.entry.get(b"Translation", "").split())
    return pe.VS_FIXEDFILEINFO[0], strings, tables, translations


def Problems_Of(file, description, version):
    resource = Read_Resource(file)
    if resource is None:
        return ["no version resource"]
    fixed, strings, tables, translations = resource
    name = os.path.basename(file)
    problems = []
    major, minor, patch, tweak = Version_Numbers(version)
    wanted_ms, wanted_ls = (major << 16) | minor, (patch << 16) | tweak
    for label, ms, ls in (("file", fixed.FileVersionMS, fixed.FileVersionLS),
                          ("product", fixed.ProductVersionMS, fixed.ProductVersionLS)):
        if (ms, ls) != (wanted_ms, wanted_ls):
            problems.append(f"fixed {label} version {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}."
                            f"{ls & 0xFFFF}, not {version}")
    wanted_type = FILE_TYPES[os.path.splitext(name)[1].lower()]
    if fixed.FileType != wanted_type:
        problems.append(f"file type {fixed.FileType}, not {wanted_type}")
    wanted_strings = {
        "FileVersion": version,
        "ProductVersion": version,
        "FileDescription": description,
        "ProductName": PRODUCT_NAME,
        "OriginalFilename": name,
    }
    for key, wanted in wanted_strings.items():
        if strings.get(key) != wanted:
            problems.append(f"{key} is {strings.get(key)!r}, not {wanted!r}")
    if not description:
        problems.append("the build gave it no file description")
    if len(tables) != 1:
        problems.append(f"{len(tables)} string tables, not one")
    elif len(translations) != 2 or tables[0] != "%04X%04X" % tuple(
            int(t, 16) for t in translations):
        problems.append(f"VarFileInfo translation {translations} does not name table {tables[0]}")
    return problems


def main():
    version, list_file = sys.argv[1], sys.argv[2]
    binaries = Read_List(list_file)
    failed = 0
    for file, description in binaries:
        problems = Problems_Of(file, description, version)
        for problem in problems:
            print(f"{file}: {problem}")
        failed += bool(problems)
    if not binaries:
        print(f"{list_file} names no binary")
        return 1
    if failed:
        print(f"{failed} of {len(binaries)} binaries have a wrong version resource")
        return 1
    print(f"all {len(binaries)} binaries carry version {version} and their descriptions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
