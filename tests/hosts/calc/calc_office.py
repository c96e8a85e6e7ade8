# A headless LibreOffice for the Calc host test and the Calc benchmark: a fresh profile, the
# extensions installed with unopkg, an office on a UNO pipe of its own, ended with every process
# it started. Run with the Python that Debian's python3-uno belongs to.

import os
import signal
import subprocess
import time
import zipfile

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

OFFICE_START_SECONDS = 90
UNOPKG_SECONDS = 120


class Failures:
    """The failures a test has found: each printed as it is found, all counted at the end."""

    def __init__(self):
        self.messages = []

    def __call__(self, message):
        self.messages.append(message)
        print("FAIL: " + message)


def End_On_Signal(number, frame):
    """A signal (timeout's SIGTERM) ends a test through its finally blocks, the office too."""
    raise SystemExit("ended by signal %d" % number)


def Property(name, value):
    result = PropertyValue()
    result.Name, result.Value = name, value
    return result


def As_Non_Root(command):
    """unopkg refuses a per-user installation to root; run it as an ordinary user id in a user
    namespace of its own, which writes the profile as root outside."""
    if os.getuid() != 0:
        return command
    return ["unshare", "--user", "--map-user=1000", "--map-group=1000"] + command


def Install_Extensions(profile_url, extensions):
    """Installs the extensions into a profile that the office has made: the first start of an
    office on a new profile drops the components of an extension installed before it
    (LibreOffice 7.4), as a user who runs unopkg before ever starting the office sees."""
    Office(profile_url).End()
    for extension in extensions:
        subprocess.run(As_Non_Root(["unopkg", "add", "-env:UserInstallation=" + profile_url,
                                    extension]), check=True, timeout=UNOPKG_SECONDS,
                       stdin=subprocess.DEVNULL)


class Office:
    """A headless office on a pipe of its own, ended with every process it started. environment
    (a dict) adds variables to the office's environment; log (an open file) receives its
    standard error, where the office and its components log; several offices in one process
    need a name each."""

    def __init__(self, profile_url, environment=None, log=None, name=""):
        self.pipe = "cellkits_calc_test_%d%s" % (os.getpid(), name)
        self.process = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             "--nolockcheck", "-env:UserInstallation=" + profile_url,
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe],
            stdin=subprocess.DEVNULL, stderr=log,
            env=dict(os.environ, **environment) if environment else None)
        try:
            self.context = self.Connect()
        except BaseException:
            Kill_Tree(self.process)
            raise
        self.desktop = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", self.context)

    def Connect(self):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + OFFICE_START_SECONDS
        while True:
            try:
                return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" %
                                        self.pipe)
            except NoConnectException:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("the office did not come up on its pipe")
                time.sleep(0.2)

    def Service(self, name):
        return self.context.ServiceManager.createInstanceWithContext(name, self.context)

    def Maps(self):
        """The files mapped into the office's own process (soffice.bin)."""
        with open("/proc/%d/maps" % self.Office_Process()) as maps:
            return {line.split()[-1] for line in maps if "/" in line}

    def Office_Process(self):
        for member in Process_Tree(self.process):
            try:
                with open("/proc/%d/comm" % member) as comm:
                    if comm.read().strip() == "soffice.bin":
                        return member
            except OSError:
                continue
        raise RuntimeError("no soffice.bin below the office's process")

    def Resident_Bytes(self):
        """The resident memory of the office's own process (soffice.bin)."""
        with open("/proc/%d/status" % self.Office_Process()) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        raise RuntimeError("no resident size for soffice.bin")

    def End(self):
        try:
            self.desktop.terminate()
            self.process.wait(timeout=30)
        except Exception:
            pass
        Kill_Tree(self.process)


def Process_Tree(process):
    """The process and every process below it (soffice starts oosplash, which starts
    soffice.bin)."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    pending, tree = [process.pid], []
    while pending:
        current = pending.pop()
        tree.append(current)
        pending.extend(children.get(current, []))
    return tree


def Kill_Tree(process):
    """Ends a process that has not ended yet and every process below it. One that has ended is
    left alone: its id may be another process's by now."""
    if process.poll() is not None:
        return
    for member in Process_Tree(process):
        try:
            os.kill(member, signal.SIGKILL)
        except ProcessLookupError:
            pass


# The parts of an .xlsx as Excel writes one, around its worksheets.
EXCEL_CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>\
<Default Extension="xml" ContentType="application/xml"/>\
<Override PartName="/xl/workbook.xml" \
ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>\
<Override PartName="/xl/styles.xml" \
ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>\
%s</Types>"""
EXCEL_SHEET_TYPE = """<Override PartName="/xl/worksheets/sheet%d.xml" \
ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>"""
EXCEL_RELATIONSHIPS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\
<Relationship Id="rId1" Target="xl/workbook.xml" Type="http://schemas.openxmlformats.org/\
officeDocument/2006/relationships/officeDocument"/></Relationships>"""
EXCEL_WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" \
xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>\
%s</sheets></workbook>"""
EXCEL_WORKBOOK_RELATIONSHIPS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\
<Relationship Id="rIdStyles" Target="styles.xml" Type="http://schemas.openxmlformats.org/\
officeDocument/2006/relationships/styles"/>%s</Relationships>"""
EXCEL_SHEET_RELATIONSHIP = """<Relationship Id="rId%d" Target="worksheets/sheet%d.xml" \
Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"/>"""
# Two cell formats (s="0" plain, s="1" bold) and one differential format (bold), which
# conditional formats refer to.
EXCEL_STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">\
<fonts count="2"><font><sz val="11"/></font><font><b/><sz val="11"/></font></fonts>\
<fills count="1"><fill><patternFill patternType="none"/></fill></fills>\
<borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs>\
<cellXfs count="2"><xf fontId="0"/><xf fontId="1" applyFont="1"/></cellXfs>\
<dxfs count="1"><dxf><font><b/></font></dxf></dxfs></styleSheet>"""
EXCEL_SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" \
xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" \
xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">%s</worksheet>"""


def Write_Excel_Workbook(path, sheets):
    """An .xlsx as Excel writes one: sheets is a list of (name, the worksheet's content: its
    sheetData and what follows it)."""
    numbers = range(1, len(sheets) + 1)
    parts = {
        "[Content_Types].xml": EXCEL_CONTENT_TYPES % "".join(EXCEL_SHEET_TYPE % k for k in numbers),
        "_rels/.rels": EXCEL_RELATIONSHIPS,
        "xl/workbook.xml": EXCEL_WORKBOOK % "".join(
            '<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (name, k, k)
            for k, (name, _) in zip(numbers, sheets)),
        "xl/_rels/workbook.xml.rels": EXCEL_WORKBOOK_RELATIONSHIPS % "".join(
            EXCEL_SHEET_RELATIONSHIP % (k, k) for k in numbers),
        "xl/styles.xml": EXCEL_STYLES,
    }
    for k, (_, content) in zip(numbers, sheets):
        parts["xl/worksheets/sheet%d.xml" % k] = EXCEL_SHEET % content
    with zipfile.ZipFile(path, "w") as archive:
        for name, content in parts.items():
            archive.writestr(name, content)
