# The tarball's install_calc_extension.sh in a real headless LibreOffice: run beside the built
# extension on a profile that has never been started, where a plain unopkg add leaves the
# functions #NAME? after the office's first start, and again on that profile, now in use with
# the extension installed; after each run a new office on the profile computes =CKPOWER(2;10).
#   /usr/bin/python3 install_script_test.py SCRIPT EXTENSION WORK_DIR

import os
import shutil
import subprocess
import sys
import time

from calc_office import As_Non_Root, Office, Property

SCRIPT_SECONDS = 180
# How long an office told to end may take to end by itself and let its profile go (its .lock).
UNLOCK_SECONDS = 20


def Run_Script(script, profile_url):
    environment = dict(os.environ, CK_USER_INSTALLATION=profile_url)
    run = subprocess.run(As_Non_Root([script]), env=environment, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         timeout=SCRIPT_SECONDS)
    print(run.stdout, end="")
    return run.returncode


def Power_Cell(profile_url):
    """What =CKPOWER(2;10) gives in a new office on the profile: (value, Calc error code)."""
    office = Office(profile_url)
    try:
        document = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                       (Property("Hidden", True),))
        cell = document.Sheets.getByIndex(0).getCellByPosition(0, 0)
        cell.setFormula("=CKPOWER(2;10)")
        document.calculateAll()
        result = (cell.getValue(), cell.getError())
        document.close(True)
        return result
    finally:
        # The office lets the profile go (its .lock) only when it ends by itself: ended by force
        # mid-way, as Office.End does when terminate's reply is lost with the bridge, it leaves
        # the lock, and unopkg refuses the profile.
        try:
            office.desktop.terminate()
        except Exception:
            pass
        try:
            office.process.wait(timeout=UNLOCK_SECONDS)
        except subprocess.TimeoutExpired:
            pass
        office.End()
        lock = os.path.join(profile_url[len("file://"):], ".lock")
        deadline = time.monotonic() + UNLOCK_SECONDS
        while os.path.exists(lock) and time.monotonic() < deadline:
            time.sleep(0.2)
        if os.path.exists(lock) and office.process.poll() is not None:
            # An office ended by force leaves its lock, as one that crashed does; unopkg then
            # refuses the profile until the lock is deleted, as its own message tells a user.
            # What this test runs next is the script on a profile in use, not after a crash.
            print(f"the office was ended by force and left {lock}: deleted")
            os.remove(lock)
        elif os.path.exists(lock):
            print(f"the office left {lock} and has not ended")


def main():
    script, extension, work_dir = sys.argv[1:4]
    shutil.rmtree(work_dir, ignore_errors=True)
    package = os.path.join(work_dir, "package")
    os.makedirs(package)
    # As the tarball holds them: the script beside the extension.
    staged = os.path.join(package, os.path.basename(script))
    shutil.copy(script, staged)
    shutil.copy(extension, package)
    profile_url = "file://" + os.path.join(work_dir, "profile")
    failures = []
    for run in ("on a profile never started", "again, on the profile in use"):
        code = Run_Script(staged, profile_url)
        if code != 0:
            failures.append(f"the script {run} exited with {code}")
            continue
        value, error = Power_Cell(profile_url)
        print(f"=CKPOWER(2;10) after the script {run}: {value} (error {error})")
        if error != 0 or value != 1024.0:
            failures.append(f"=CKPOWER(2;10) after the script {run} is {value}, error {error}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
