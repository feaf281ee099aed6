"""The collection's readers of the boot environment file and the overlays line, and its copy of
drusk-control's rule for values, called directly; and the notice of a set that waits for another
run, as the collection recognises it."""

import fcntl
import os
import select
import shutil
import subprocess
import tempfile
import unittest

import collection_code

SOURCE_DIR = collection_code.SOURCE_DIR

# pylint: disable=wrong-import-position
from ansible_collections.drusk.control.plugins.module_utils.boot_environment import (  # noqa: E402
    boot_variables,
)
from ansible_collections.drusk.control.plugins.module_utils.boot_loader_rule import (  # noqa: E402
    refusal,
)
from ansible_collections.drusk.control.plugins.module_utils.drusk_control import (  # noqa: E402
    WAITING_PREFIX,
)
from ansible_collections.drusk.control.plugins.module_utils.overlays import (  # noqa: E402
    parse_overlays,
    tool_number,
)


class BootVariablesTest(unittest.TestCase):
    def test_each_line_as_the_boot_loader_imports_it(self):
        cases = [
            ("a=1\nb=2\n", {"a": "1", "b": "2"}),
            ("a=1", {"a": "1"}),
            ("  \ta=1\n", {"a": "1"}),
            ("# a=1\n  # b=2\nc=3\n", {"c": "3"}),
            # Nothing is trimmed, quotes stay, "#", ";" and ":" belong to the value.
            ("a = 1 \n", {"a ": " 1 "}),
            ('a="x y"\nb=`z`\n', {"a": '"x y"', "b": "`z`"}),
            ("a=x # y;z\n", {"a": "x # y;z"}),
            ("a: 1\n", {}),
            ("a=b=c\n", {"a": "b=c"}),
            # A backslash makes the next character literal, a line feed too.
            ("a=x\\\\y\\;z\n", {"a": "x\\y;z"}),
            ("a=x\\\ny\nb=2\n", {"a": "x\ny", "b": "2"}),
            ("a=x\\", {"a": "x\\"}),
            # A later line wins; "name=" and a line without "=" delete.
            ("a=1\n[s]\na=2\n", {"a": "2"}),
            ("a=1\na=\n", {}),
            ("a=1\na\n", {}),
            ("a=1\na=", {}),
            ("a=1\n\nb=2", {"a": "1", "b": "2"}),
            # The import ends at a NUL character, and at a line with an empty name and a value.
            ("a=1\0\nb=2\n", {"a": "1"}),
            ("a=1\n=2\nb=3\n", {"a": "1"}),
            ("a=1\n=\nb=3\n", {"a": "1", "b": "3"}),
            ("a=x\ry\r\n", {"a": "x\ry\r"}),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(boot_variables(text), expected)


class ParseOverlaysTest(unittest.TestCase):
    def test_tokens_as_drusk_control_reads_them(self):
        no = {"1": False, "2": False, "3": False}
        cases = [
            ("1416GHz profile-ver2 uart3 spi1 i2c1-fast-mode i2c3-fast-mode",
             "1416GHz", "profile-ver2", ["uart3", "spi1"], dict(no, **{"1": True, "3": True})),
            ("i2c3-fast-mode uart3 1200GHz", "1200GHz", "", ["uart3"], dict(no, **{"3": True})),
            ("", "", "", [], no),
            ("1008GHz uart3 1416GHz", "1416GHz", "", ["uart3"], no),
            ("ai2c1-fast-modeb", "", "", ["ab"], dict(no, **{"1": True})),
            ("profile-ver1200GHz", "1200GHz", "", ["profile-ver"], no),
            ("1.2GHz uart3", "2GHz", "", ["1.", "uart3"], no),
            ("GHz 12ghz profile-ver I2C1-fast-mode", "", "",
             ["GHz", "12ghz", "profile-ver", "I2C1-fast-mode"], no),
            ("a\tb\nc\fd\re\x0bf", "", "", ["a", "b", "c", "d", "e\x0bf"], no),
            ("шина0 a\u00a0b", "", "", ["шина0", "a\u00a0b"], no),
        ]
        for line, frequency, profile, interfaces, fast in cases:
            with self.subTest(line=line):
                self.assertEqual(parse_overlays(line), dict(
                    frequency=frequency, profile=profile, interfaces=interfaces, fast=fast))

    def test_numbers_as_drusk_control_reads_them(self):
        cases = [("2", 2), ("+2", 2), ("02", 2), ("-1", -1), ("9223372036854775807", 2 ** 63 - 1),
                 ("9223372036854775808", None), ("-9223372036854775808", -(2 ** 63)),
                 (" 2", None), ("2 ", None), ("2\n", None), ("", None), ("+", None),
                 ("0x2", None), ("２", None), ("Custom", None)]
        for text, number in cases:
            with self.subTest(text=text):
                self.assertEqual(tool_number(text), number)


class RefusalTest(unittest.TestCase):
    def test_what_the_boot_loader_would_read_differently(self):
        variables = {"console": "serial", "loglevel ": "4"}
        taken = ["ttyS0", "", "tty S0", "порт", "'a'b'", "'", "%(nosuch)s", "%(nosuch)s%(console)s",
                 "%(loglevel)x", "100%"]
        refused = ["\x01", "a\tb", "a\nb", "a\rb", "a\x7f", "a#b", "a;b", "a`b", "a\\b", " a",
                   "a ", "a\u00a0", "\u3000a", "'ttyS0'", '"ttyS0"', "''", "%(console)s",
                   "x%(loglevel)sy"]
        for value in taken:
            with self.subTest(value=value):
                self.assertIsNone(refusal(value, variables))
        for value in refused:
            with self.subTest(value=value):
                self.assertIsNotNone(refusal(value, variables))


class WaitingNoticeTest(unittest.TestCase):
    def test_the_notice_of_a_set_that_waits_for_another_run_starts_as_expected(self):
        root = tempfile.mkdtemp(prefix="drusk-waiting-")
        self.addCleanup(shutil.rmtree, root)
        board = os.path.join(root, "board")
        shutil.copytree(os.path.join(SOURCE_DIR, "examples", "board"), board)
        os.makedirs(os.path.join(board, "run", "drusk-control"), mode=0o700)
        lock_path = os.path.join(board, "run", "drusk-control", "lock")
        with open(lock_path, "w", encoding="utf-8") as lock:
            os.chmod(lock.name, 0o600)
            fcntl.flock(lock, fcntl.LOCK_EX)
            waiting = subprocess.Popen(
                [os.environ["DRUSK_ROOTED_EXE"], board, "set-console", "ttyS1"],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            self.addCleanup(waiting.wait)
            # The notice comes after a second of waiting: wait for it, with a bound.
            ready, _, _ = select.select([waiting.stderr], [], [], 60)
            notice = waiting.stderr.readline() if ready else ""
            fcntl.flock(lock, fcntl.LOCK_UN)
        self.assertTrue(notice.startswith(WAITING_PREFIX), notice)
        self.assertEqual(waiting.stderr.read(), "")
        self.assertEqual(waiting.wait(), 0)


if __name__ == "__main__":
    unittest.main()
