"""What the boot loader reads from boards that drusk-control changed: U-Boot under QEMU runs the
example board's boot.cmd over many boards in one boot (boot_loader.py), and the tests compare its
view with the get commands, the control file and the boards as they were before a set.

The environment names the rooted executable (DRUSK_ROOTED_EXE) and the source tree
(DRUSK_SOURCE_DIR); the boards are fleet.py's, copies of the example board."""

import dataclasses
import subprocess
import tempfile
import unittest

import yaml

import boot_loader
import fleet

BOOT_ENV = "boot/druskEnv.txt"
CONTROL = "etc/drusk-control/drusk-control.yml"
# The example board's frequency and throttling profile, which no command changes.
KEPT_OVERLAYS = ["1368GHz", "profile-ver1"]
# What a set may change besides its key: the variables that the boot script builds from it, and
# what differs from one load to another.
DERIVED = {"console": {"consoleargs", "bootargs"}, "loglevel": {"bootargs"}, "overlays": set()}
NOISE = {"filesize", "fileaddr"}

# Texts that the boot loader reads differently from what the matching get prints.
UNSAFE = [
    ("line_feed", "a\nb"),
    ("carriage_return", "a\rb"),
    ("control_character", "a\x01b"),
    ("tab", "a\tb"),
    ("delete", "a\x7fb"),
    ("hash", "a#b"),
    ("semicolon", "a;b"),
    ("backquote", "a`b"),
    ("backslash", "a\\b"),
    ("leading_blank", " ttyS1"),
    ("trailing_blank", "ttyS1 "),
    ("trailing_tab", "ttyS1\t"),
    ("double_quotes", '"ttyS1"'),
    ("single_quotes", "'ttyS1'"),
    ("reference", "%(loglevel)s"),
]
# Those that stay unsafe inside an overlays line, where blanks at the ends of a pin-out's text only
# separate names and quotes around one name are no quotes around the value.
UNSAFE_IN_A_LINE = ["line_feed", "carriage_return", "control_character", "tab", "delete", "hash",
                    "semicolon", "backquote", "backslash", "reference"]
# Those that one name of an overlays line can hold.
UNSAFE_IN_A_NAME = ["control_character", "delete", "hash", "semicolon", "backquote", "backslash"]


def get(board, *words):
    """What a get command prints, without its line feed."""
    return board.output(*words)[:-1]


def run_all(board, commands):
    """Runs the commands in turn and returns the first that failed, or None."""
    for words in commands:
        done = board.run(*words)
        if done.returncode != 0 or done.stderr:
            return done
    return None


def yaml_text(text):
    """`text` as a YAML double-quoted scalar."""
    escaped = ""
    for char in text:
        if ord(char) < 0x20 or char == "\x7f":
            escaped += "\\x%02x" % ord(char)
        else:
            escaped += "\\" + char if char in '"\\' else char
    return '"%s"' % escaped


def yaml_list(key, items):
    return "%s:\n%s" % (key, "".join("    - %s\n" % item for item in items))


def write_control_file(board, pinouts=None, ports=None):
    """The board's control file with its pin-outs or its custom ports replaced."""
    control = yaml.safe_load(board.read(CONTROL))
    board.write(CONTROL, yaml_list("pinout", map(yaml_text, pinouts or control["pinout"]))
                + yaml_list("custom_pinout", map(yaml_text, ports or control["custom_pinout"]))
                + yaml_list("i2c_fast_mode", (str(f).lower() for f in control["i2c_fast_mode"])))


def stored_form(value):
    """`value` as the boot environment file's writer quotes it."""
    if "\n" in value or "`" in value:
        return '"""%s"""' % value
    if "#" in value or ";" in value:
        return "`%s`" % value
    return value


def edit_boot_env(board, old, new):
    text = board.read(BOOT_ENV)
    if old not in text:
        raise AssertionError("%r is not in the example board's %s" % (old, BOOT_ENV))
    board.write(BOOT_ENV, text.replace(old, new, 1))


def expected_overlays(board):
    """The overlay files that the get commands and the control file name."""
    control = yaml.safe_load(board.read(CONTROL))
    pinout = get(board, "get-pinout")
    if pinout == "custom":
        ports = range(1, len(control["custom_pinout"]) + 1)
        interfaces = [get(board, "get-custom-port", str(port)) for port in ports]
    else:
        interfaces = [control["pinout"][int(pinout) - 1]]
    buses = ["i2c%d-fast-mode" % bus for bus in (1, 2, 3)
             if get(board, "get-i2c-fast-mode", str(bus)) == "true"]
    names = KEPT_OVERLAYS + " ".join(interfaces).split(" ") + buses
    return ["%s-%s" % (boot_loader.OVERLAY_PREFIX, name) for name in names if name]


def board_files(board):
    """The board's files as fleet.Board.snapshot gives them, without /run: the run lock's file
    is made by the first set and is no setting."""
    return dict((path, entry) for path, entry in board.snapshot().items()
                if path != "run" and not path.startswith("run/"))


def visible(view, leave_out=frozenset()):
    """The view's variables, without those named in `leave_out` and the noise; and its overlays."""
    variables = dict((k, v) for k, v in view.env.items() if k not in leave_out | NOISE)
    return variables, view.overlays


@dataclasses.dataclass
class Case:
    """A board changed by commands. `failure` is the first command that failed; `changed` whether
    it changed a file; `before` a twin of the board as it was, booted beside it; `key` the boot
    environment's key that the set changes, where the others must stay as they were."""
    name: str
    board: fleet.Board
    failure: subprocess.CompletedProcess = None
    changed: bool = False
    before: fleet.Board = None
    key: str = None


class BootTest(unittest.TestCase):
    """Prepares its cases (cls.prepare), then boots all of their boards at once."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="drusk-boot-test-")
        cls.boards = 0
        cls.cases = cls.prepare()
        boards = [b for case in cls.cases for b in (case.board, case.before) if b is not None]
        views = boot_loader.boot([board.path("boot") for board in boards])
        cls.views = dict((board.root, view) for board, view in zip(boards, views))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    @classmethod
    def prepare(cls):
        return []

    @classmethod
    def new_board(cls):
        cls.boards += 1
        return fleet.Board("b%d" % cls.boards, cls.work.name)

    @classmethod
    def refusal(cls, name, board, command, before=None):
        """A case whose command must fail without changing a file of the board."""
        files = board_files(board)
        failure = run_all(board, [command])
        return Case(name, board, failure, board_files(board) != files, before)

    def view(self, board):
        return self.views[board.root]

    def assert_follows_gets(self, board):
        view = self.view(board)
        self.assertEqual(view.get("console"), get(board, "get-console"), view.log)
        self.assertEqual(view.get("loglevel"), get(board, "get-kernel-log-level"), view.log)
        self.assertEqual(view.overlays, expected_overlays(board), view.log)

    def assert_refused(self, case):
        self.assertIsNotNone(case.failure, "the set succeeded")
        self.assertEqual(case.failure.returncode, 1, case.failure)
        self.assertTrue(fleet.TIME_STAMP.match(case.failure.stderr), case.failure.stderr)
        self.assertFalse(case.changed, "a file changed")


class SetCommandsTest(BootTest):
    """Every set command on the example board: U-Boot's console, loglevel and overlays are what
    the get commands and the control file say, and the kernel's arguments carry them."""

    COMMANDS = [
        ("as_shipped", []),
        ("demo", [["set-pinout", "2"], ["set-i2c-fast-mode", "2", "true"],
                  ["set-console", "ttyS0"], ["set-kernel-log-level", "7"],
                  ["set-boot-message", "true"], ["set-custom-port", "3", "pwm1"],
                  ["set-pinout", "custom"]]),
        ("pinout_1", [["set-pinout", "1"]]),
        ("pinout_2", [["set-pinout", "2"]]),
        ("pinout_3", [["set-pinout", "3"]]),
        ("pinout_custom", [["set-pinout", "custom"]]),
        ("custom_port", [["set-custom-port", "3", "pwm1"], ["set-pinout", "custom"]]),
        ("empty_custom_port", [["set-custom-port", "1", ""], ["set-pinout", "custom"]]),
        ("custom_port_then_pinout_2", [["set-custom-port", "3", "pwm1"], ["set-pinout", "2"]]),
        ("i2c_1_off", [["set-i2c-fast-mode", "1", "false"]]),
        ("i2c_2_on", [["set-i2c-fast-mode", "2", "true"]]),
        ("i2c_all_on", [["set-i2c-fast-mode", "2", "true"], ["set-i2c-fast-mode", "3", "1"]]),
        ("i2c_then_pinout", [["set-i2c-fast-mode", "3", "t"], ["set-pinout", "3"]]),
        ("console_ttyS0", [["set-console", "ttyS0"]]),
        ("console_with_speed", [["set-console", "ttyS2,1500000"]]),
        ("console_empty", [["set-console", ""]]),
        ("console_equals", [["set-console", "a=b"]]),
        ("console_colon", [["set-console", "a:b"]]),
        ("console_inner_quote", [["set-console", 'a"b']]),
        ("console_unknown_reference", [["set-console", "%(nokey)s"]]),
        ("console_utf8", [["set-console", "консоль"]]),
        ("boot_message", [["set-boot-message", "true"]]),
    ] + [("loglevel_%d" % level, [["set-kernel-log-level", str(level)]]) for level in range(8)]

    # Pin-outs' texts with blanks around and between names, which only separate them.
    SPACED_TEXTS = [
        ("spaced_pinout", {"pinouts": ["uart3 spi1", " uart1  uart2 ", "uart3"]}, "2"),
        ("spaced_custom_ports", {"ports": [" uart3", "spi1 ", " pwm1 "]}, "custom"),
    ]

    @classmethod
    def prepare(cls):
        cases = []
        for name, commands in cls.COMMANDS:
            board = cls.new_board()
            cases.append(Case(name, board, run_all(board, commands)))
        for name, texts, pinout in cls.SPACED_TEXTS:
            board = cls.new_board()
            write_control_file(board, **texts)
            cases.append(Case(name, board, run_all(board, [["set-pinout", pinout]])))
        return cases

    def test_the_boot_loader_reads_what_the_get_commands_print(self):
        for case in self.cases:
            with self.subTest(case.name):
                self.assertIsNone(case.failure)
                self.assert_follows_gets(case.board)

    def test_the_kernel_arguments_carry_console_and_loglevel(self):
        for case in self.cases:
            with self.subTest(case.name):
                view = self.view(case.board)
                arguments = view.get("bootargs").split(" ")
                self.assertIn("loglevel=" + view.get("loglevel"), arguments)
                console = view.get("console")
                if console:
                    port = "ttyS0,115200n8" if console == "serial" else console
                    self.assertIn("console=" + port, arguments)


class RefusedValuesTest(BootTest):
    """Each value that U-Boot would read differently from the get, through each command that
    would write it: the set fails with a fatal line and changes no file, and U-Boot reads what the
    gets print (or, where the board's line was already unsafe, what it read before)."""

    @classmethod
    def prepare(cls):
        cases = []
        for name, value in UNSAFE:
            cases += cls.routes(name, value)
            if name in UNSAFE_IN_A_NAME:
                cases.append(cls.through_overlays_line(name, value))
        return cases

    @classmethod
    def routes(cls, name, value):
        """The set commands that would put `value` into the boot environment file."""
        cases = [cls.refusal("set-console " + name, cls.new_board(), ["set-console", value])]
        port = cls.refusal("set-custom-port " + name, cls.new_board(),
                           ["set-custom-port", "3", value])
        port.board.run("set-pinout", "custom")
        cases.append(port)
        if name not in UNSAFE_IN_A_LINE:
            return cases
        pinout = cls.new_board()
        write_control_file(pinout, pinouts=["uart3 spi1", value, "uart1 uart2 uart3"])
        cases.append(cls.refusal("set-pinout N " + name, pinout, ["set-pinout", "2"]))
        listed_port = cls.new_board()
        write_control_file(listed_port, ports=["uart3", "spi1", value])
        cases.append(cls.refusal("set-pinout custom " + name, listed_port,
                                 ["set-pinout", "custom"]))
        return cases

    @classmethod
    def through_overlays_line(cls, name, value):
        """set-i2c-fast-mode on an overlays line that holds `value` as one of its names."""
        before = cls.new_board()
        line = "1368GHz profile-ver1 uart3 spi1 %s i2c1-fast-mode" % value
        edit_boot_env(before, "overlays=1368GHz profile-ver1 uart3 spi1 i2c1-fast-mode",
                      "overlays=" + stored_form(line))
        board = cls.new_board()
        board.write(BOOT_ENV, before.read(BOOT_ENV))
        return cls.refusal("set-i2c-fast-mode " + name, board, ["set-i2c-fast-mode", "2", "true"],
                           before)

    def test_the_set_fails_and_changes_no_file(self):
        for case in self.cases:
            with self.subTest(case.name):
                self.assert_refused(case)

    def test_the_boot_loader_reads_what_it_read_or_the_get_commands_print(self):
        for case in self.cases:
            with self.subTest(case.name):
                if case.before:
                    self.assertEqual(visible(self.view(case.board)),
                                     visible(self.view(case.before)))
                else:
                    self.assert_follows_gets(case.board)


class HandWrittenLinesTest(BootTest):
    """Lines that a person wrote into the boot environment file: a set of another key leaves
    U-Boot's view of every other key as it was, and a set of a key that a later section also holds
    fails and changes no file."""

    LINES = [
        ("semicolon", "usbstoragequirks=", "extraargs=a;b\nusbstoragequirks="),
        ("hash", "usbstoragequirks=", "extraargs=x # y\nusbstoragequirks="),
        ("semicolon_and_equals", "usbstoragequirks=", "extraargs=a;b=c\nusbstoragequirks="),
        ("console_comment", "console=serial\n", "console=serial # the debug port\n"),
        ("section_header", "loglevel=4\n", "[boot]\nloglevel=4\n"),
        ("section_with_comment", ":u\n", ":u\n[boot]\nextraargs=x # y\n"),
    ]
    SETS = [
        ("console", ["set-console", "ttyS0"]),
        ("loglevel", ["set-kernel-log-level", "7"]),
        ("overlays", ["set-pinout", "2"]),
        ("overlays", ["set-i2c-fast-mode", "2", "true"]),
    ]
    # Sets of a key that only a section holds, which the boot loader would read there.
    REFUSED = {("section_header", "loglevel"), ("section_header", "overlays")}
    # The example board with a later section that holds a key of its own too.
    LATER = [
        ("loglevel=5", ["set-kernel-log-level", "7"]),
        ("console=ttyS2", ["set-console", "ttyS0"]),
        ("overlays=1368GHz profile-ver1 uart1", ["set-pinout", "2"]),
        ("overlays=1368GHz profile-ver1 uart1", ["set-i2c-fast-mode", "2", "true"]),
    ]

    @classmethod
    def prepare(cls):
        cases = []
        for name, old, new in cls.LINES:
            for key, command in cls.SETS:
                cases.append(cls.set_beside(name, old, new, key, command))
        for line, command in cls.LATER:
            cases.append(cls.later_section(line, command))
        return cases

    @classmethod
    def set_beside(cls, name, old, new, key, command):
        before, board = cls.new_board(), cls.new_board()
        for twin in (before, board):
            edit_boot_env(twin, old, new)
        case_name = "%s %s" % (name, " ".join(command))
        if (name, key) in cls.REFUSED:
            return cls.refusal(case_name, board, command, before)
        return Case(case_name, board, run_all(board, [command]), before=before, key=key)

    @classmethod
    def later_section(cls, line, command):
        before, board = cls.new_board(), cls.new_board()
        for twin in (before, board):
            twin.write(BOOT_ENV, twin.read(BOOT_ENV) + "\n[boot]\n%s\n" % line)
        return cls.refusal("[boot] %s, %s" % (line, " ".join(command)), board, command, before)

    def test_a_set_changes_no_other_key(self):
        for case in self.cases:
            with self.subTest(case.name):
                if case.key is None:
                    self.assert_refused(case)
                    continue
                self.assertIsNone(case.failure)
                leave_out = DERIVED[case.key] | {case.key}
                after, before = self.view(case.board), self.view(case.before)
                self.assertEqual(visible(after, leave_out)[0], visible(before, leave_out)[0],
                                 after.log)
                if case.key != "overlays":
                    self.assertEqual(after.overlays, before.overlays, after.log)

    def test_the_boot_loader_reads_the_value_set(self):
        for case in self.cases:
            with self.subTest(case.name):
                view = self.view(case.board)
                if case.key == "overlays":
                    self.assertEqual(view.overlays, expected_overlays(case.board), view.log)
                elif case.key is not None:
                    getter = {"console": "get-console", "loglevel": "get-kernel-log-level"}
                    self.assertEqual(view.get(case.key), get(case.board, getter[case.key]))
                else:
                    self.assertEqual(visible(view), visible(self.view(case.before)))


if __name__ == "__main__":
    unittest.main()
