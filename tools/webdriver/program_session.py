"""The program under WebKitWebDriver, for the end-to-end test, the screenshot command and the page
timings.

The program starts with --automation (the driver adds it), with its own temporary data and cache
folders, through a small wrapper that keeps the program's exit status: the driver may end the
process it started once the session is over, so the wrapper runs the program in a child of its
own and writes the status beside it. The end-to-end tests have it draw on an X server of the
test's own (own_display), not on the one that the programs of other tests share.

Run with Debian's /usr/bin/python3, which sees python3-selenium.
"""

import atexit
import contextlib
import ctypes
import functools
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback

import urllib3
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.remote.remote_connection import RemoteConnection

DRIVER = "/usr/bin/WebKitWebDriver"
XVFB = "/usr/bin/Xvfb"
# The screen of the test command's display.
SCREEN = "1280x1024x24"
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Waits are on conditions, never fixed: generous limits keep a loaded two-core machine from
# failing a run that is merely slow.
START_LIMIT = 120.0
STEP_LIMIT = 60.0
# A WebDriver command waits at most for the program's start, a script or a page load; one whose
# answer never comes (an event the engine lost) would otherwise hold the test, silent, until the
# test runner kills it. Each request gets this much more than the longest of those.
REQUEST_MARGIN = 30.0

# Where the accessibility bus would be: nothing listens there.
NO_ACCESSIBILITY_BUS = "unix:path=/nonexistent/orvel-no-accessibility-bus"

WRAPPER = """#!/bin/sh
# Started by WebKitWebDriver in place of the program; the subshell outlives this script.
# Each start is noted: a failure's log says when the program was started more than once.
date +%T >> "$ORVEL_RUN_DIR/starts"
(
    "$ORVEL_PROGRAM" "$@" &
    echo $! > "$ORVEL_RUN_DIR/pid"
    wait $!
    echo $? > "$ORVEL_RUN_DIR/status.part"
    mv "$ORVEL_RUN_DIR/status.part" "$ORVEL_RUN_DIR/status"
) &
wait
"""


def program_environment(run_dir, accessible=False):
    """The environment for a program run: its own data and cache folders, the leak check blind
    to what the toolkit leaves at exit, and an X11 display without the accessibility bus (with
    `accessible`, the program's own windows reach the session's accessibility bus, which
    dialog_labels reads; its pages still do not)."""
    env = dict(os.environ)
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        folder = os.path.join(run_dir, name.lower())
        os.makedirs(folder, exist_ok=True)
        env[name] = folder
    env["NO_AT_BRIDGE"] = "1"
    # The engine asks the session bus for the accessibility bus, synchronously, at every web
    # process launch, and each web process joins that bus: on a loaded machine the one bus
    # shared by every test stalled a program's start by 25 s at a time. An address with no bus
    # behind it, and an empty one for the web processes, keep the engine off it.
    env["AT_SPI_BUS_ADDRESS"] = NO_ACCESSIBILITY_BUS
    env["WEBKIT_A11Y_BUS_ADDRESS"] = ""
    if accessible:
        del env["NO_AT_BRIDGE"]
        del env["AT_SPI_BUS_ADDRESS"]
    env["GDK_BACKEND"] = "x11"
    # Leaks at exit are reported, and fail the run, except those inside the toolkit and the web
    # engine, which leave much behind on purpose when a whole program ends.
    supp = os.path.join(SOURCE_DIR, "scripts", "lsan.supp")
    env["LSAN_OPTIONS"] = (env.get("LSAN_OPTIONS", "") + ":suppressions=" + supp).lstrip(":")
    return env


def _end_with_parent():
    """In a child before it runs its program: the child gets SIGTERM when its parent ends, even
    when the test runner kills the parent at its limit."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start_display(limit=START_LIMIT, screen=SCREEN):
    """An X server (Xvfb) with one screen of `screen` ("WIDTHxHEIGHTxDEPTH") on a display number
    it chooses free, ending with this process: (process, display name)."""
    read, write = os.pipe()
    try:
        process = subprocess.Popen(
            [XVFB, "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            preexec_fn=_end_with_parent,
        )
    finally:
        os.close(write)
    # The server writes its display number once it takes connections.
    with os.fdopen(read, "rb") as pipe:
        ready, _, _ = select.select([pipe], [], [], limit)
        number = pipe.readline().strip() if ready else b""
    if not number:
        process.kill()
        process.wait()
        raise AssertionError(f"timed out after {limit:.0f} s waiting for an X server")
    name = ":" + number.decode()
    _park_pointer(name, screen)
    return process, name


@functools.cache
def _x11():
    """libX11 with the signatures of the calls made here."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + [ctypes.c_int] * 2
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


@functools.cache
def _xtst():
    """libXtst, the display's fake keyboard and pointer, with the signatures of the calls made here."""
    xtst = ctypes.CDLL("libXtst.so.6")
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return xtst


@contextlib.contextmanager
def _x_display(name=None):
    """libX11 and a connection to the X display `name` (this process's DISPLAY by default),
    closed on leaving."""
    name = name or os.environ["DISPLAY"]
    x11 = _x11()
    display = x11.XOpenDisplay(name.encode())
    if not display:
        raise AssertionError(f"could not open the X display {name}")
    try:
        yield x11, display
    finally:
        x11.XCloseDisplay(display)


def _park_pointer(name, screen):
    """Moves the server's pointer from the screen's centre, where windows lie, to its last
    pixel: the pointer of WebDriver's actions is the engine's own, and the real one would send
    the window under it moves of its own whenever a window maps or resizes there."""
    width, height = (int(n) for n in screen.split("x")[:2])
    with _x_display(name) as (x11, display):
        x11.XWarpPointer(display, 0, x11.XDefaultRootWindow(display), 0, 0, 0, 0, width - 1, height - 1)
        x11.XSync(display, 0)


# This process's own X servers, by screen size.
_own_displays = {}


def _stop_own_displays():
    for process, _ in _own_displays.values():
        process.terminate()
        process.wait()


def use_own_display(screen=SCREEN):
    """Points DISPLAY at an X server of this process alone with a screen of `screen`, started at
    the first call for that size. Programs of tests run side by side on one display share its
    pointer, which rests at the screen's centre, and, with no window manager, the keyboard focus,
    which follows the pointer: a window another test opens or resizes there takes the focus from
    this test's window, whose page then holds back its focus and blur events, and the window
    under it gets the pointer's moves at the centre."""
    if screen not in _own_displays:
        if not _own_displays:
            atexit.register(_stop_own_displays)
        _own_displays[screen] = start_display(screen=screen)
    os.environ["DISPLAY"] = _own_displays[screen][1]


def x_window_tree():
    """`xwininfo -root -tree`'s listing. A window that closes while xwininfo walks the tree makes
    it fail (BadWindow); a walk a moment later sees the tree without that window."""
    for _ in range(50):
        run = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True)
        if run.returncode == 0:
            return run.stdout
        time.sleep(0.1)
    run.check_returncode()


def program_windows(pid, viewable_only=True):
    """The top-level windows of the process `pid` on the display, as dicts of "id" (the X window),
    "title" (the _NET_WM_NAME GTK sets, UTF-8), "x", "y", "width" and "height" (the window's own area, without
    a frame: no window manager runs here); GDK's hidden leader window, titled with the program's
    name, is left out, and with `viewable_only` every window not on the screen."""
    windows = []
    pattern = re.compile(r"^     (0x[0-9a-f]+) .*?\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)$", re.MULTILINE)
    for found in pattern.finditer(x_window_tree()):
        window = found.group(1)
        props = subprocess.run(
            ["xprop", "-id", window, "_NET_WM_PID", "_NET_WM_NAME"], capture_output=True, text=True
        ).stdout
        if not re.search(r"_NET_WM_PID\(CARDINAL\) = %d\b" % pid, props):
            continue
        name = re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', props)
        if not name or name.group(1) == "OrvelTimeline2":
            continue
        if viewable_only:
            info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
            if "Map State: IsViewable" not in info:
                continue
        width, height, x, y = (int(found.group(n)) for n in range(2, 6))
        windows.append({"id": int(window, 16), "title": name.group(1), "x": x, "y": y, "width": width, "height": height})
    return windows


_accessible_bus = None


def _stop_accessible_bus():
    _accessible_bus.terminate()
    _accessible_bus.wait()


def use_accessible_bus():
    """Points DBUS_SESSION_BUS_ADDRESS at a session bus of this process alone, started at the
    first call, whose services (the accessibility bus and its registry, started when first asked
    for) see no address of the test command's closed accessibility bus."""
    global _accessible_bus
    if _accessible_bus is None:
        env = dict(os.environ)
        for name in ("AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        _accessible_bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address"],
            stdout=subprocess.PIPE,
            stdin=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            env=env,
            preexec_fn=_end_with_parent,
        )
        atexit.register(_stop_accessible_bus)
        use_accessible_bus.address = _accessible_bus.stdout.readline().decode().strip()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = use_accessible_bus.address
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)


def dialog_labels(pid, title):
    """The texts of the labels in the window titled `title` of the process `pid`, in order, read
    over the accessibility bus (the program started with `accessible`, which uses the bus of
    use_accessible_bus); None while there is no such window. A message box's caption and text
    are labels that no X property carries."""
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    def labels(node, out):
        if node.get_role() == Atspi.Role.LABEL:
            out.append(node.get_name())
        for index in range(node.get_child_count()):
            labels(node.get_child_at_index(index), out)
        return out

    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_process_id() != pid:
            continue
        for child in range(application.get_child_count()):
            window = application.get_child_at_index(child)
            texts = labels(window, [])
            # A message box names itself after its icon; its caption is its first label.
            if window.get_name() == title or texts[:1] == [title]:
                return texts
    return None


def press_on_keyboard(window, *keys):
    """Gives the top-level X window `window` the keyboard focus and presses `keys` (X key names:
    "Control_L", "w", "Escape") together on the display's keyboard through XTest, then lets them
    go, as a user's keyboard does. WebDriver's key actions reach only the page, never the window
    around it, so keys that a window takes before its page are pressed here."""
    xtst = _xtst()
    with _x_display() as (x11, display):
        revert_to_parent = 2
        x11.XSetInputFocus(display, window, revert_to_parent, 0)
        x11.XSync(display, 0)
        codes = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(key.encode())) for key in keys]
        if 0 in codes:
            raise AssertionError(f"no key on the keyboard for one of {keys}")
        for code in codes:
            xtst.XTestFakeKeyEvent(display, code, 1, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
        x11.XSync(display, 0)


def drag_on_display(start, end, steps=12):
    """Drags with the display's pointer (XTest) from the screen point `start` to `end`: the left
    button pressed, the pointer moved there in `steps` moves, then let go. WebDriver's pointer
    actions never start the engine's drag and drop, which waits for the toolkit's own drag."""
    xtst = _xtst()
    # The toolkit reads a drag from the moves it is given time to see.
    pause = 0.05
    with _x_display() as (x11, display):

        def move(x, y):
            xtst.XTestFakeMotionEvent(display, -1, round(x), round(y), 0)
            x11.XSync(display, 0)
            time.sleep(pause)

        move(*start)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        x11.XSync(display, 0)
        time.sleep(2 * pause)
        for step in range(1, steps + 1):
            move(start[0] + (end[0] - start[0]) * step / steps, start[1] + (end[1] - start[1]) * step / steps)
        time.sleep(4 * pause)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        x11.XSync(display, 0)


def wait_until(condition, limit, what):
    """Polls `condition` until it gives a true value, which is returned; fails after `limit`
    seconds with `what`."""
    deadline = time.monotonic() + limit
    delay = 0.02
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except WebDriverException as error:
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error.msg})" if last_error else ""
            raise AssertionError(f"timed out after {limit:.0f} s waiting for {what}{detail}")
        time.sleep(delay)
        delay = min(delay * 2, 0.25)


STILL = """
const done = arguments[arguments.length - 1];
const quiet = arguments.length > 1 ? arguments[0] : 300;
const start = performance.now();
let last = start;
const observer = new MutationObserver(() => (last = performance.now()));
observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
const check = () => {
  const now = performance.now();
  if (now - last >= quiet || now - start >= 10000) {
    observer.disconnect();
    done(Math.round(now - start));
  } else {
    setTimeout(check, 50);
  }
};
setTimeout(check, 50);
"""


# A transparent pixel above everything, repainted every frame until REPAINT_STOP.
REPAINT_START = """
let pixel = document.getElementById("e2eRepaint");
if (!pixel) {
  pixel = document.createElement("div");
  pixel.id = "e2eRepaint";
  pixel.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;background:transparent;pointer-events:none;z-index:2147483647";
  document.documentElement.appendChild(pixel);
}
let repainting = true;
window.e2eRepaintStop = () => { repainting = false; pixel.remove(); };
const repaint = () => {
  if (!repainting) return;
  pixel.style.opacity = pixel.style.opacity === "0.5" ? "0.6" : "0.5";
  requestAnimationFrame(repaint);
};
requestAnimationFrame(repaint);
"""
REPAINT_STOP = "if (window.e2eRepaintStop) window.e2eRepaintStop();"

# Keeps the arguments of each call of the named bridge functions in window.e2eCalls, by name, on
# the call's way to native code.
COUNT_CALLS = """
window.e2eCalls = {};
for (const name of arguments[0]) {
  const call = ApplicationInterface[name];
  window.e2eCalls[name] = [];
  ApplicationInterface[name] = function (...args) {
    window.e2eCalls[name].push(args.slice(1));
    return call.apply(this, args);
  };
}
"""


def run_in_program(test, program, steps):
    """Runs steps(session) in a program of its own, drawing on a display of its own, then ends the
    session and checks that the program exits with 0; a failure is preceded by the driver's last
    lines. Prints how long it took."""
    started = time.monotonic()
    with ProgramSession(program, own_display=True) as session:
        try:
            steps(session)
            session.quit_session()
            test.assertEqual(session.wait_for_exit(), 0)
        except Exception:
            sys.stderr.write(session.log_tail())
            raise
    print(f"{test.id()}: {time.monotonic() - started:.1f} s")


class ProgramSession:
    """One WebDriver session on a fresh run of the program."""

    def __init__(
        self, program, keep_dir=False, script_limit=STEP_LIMIT, own_display=False, screen=None, accessible=False
    ):
        self.program = os.path.abspath(program)
        # The program on a display of this process's own (use_own_display), or on $DISPLAY; with
        # `screen` ("1366x768x24"), on one of its own with a screen of that size.
        self.own_display = own_display or screen is not None
        self.screen = screen or SCREEN
        # The program's windows on the accessibility bus (dialog_labels).
        self.accessible = accessible
        # How long a script may run, and a navigation take, before WebDriver gives up on it.
        self.script_limit = script_limit
        self.run_dir = tempfile.mkdtemp(prefix="orvel-e2e-")
        self.keep_dir = keep_dir
        self.driver = None
        wrapper = os.path.join(self.run_dir, "program.sh")
        with open(wrapper, "w", encoding="utf-8") as out:
            out.write(WRAPPER)
        os.chmod(wrapper, 0o755)
        self.wrapper = wrapper
        # A driver of our own that drives the running program after the first session ended,
        # and the drivers whose sessions ended.
        self.reconnect_driver = None
        self.ended_drivers = []
        # Further arguments for the program (a test's "--dialog-script=..."), set before start.
        self.arguments = []

    def start(self):
        if self.own_display:
            use_own_display(self.screen)
        if self.accessible:
            use_accessible_bus()
        env = program_environment(self.run_dir, self.accessible)
        env["ORVEL_PROGRAM"] = self.program
        env["ORVEL_RUN_DIR"] = self.run_dir
        # The driver hands its environment on to the program it starts.
        saved = dict(os.environ)
        os.environ.clear()
        os.environ.update(env)
        try:
            options = webdriver.WebKitGTKOptions()
            options.binary_location = self.wrapper
            options.add_argument("--automation")
            for argument in self.arguments:
                options.add_argument(argument)
            # The driver matches this against the name the program gives its automation
            # session; the client's default names another browser.
            options.set_capability("browserName", "OrvelTimeline2")
            self._bound_requests()
            try:
                self.driver = webdriver.WebKitGTK(
                    executable_path=DRIVER,
                    options=options,
                    service_log_path=os.path.join(self.run_dir, "driver.log"),
                )
            except urllib3.exceptions.HTTPError as error:
                raise AssertionError(f"no WebDriver session within {self.request_limit():.0f} s: {error}") from error
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self._set_limits()
        return self

    def request_limit(self):
        return max(START_LIMIT, self.script_limit) + REQUEST_MARGIN

    def _bound_requests(self):
        """Every request of the WebDriver client made from now on fails after request_limit()."""
        RemoteConnection.set_timeout(self.request_limit())
        # A request whose answer timed out is not sent again: a GET would be tried three more
        # times, each with the whole bound.
        urllib3.util.Retry.DEFAULT = urllib3.util.Retry(3, read=False)

    def _set_limits(self):
        """The session's own limits, below the requests' bound, and each command that gets no
        answer in time named in the failure."""
        limit = self.request_limit()
        executor = self.driver.command_executor
        execute = executor.execute

        def bounded(command, params):
            try:
                return execute(command, params)
            except urllib3.exceptions.HTTPError as error:
                raise AssertionError(f"no answer from WebDriver to {command} within {limit:.0f} s: {error}") from error

        executor.execute = bounded
        self.driver.set_script_timeout(self.script_limit)
        # A click waits for a navigation it started; the default would outlast the test.
        self.driver.set_page_load_timeout(self.script_limit)

    def reconnect(self):
        """A new session on the running program, for when the engine ended the first one (it does
        so when the page's web process dies): a driver started on the program's inspector
        server, whose address the first driver gave the program in its environment."""
        pid = self.program_pid()
        with open(f"/proc/{pid}/environ", "rb") as text:
            variables = dict(item.split(b"=", 1) for item in text.read().split(b"\0") if b"=" in item)
        target = variables[b"WEBKIT_INSPECTOR_SERVER"].decode()
        # The first driver goes at the end of the run: ending it now might end what it started.
        self.ended_drivers.append(self.driver)
        self.driver = None
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        log = open(os.path.join(self.run_dir, "driver2.log"), "w", encoding="utf-8")
        self.reconnect_driver = subprocess.Popen(
            [DRIVER, f"--port={port}", f"--target={target}"], stdout=log, stderr=subprocess.STDOUT
        )
        log.close()
        options = webdriver.WebKitGTKOptions()
        options.set_capability("browserName", "OrvelTimeline2")
        self._bound_requests()
        self.driver = wait_until(
            lambda: self._remote(port, options), START_LIMIT, "a new WebDriver session on the running program"
        )
        self._set_limits()

    @staticmethod
    def _remote(port, options):
        try:
            return webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
        except (WebDriverException, OSError, urllib3.exceptions.HTTPError):
            return None

    def __enter__(self):
        return self.start()

    def __exit__(self, exc_type, exc, tb):
        if exc is not None:
            # The test runner prints failures once every test has ended; a run that the test
            # command kills at its limit meanwhile would show none.
            sys.stderr.write("failed; the program is ended now:\n")
            traceback.print_exception(exc_type, exc, tb, file=sys.stderr)
        self.close(failed=exc is not None)
        return False

    # Pictures of the window.

    def screenshot(self, path):
        """The window's picture in `path`, as WebDriver's screenshot gives it; True once taken.
        Without GPU compositing the engine takes a picture only at its next repaint, and a page
        with nothing changing never repaints: a transparent pixel is repainted each frame while
        the picture is taken, then removed."""
        self.run(REPAINT_START)
        try:
            return self.driver.get_screenshot_as_file(path)
        finally:
            self.run(REPAINT_STOP)

    # Script in the page.

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def run_async(self, script, *args):
        return self.driver.execute_async_script(script, *args)

    def wait_until_still(self, quiet_ms=300):
        """Waits until nothing in the page has changed for `quiet_ms` (at most 10 s): the view
        animates for about a second after a new timeline or an added event, and a figure or a
        picture is of the page at rest. The milliseconds it waited."""
        return self.run_async(STILL, quiet_ms)

    def count_calls(self, names):
        """From now on window.e2eCalls[name] lists the arguments (after the document id) of each
        call of the named bridge functions; the calls still reach native code."""
        self.run(COUNT_CALLS, names)

    def wait_for(self, expression, what, limit=STEP_LIMIT):
        """Waits until the page expression is true; its value."""
        return wait_until(lambda: self.run("return " + expression + ";"), limit, what)

    # The first steps every user of the program takes.

    def wait_for_welcome(self):
        self.wait_for(
            "!!window.welcomeScreen && window.timelineDocumentId > 0 && typeof ApplicationInterface === 'object'",
            "the welcome screen",
            START_LIMIT,
        )

    def choose_template(self, name):
        self.run("ApplicationInterface.chooseTemplate(window.timelineDocumentId, 0, arguments[0], false);", name)
        self.wait_for(
            "!!window.mainApp && document.body.classList.contains('loaded')",
            f'the timeline from "{name}" loaded in the page',
        )

    def click_template(self, name):
        """Chooses the template as a user does, with clicks: its card, then its "Choose"."""
        card = self.driver.find_element(By.CSS_SELECTOR, f'.templateItem[data-name="{name}"]')
        card.click()
        card.find_element(By.CSS_SELECTOR, ".templateChoose").click()
        self.wait_for(
            "!!window.mainApp && document.body.classList.contains('loaded')", f'the timeline from "{name}" loaded'
        )

    def click_menu_item(self, menu_title, identifier):
        """Opens the menu bar's menu titled `menu_title` and clicks its item `identifier`."""
        [title] = wait_until(
            lambda: [t for t in self.driver.find_elements(By.CSS_SELECTOR, "#menuDiv .ovMenuTitle") if t.text == menu_title],
            STEP_LIMIT,
            f"the {menu_title} menu in the menu bar",
        )
        title.click()
        self.wait_for("document.querySelectorAll('.ovMenuPopup').length === 1", f"the {menu_title} menu open")
        self.driver.find_element(By.CSS_SELECTOR, f'.ovMenuPopup [data-id="{identifier}"]').click()

    def choose_csv_columns(self, headers):
        """On the second page of the Import dialog, gives each column named in `headers` the
        meaning of the same name as a user does: its list opened with a click, the meaning
        clicked, the list closed."""
        for header in headers:
            self.driver.find_element(By.CSS_SELECTOR, f"#csvColumn_{header}").click()
            [choice] = [
                li
                for li in self.driver.find_elements(By.CSS_SELECTOR, f"#csvColumn_{header} li")
                if li.text.strip() == header
            ]
            choice.click()
            self.wait_for(
                f"getComputedStyle(document.querySelector('#csvColumn_{header} .bselect-list')).display === 'none'",
                f"the {header} list closed",
            )

    def press_in_window(self, title, *keys, limit=STEP_LIMIT):
        """Presses `keys` together on the display's keyboard (press_on_keyboard) in the program's
        window titled `title`, once it is on the screen."""
        [window] = wait_until(lambda: self.windows_titled(title), limit, f'"{title}" on the screen')
        press_on_keyboard(window["id"], *keys)

    def windows_titled(self, title):
        """The program's windows on the screen titled `title` (program_windows)."""
        return [window for window in program_windows(self.program_pid()) if window["title"] == title]

    def window_titles(self):
        """The titles of the program's windows on the screen, sorted."""
        return sorted(window["title"] for window in program_windows(self.program_pid()))

    # The end of a run.

    def program_pid(self):
        try:
            with open(os.path.join(self.run_dir, "pid"), encoding="utf-8") as text:
                return int(text.read().strip())
        except (OSError, ValueError):
            return None

    def quit_session(self):
        """Ends the WebDriver session (which closes the program's window)."""
        if self.driver is not None:
            driver, self.driver = self.driver, None
            # A session on a program it did not start leaves the window open when it ends.
            if self.reconnect_driver is not None:
                driver.close()
            driver.quit()
        if self.reconnect_driver is not None:
            self.reconnect_driver.terminate()
            self.reconnect_driver.wait()
            self.reconnect_driver = None

    def wait_for_exit(self, limit=STEP_LIMIT):
        """The program's exit status once it has ended."""
        path = os.path.join(self.run_dir, "status")
        wait_until(lambda: os.path.exists(path), limit, "the program to exit")
        with open(path, encoding="utf-8") as text:
            return int(text.read().strip())

    def close(self, failed=False):
        if failed:
            # A run that failed may have a program or driver that no longer answers: a polite
            # end would wait out a request's bound again, past the test's own limit, and the
            # failure would never be printed. The drivers go at once, the program below.
            self._end_drivers()
        else:
            try:
                self.quit_session()
            except WebDriverException:
                pass
        for driver in self.ended_drivers:
            driver.service.stop()
        self.ended_drivers = []
        pid = self.program_pid()
        if pid is not None and not os.path.exists(os.path.join(self.run_dir, "status")):
            # A run that failed halfway: end the program this session started.
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if not self.keep_dir:
            shutil.rmtree(self.run_dir, ignore_errors=True)

    def _end_drivers(self):
        driver, self.driver = self.driver, None
        service = getattr(driver, "service", None)
        if service is not None and service.process is not None:
            service.process.kill()
            service.process.wait()
            service.process = None
        if self.reconnect_driver is not None:
            self.reconnect_driver.kill()
            self.reconnect_driver.wait()
            self.reconnect_driver = None

    def log_tail(self, lines=40):
        starts = ""
        try:
            with open(os.path.join(self.run_dir, "starts"), encoding="utf-8") as text:
                times = text.read().split()
            if len(times) > 1:
                starts = f"the program was started {len(times)} times, at {', '.join(times)}\n"
        except OSError:
            pass
        path = os.path.join(self.run_dir, "driver.log")
        try:
            with open(path, encoding="utf-8", errors="replace") as text:
                return starts + "".join(text.readlines()[-lines:])
        except OSError:
            return starts
