#!/bin/sh
# run_fuzzers.sh [SECONDS [TARGET...]]
#
# Builds the libFuzzer programs (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz, writes the seeds (tests/fuzz/seeds/TARGET), runs each TARGET (profile,
# photo; both by default) for SECONDS (600) on the seeds and the kept corpus, and merges
# what it found into tests/fuzz/corpus/TARGET. An input that breaks something is written
# to tests/fuzz/crashers/TARGET. The normal test run replays all three folders
# (fuzz_replay_TARGET), a crasher once its fault is mended.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${NORVI_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-600}
[ "$#" -gt 0 ] && shift
targets=${*:-profile photo}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "run_fuzzers.sh: libFuzzer comes with clang; install it (apt-get install clang)" >&2
    exit 1
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DNORVI_FUZZ=ON -DNORVI_SANITIZE=ON -DNORVI_TESTS=OFF -DNORVI_BENCH=OFF >/dev/null
programs=norvi_fuzz_seeds
for target in $targets; do
    programs="$programs norvi_fuzz_$target"
done
# shellcheck disable=SC2086 # one target name per word
cmake --build "$build" -j2 --target $programs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/fuzz/norvi_fuzz_seeds" "$root/dist/Settei.ini" "$here/seeds/profile" \
    "$here/seeds/photo"

for target in $targets; do
    fuzzer=$build/tests/fuzz/norvi_fuzz_$target
    corpus=$here/corpus/$target
    crashers=$here/crashers/$target
    mkdir -p "$corpus" "$crashers" "$work/$target/found" "$work/$target/merged"
    echo "== $target: fuzzing for $seconds s"
    # -jobs=1 runs the fuzzer as a child that logs to fuzz-0.log in the current folder.
    (
        cd "$work/$target"
        nice -n 10 "$fuzzer" -jobs=1 -max_total_time="$seconds" -max_len=4096 \
            -dict="$here/$target.dict" -artifact_prefix="$crashers/" \
            found "$corpus" "$here/seeds/$target" >/dev/null 2>&1 || true
        grep -E '^(#[0-9]+[[:space:]]+DONE|Done |SUMMARY|==[0-9]+== ERROR)' fuzz-0.log || true
        tail -n 3 fuzz-0.log
    )
    # Only the inputs that reach new code stay (edges, not hit counts: a small corpus that
    # the test run replays in a moment): the kept corpus and the new finds, merged.
    "$fuzzer" -merge=1 -use_counters=0 "$work/$target/merged" "$corpus" "$work/$target/found" \
        2>&1 | grep -E 'MERGE-OUTER: [0-9]+ new files' || true
    rm -f "$corpus"/*
    cp "$work/$target/merged"/* "$corpus"/
    kept=$(find "$corpus" -type f | wc -l)
    crashes=$(find "$crashers" -type f | wc -l)
    echo "== $target: $kept inputs kept, $crashes crashers"
done
