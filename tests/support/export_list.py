"""A library's export list, as the checks written in Python read it.

One name a line; '#' starts a comment; blank lines are ignored (the CMake build reads the same
files with ck_read_export_list).
"""


def Read_Export_List(path):
    names = []
    for line in open(path, encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if line:
            names.append(line)
    return names
