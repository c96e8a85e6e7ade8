#!/usr/bin/python3
"""Makes a release package with CPack into a scratch folder, unpacks it and checks its contents.

windows: cellkits-<version>-windows.zip holds, with no top folder, exactly win32/ and win64/ with
  the ten DLLs and seven programs each, built for that bitness; every DLL's export table holds
  exactly the names of its library's exports.txt; vba/ the VBA modules, README.txt and LICENSE,
  byte for byte as in the sources.
linux: cellkits-<version>-linux.tar.gz holds cellkits-<version>-linux/ with the ten shared
  objects in lib/ and the seven programs, executable, in bin/; whatever else the tree installs
  is listed, not refused.

usage: check_release_package.py windows|linux CPACK CONFIG WORK_DIR SOURCE_DIR VERSION
                                LIBRARIES PROGRAMS
  LIBRARIES, PROGRAMS: names separated by ','.
"""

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


def Check_Windows(package, source_dir, libraries, programs):
    import pefile

    archive = zipfile.ZipFile(package)
    files = {name for name in archive.namelist() if not name.endswith("/")}
    spreadsheet = {"README.txt": "hosts/vba/README.txt", "LICENSE": "LICENSE"}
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


def Check_Linux(package, version, libraries, programs):
    top = f"cellkits-{version}-linux/"
    with tarfile.open(package) as archive:
        members = {member.name: member for member in archive.getmembers() if member.isfile()}
    expected = {f"{top}lib/lib{name}.so" for name in libraries}
    expected |= {f"{top}bin/{name}" for name in programs}
    for name in sorted(expected - set(members)):
        Problem(f"missing: {name}")
    for name in sorted(set(members) - expected):
        print(f"also installed: {name}")
        if not name.startswith(top):
            Problem(f"outside {top}: {name}")
    # Programs must be executable; shared objects are installed without the bit, as Debian does.
    for name in sorted(n for n in expected & set(members) if "/bin/" in n):
        if not members[name].mode & 0o111:
            Problem(f"{name} is not executable")
    return f"{len(members)} files, the {len(libraries)} libraries and {len(programs)} programs"


def main():
    kind, cpack, config, work_dir, source_dir, version, libraries, programs = sys.argv[1:9]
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
        summary = Check_Windows(package, source_dir, libraries, programs)
    else:
        summary = Check_Linux(package, version, libraries, programs)
    for problem in problems:
        print(f"{os.path.basename(package)}: {problem}")
    if problems:
        return 1
    print(f"{os.path.basename(package)}: {summary}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
