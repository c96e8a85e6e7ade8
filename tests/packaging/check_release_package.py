#!/usr/bin/python3
"""Makes a release package with CPack into a scratch folder, unpacks it and checks its contents.

windows: cellkits-<version>-windows.zip holds, with no top folder, exactly win32/ and win64/ with
  the ten DLLs and seven programs each, built for that bitness; every DLL's export table holds
  exactly the names of its library's exports.txt; vba/ the VBA modules and LICENSE, byte for
  byte as in the sources, and README.txt as the tree wrote it.
linux: cellkits-<version>-linux.tar.gz holds cellkits-<version>-linux/ with the ten shared
  objects in lib/, their headers and the export macros in include/, the seven programs,
  executable, in bin/, README.txt as the tree wrote it and LICENSE; with the Calc extension, the
  .oxt and its install script, executable, at the top. Whatever else the tree installs is
  listed, not refused.
Either README.txt shows every program's output and every worksheet function's example, so a
template that lost one of its generated blocks fails here.

usage: check_release_package.py windows|linux CPACK CONFIG WORK_DIR SOURCE_DIR VERSION
                                LIBRARIES PROGRAMS README [CALC_EXTENSION]
  LIBRARIES, PROGRAMS: names separated by ','. README: the README.txt the tree wrote.
  CALC_EXTENSION: the extension's file name, when the tree built it.
"""

import json

import glob
import os
import shutil
import subprocess
import sys
import tarfile
import zipfile

from export_list import Read_Export_List

MACHINES = {"win32": 0x14C, "win64": 0x8664}  # IMAGE_FILE_MACHINE_I386, _AMD64

problems = []


def Problem(text):
    problems.append(text)


def Make_Package(cpack, config, work_dir):
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    run = subprocess.run([cpack, "--config", config, "-B", work_dir],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        print(run.stdout)
        raise SystemExit(f"cpack failed on {config}")


def Export_Names(pe):
    import pefile  # python3-pefile, which only the Windows check needs

    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
    exports = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    if exports is None:
        return []
    return [symbol.name.decode() for symbol in exports.symbols if symbol.name]


def Check_Readme(text, source_dir):
    """The generated blocks of a package's README: each program's output and each example."""
    for name in sorted(os.listdir(os.path.join(source_dir, "tests", "programs", "golden"))):
        with open(os.path.join(source_dir, "tests", "programs", "golden", name),
                  encoding="utf-8") as stream:
            first_line = stream.readline().expandtabs(8).strip()
        if name[:-len(".out")] + " prints:" not in text.replace(".exe", "") or \
                first_line not in text:
            Problem(f"README.txt shows no output of {name[:-len('.out')]}")
    with open(os.path.join(source_dir, "hosts", "worksheet_functions.json"),
              encoding="utf-8") as stream:
        functions = json.load(stream)["functions"]
    for function in functions:
        if f"={function['name']}(" not in text:
            Problem(f"README.txt has no example of {function['name']}")


def Check_Windows(package, source_dir, libraries, programs, readme):
    import pefile

    archive = zipfile.ZipFile(package)
    files = {name for name in archive.namelist() if not name.endswith("/")}
    spreadsheet = {"README.txt": readme, "LICENSE": "LICENSE"}
    for module in glob.glob(os.path.join(source_dir, "hosts", "vba", "*.bas")):
        spreadsheet["vba/" + os.path.basename(module)] = "hosts/vba/" + os.path.basename(module)
    expected = set(spreadsheet)
    for folder in MACHINES:
        expected |= {f"{folder}/{name}.dll" for name in libraries}
        expected |= {f"{folder}/{name}.exe" for name in programs}
    for name in sorted(expected - files):
        Problem(f"missing: {name}")
    for name in sorted(files - expected):
        Problem(f"not part of the package: {name}")

    for name, source in spreadsheet.items():
        if name in files:
            with open(os.path.join(source_dir, source), "rb") as original:
                if archive.read(name) != original.read():
                    Problem(f"{name} differs from {source}")
    if "README.txt" in files:
        text = archive.read("README.txt").decode("ascii", errors="replace")
        if "\r\n" not in text or "\n" in text.replace("\r\n", ""):
            Problem("README.txt has not CRLF line ends throughout")
        Check_Readme(text, source_dir)

    checked = 0
    for folder, machine in MACHINES.items():
        for name in sorted(n for n in files & expected if n.startswith(folder + "/")):
            if not name.endswith((".dll", ".exe")):
                continue
            pe = pefile.PE(data=archive.read(name), fast_load=True)
            if pe.FILE_HEADER.Machine != machine:
                Problem(f"{name}: machine {pe.FILE_HEADER.Machine:#x}, not {machine:#x}")
            if name.endswith(".dll"):
                library = os.path.basename(name)[:-4]
                listed = Read_Export_List(
                    os.path.join(source_dir, "libraries", library, "exports.txt"))
                exported = Export_Names(pe)
                if sorted(exported) != sorted(listed):
                    Problem(f"{name} exports {sorted(exported)}, its exports.txt lists "
                            f"{sorted(listed)}")
            checked += 1
    return f"{len(files)} files; {checked} binaries of the right bitness, every DLL's exports " \
           "complete"


def Check_Linux(package, source_dir, version, libraries, programs, readme, calc_extension):
    top = f"cellkits-{version}-linux/"
    with tarfile.open(package) as archive:
        members = {member.name: member for member in archive.getmembers() if member.isfile()}
        texts = {name: archive.extractfile(members[name]).read()
                 for name in (f"{top}README.txt", f"{top}LICENSE") if name in members}
    expected = {f"{top}lib/lib{name}.so" for name in libraries}
    expected |= {f"{top}include/{name}.h" for name in libraries + ["cellkits_export"]}
    expected |= {f"{top}bin/{name}" for name in programs}
    expected |= {f"{top}README.txt", f"{top}LICENSE"}
    executables = {f"{top}bin/{name}" for name in programs}
    if calc_extension:
        expected |= {top + calc_extension, f"{top}install_calc_extension.sh"}
        executables.add(f"{top}install_calc_extension.sh")
    for name in sorted(expected - set(members)):
        Problem(f"missing: {name}")
    for name in sorted(set(members) - expected):
        print(f"also installed: {name}")
        if not name.startswith(top):
            Problem(f"outside {top}: {name}")
    # Programs must be executable; shared objects are installed without the bit, as Debian does.
    for name in sorted(executables & set(members)):
        if not members[name].mode & 0o111:
            Problem(f"{name} is not executable")
    for name, source in ((f"{top}README.txt", readme),
                         (f"{top}LICENSE", os.path.join(source_dir, "LICENSE"))):
        if name in texts:
            with open(source, "rb") as original:
                if texts[name] != original.read():
                    Problem(f"{name} differs from {source}")
    if f"{top}README.txt" in texts:
        Check_Readme(texts[f"{top}README.txt"].decode("utf-8"), source_dir)
    return f"{len(members)} files, the {len(libraries)} libraries with their headers, the " \
           f"{len(programs)} programs, README.txt and LICENSE" + \
           (", the Calc extension and its install script" if calc_extension else "")


def main():
    kind, cpack, config, work_dir, source_dir, version, libraries, programs, readme = sys.argv[1:10]
    calc_extension = sys.argv[10] if len(sys.argv) > 10 else ""
    libraries = [name for name in libraries.split(",") if name]
    programs = [name for name in programs.split(",") if name]
    Make_Package(cpack, config, work_dir)
    if kind == "windows":
        package = os.path.join(work_dir, f"cellkits-{version}-windows.zip")
    else:
        package = os.path.join(work_dir, f"cellkits-{version}-linux.tar.gz")
    if not os.path.isfile(package):
        print(f"cpack made no {package}: {os.listdir(work_dir)}")
        return 1
    if kind == "windows":
        summary = Check_Windows(package, source_dir, libraries, programs, readme)
    else:
        summary = Check_Linux(package, source_dir, version, libraries, programs, readme,
                              calc_extension)
    for problem in problems:
        print(f"{os.path.basename(package)}: {problem}")
    if problems:
        return 1
    print(f"{os.path.basename(package)}: {summary}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
