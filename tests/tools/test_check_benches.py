#!/usr/bin/python3
"""tools/check_benches.py on small fixtures made here: it must name each broken script and
each benchmark program that fails to list, pass the good ones, and write no bytecode."""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check_benches.py"


def run_check(*arguments):
    return subprocess.run(
        [sys.executable, str(CHECK), *arguments],
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
        check=False,
    )


def write(path, text, executable=False):
    path.write_text(text)
    if executable:
        path.chmod(0o755)
    return str(path)


class ScriptsTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        write(self.folder / "helper.py", "VALUE = 1\n")
        write(self.folder / "good.py", "from helper import VALUE\n")

    def test_good_scripts_pass_and_leave_no_bytecode(self):
        result = run_check("--scripts", str(self.folder))
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout, "")
        self.assertFalse((self.folder / "__pycache__").exists())

    def test_each_broken_script_is_named(self):
        cases = {
            "syntax.py": ("def broken(:\n", "SyntaxError"),
            "renamed.py": ("from helper import OLD_NAME\n", "ImportError"),
            "gone.py": ("import no_such_script\n", "ModuleNotFoundError"),
        }
        for name, (text, _) in cases.items():
            write(self.folder / name, text)
        result = run_check("--scripts", str(self.folder))
        self.assertEqual(result.returncode, 1, result.stdout)
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), len(cases), result.stdout)
        # Each line starts with the path of the script that failed.
        for name, (_, error) in cases.items():
            start = f"{self.folder / name}: "
            self.assertTrue(
                any(line.startswith(start) and error in line for line in lines),
                f"{name} with {error} not named in:\n{result.stdout}",
            )

    def test_empty_folder_fails(self):
        empty = self.folder / "empty"
        empty.mkdir()
        self.assertEqual(run_check("--scripts", str(empty)).returncode, 1)


class ListsTest(unittest.TestCase):
    def test_programs(self):
        folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        # (program text, passes)
        cases = {
            "lists": ("#!/bin/sh\necho BM_One\necho BM_Two\n", True),
            "fails": ("#!/bin/sh\necho BM_One\nexit 3\n", False),
            "lists_nothing": ("#!/bin/sh\necho starting\n", False),
            "ignores_the_question": ("#!/bin/sh\n[ \"$1\" = --benchmark_list_tests=true ] "
                                     "|| echo BM_Ran\n", False),
        }
        for name, (text, passes) in cases.items():
            with self.subTest(name):
                program = write(folder / name, text, executable=True)
                result = run_check("--lists", program)
                self.assertEqual(result.returncode, 0 if passes else 1, result.stdout)
                self.assertEqual(name in result.stdout, not passes, result.stdout)
        result = run_check("--lists", str(folder / "missing"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("does not start", result.stdout)


class ArgumentsTest(unittest.TestCase):
    def test_nothing_to_check_is_a_usage_error(self):
        self.assertEqual(run_check().returncode, 2)
        self.assertEqual(run_check("--build", os.getcwd()).returncode, 2)


if __name__ == "__main__":
    unittest.main()
