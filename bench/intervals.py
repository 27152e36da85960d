"""The distribution of frame intervals, from the swap times of one measuring window.

An interval longer than GAP_FACTOR times the target is a batch change (the show builds the
next photos between two frames); intervals that follow one another that closely count as
one change. The distribution is taken over the other intervals, leaving out the one
before and the one after each change, which the change may have shortened or stretched.
"""

GAP_FACTOR = 4


def percentile(sorted_values, share):
    """The value below which `share` of the values lie, interpolated between neighbours."""
    if not sorted_values:
        raise ValueError("no values")
    position = share * (len(sorted_values) - 1)
    lower = int(position)
    upper = min(lower + 1, len(sorted_values) - 1)
    return sorted_values[lower] + (position - lower) * (sorted_values[upper] -
                                                       sorted_values[lower])


def batch_changes(intervals_ms, target_ms):
    """Each batch change as the (first, last) index of its long intervals."""
    changes = []
    for index, interval in enumerate(intervals_ms):
        if interval <= GAP_FACTOR * target_ms:
            continue
        if changes and index - changes[-1][1] <= 2:
            changes[-1] = (changes[-1][0], index)
        else:
            changes.append((index, index))
    return changes


def summarise(times_s, target_ms):
    """Median, p90, p99 and maximum of the intervals outside batch changes, and each
    change's gap (its longest interval, ±1 neighbour), all in milliseconds."""
    intervals = [1000 * (later - earlier) for earlier, later in zip(times_s, times_s[1:])]
    if not intervals:
        raise ValueError("fewer than two frames")
    changes = batch_changes(intervals, target_ms)
    near_change = set()
    gaps = []
    for first, last in changes:
        around = range(max(0, first - 1), min(len(intervals), last + 2))
        near_change.update(around)
        gaps.append(max(intervals[index] for index in around))
    steady = sorted(interval for index, interval in enumerate(intervals)
                    if index not in near_change)
    if not steady:
        raise ValueError("no interval outside batch changes")
    return {
        "frames": len(times_s),
        "median_ms": percentile(steady, 0.5),
        "p90_ms": percentile(steady, 0.9),
        "p99_ms": percentile(steady, 0.99),
        "max_ms": steady[-1],
        "gaps_ms": gaps,
    }
