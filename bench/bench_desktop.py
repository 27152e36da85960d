"""The end-to-end tests' private desktop (Xvfb, openbox, trayer, a session bus), for
programs that are measured rather than driven.

Programs start as on a person's desktop: Mesa's software renderer, accessibility left
off (the tests switch it on, which costs time on every repaint), no sanitizer options.
"""

import os
import subprocess
import sys

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
E2E_DIR = os.path.join(BENCH_DIR, "..", "tests", "e2e")
sys.path.insert(0, E2E_DIR)

from desktop import Desktop, wait_until  # noqa: E402
from program_folder import ProgramFolder  # noqa: E402

__all__ = ["BenchDesktop", "ProgramFolder", "wait_until"]


class BenchDesktop(Desktop):
    def program_env(self, extra=None):
        env = dict(self.env)
        env.update({"QT_QPA_PLATFORM": "xcb", "LIBGL_ALWAYS_SOFTWARE": "1"})
        # llvmpipe starts one rasterising thread per core; a fixed count makes figures from
        # machines of different sizes comparable (run_peer_bench.py --lp-threads).
        if "LP_NUM_THREADS" in os.environ:
            env["LP_NUM_THREADS"] = os.environ["LP_NUM_THREADS"]
        env.update(extra or {})
        return env

    def launch(self, argv, name, env=None, cwd=None):
        """Starts a program under its own process group; `stop_programs` ends it."""
        process = self._spawn(argv, name, env=self.program_env(env), cwd=cwd)
        self._programs.append(process)
        return process

    def launch_direct(self, argv, env=None, cwd=None):
        """Starts a program without the wrapper that ties it to this process, so that
        nothing runs between the call and the program's exec; the caller ends it with
        `end`."""
        log = open(os.path.join(self.logs, f"{os.path.basename(argv[0])}.direct.log"), "ab")
        try:
            return subprocess.Popen(argv, env=self.program_env(env), cwd=cwd or self.root,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                    start_new_session=True)
        finally:
            log.close()

    def end(self, process):
        self._processes[process] = os.path.basename(str(process.args[0]))
        self._stop(process)

    def pid_of(self, name):
        """The pid of a helper this desktop started (e.g. "Xvfb")."""
        for process, process_name in self._processes.items():
            if process_name == name:
                return process.pid
        raise AssertionError(f"no {name} on this desktop")
