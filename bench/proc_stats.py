"""CPU time, memory and machine load, read from /proc."""

import os
import time
from dataclasses import dataclass

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid, with_children=True):
    """User plus system time of all the process's threads, and of its children that it
    has already waited for (an image loader the program forks) when `with_children`."""
    with open(f"/proc/{pid}/stat") as stat:
        text = stat.read()
    # The command name is in parentheses and may hold blanks: fields follow the last ")".
    fields = text[text.rindex(")") + 2:].split()
    # Fields 14 to 17 of stat(5): utime, stime, cutime, cstime; fields[0] here is field 3.
    utime, stime, cutime, cstime = (int(value) for value in fields[11:15])
    ticks = utime + stime + (cutime + cstime if with_children else 0)
    return ticks / TICKS_PER_SECOND


def thread_cpu_seconds(pid):
    """CPU time of the process's threads from the scheduler's nanosecond counts: fine
    enough for a program that is nearly idle, where ticks of 10 ms are too coarse. A
    thread that ended in between takes its time with it."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9


def memory_kib(pid):
    """VmRSS and VmHWM (the peak) of the process, in KiB."""
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values["VmRSS"], values["VmHWM"]


def pss_kib(pid):
    """The proportional set size of the process in KiB (its share of pages it shares with
    others, the libraries' among them), or None where the kernel does not tell it."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except (FileNotFoundError, PermissionError):
        pass
    return None


def machine_ticks():
    """Busy and total ticks of all cores since boot (the first line of /proc/stat)."""
    with open("/proc/stat") as stat:
        fields = [int(value) for value in stat.readline().split()[1:]]
    idle = fields[3] + fields[4]  # idle and iowait
    return sum(fields) - idle, sum(fields)


def process_count():
    return sum(1 for entry in os.listdir("/proc") if entry.isdigit())


@dataclass(frozen=True)
class Sample:
    """One look at the measured processes and the machine."""
    wall: float
    cpu: dict  # pid -> CPU seconds
    busy: int
    total: int

    @classmethod
    def take(cls, pids, clock=cpu_seconds):
        busy, total = machine_ticks()
        return cls(time.monotonic(), {pid: clock(pid) for pid in pids}, busy, total)

    def cpu_since(self, earlier, pid):
        return self.cpu[pid] - earlier.cpu[pid]

    def machine_busy_since(self, earlier):
        """The share of all cores that was busy between the two samples (0 to 1)."""
        total = self.total - earlier.total
        return (self.busy - earlier.busy) / total if total else 0.0
