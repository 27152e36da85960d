"""A private X desktop for end-to-end tests.

`Desktop` starts Xvfb on a free display, a private D-Bus session with the accessibility
bus, openbox (so that message boxes are managed windows that take the focus) and trayer
(an XEmbed system tray), all with a temporary HOME and XDG folders. Leaving the context
stops every process it started, programs under test included, even when a test failed;
should the test process itself be killed, its children get SIGTERM from the kernel.

Programs are driven as a person would: the harness reads message boxes and menus over
AT-SPI (see accessibility.py), and windows, pixels and input through its own connection
to the X server (see xserver.py). libatspi cannot move to another
bus once connected, so a process uses one Desktop: a test class shares it, and each test
gets its own user folders (`user_folders`) and ends its programs (`stop_programs`).
"""

import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

import accessibility
from xserver import XServer

# Every look is a round trip or two to the X server or the program; a tenth of a second
# between looks keeps the watching cheap for the program that is watched.
POLL_SECONDS = 0.1
# Generous: the programs run with sanitizers on a machine that may be busy.
DEFAULT_TIMEOUT = 20.0

# The line the program writes when the placements it would write back have changed.
PLACEMENT_REPORT = "norvi.placement:"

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


def _read_line(fd, what):
    """Reads the line a starting daemon writes to a pipe (its display or address)."""
    data = b""
    os.set_blocking(fd, False)

    def line_complete():
        nonlocal data
        try:
            chunk = os.read(fd, 4096)
        except BlockingIOError:
            return False
        if not chunk:
            raise AssertionError(f"{what} ended before saying where it listens")
        data += chunk
        return data.endswith(b"\n")

    wait_until(line_complete, f"{what} to start")
    return data.decode().strip()


def as_user(user):
    """The prefix that runs a command as `user` (None: as this process's user)."""
    if user is None or user == pwd.getpwuid(os.geteuid()).pw_name:
        return ["setpriv"]
    return ["setpriv", f"--reuid={user}", f"--regid={user}", "--init-groups"]


def system_user(name, purpose):
    """The system account `name` with a group of its own, made on first use (as root);
    `purpose` says in a failure message what the account was needed for."""
    try:
        pwd.getpwnam(name)
    except KeyError:
        # A named user: an X server and setpriv take it by name.
        result = subprocess.run(
            ["useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
             "/nonexistent", "--shell", "/usr/sbin/nologin", name],
            capture_output=True, text=True)
        try:
            pwd.getpwnam(name)  # made now, or by a parallel run meanwhile
        except KeyError:
            raise AssertionError(f"could not make the user {name} {purpose}: "
                                 f"{result.stderr.strip()}") from None
    return name


def give_to(path, user):
    """Makes `user` the owner of `path` and everything below it (links themselves)."""
    account = pwd.getpwnam(user)
    os.lchown(path, account.pw_uid, account.pw_gid)
    for folder, folders, files in os.walk(path):
        for name in folders + files:
            os.lchown(os.path.join(folder, name), account.pw_uid, account.pw_gid)


def spawn_group(argv, log_path, env, cwd, pass_fds=(), setpriv=("setpriv",)):
    """Starts argv as the leader of a process group of its own, its output appended to
    log_path. Should this process die without stopping it, it gets SIGTERM from the
    kernel; `setpriv` may change the user first (which clears that signal: it is set
    after)."""
    with open(log_path, "ab") as log:
        return subprocess.Popen([*setpriv, "--pdeathsig", "TERM", "--", *argv], env=env,
                                cwd=cwd, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                pass_fds=pass_fds, start_new_session=True)


def start_with_pipe(spawn, argv, name):
    """Starts a daemon through spawn(argv, name, pass_fds=...) that writes where it
    listens into a pipe ({fd} in argv); returns the process and that line."""
    read_end, write_end = os.pipe()
    try:
        process = spawn([arg.replace("{fd}", str(write_end)) for arg in argv], name,
                        pass_fds=(write_end,))
        os.close(write_end)
        write_end = None
        return process, _read_line(read_end, name)
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)


def stop_process_group(process, name):
    """Ends a process that leads its own group, and whatever else is left in the group
    (its children, bus services it started); fails when the process does not end."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"{name} (pid {process.pid}) did not end") from None


class StartedInWith:
    """A session that a `with` block starts (`_start`) and closes (`close`), closed also
    when its start fails halfway."""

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


class Desktop(StartedInWith):
    """The desktop of one user's programs: this process's, or `bus_user`'s. Xvfb, started
    without an authorization file, lets any local user's programs in; the session bus, and
    the accessibility bus it starts, only their own user's (and the accessibility bus also
    root's, so a test run as root still reads the programs' windows): `bus_user` runs them
    for programs started as that user."""

    def __init__(self, width=1280, height=1024, server_args=(), bus_user=None):
        self.size = (width, height)
        self._server_args = list(server_args)
        self._bus_user = bus_user
        self._processes = {}  # Popen -> name; each leads its own process group
        self._programs = []  # the programs under test among them
        self._started = 0
        self._saved_environ = None
        self._atspi_ready = False
        self.x = None
        # The X windows of the popup menus opened by open_menu_at.
        self._menu_windows = set()
        self.root = None

    # --- life cycle ---------------------------------------------------------------------

    def _start(self):
        self.root = tempfile.mkdtemp(prefix="norvi-e2e-")
        self.logs = os.path.join(self.root, "logs")
        os.mkdir(self.logs)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            # Otherwise the accessibility switch would be written into the real dconf.
            "GSETTINGS_BACKEND": "memory",
            **self.user_folders(os.path.join(self.root, "desktop")),
        }
        if self._bus_user is not None:
            # The buses run in the desktop's HOME and runtime folder, which become their
            # user's; that user's programs reach their own folders below the root.
            os.chmod(self.root, 0o711)
            give_to(os.path.join(self.root, "desktop"), self._bus_user)

        # The server's own screen saver would count as a running screen saver (no show
        # starts, a running one stops) once it kicks in after ten idle minutes: "-s 0".
        xvfb, display = self._start_with_pipe(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
             "-s", "0", "-nolisten", "tcp", *self._server_args], "Xvfb")
        self.env["DISPLAY"] = f":{display}"
        # The server names its display once it takes connections.
        self._running(xvfb)
        self.x = XServer(self.env["DISPLAY"])
        _, self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_with_pipe(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "dbus-daemon",
            user=self._bus_user)
        # The session bus starts the accessibility bus on this first request.
        self.a11y_address = self.tool(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"], user=self._bus_user).strip()

        self._start_window_manager()
        self.start_tray()

        # This process reads the programs' windows over the accessibility bus.
        self._saved_environ = dict(os.environ)
        os.environ.update(self.env)
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        accessibility.connect()
        self._atspi_ready = True
        # Qt sends accessibility events only to listeners it knows of when it starts; one
        # registered before any program runs makes sure a tray menu's opening is seen.
        self._menu_events = accessibility.hold_menu_events()

    def _start_window_manager(self, attempts=3):
        """Starts openbox. Now and then it gives up at once on a server that has just
        come up (seen about once in ten starts), so a quick early exit is retried."""
        for attempt in range(attempts):
            openbox = self._spawn(["openbox"], "openbox")
            try:
                wait_until(lambda: self._running(openbox) and self.x.window_manager_running(),
                           "openbox to manage the screen")
                return
            except AssertionError:
                if openbox.poll() is None or attempt == attempts - 1:
                    raise
                self._processes.pop(openbox, None)
                time.sleep(0.2)

    def close(self):
        """Stops everything, newest first, and waits until each process has ended."""
        if self._atspi_ready:
            accessibility.disconnect()
            self._atspi_ready = False
        if self.x is not None:
            self.x.close()
            self.x = None
        for process in reversed(list(self._processes)):
            self._stop(process)
        self._programs.clear()
        if self._saved_environ is not None:
            os.environ.clear()
            os.environ.update(self._saved_environ)
            self._saved_environ = None
        if self.root and os.environ.get("NORVI_E2E_KEEP") != "1":
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    def start_tray(self):
        """Starts the tray host and waits for its panel."""
        self._trayer = self._spawn(TRAYER, "trayer")
        self.tray_panel = wait_until(lambda: self._running(self._trayer) and self.x.windows(
            instance="panel"), "trayer's panel window")[0]

    def stop_tray(self):
        """Ends the tray host: the desktop has no notification area until start_tray."""
        self._stop(self._trayer)
        wait_until(lambda: not self.x.windows(instance="panel"), "trayer's panel to go")

    def _stop(self, process):
        stop_process_group(process, self._processes.pop(process))

    def _spawn(self, argv, name, env=None, cwd=None, pass_fds=(), user=None):
        process = spawn_group(argv, os.path.join(self.logs, f"{name}.log"), env or self.env,
                              cwd or self.root, pass_fds, setpriv=as_user(user))
        self._processes[process] = name
        return process

    def _running(self, process):
        """True while the process runs; fails with its output once it has ended."""
        if process.poll() is None:
            return True
        raise AssertionError(f"{self.name(process)} ended ({process.returncode}) on display "
                             f"{self.env.get('DISPLAY')}:\n{self.program_log(process)}")

    def _start_with_pipe(self, argv, name, user=None):
        return start_with_pipe(
            lambda argv, name, pass_fds: self._spawn(argv, name, pass_fds=pass_fds, user=user),
            argv, name)

    def _wait(self, predicate, what, timeout):
        """wait_until, with a screenshot of the desktop when it times out."""
        try:
            return wait_until(predicate, what, timeout)
        except AssertionError as error:
            folder = os.environ.get("NORVI_E2E_ARTIFACTS")
            if not folder:
                raise
            os.makedirs(folder, exist_ok=True)
            path = os.path.join(folder, f"timeout-{time.strftime('%H%M%S')}-{os.getpid()}.png")
            self.screenshot(path)
            raise AssertionError(f"{error} (screen: {path})") from None

    # --- tools --------------------------------------------------------------------------

    def tool(self, argv, check=True, user=None):
        """Runs a short command-line tool on this desktop (as `user`) and returns its
        output."""
        if user is not None:
            argv = [*as_user(user), "--", *argv]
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
        self.x.click(x, y, button)

    # --- programs under test ------------------------------------------------------------

    @staticmethod
    def user_folders(parent):
        """A fresh HOME and XDG folders under `parent`, as environment for `start`: each
        test gets its own shortcuts, settings and instance lock on the shared desktop."""
        env = {}
        for key, relative in (("HOME", "home"), ("XDG_CONFIG_HOME", "home/.config"),
                              ("XDG_CACHE_HOME", "home/.cache"), ("XDG_RUNTIME_DIR", "run")):
            env[key] = os.path.join(parent, relative)
            os.makedirs(env[key], mode=0o700, exist_ok=True)
        return env

    def start(self, program, cwd=None, env=None, user=None):
        """Starts a program on this desktop, as `user` (None: this process's user);
        `stop_programs` or closing ends it."""
        if not os.access(program, os.X_OK):
            raise AssertionError(f"no program {program}: build norvi, norvi-unlink and "
                                 f"program_folder first")
        program_env = dict(self.env)
        program_env.update({
            "QT_QPA_PLATFORM": "xcb",
            # Qt decides once, at start, whether it talks to the accessibility bus.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "ASAN_OPTIONS": "detect_leaks=0",
            # The program says on stderr when the window placements it would write back
            # have changed (see placements()).
            "QT_LOGGING_RULES": "norvi.placement.info=true",
            "QT_FORCE_STDERR_LOGGING": "1",
        })
        program_env.update(env or {})
        self._started += 1
        process = self._spawn([program], f"{os.path.basename(program)}.{self._started}",
                              env=program_env, cwd=cwd, user=user)
        self._programs.append(process)
        return process

    def name(self, process):
        return self._processes.get(process, str(process.pid))

    def program_log(self, process):
        """What a process wrote to stdout and stderr so far."""
        with open(os.path.join(self.logs, f"{self.name(process)}.log"), "rb") as log:
            return log.read().decode(errors="replace")

    def placements(self, process):
        """The window placements the program has reported so far, oldest first, each as
        the settings the exit write-back would store ({"F1LEFT": "8", ...})."""
        return [dict(pair.split("=", 1) for pair in line.split()[1:])
                for line in self.program_log(process).splitlines()
                if line.startswith(PLACEMENT_REPORT)]

    def stop_programs(self):
        """Ends every program still running; returns the output of all of them that were
        started since the last call, by name."""
        logs = {}
        for process in self._programs:
            logs[self.name(process)] = self.program_log(process)
            self._stop(process)
        self._programs.clear()
        return logs

    def wait_for_exit(self, process, timeout=DEFAULT_TIMEOUT):
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for "
                                 f"{self.name(process)} to end") from None

    def active_message(self, process):
        """The message box the program shows now, or None."""
        return accessibility.active_alert(process.pid)

    def wait_for_message(self, process, timeout=DEFAULT_TIMEOUT):
        """The message box the program shows next, once it has the focus."""
        def shown():
            if process.poll() is not None:
                raise AssertionError(f"{self.name(process)} ended ({process.returncode}) "
                                     f"instead of showing a message box:\n"
                                     f"{self.program_log(process)}")
            return self.active_message(process)
        return self._wait(shown, f"a message box of {self.name(process)}", timeout)

    def answer(self, box, button):
        """Clicks the box's button whose label starts with `button` and waits until the
        box has gone. A click that lands while the window manager is still placing the
        box misses the button; while the box stays, its button is clicked again where it
        is now."""
        what = f"the message box \"{box.text}\" to close after {button}"
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while time.monotonic() < deadline:
            self.click(*box.button_center(button))
            try:
                wait_until(box.gone, what, 3)
                return
            except AssertionError:
                pass
        self._wait(box.gone, what, 0)

    def tray_icons(self, process):
        """The program's icon windows embedded in trayer's panel, now."""
        return self.x.windows(pid=process.pid, under=self.tray_panel)

    def tray_icon(self, process, timeout=DEFAULT_TIMEOUT):
        """Waits for the program's tray icon and returns its window."""
        return self._wait(lambda: self.tray_icons(process),
                          f"the tray icon of {self.name(process)}", timeout)[0]

    def _unmanaged_windows(self, process):
        """The program's viewable windows that no window manager frames: its menus, and
        its info panel while a show runs."""
        return {window for window in self.x.children(self.x.root)
                if self.x.pid(window) == process.pid and self.x.viewable(window)
                and self.x.override_redirect(window)}

    def _open_menu_windows(self):
        self._menu_windows = {window for window in self._menu_windows
                              if self.x.viewable(window)}
        return self._menu_windows

    def close_menus(self):
        """Presses Escape until no menu that was caught opening is open, over AT-SPI and
        on the screen, so that the next click does not land on a menu that is closing."""
        def closed():
            if not accessibility.showing_menus() and not self._open_menu_windows():
                return True
            self.x.key("Escape")
            return False
        self._wait(closed, "the menus to close", DEFAULT_TIMEOUT)

    def open_menu_at(self, process, x, y, timeout=DEFAULT_TIMEOUT):
        """Right-clicks at (x, y) and returns the program's popup menu that opened."""
        return self._open_menu(process, lambda: (x, y), timeout)

    def _open_menu(self, process, place, timeout):
        """Right-clicks where place() says, looked at anew for each try, and returns the
        program's popup menu that opened."""
        # A menu closed by choosing an item leaves the screen a moment later; a click
        # before that would land on it.
        try:
            wait_until(lambda: not self._open_menu_windows(), "the last menu to go", 5)
        except AssertionError:
            pass  # left open on purpose: the click closes it, and a retry below opens
        # A popup menu is not among the application's children: catch it as it is shown.
        # A program that has only just started may show its first menu before its
        # accessibility bridge reports it; then the menu is closed and opened again.
        attempts = 3
        for attempt in range(attempts):
            # Qt shows a menu again in the window it had: a menu window that was still
            # closing counts as the one that opens now.
            before = self._unmanaged_windows(process) - self._menu_windows
            with accessibility.MenuWatch(process.pid) as watch:
                self.click(*place(), button=3)
                try:
                    menu = self._wait(watch.menu, f"the popup menu of {self.name(process)}",
                                      timeout / attempts)
                    # On a busy machine a report may come from a menu that was closing
                    # while no new one opened: the window on the screen decides.
                    self._menu_windows |= wait_until(
                        lambda: self._unmanaged_windows(process) - before,
                        "the menu on the screen", timeout / attempts)
                    return menu
                except AssertionError:
                    if attempt == attempts - 1:
                        raise
            # The menu that went unreported is the window that the click brought.
            unreported = self._unmanaged_windows(process) - before

            def closed():
                if not unreported & self._unmanaged_windows(process):
                    return True
                self.x.key("Escape")
                return False
            self._wait(closed, "the unreported menu to close", DEFAULT_TIMEOUT)

    def open_tray_menu(self, process, timeout=DEFAULT_TIMEOUT):
        """Right-clicks the program's tray icon and returns the menu that opened."""
        icon = self.tray_icon(process, timeout)
        return self._open_menu(process, lambda: self.tray_icon_place(icon, timeout), timeout)

    def tray_icon_place(self, icon, timeout=DEFAULT_TIMEOUT):
        """The centre of the icon once it is on the screen and the panel has laid it out: an
        icon just embedded may still be moved when the panel grows to hold it."""
        looks = [None]

        def settled():
            box = self.x.geometry(icon) if self.x.viewable(icon) else None
            last, looks[0] = looks[0], box
            return box is not None and box == last and box.center
        return self._wait(settled, "the tray icon in its place", timeout)

    def choose(self, menu, text):
        """Clicks the menu item with this text (a mnemonic's & may be left out)."""
        self.click(*menu.item_center(text))
