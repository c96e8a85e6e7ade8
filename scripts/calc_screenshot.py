#!/usr/bin/python3
"""The Python half of make screenshot (scripts/calc_screenshot.sh): on the X display of DISPLAY,
starts the office SOFFICE on the profile PROFILE_URL (the extension installed), opens Calc's
Insert Function dialog, searches it for "CK", shows the first cellkits function and saves the
dialog's window as the PNG OUTPUT.

usage: calc_screenshot.py SOFFICE PROFILE_URL OUTPUT
"""

import os
import signal
import subprocess
import sys
import threading
import time

import uno
from com.sun.star.connection import NoConnectException
from PIL import ImageGrab

PIPE = "cellkits_screenshot_%d" % os.getpid()
DIALOG_TITLE = "Function Wizard"


def Xdotool(*arguments):
    run = subprocess.run(["xdotool"] + list(arguments), stdout=subprocess.PIPE, text=True)
    return run.stdout.strip()


def Connect(process):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + 90
    while True:
        try:
            return resolver.resolve(f"uno:pipe,name={PIPE};urp;StarOffice.ComponentContext")
        except NoConnectException:
            if process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the office did not come up on its pipe")
            time.sleep(0.2)


def Dialog_Window():
    """The X window of the Insert Function dialog, once it is shown."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        windows = Xdotool("search", "--onlyvisible", "--name", DIALOG_TITLE).split()
        if windows:
            return windows[-1]
        time.sleep(0.5)
    raise RuntimeError(f"no window named {DIALOG_TITLE}")


def main():
    soffice, profile_url, output = sys.argv[1:4]
    # Importing uno points URE_BOOTSTRAP and UNO_PATH at the installed office; this office
    # bootstraps from its own files. A process group of its own, so that the office's every
    # process ends with it.
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("URE_BOOTSTRAP", "UNO_PATH")}
    process = subprocess.Popen(
        [soffice, "--norestore", "--nologo", "--nodefault", "-env:UserInstallation=" + profile_url,
         f"--accept=pipe,name={PIPE};urp;"], stdin=subprocess.DEVNULL, env=environment,
        start_new_session=True)
    try:
        context = Connect(process)
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                   context)
        document = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, ())
        frame = document.CurrentController.Frame
        frame.ContainerWindow.setPosSize(0, 0, 1100, 800, 15)
        time.sleep(2)
        dispatcher = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.DispatchHelper", context)
        # The dispatch returns only when the dialog closes.
        threading.Thread(target=lambda: dispatcher.executeDispatch(
            frame, ".uno:FunctionDialog", "", 0, ()), daemon=True).start()
        window = Dialog_Window()
        Xdotool("windowfocus", "--sync", window)
        time.sleep(1)
        # Alt+S: the Search field; the list then holds the functions whose names hold "CK",
        # in alphabetical order; Tab, Tab, Down and Up select the first, so that its description
        # shows.
        Xdotool("key", "--window", window, "alt+s")
        Xdotool("type", "--window", window, "--delay", "150", "CK")
        time.sleep(1)
        Xdotool("key", "--window", window, "Tab", "Tab", "Down", "Up")
        time.sleep(2)
        geometry = dict(line.split("=") for line in
                        Xdotool("getwindowgeometry", "--shell", window).splitlines())
        x, y = int(geometry["X"]), int(geometry["Y"])
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        picture = ImageGrab.grab(bbox=(x, y, x + width, y + height),
                                 xdisplay=os.environ["DISPLAY"])
        picture.save(output)
        print(f"wrote {output} ({width} x {height})")
        Xdotool("key", "Escape")
        time.sleep(1)
        try:
            document.close(True)
            desktop.terminate()
        except Exception:
            pass
    finally:
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
