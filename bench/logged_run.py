"""One start of the program whose log lines (stderr) are read as they come, each stamped
with the seconds since the start and the process's CPU time at that moment; its memory
too for the lines a measurement names."""

import os
import re
import subprocess
import threading
import time

from proc_stats import cpu_seconds, memory_kib, pss_kib


class LoggedRun:
    def __init__(self, desktop, argv, env, cwd, log_path, memory_at=()):
        """`memory_at`: patterns of lines at which VmRSS and the PSS are taken."""
        self._memory_at = [re.compile(pattern) for pattern in memory_at]
        self._lock = threading.Lock()
        self._lines = []  # (seconds, cpu seconds, text, memory or None)
        self._log = open(log_path, "ab")
        self.started = time.monotonic()
        # Nothing between the call and the program's exec, as in measures.start_time.
        self.process = subprocess.Popen(argv, env=desktop.program_env(env), cwd=cwd,
                                        stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.PIPE, start_new_session=True)
        self.pid = self.process.pid
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in iter(self.process.stderr.readline, b""):
            seconds = time.monotonic() - self.started
            text = raw.decode("utf-8", "replace").rstrip("\n")
            try:
                cpu = cpu_seconds(self.pid)
                memory = None
                if any(pattern.search(text) for pattern in self._memory_at):
                    memory = {"rss_kib": memory_kib(self.pid)[0], "pss_kib": pss_kib(self.pid)}
            except (FileNotFoundError, ProcessLookupError):
                cpu, memory = None, None
            self._log.write(raw)
            self._log.flush()
            with self._lock:
                self._lines.append((seconds, cpu, text, memory))

    def running(self):
        return self.process.poll() is None

    def seconds(self):
        return time.monotonic() - self.started

    def matches(self, pattern):
        """Every line so far that `pattern` (compiled) finds something in: a list of
        (seconds, cpu seconds, match, memory)."""
        with self._lock:
            lines = list(self._lines)
        found = []
        for seconds, cpu, text, memory in lines:
            match = pattern.search(text)
            if match:
                found.append((seconds, cpu, match, memory))
        return found

    def tail(self, count=20):
        with self._lock:
            return "\n".join(text for _, _, text, _ in self._lines[-count:])

    def end(self, desktop):
        """Ends the program (and its process group) and closes its log."""
        desktop.end(self.process)
        self._reader.join(timeout=5)
        self.process.stderr.close()
        self._log.close()


def end_quietly(desktop, run):
    if run is not None and run.process.returncode is None:
        run.end(desktop)


def log_path(folder, name):
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, f"{name}.log")
