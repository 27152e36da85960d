"""A process's resident memory by kind, read from /proc/PID/smaps: the main heap, the
malloc arenas of other threads, other anonymous mappings (large allocations, which malloc
maps apart, and the renderer's own), shared memory (the X server's shared images) and the
mapped files (the program and its libraries)."""

# glibc's arenas of threads other than the main one live in heaps that are mapped at an
# address aligned to their largest size (64 MiB on 64-bit), the unused part reserved as
# an inaccessible mapping after the used one.
ARENA_HEAP_ALIGN = 64 << 20

KINDS = ("heap", "arenas", "anonymous", "shmem", "files")


def _mappings(pid):
    """(start, end, perms, path, fields in KiB) for each mapping of the process."""
    mappings = []
    with open(f"/proc/{pid}/smaps") as smaps:
        current = None
        for line in smaps:
            head, _, rest = line.partition(" ")
            if "-" in head and not head.endswith(":"):
                parts = line.split(None, 5)
                start, end = (int(value, 16) for value in parts[0].split("-"))
                path = parts[5].strip() if len(parts) > 5 else ""
                current = (start, end, parts[1], path, {})
                mappings.append(current)
            elif current is not None and head.endswith(":"):
                value = rest.split()
                if value and value[0].isdigit():
                    current[4][head[:-1]] = int(value[0])
    return mappings


def resident_by_kind(pid):
    """Resident KiB of the process by kind (KINDS), and Private_Dirty in all."""
    totals = dict.fromkeys(KINDS, 0)
    private_dirty = 0
    arena_start = None  # the arena heap the last mapping belonged to
    for start, end, perms, path, fields in _mappings(pid):
        rss = fields.get("Rss", 0)
        private_dirty += fields.get("Private_Dirty", 0)
        if path == "[heap]":
            kind = "heap"
        elif path.startswith("/SYSV") or path.startswith("/dev/shm") or \
                path.startswith("/memfd:") or "(deleted)" in path and perms[3] == "s":
            kind = "shmem"
        elif path:
            kind = "files"
        elif start % ARENA_HEAP_ALIGN == 0 and end - start <= ARENA_HEAP_ALIGN and \
                perms.startswith("rw"):
            kind, arena_start = "arenas", start
        elif arena_start is not None and end <= arena_start + ARENA_HEAP_ALIGN and \
                perms.startswith("---"):
            kind = "arenas"  # the reserved rest of the arena's heap
        else:
            kind, arena_start = "anonymous", None
        totals[kind] += rss
    return totals, private_dirty


def status_kib(pid, keys=("VmRSS", "RssAnon", "RssFile", "RssShmem", "VmHWM")):
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in keys:
                values[key] = int(rest.split()[0])
    return values
