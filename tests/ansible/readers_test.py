"""The collection's two readings of the boot environment file, called directly: the boot loader's
(its lines and the words of the overlays line) and drusk-control's (the value a get gives, what a
set writes back, checked against drusk-control itself, and the lines that keep a set from the boot
loader); the overlays line that drusk-control composes; and Debian's note of a reboot."""

import fcntl
import os
import shutil
import subprocess
import tempfile
import unittest

import collection_code

# pylint: disable=wrong-import-position
from ansible_collections.drusk.control.plugins.module_utils.boot_environment import (  # noqa: E402
    boot_lines,
)
from ansible_collections.drusk.control.plugins.module_utils.boot_file import BootFile  # noqa: E402
from ansible_collections.drusk.control.plugins.module_utils.env_writing import (  # noqa: E402
    text_after_sets,
)
from ansible_collections.drusk.control.plugins.module_utils.key_placement import (  # noqa: E402
    placement_problem,
)
from ansible_collections.drusk.control.plugins.module_utils.overlays import (  # noqa: E402
    line_parts,
    parse_overlays,
    written_line,
)
from ansible_collections.drusk.control.plugins.module_utils.reboot_required import (  # noqa: E402
    RebootNote,
    listed,
)

ROOTED_EXE = os.environ["DRUSK_ROOTED_EXE"]
EXAMPLE = os.path.join(collection_code.SOURCE_DIR, "examples", "board")
with open(os.path.join(EXAMPLE, "boot", "druskEnv.txt"), encoding="utf-8") as example:
    STOCK = example.read()


class Board:
    """A copy of the example board with the boot environment file `text`, for drusk-control."""

    def __init__(self, test, text):
        self.root = tempfile.mkdtemp(prefix="drusk-readers-")
        test.addCleanup(shutil.rmtree, self.root)
        shutil.rmtree(self.root)
        shutil.copytree(EXAMPLE, self.root)
        self.path = os.path.join(self.root, "boot", "druskEnv.txt")
        with open(self.path, "w", encoding="utf-8", newline="") as f:
            f.write(text)

    def run(self, *words):
        return subprocess.run([ROOTED_EXE, self.root] + list(words), capture_output=True,
                              text=True, check=False)

    def text(self):
        with open(self.path, encoding="utf-8", newline="") as f:
            return f.read()


class BootLinesTest(unittest.TestCase):
    def test_the_lines_that_set_or_delete_a_variable_with_their_numbers(self):
        text = "a=1\n# b=2\nc=x\\\ny\n  d\ne=\n=\nf=2\n=g\nh=3\n"
        self.assertEqual(boot_lines(text), [
            (1, "a", "1"), (3, "c", "x\ny"), (5, "d", None), (6, "e", None), (7, "", None),
            (8, "f", "2")])


class OverlaysLineTest(unittest.TestCase):
    def test_the_words_that_the_boot_loader_loads(self):
        # The line, its interface words, and the buses whose fast-mode token is a word of it.
        cases = [
            ("1368GHz profile-ver1 uart3 spi1 i2c1-fast-mode", ["uart3", "spi1"], ["1"]),
            ("  uart3   spi1\ni2c3-fast-mode ", ["uart3", "spi1"], ["3"]),
            ("uart3 spi1\r", ["uart3", "spi1\r"], []),
            ("uart3 i2c1-fast-mode\r", ["uart3", "i2c1-fast-mode\r"], []),
            ("uart3\tspi1 uart3\fspi1 uart3\x0bspi1",
             ["uart3\tspi1", "uart3\fspi1", "uart3\x0bspi1"], []),
            # drusk-control takes tokens out of longer words; the boot loader loads the word.
            ("uart3i2c2-fast-mode 1368GHz\r 1.2GHz profile-ver",
             ["uart3i2c2-fast-mode", "1368GHz\r", "1.2GHz", "profile-ver"], []),
        ]
        for line, interfaces, buses in cases:
            with self.subTest(line=line):
                parts = line_parts(line)
                self.assertEqual(parts["interfaces"], interfaces)
                self.assertEqual(sorted(bus for bus, fast in parts["i2c_fast_mode"].items()
                                        if fast), buses)

    def test_the_line_that_drusk_control_composes(self):
        # A line as read, the interface entries and fast-mode buses put in (None: its own), and
        # the line written: empty fields leave their blanks inside the line.
        cases = [
            ("1416GHz profile-ver2 uart3 spi1 i2c1-fast-mode i2c3-fast-mode", None, None,
             "1416GHz profile-ver2 uart3 spi1 i2c1-fast-mode i2c3-fast-mode"),
            ("i2c3-fast-mode uart3 1200GHz", None, None, "1200GHz  uart3 i2c3-fast-mode"),
            ("1200GHz i2c2-fast-mode", None, None, "1200GHz   i2c2-fast-mode"),
            ("1200GHz i2c1-fast-mode", None, None, "1200GHz  i2c1-fast-mode"),
            ("", None, None, ""),
            ("profile-ver1200GHz", None, None, "1200GHz  profile-ver"),
            ("1368GHz profile-ver1 x", ["uart3 spi1"], [], "1368GHz profile-ver1 uart3 spi1"),
            ("1368GHz profile-ver1 x", [""], ["1"], "1368GHz profile-ver1  i2c1-fast-mode"),
            ("profile-ver1 x", ["uart3 "], ["2"], "profile-ver1 uart3  i2c2-fast-mode"),
        ]
        for line, interfaces, buses, written in cases:
            with self.subTest(line=line, interfaces=interfaces, buses=buses):
                parsed = parse_overlays(line)
                fast = parsed["fast"] if buses is None else dict(
                    (bus, bus in buses) for bus in ("1", "2", "3"))
                self.assertEqual(written_line(parsed, parsed["interfaces"] if interfaces is None
                                              else interfaces, fast), written)


# Boot environment files in many forms: drusk-control writes some back byte for byte and puts the
# others into its own form.
FORMS = [
    STOCK,
    STOCK + "\n",
    STOCK.replace("\n", "\r\n"),
    "\ufeff" + STOCK,
    STOCK + "\n[extra]\nfoo=1\n",
    STOCK + "[extra]\nfoo=1\n\n[DEFAULT]\nbar=2\n",
    STOCK + "# at the end\n",
    STOCK.replace("# Boot", "#Boot").replace("verbosity=1", ";c\nverbosity = 1"),
    STOCK.replace("verbosity=1", "verbosity: 1"),
    STOCK.replace("verbosity=1", "verbosity=1 # one\nextraargs=a;b"),
    STOCK.replace("verbosity=1", "a=`b;c`\nd=\" e\"\nf='g'\ni="),
    STOCK.replace("verbosity=1", 'notes="""a\nb"""\nmore=`c\nd` # e'),
    STOCK.replace("verbosity=1", "joined=a \\\n  b"),
    STOCK.replace("verbosity=1", "-=a\n-=b # c\n`x=y`=z\n\"\"\"q`r\"\"\"=s"),
    STOCK.replace("verbosity=1", "verbosity=1\nverbosity=2\n  indented=1"),
    STOCK.replace("loglevel=4", "loglevel=%(level)s\nlevel=4"),
    "# only\n[s]\nloglevel=1\n",
]


class RewriteTest(unittest.TestCase):
    def test_a_set_writes_the_text_that_drusk_control_writes(self):
        for text in FORMS:
            for words, values in ((["set-kernel-log-level", "4"], {"loglevel": "4"}),
                                  (["set-console", "ttyS1"], {"console": "ttyS1"})):
                with self.subTest(text=text, words=words):
                    board = Board(self, text)
                    done = board.run(*words)
                    if done.returncode != 0:
                        self.assertIsNotNone(placement_problem(BootFile(text), values.popitem()[0],
                                                               False), done.stderr)
                        continue
                    self.assertEqual(text_after_sets(text, values), board.text())

    def test_the_value_that_a_get_gives(self):
        values = ["ttyS0", "%(loglevel)s", "%(a)s-%(b)s-%(a)s", "%(nosuch)s%(a)s", "%()s%(a)s",
                  "%(a)x%(a)s", "%(self)s"]
        keys = "a=1\nb=%(a)s2\nself=<%(self)s>\n"
        for value in values:
            with self.subTest(value=value):
                text = STOCK.replace("console=serial", keys + "console=" + value)
                printed = Board(self, text).run("get-console").stdout
                self.assertEqual(BootFile(text).tool_value("console") + "\n", printed)


class PlacementTest(unittest.TestCase):
    def test_the_lines_that_keep_a_set_from_the_boot_loader(self):
        overlays = ("overlays", ["set-pinout", "1"])
        console = ("console", ["set-console", "ttyS1"])
        # The file, the key and its set, and the line that a refusal names (None: no refusal).
        cases = [
            (STOCK, overlays, None),
            (STOCK.replace("overlays=", "# overlays ="), overlays, 9),
            (STOCK.replace("overlays=", "overlays = "), overlays, None),
            (STOCK + "[a]\n[b]\noverlays=x\n[c]\n", overlays, 13),
            # The boot loader reads a line inside an earlier value first, and a continued line
            # becomes part of the value that it continues.
            ('notes="""\noverlays=x\n"""\n' + STOCK, overlays, None),
            (STOCK + 'notes="""\noverlays=x\n"""\n', overlays, 12),
            (STOCK + 'notes=`x\n  overlays\n`\n', overlays, 12),
            (STOCK + "notes=a \\  \noverlays=x\n", overlays, None),
            # drusk-control adds a console line where the file has none.
            (STOCK.replace("console=serial\n", ""), console, None),
            (STOCK + "[boot]\nconsole=tty1\n", console, 12),
            (STOCK + 'notes="""\nconsole=tty1\n"""\n', console, 12),
            # There the console line that drusk-control adds comes after the value.
            (STOCK.replace("console=serial\n", "") + 'notes="""\nconsole=tty1\n"""\n', console,
             None),
        ]
        for text, (key, words), line in cases:
            with self.subTest(text=text, key=key):
                problem = placement_problem(BootFile(text), key, key == "overlays")
                if line is None:
                    self.assertIsNone(problem)
                else:
                    self.assertIn("line %d of " % line, problem)
                done = Board(self, text).run(*words)
                self.assertEqual(done.returncode != 0, line is not None, done.stderr)


class RebootNoteTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="drusk-reboot-")
        self.addCleanup(shutil.rmtree, self.root)
        os.mkdir(os.path.join(self.root, "run"))
        os.environ["DRUSK_ROOT"] = self.root
        self.addCleanup(os.environ.pop, "DRUSK_ROOT")

    def files(self):
        run = os.path.join(self.root, "run")
        files = {}
        for name in os.listdir(run):
            with open(os.path.join(run, name), "rb") as f:
                files[name] = f.read()
        return files

    def test_a_note_taken_back_leaves_the_files_as_they_were(self):
        # The files before, and whether they stay as they were once the note is taken back.
        cases = [
            {},
            {"reboot-required": b"*** System restart required ***\n",
             "reboot-required.pkgs": b"linux-image-arm64"},
            {"reboot-required.pkgs": b""},
            {"reboot-required": b"", "reboot-required.pkgs": b"drusk-control\n"},
        ]
        for before in cases:
            with self.subTest(before=before):
                for name in os.listdir(os.path.join(self.root, "run")):
                    os.unlink(os.path.join(self.root, "run", name))
                for name, content in before.items():
                    with open(os.path.join(self.root, "run", name), "wb") as f:
                        f.write(content)
                note = RebootNote()
                self.assertTrue(note.mark())
                self.assertTrue(listed())
                note.take_back()
                note.close()
                self.assertEqual(self.files(), before)

    def test_the_list_stays_locked_from_the_note_until_the_run_ends(self):
        note = RebootNote()
        note.mark()
        self.addCleanup(note.close)
        packages = os.path.join(self.root, "run", "reboot-required.pkgs")
        with open(packages, "rb") as other:
            with self.assertRaises(BlockingIOError):
                fcntl.flock(other, fcntl.LOCK_EX | fcntl.LOCK_NB)
            note.close()
            fcntl.flock(other, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def test_without_run_nothing_is_noted(self):
        os.rmdir(os.path.join(self.root, "run"))
        note = RebootNote()
        self.assertFalse(note.mark())
        note.take_back()
        note.close()
        self.assertFalse(listed())


if __name__ == "__main__":
    unittest.main()
