# What the Calc extension does to the files of workbooks it saves as .xlsx, in a real headless
# Calc with the built extension: the file stays whole and keeps what Calc alone keeps (a
# symbolic link stays a link, in the same folder or another, a hard-linked file stays one file,
# mode, owner and group stay, the office's descriptor and lock stay on the file under the name,
# the date stays Calc's), every sheet is rewritten, and where the names cannot be written (a
# failing disk, no room, an encrypted workbook) the file is as Calc wrote it and the office's log
# says so. "As Calc alone leaves it" is measured, not assumed: the same file saved from a
# workbook without cellkits cells, which the extension finds nothing to rewrite in.
#
#   /usr/bin/python3 workbook_files_test.py EXTENSION WRITE_FAULTS_LIBRARY WORK_DIR
# The office runs with the preload library WRITE_FAULTS_LIBRARY (write_faults.cpp), idle until
# a case writes its control file. The full disk needs a small tmpfs, so root: elsewhere that case
# is skipped with its reason, except under CI=true, where it fails.

import os
import re
import shutil
import signal
import subprocess
import sys
import zipfile

import msoffcrypto
import uno

from calc_office import End_On_Signal, Failures, Install_Extensions, Office, Property

XLSX_FILTER = "Calc MS Excel 2007 XML"
ADD_IN_CALL = "CELLKITS.WORKSHEETFUNCTIONS.CKPOWER(2,3)"
TYPED_CALL = "CKPOWER(2,3)"
PASSWORD = "cellkits"
# An encrypted package is an OLE compound file.
COMPOUND_FILE = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"


def Stored_Sheets(path):
    """The formula texts of each worksheet of a saved package, by part name."""
    with zipfile.ZipFile(path) as archive:
        return {name: re.findall(r"<f[^>]*>([^<]*)</f>", archive.read(name).decode("utf-8"))
                for name in sorted(archive.namelist())
                if name.startswith("xl/worksheets/") and name.endswith(".xml")}


def Stores(path):
    """What a saved file stores: "typed" (every call under the typed name), "add-in" (every
    call under the add-in's, as Calc writes it), "encrypted", or what else it is."""
    with open(path, "rb") as stream:
        head = stream.read(8)
    if head == COMPOUND_FILE:
        return "encrypted"
    if not zipfile.is_zipfile(path):
        return "no package (%d bytes)" % os.path.getsize(path)
    calls = [text for texts in Stored_Sheets(path).values() for text in texts]
    if calls and all(text == TYPED_CALL for text in calls):
        return "typed"
    if calls and all(text == ADD_IN_CALL for text in calls):
        return "add-in"
    return "mixed: %r" % calls


class Calc:
    """The office of the test: its desktop, its log, the control file of its write faults."""

    def __init__(self, office, log_path, control):
        self.office, self.log_path, self.control = office, log_path, control
        self.log_seen = 0

    def New_Book(self, sheets=1, cellkits=True):
        book = self.office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                        (Property("Hidden", True),))
        while book.Sheets.getCount() < sheets:
            book.Sheets.insertNewByName("more%d" % book.Sheets.getCount(), book.Sheets.getCount())
        for index in range(sheets):
            cell = book.Sheets.getByIndex(index).getCellRangeByName("B2")
            cell.setFormula("=CKPOWER(2;3)" if cellkits else "=SUM(2;3)")
        return book

    def Save(self, path, sheets=1, cellkits=True, *extra):
        """A new workbook saved as .xlsx at path and closed (through uno.invoke, which passes a
        property's typed uno.Any value); what the office held on the file before it closed
        (Office_Holds)."""
        book = self.New_Book(sheets, cellkits)
        try:
            uno.invoke(book, "storeAsURL", (uno.systemPathToFileUrl(path),
                                            (Property("FilterName", XLSX_FILTER),) + extra))
            return Office_Holds(self.office, path)
        finally:
            book.close(True)

    def New_Log(self):
        """What the office has logged since the last call."""
        with open(self.log_path, "rb") as log:
            log.seek(self.log_seen)
            logged = log.read()
        self.log_seen += len(logged)
        return [line for line in logged.decode("utf-8", errors="replace").splitlines()
                if line.startswith("cellkits: ")]

    def Faults(self, lines):
        with open(self.control, "w") as control:
            control.write("".join(line + "\n" for line in lines))

    def No_Faults(self):
        if os.path.exists(self.control):
            os.remove(self.control)


def Folder(work_dir, name):
    folder = os.path.join(work_dir, name)
    os.makedirs(folder)
    return folder


def Check_Nothing_Beside(fail, folder, expected):
    left = sorted(set(os.listdir(folder)) - set(expected))
    if left:
        fail("%s holds %s beside the workbooks" % (os.path.basename(folder), left))


def Check_Told(fail, calc, case, expected_words):
    """The office's log has one line about this save, naming the reason."""
    lines = calc.New_Log()
    if len(lines) != 1 or expected_words not in lines[0]:
        fail("%s: the office logged %r, expected one line saying %r" %
             (case, lines, expected_words))


def Check_Silent(fail, calc, case):
    lines = calc.New_Log()
    if lines:
        fail("%s: the office logged %r" % (case, lines))


def Check_Sheets(fail, calc, work_dir):
    """Every sheet with cellkits cells is rewritten, not only the first one that changes."""
    folder = Folder(work_dir, "sheets")
    for sheets in (2, 3):
        path = os.path.join(folder, "sheets_%d.xlsx" % sheets)
        calc.Save(path, sheets)
        stored = Stored_Sheets(path)
        if len(stored) != sheets or any(texts != [TYPED_CALL] for texts in stored.values()):
            fail("%d sheets saved store %r" % (sheets, stored))
    Check_Silent(fail, calc, "several sheets")


def Check_Symbolic_Links(fail, calc, work_dir):
    """Through a link in the same folder and one in another: the link stays, the data goes to
    its target."""
    folder, elsewhere = Folder(work_dir, "links"), Folder(work_dir, "targets")
    cases = (("same folder", os.path.join(folder, "real.xlsx"), os.path.join(folder, "link.xlsx")),
             ("another folder", os.path.join(elsewhere, "real.xlsx"),
              os.path.join(folder, "away.xlsx")))
    for case, target, link in cases:
        _, calc_alone_locks = calc.Save(target, cellkits=False)
        os.symlink(target, link)
        deleted, locked = calc.Save(link)
        if deleted or locked != calc_alone_locks:
            fail("symbolic link, %s: the office holds %s, locked %s (Calc alone: locked %s)" %
                 (case, deleted, locked, calc_alone_locks))
        if not os.path.islink(link) or os.readlink(link) != target:
            fail("symbolic link, %s: %s is no longer a link to %s" % (case, link, target))
        if Stores(target) != "typed":
            fail("symbolic link, %s: the target stores %s" % (case, Stores(target)))
    Check_Nothing_Beside(fail, folder, ["real.xlsx", "link.xlsx", "away.xlsx"])
    Check_Nothing_Beside(fail, elsewhere, ["real.xlsx"])
    Check_Silent(fail, calc, "symbolic links")


def Check_Failing_Disk(fail, calc, work_dir):
    """An I/O error in every write of the rewrite, through a symbolic link: the target is as
    Calc wrote it, the user is told, nothing is left beside it."""
    folder = Folder(work_dir, "failing")
    target, link = os.path.join(folder, "real.xlsx"), os.path.join(folder, "link.xlsx")
    calc.Save(target, cellkits=False)
    os.symlink(target, link)
    calc.Faults(["watch " + target, "fail " + folder + "/*"])
    try:
        calc.Save(link)
    finally:
        calc.No_Faults()
    if Stores(target) != "add-in":
        fail("failing disk: the target stores %s, Calc wrote the add-in's names" % Stores(target))
    Check_Told(fail, calc, "failing disk", "could not be rewritten")
    Check_Nothing_Beside(fail, folder, ["real.xlsx", "link.xlsx"])


def Check_Date(fail, calc, work_dir):
    """The rewritten file carries the date of Calc's own write (through a symbolic link, where
    Calc writes the target in place and the preload library notes its date)."""
    folder = Folder(work_dir, "date")
    target, link = os.path.join(folder, "real.xlsx"), os.path.join(folder, "link.xlsx")
    calc.Save(target, cellkits=False)
    os.symlink(target, link)
    calc.Faults(["watch " + target])
    try:
        calc.Save(link)
        with open(calc.control + ".date") as noted:
            seconds, nanoseconds = map(int, noted.read().split())
    finally:
        calc.No_Faults()
    held = os.stat(target).st_mtime_ns
    if Stores(target) != "typed" or held != seconds * 10**9 + nanoseconds:
        fail("date: the file stores %s, dated %d ns, Calc wrote it at %d ns" %
             (Stores(target), held, seconds * 10**9 + nanoseconds))


def Save_Hard_Linked(calc, folder, faults, cellkits=True):
    """A workbook saved as h1.xlsx, given a second name h2.xlsx, changed and saved again (Calc
    writes a file of several links in place) with the write faults given; the date Calc gave
    it (None when the names are no longer one file) and what the office held on it before the
    book closed (Office_Holds)."""
    first, second = os.path.join(folder, "h1.xlsx"), os.path.join(folder, "h2.xlsx")
    book = calc.New_Book(cellkits=cellkits)
    try:
        book.storeAsURL(uno.systemPathToFileUrl(first), (Property("FilterName", XLSX_FILTER),))
        os.link(first, second)
        book.Sheets.getByIndex(0).getCellRangeByName("B3").setFormula(
            "=CKPOWER(2;3)" if cellkits else "=SUM(2;3)")
        calc.Faults(["watch " + first] + faults)
        try:
            book.store()
            with open(calc.control + ".date") as noted:
                seconds, nanoseconds = map(int, noted.read().split())
        finally:
            calc.No_Faults()
        held = Office_Holds(calc.office, first)
    finally:
        book.close(True)
    if not os.path.samefile(first, second) or os.stat(first).st_nlink != 2:
        return None, held
    return seconds * 10**9 + nanoseconds, held


def Check_Hard_Link(fail, calc, work_dir):
    """A file of two names stays one file, rewritten in place and dated as Calc dated it; with
    an I/O error in the rewrite's first write to it, as Calc wrote it; with every write to it
    failing, whatever it holds, the complete rewritten copy is kept beside it and named."""
    _, calc_alone_holds = Save_Hard_Linked(calc, Folder(work_dir, "hard_calc_alone"), [], False)
    folder = Folder(work_dir, "hard")
    first = os.path.join(folder, "h1.xlsx")
    date, held = Save_Hard_Linked(calc, folder, [])
    if held != calc_alone_holds:
        fail("hard link: the office holds %r, Calc alone %r" % (held, calc_alone_holds))
    stored = Stored_Sheets(first)
    if date is None or list(stored.values()) != [[TYPED_CALL, TYPED_CALL]]:
        fail("hard link: one file %s, h1.xlsx stores %r" % (date is not None, stored))
    elif os.stat(first).st_mtime_ns != date:
        fail("hard link: dated %d ns, Calc wrote it at %d" % (os.stat(first).st_mtime_ns, date))
    Check_Nothing_Beside(fail, folder, ["h1.xlsx", "h2.xlsx"])
    Check_Silent(fail, calc, "hard link")

    folder = Folder(work_dir, "hard_failing_once")
    first = os.path.join(folder, "h1.xlsx")
    date, _ = Save_Hard_Linked(calc, folder, ["fail-once " + first])
    if date is None or Stores(first) != "add-in" or os.stat(first).st_mtime_ns != date:
        fail("hard link, one write failing: one file %s, h1.xlsx stores %s" %
             (date is not None, Stores(first)))
    Check_Told(fail, calc, "hard link, one write failing", "could not be rewritten")
    Check_Nothing_Beside(fail, folder, ["h1.xlsx", "h2.xlsx"])

    folder = Folder(work_dir, "hard_failing")
    Save_Hard_Linked(calc, folder, ["fail " + os.path.join(folder, "h1.xlsx")])
    kept = [name for name in os.listdir(folder) if name not in ("h1.xlsx", "h2.xlsx")]
    lines = calc.New_Log()
    if (len(kept) != 1 or Stores(os.path.join(folder, kept[0])) != "typed" or len(lines) != 1
            or os.path.join(folder, kept[0]) not in lines[0]):
        fail("hard link, every write failing: beside it %s, the office logged %r" %
             (kept, lines))


def Office_Holds(office, path):
    """Whether the office holds a descriptor on a deleted file of the folder, and whether it
    holds a lock on the file now under path."""
    pid = office.Office_Process()
    path = os.path.realpath(path)
    folder = os.path.dirname(path)
    deleted = []
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith(folder + "/") and target.endswith(" (deleted)"):
            deleted.append(target)
    status = os.stat(path)
    device = "%02x:%02x:%d" % (os.major(status.st_dev), os.minor(status.st_dev), status.st_ino)
    with open("/proc/locks") as locks:
        locked = any(line.split()[4:6] == [str(pid), device] for line in locks)
    return deleted, locked


def Check_Kept_Rights(fail, calc, work_dir):
    """A new file, and mode 0664, 0666 and 0444 (Save As onto a read-only file) with another
    owner and group, kept as Calc alone keeps them; the office's descriptor and lock on the file
    under the name. Then the same where the rewritten copy cannot be given the file's owner and
    group (a user who may not give files away), which the rewrite then writes in place."""
    Check_Rights(fail, calc, Folder(work_dir, "rights"), "")
    folder = Folder(work_dir, "rights_kept_owner")
    calc.Faults(["deny-chown " + folder + "/.~cellkits.*"])
    try:
        Check_Rights(fail, calc, folder, "no chown, ")
    finally:
        calc.No_Faults()


def Check_Rights(fail, calc, folder, case):
    owner = (1000, 1000) if os.getuid() == 0 else None
    for mode in (None, 0o664, 0o666, 0o444):
        kept = {}
        for cellkits in (False, True):
            path = os.path.join(folder, "mode_%o_%s.xlsx" % (mode or 0, cellkits))
            if mode is not None:
                with open(path, "wb"):
                    pass
                if owner:
                    os.chown(path, *owner)
                os.chmod(path, mode)
            book = calc.New_Book(cellkits=cellkits)
            try:
                book.storeAsURL(uno.systemPathToFileUrl(path),
                                (Property("FilterName", XLSX_FILTER),))
                deleted, locked = Office_Holds(calc.office, path)
            finally:
                book.close(True)
            status = os.stat(path)
            kept[cellkits] = (oct(status.st_mode & 0o7777), status.st_uid, status.st_gid,
                              locked)
            if deleted:
                fail("%smode %o: the office holds %s" % (case, mode or 0, deleted))
            if cellkits and Stores(path) != "typed":
                fail("%smode %o: the file stores %s" % (case, mode or 0, Stores(path)))
        print("%smode %o: Calc alone leaves mode, owner, group, lock %r" %
              (case, mode or 0, kept[False]))
        if kept[True] != kept[False]:
            fail("%smode %o: saved, the file has mode, owner, group, lock %r; Calc alone leaves %r"
                 % (case, mode or 0, kept[True], kept[False]))
    Check_Nothing_Beside(fail, folder, [name for name in os.listdir(folder)
                                        if name.startswith("mode_")])
    Check_Silent(fail, calc, case + "modes")


def Decrypted_Stores(path, work_dir):
    """What an encrypted file stores once decrypted (by msoffcrypto-tool, the test's own
    decryption), and in how many sheets."""
    decrypted = os.path.join(work_dir, "decrypted.xlsx")
    with open(path, "rb") as encrypted, open(decrypted, "wb") as plain:
        document = msoffcrypto.OfficeFile(encrypted)
        document.load_key(password=PASSWORD)
        document.decrypt(plain)
    return Stores(decrypted), len(Stored_Sheets(decrypted))


def Check_Encrypted(fail, calc, work_dir):
    """A workbook saved with a password: still encrypted with it and holding the typed names
    once decrypted, in every sheet; opened again in Calc with the password, it computes, and
    saved again it is rewritten again. Where the encryption cannot be done again (the office's
    temporary files failing), the file is as Calc wrote it and the user told. (Through the API,
    LibreOffice 7.4 stores an encrypted .xlsx only when told the kind of encryption too; with
    the password alone its own save fails, extension or not.)"""
    folder = Folder(work_dir, "encrypted")
    path = os.path.join(folder, "secret.xlsx")
    password = uno.Any("[]com.sun.star.beans.NamedValue",
                       (uno.createUnoStruct("com.sun.star.beans.NamedValue", "OOXPassword",
                                            PASSWORD),
                        uno.createUnoStruct("com.sun.star.beans.NamedValue", "CryptoType",
                                            "Standard")))
    calc.Save(path, 2, True, Property("EncryptionData", password))
    if Stores(path) != "encrypted" or Decrypted_Stores(path, work_dir) != ("typed", 2):
        fail("encrypted: the file stores %s, decrypted %r" %
             (Stores(path), Stores(path) == "encrypted" and Decrypted_Stores(path, work_dir)))
        return
    book = calc.office.desktop.loadComponentFromURL(
        uno.systemPathToFileUrl(path), "_blank", 0,
        (Property("Hidden", True), Property("Password", PASSWORD)))
    try:
        book.calculateAll()
        cell = book.Sheets.getByIndex(1).getCellRangeByName("B2")
        if cell.getError() != 0 or cell.getValue() != 8.0:
            fail("encrypted, opened again: B2 shows error %d, value %r" %
                 (cell.getError(), cell.getValue()))
        cell.setFormula("=CKPOWER(2;3)+0")
        book.store()
    finally:
        book.close(True)
    both_typed = "mixed: %r" % ([TYPED_CALL, TYPED_CALL + "+0"],)
    if Stores(path) != "encrypted" or Decrypted_Stores(path, work_dir)[0] != both_typed:
        fail("encrypted, saved again: the file stores %s, decrypted %r" %
             (Stores(path), Decrypted_Stores(path, work_dir)))
    Check_Silent(fail, calc, "encrypted")
    Check_Nothing_Beside(fail, folder, ["secret.xlsx"])

    folder = Folder(work_dir, "encrypted_failing")
    target, link = os.path.join(folder, "real.xlsx"), os.path.join(folder, "link.xlsx")
    calc.Save(target, cellkits=False)
    os.symlink(target, link)
    calc.Faults(["watch " + target, "fail /tmp/lu*"])
    try:
        calc.Save(link, 1, True, Property("EncryptionData", password))
    finally:
        calc.No_Faults()
    if Stores(target) != "encrypted" or Decrypted_Stores(target, work_dir) != ("add-in", 1):
        fail("encrypted, failing: the file stores %s" % Stores(target))
    Check_Told(fail, calc, "encrypted, failing", "password")


def Can_Mount(work_dir):
    trial = Folder(work_dir, "mount_trial")
    if os.getuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs",
                                           trial], capture_output=True).returncode != 0:
        return False
    subprocess.run(["umount", trial], check=True)
    return True


def Check_Full_Disk(fail, calc, work_dir):
    """A tmpfs with room for what Calc's own save needs but not for one more copy: Calc's file,
    whole, and the user told. The room is found by growing the tmpfs a quarter of the file at a
    time until Calc's save succeeds."""
    if not Can_Mount(work_dir):
        reason = "the full-disk case needs to mount a small tmpfs (root, allowed to mount)"
        if os.environ.get("CI") == "true":
            fail(reason + ", and CI runs every case")
        else:
            print("SKIP: " + reason)
        return
    book = calc.New_Book()
    folder = Folder(work_dir, "full")
    mounted = False
    try:
        # Enough cells that the file spans many pages of the tmpfs.
        book.Sheets.getByIndex(0).getCellRangeByName("C1:C20000").setFormulaArray(
            tuple(("=CKPOWER(2;3)",) for _ in range(20000)))
        sizing = os.path.join(Folder(work_dir, "sizing"), "size.xlsx")
        book.storeToURL(uno.systemPathToFileUrl(sizing), (Property("FilterName", XLSX_FILTER),))
        size = os.path.getsize(sizing)
        path = os.path.join(folder, "full.xlsx")
        for quarters in range(4, 17):
            options = "size=%d" % (size * quarters // 4)
            subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", folder]
                           if not mounted else
                           ["mount", "-o", "remount," + options, folder], check=True)
            mounted = True
            try:
                book.storeAsURL(uno.systemPathToFileUrl(path),
                                (Property("FilterName", XLSX_FILTER),))
                break
            except Exception:
                continue
        book.close(True)
        book = None
        print("full disk: Calc's save fits %d quarters of its file" % quarters)
        if Stores(path) != "add-in":
            fail("full disk: the file stores %s" % Stores(path))
        Check_Told(fail, calc, "full disk", "no room")
        Check_Nothing_Beside(fail, folder, ["full.xlsx"])
    finally:
        if book is not None:
            book.close(True)
        if mounted:
            subprocess.run(["umount", folder], check=False)


def Run(extension, write_faults, work_dir):
    fail = Failures()
    work_dir = os.path.abspath(work_dir)
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    profile_url = uno.systemPathToFileUrl(os.path.join(work_dir, "profile"))
    Install_Extensions(profile_url, [extension])
    log_path, control = os.path.join(work_dir, "office.log"), os.path.join(work_dir, "faults")
    with open(log_path, "w") as log:
        office = Office(profile_url, {"LD_PRELOAD": os.path.abspath(write_faults),
                                      "CK_WRITE_FAULTS": control}, log)
    try:
        calc = Calc(office, log_path, control)
        for check in (Check_Sheets, Check_Symbolic_Links, Check_Failing_Disk, Check_Date,
                      Check_Hard_Link, Check_Kept_Rights, Check_Encrypted, Check_Full_Disk):
            check(fail, calc, work_dir)
    finally:
        office.End()
    print("%d failures" % len(fail.messages))
    return 1 if fail.messages else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, End_On_Signal)
    sys.exit(Run(*sys.argv[1:4]))
