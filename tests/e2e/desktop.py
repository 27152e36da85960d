"""A private X desktop for end-to-end tests.

`Desktop` starts Xvfb on a free display, a private D-Bus session with the accessibility
bus, openbox (so that message boxes are managed windows that take the focus) and trayer
(an XEmbed system tray), all with a temporary HOME and XDG folders. Leaving the context
stops every process it started, programs under test included, even when a test failed.

Programs are driven as a person would: the harness reads message boxes and menus over
AT-SPI (see accessibility.py) and clicks with xdotool. libatspi cannot move to another
bus once connected, so a process uses one Desktop: a test class shares it, and each test
gets its own user folders (`user_folders`) and ends its programs (`stop_programs`).
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

import accessibility

POLL_SECONDS = 0.05
# Generous: the programs run with sanitizers on a machine that may be busy.
DEFAULT_TIMEOUT = 20.0

TRAYER = ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
          "--height", "32", "--SetDockType", "true"]


def wait_until(predicate, what, timeout=DEFAULT_TIMEOUT):
    """Polls predicate until it returns something truthy, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(POLL_SECONDS)


def _read_line(fd, what, timeout):
    """Reads one line that a starting daemon writes to a pipe (display number, address)."""
    data = b""
    deadline = time.monotonic() + timeout
    os.set_blocking(fd, False)
    while not data.endswith(b"\n"):
        try:
            chunk = os.read(fd, 4096)
        except BlockingIOError:
            chunk = None
        if chunk == b"":
            raise AssertionError(f"{what} closed its pipe before saying where it is")
        if chunk:
            data += chunk
        elif time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what} to start")
        else:
            time.sleep(POLL_SECONDS)
    return data.decode().strip()


class Desktop:
    def __init__(self, width=1280, height=1024):
        self.size = (width, height)
        self._processes = []  # (Popen, name), each the leader of its own process group
        self._programs = []  # the programs under test among them
        self._started = 0
        self._saved_environ = None
        self._atspi_ready = False
        self.root = None

    # --- life cycle ---------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        self.root = tempfile.mkdtemp(prefix="norvi-e2e-")
        self.home = self._folder("home")
        self.config_home = self._folder("home/.config")
        self.runtime_dir = self._folder("runtime")
        self.cache_home = self._folder("home/.cache")
        self.logs = self._folder("logs")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_CACHE_HOME": self.cache_home,
            # Otherwise the accessibility switch would be written into the real dconf.
            "GSETTINGS_BACKEND": "memory",
        }

        display = self._start_with_pipe(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
             "-nolisten", "tcp", "-noreset"], "Xvfb")
        self.env["DISPLAY"] = f":{display}"
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_with_pipe(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "dbus-daemon")
        # The session bus starts the accessibility bus on this first request.
        reply = self.tool(["dbus-send", "--session", "--print-reply=literal",
                           "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"])
        self.a11y_address = reply.strip()

        self._spawn(["openbox"], "openbox")
        wait_until(self._window_manager_running, "openbox to manage the screen")
        self._spawn(TRAYER, "trayer")
        self.tray_panel = wait_until(
            lambda: self.tool(["xdotool", "search", "--classname", "panel"], check=False).split(),
            "trayer's panel window")[0]

        # This process reads the programs' windows over the accessibility bus.
        self._saved_environ = dict(os.environ)
        os.environ.update(self.env)
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        accessibility.connect()
        self._atspi_ready = True

    def close(self):
        """Stops everything, newest first; waits until the X server has gone."""
        if self._atspi_ready:
            accessibility.disconnect()
            self._atspi_ready = False
        for process, name in reversed(self._processes):
            self._stop(process, name)
        self._processes.clear()
        if self._saved_environ is not None:
            os.environ.clear()
            os.environ.update(self._saved_environ)
            self._saved_environ = None
        if self.root and os.environ.get("NORVI_E2E_KEEP") != "1":
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    @staticmethod
    def _stop(process, name):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        # Whatever the group left behind (children of a program, bus services) goes too.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{name} (pid {process.pid}) did not end") from None

    def _folder(self, relative):
        path = os.path.join(self.root, relative)
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def _log(self, name):
        return open(os.path.join(self.logs, f"{name}.log"), "ab")

    def _spawn(self, argv, name, env=None, cwd=None, pass_fds=()):
        with self._log(name) as log:
            process = subprocess.Popen(argv, env=env or self.env, cwd=cwd or self.root,
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       pass_fds=pass_fds, start_new_session=True)
        self._processes.append((process, name))
        return process

    def _start_with_pipe(self, argv, name):
        """Starts a daemon that writes where it listens into a pipe ({fd} in argv)."""
        read_end, write_end = os.pipe()
        try:
            argv = [arg.replace("{fd}", str(write_end)) for arg in argv]
            self._spawn(argv, name, pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            return _read_line(read_end, name, DEFAULT_TIMEOUT)
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _window_manager_running(self):
        out = self.tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    # --- tools --------------------------------------------------------------------------

    def tool(self, argv, check=True):
        """Runs a short command-line tool on this desktop and returns its output."""
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                                timeout=DEFAULT_TIMEOUT)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}): "
                                 f"{result.stderr.strip()}")
        return result.stdout

    def screenshot(self, path):
        self.tool(["import", "-window", "root", path])
        return path

    def click(self, x, y, button=1):
        self.tool(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)])

    # --- programs under test ------------------------------------------------------------

    def user_folders(self, parent):
        """A fresh HOME and XDG folders under `parent`, as environment for `start`: each
        test gets its own shortcuts, settings and instance lock on the shared desktop."""
        env = {}
        for key, relative in (("HOME", "home"), ("XDG_CONFIG_HOME", "home/.config"),
                              ("XDG_CACHE_HOME", "home/.cache"), ("XDG_RUNTIME_DIR", "run")):
            env[key] = os.path.join(parent, relative)
            os.makedirs(env[key], mode=0o700, exist_ok=True)
        return env

    def start(self, program, cwd=None, env=None):
        """Starts a program on this desktop; `stop_programs` or closing ends it."""
        program_env = dict(self.env)
        program_env.update({
            "QT_QPA_PLATFORM": "xcb",
            # Qt decides once, at start, whether it talks to the accessibility bus.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "ASAN_OPTIONS": "detect_leaks=0",
        })
        program_env.update(env or {})
        self._started += 1
        name = f"{os.path.basename(program)}.{self._started}"
        process = self._spawn([program], name, env=program_env, cwd=cwd)
        self._programs.append((process, name))
        return process

    def program_log(self, process):
        """What a program wrote to stdout and stderr so far."""
        for started, name in self._programs:
            if started is process:
                with open(os.path.join(self.logs, f"{name}.log"), "rb") as log:
                    return log.read().decode(errors="replace")
        raise KeyError(process.pid)

    def stop_programs(self):
        """Ends every program still running; returns the output of all that were started
        since the last call, by log name."""
        logs = {}
        for process, name in self._programs:
            self._processes.remove((process, name))
            self._stop(process, name)
            logs[name] = self.program_log(process)
        self._programs.clear()
        return logs

    def wait_for_exit(self, process, timeout=DEFAULT_TIMEOUT):
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for "
                                 f"{process.args[0]} (pid {process.pid}) to end") from None

    def wait_for_message(self, process, timeout=DEFAULT_TIMEOUT):
        """The message box the program shows next, once it has the focus."""
        return wait_until(lambda: self._exit_check(process) or accessibility.active_alert(
            process.pid), f"a message box of {process.args[0]}", timeout)

    def _exit_check(self, process):
        if process.poll() is not None:
            raise AssertionError(f"{process.args[0]} ended ({process.returncode}) instead "
                                 f"of showing a message box:\n{self.program_log(process)}")
        return None

    def answer(self, box, button):
        """Clicks the box's button whose label starts with `button` and waits until the
        box has gone."""
        x, y = box.button_center(button)
        self.click(x, y)
        wait_until(box.gone, f"the message box \"{box.text}\" to close after {button}")

    def tray_icon(self, process, timeout=DEFAULT_TIMEOUT):
        """The program's icon window embedded in trayer's panel."""
        def find():
            panel_tree = self.tool(["xwininfo", "-tree", "-id", self.tray_panel], check=False)
            own = self.tool(["xdotool", "search", "--pid", str(process.pid)], check=False)
            embedded = {int(word, 16) for word in panel_tree.split() if word.startswith("0x")}
            return [w for w in own.split() if int(w) in embedded]
        return wait_until(find, f"the tray icon of {process.args[0]}", timeout)[0]

    def open_tray_menu(self, process, timeout=DEFAULT_TIMEOUT):
        """Right-clicks the program's tray icon and returns the menu that opened."""
        icon = self.tray_icon(process, timeout)
        geometry = self.tool(["xdotool", "getwindowgeometry", "--shell", icon])
        values = dict(line.split("=", 1) for line in geometry.split())
        # A tray menu is not among the application's children: catch it as it is shown.
        with accessibility.MenuWatch(process.pid) as watch:
            self.click(int(values["X"]) + int(values["WIDTH"]) // 2,
                       int(values["Y"]) + int(values["HEIGHT"]) // 2, button=3)
            return wait_until(watch.menu, f"the tray menu of {process.args[0]}", timeout)

    def choose(self, menu, text):
        """Clicks the menu item with this text (a mnemonic's & may be left out)."""
        x, y = menu.item_center(text)
        self.click(x, y)
