#!/usr/bin/python3
"""Keeps the benchmarks building and starting, although ctest never runs them.

    check_benches.py [--build DIR --target NAME ...] [--lists PROGRAM ...] [--scripts DIR]

--build DIR --target NAME ...  builds these targets in the build folder DIR
--lists PROGRAM ...            runs each Google Benchmark program with
                               --benchmark_list_tests: it starts, registers its benchmarks
                               and exits without measuring anything
--scripts DIR                  imports every Python script of DIR in a fresh interpreter:
                               this compiles it and resolves its imports of the other
                               scripts, but runs no benchmark (each one runs only as
                               __main__) and writes no bytecode into the source tree

Prints one line for each failure and exits 1 when there is any, 2 when there is nothing
to check.
"""

import argparse
import os
import pathlib
import subprocess
import sys


def build(build_dir, targets):
    """The failures of building the targets: none, or one line with the build's output."""
    result = subprocess.run(
        ["cmake", "--build", build_dir, "--target", *targets],
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
        check=False,
    )
    if result.returncode == 0:
        return []
    return [f"build of {' '.join(targets)} failed:\n{result.stdout}"]


def list_benchmarks(program):
    """The failures of one benchmark program asked for its list: none or one line."""
    try:
        result = subprocess.run(
            [program, "--benchmark_list_tests=true"],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
            timeout=120,
            check=False,
        )
    except (OSError, subprocess.TimeoutExpired) as error:
        return [f"{program}: does not start: {error}"]
    if result.returncode != 0:
        return [f"{program}: exit status {result.returncode}:\n{result.stdout}"]
    if not any(line.startswith("BM_") for line in result.stdout.splitlines()):
        return [f"{program}: lists no benchmark:\n{result.stdout}"]
    return []


def import_scripts(folder):
    """The failures of importing each script of the folder, one line each."""
    scripts = sorted(pathlib.Path(folder).glob("*.py"))
    if not scripts:
        return [f"{folder}: no Python scripts"]
    environment = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    failures = []
    for script in scripts:
        code = f"import sys; sys.path.insert(0, {str(script.parent)!r}); import {script.stem}"
        result = subprocess.run(
            [sys.executable, "-c", code],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
            env=environment,
            timeout=120,
            check=False,
        )
        if result.returncode != 0:
            last = result.stdout.strip().splitlines()[-1:] or ["no output"]
            failures.append(f"{script}: cannot be imported: {last[0]}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build")
    parser.add_argument("--target", nargs="+", default=[])
    parser.add_argument("--lists", nargs="+", default=[])
    parser.add_argument("--scripts")
    arguments = parser.parse_args()
    if bool(arguments.build) != bool(arguments.target):
        parser.error("--build and --target go together")
    if not (arguments.build or arguments.lists or arguments.scripts):
        parser.error("nothing to check")

    failures = []
    if arguments.build:
        failures += build(arguments.build, arguments.target)
    # Without a successful build the programs may be old ones.
    if not failures:
        for program in arguments.lists:
            failures += list_benchmarks(program)
    if arguments.scripts:
        failures += import_scripts(arguments.scripts)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
