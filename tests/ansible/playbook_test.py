"""The drusk.control collection driven by real ansible-playbook runs against a fleet of
simulated boards (see fleet.py)."""

import json
import os
import tempfile
import unittest

import fleet

BIGGER_CONTROL_FILE = """\
pinout:
    - uart3 spi1
    - uart3 i2c2 pwm1
    - uart1 uart2 uart3
    - spi0 spi1
custom_pinout:
    - uart3
    - spi1
    - ""
    - "-spi0"
    - шина0
i2c_fast_mode:
    - true
    - false
    - false
    - true
"""

EXAMPLE_PINOUTS = {
    "1": "uart3 spi1",
    "2": "uart3 i2c2 pwm1",
    "3": "uart1 uart2 uart3",
    "custom": "uart3 spi1",
}

SETTINGS_TASK = """\
    - name: settings
      drusk.control.settings:
        pinout: custom
        custom_ports:
          3: pwm1
        i2c_fast_mode:
          2: true
        console: ttyS0
        kernel_log_level: 7
        boot_message: true
"""

DESIRED = {
    "pinout": "custom",
    "custom_ports": {"3": "pwm1"},
    "i2c_fast_mode": {"2": True},
    "console": "ttyS0",
    "kernel_log_level": 7,
    "boot_message": "true",
}

STOCK = {
    "pinout": "1",
    "custom_ports": {"3": ""},
    "i2c_fast_mode": {"2": False},
    "console": "serial",
    "kernel_log_level": 4,
    "boot_message": "false",
}

SET_PORT = ["set-custom-port", "--", "3", "pwm1"]
SET_BUS = ["set-i2c-fast-mode", "--", "2", "true"]
SET_CUSTOM = ["set-pinout", "--", "custom"]
SET_CONSOLE = ["set-console", "--", "ttyS0"]
SET_LEVEL = ["set-kernel-log-level", "--", "7"]
SET_BOOT = ["set-boot-message", "--", "true"]


def by_hand(*commands):
    """A preparation that runs these commands (lists of words) on the board."""

    def prepare(board):
        for words in commands:
            board.output(*words)

    return prepare


def bigger_control_file(board):
    board.write("etc/drusk-control/drusk-control.yml", BIGGER_CONTROL_FILE)
    board.output(*SET_CONSOLE)


def boot_message_with_line_end(board):
    by_hand(SET_PORT, SET_BUS, SET_CUSTOM, SET_CONSOLE, SET_LEVEL)(board)
    board.write("etc/drusk-control/drusk-boot-message", "false\n")


# The kinds of board in the fleet, repeated in this order: how each is prepared, its values of
# DESIRED's settings before SETTINGS_TASK, the set commands that the task must run and whether
# they change the boot environment, and what the info module must find.
KINDS = [
    dict(
        name="stock",
        prepare=by_hand(),
        before=STOCK,
        commands=[SET_PORT, SET_BUS, SET_CUSTOM, SET_CONSOLE, SET_LEVEL, SET_BOOT],
        reboot=True,
        ports=3,
        buses=3,
        pinouts=EXAMPLE_PINOUTS,
    ),
    dict(
        name="as desired",
        prepare=by_hand(SET_PORT, SET_BUS, SET_CUSTOM, SET_CONSOLE, SET_LEVEL, SET_BOOT),
        before=DESIRED,
        commands=[],
        reboot=False,
        ports=3,
        buses=3,
        pinouts=dict(EXAMPLE_PINOUTS, custom="uart3 spi1 pwm1"),
    ),
    dict(
        name="custom pin-out, one port changes",
        prepare=by_hand(SET_BUS, SET_CUSTOM, SET_CONSOLE, SET_LEVEL, SET_BOOT),
        before=dict(DESIRED, custom_ports={"3": ""}),
        commands=[SET_PORT, SET_CUSTOM],
        reboot=True,
        ports=3,
        buses=3,
        pinouts=EXAMPLE_PINOUTS,
    ),
    dict(
        name="only the boot message differs",
        prepare=boot_message_with_line_end,
        before=dict(DESIRED, boot_message="false\n"),
        commands=[SET_BOOT],
        reboot=False,
        ports=3,
        buses=3,
        pinouts=dict(EXAMPLE_PINOUTS, custom="uart3 spi1 pwm1"),
    ),
    dict(
        name="ports ready, pin-out 1",
        prepare=by_hand(SET_PORT, SET_BUS, SET_CONSOLE, SET_LEVEL, SET_BOOT),
        before=dict(DESIRED, pinout="1"),
        commands=[SET_CUSTOM],
        reboot=True,
        ports=3,
        buses=3,
        pinouts=dict(EXAMPLE_PINOUTS, custom="uart3 spi1 pwm1"),
    ),
    dict(
        name="bigger control file",
        prepare=bigger_control_file,
        before=dict(STOCK, console="ttyS0"),
        commands=[SET_PORT, SET_BUS, SET_CUSTOM, SET_LEVEL, SET_BOOT],
        reboot=True,
        ports=5,
        buses=4,
        pinouts={
            "1": "uart3 spi1",
            "2": "uart3 i2c2 pwm1",
            "3": "uart1 uart2 uart3",
            "4": "spi0 spi1",
            "custom": "uart3 spi1 -spi0 шина0",
        },
    ),
]

FLEET_SIZE = 24

# The collection, installed for this module's tests.
INSTALLED = fleet.InstalledCollection("drusk-ansible-")
setUpModule = INSTALLED.set_up
tearDownModule = INSTALLED.tear_down


class FleetTestCase(unittest.TestCase):
    """Runs each test on a fleet of FLEET_SIZE new boards of every kind."""

    maxDiff = None

    def setUp(self):
        directory = tempfile.mkdtemp(prefix=self._testMethodName + "-", dir=INSTALLED.work)
        self.fleet = fleet.Fleet(directory, INSTALLED.env, FLEET_SIZE)
        self.kinds = {}
        for index, board in enumerate(self.fleet.boards):
            kind = KINDS[index % len(KINDS)]
            kind["prepare"](board)
            self.kinds[board.name] = kind

    def playbook(self, tasks, *options, rc=0):
        run = self.fleet.playbook(tasks, *options)
        self.assertEqual(run.rc, rc, run.output)
        self.assertNotIn("WARNING", run.output)
        return run

    def assertUnwritten(self, before, after):
        """Checks that no file or directory of any board changed between two snapshots."""
        changed = sorted(
            "%s: %s" % (board, path)
            for board in set(before) | set(after)
            for path in set(before.get(board, {})) | set(after.get(board, {}))
            if before.get(board, {}).get(path) != after.get(board, {}).get(path)
        )
        self.assertEqual(changed, [])

    def assertResults(self, results):
        """Checks the settings task's result on every board against its kind."""
        self.assertEqual(sorted(results), [board.name for board in self.fleet.boards])
        for name, record in results.items():
            kind = self.kinds[name]
            with self.subTest(board=name, kind=kind["name"]):
                result = record["result"]
                self.assertEqual(record["status"], "changed" if kind["commands"] else "ok")
                self.assertEqual(result["commands"], kind["commands"])
                self.assertEqual(result["reboot_required"], kind["reboot"])
                self.assertEqual(result["diff"], dict(before=kind["before"], after=DESIRED))


class SettingsTest(FleetTestCase):
    def test_a_first_run_changes_what_differs_and_a_second_run_nothing(self):
        untouched = self.fleet.snapshots()
        results = self.playbook(SETTINGS_TASK, "--diff").task("settings")
        self.assertResults(results)
        for board in self.fleet.boards:
            with self.subTest(board=board.name):
                if not self.kinds[board.name]["commands"]:
                    self.assertUnwritten({board.name: untouched[board.name]},
                                         {board.name: board.snapshot()})
                self.assertEqual(board.output("get-pinout"), "custom\n")
                self.assertEqual(board.output("get-custom-port", "3"), "pwm1\n")
                self.assertEqual(board.output("get-i2c-fast-mode", "2"), "true\n")
                self.assertEqual(board.output("get-console"), "ttyS0\n")
                self.assertEqual(board.output("get-kernel-log-level"), "7\n")
                self.assertEqual(board.output("get-boot-message"), "true\n")
                # The overlays line took up the changed custom port.
                overlays = board.read("boot/druskEnv.txt").split("overlays=")[1].split("\n")[0]
                self.assertIn(" spi1 pwm1 ", overlays)
                # Debian's note of a due reboot, for the boards whose boot environment changed.
                self.assertEqual(os.path.exists(board.path("run/reboot-required")),
                                 self.kinds[board.name]["reboot"])
                if self.kinds[board.name]["reboot"]:
                    self.assertEqual(board.read("run/reboot-required.pkgs"), "drusk-control\n")

        settled = self.fleet.snapshots()
        second = self.playbook(SETTINGS_TASK, "--diff")
        for name, record in second.task("settings").items():
            with self.subTest(board=name):
                self.assertEqual(record["status"], "ok")
                self.assertEqual(record["result"]["commands"], [])
                # No reboot came between the runs.
                self.assertEqual(record["result"]["reboot_required"], self.kinds[name]["reboot"])
                self.assertIn(name + " : ok=1 changed=0 unreachable=0 failed=0",
                              " ".join(second.output.split()))
        self.assertUnwritten(settled, self.fleet.snapshots())

    def test_check_mode_reports_what_would_change_and_writes_nothing(self):
        untouched = self.fleet.snapshots()
        results = self.playbook(SETTINGS_TASK, "--check", "--diff").task("settings")
        self.assertResults(results)
        self.assertUnwritten(untouched, self.fleet.snapshots())


class FailureTest(FleetTestCase):
    def test_a_board_with_a_broken_control_file_fails_alone_with_the_tools_message(self):
        broken = self.fleet.boards[4]
        broken.write("etc/drusk-control/drusk-control.yml", "pinout: [uart3\n")
        message = broken.fatal_message("get-pinout")
        self.assertTrue(message.startswith("Ошибка при создании хранилища druskControlStorage: "))
        untouched = {broken.name: broken.snapshot()}

        run = self.playbook(SETTINGS_TASK, rc=2)
        results = run.task("settings")
        self.assertEqual(results[broken.name]["status"], "failed")
        self.assertEqual(results[broken.name]["result"]["msg"], message)
        self.assertEqual(results[broken.name]["result"]["rc"], 1)
        self.assertUnwritten(untouched, {broken.name: broken.snapshot()})
        for board in self.fleet.boards:
            if board is not broken:
                kind = self.kinds[board.name]
                self.assertEqual(results[board.name]["status"],
                                 "changed" if kind["commands"] else "ok", board.name)


class InfoTest(FleetTestCase):
    def test_info_returns_exactly_what_the_get_commands_print(self):
        results = self.playbook(
            "    - name: info\n      drusk.control.settings_info:\n", "--check").task("info")
        for board in self.fleet.boards:
            kind = self.kinds[board.name]
            with self.subTest(board=board.name, kind=kind["name"]):
                record = results[board.name]
                self.assertEqual(record["status"], "ok")
                settings = record["result"]["settings"]
                self.assertEqual(sorted(settings), sorted(DESIRED))
                self.assertEqual(settings["pinout"] + "\n", board.output("get-pinout"))
                self.assertEqual(settings["console"] + "\n", board.output("get-console"))
                # Stored as "false", or as "false" and a line end: a boolean either way.
                self.assertIs(settings["boot_message"],
                              board.output("get-boot-message").strip() == "true")
                self.assertEqual("%d\n" % settings["kernel_log_level"],
                                 board.output("get-kernel-log-level"))
                self.assertEqual(list(settings["custom_ports"]),
                                 [str(n) for n in range(1, kind["ports"] + 1)])
                for port, interface in settings["custom_ports"].items():
                    self.assertEqual(interface + "\n", board.output("get-custom-port", port))
                self.assertEqual(list(settings["i2c_fast_mode"]),
                                 [str(n) for n in range(1, kind["buses"] + 1)])
                for bus, fast in settings["i2c_fast_mode"].items():
                    self.assertEqual(json.dumps(fast) + "\n", board.output("get-i2c-fast-mode", bus))
                self.assertIn("данный порт не доступен",
                              board.fatal_message("get-custom-port", str(kind["ports"] + 1)))
                self.assertIn("данная шина I2C не доступна",
                              board.fatal_message("get-i2c-fast-mode", str(kind["buses"] + 1)))
                self.assertEqual(record["result"]["pinouts"], kind["pinouts"])
                self.assertTrue(record["result"]["in_sync"])
                self.assertEqual(record["result"]["overlays"]["differs"], [])
                self.assertFalse(record["result"]["reboot_required"])

    def test_info_then_settings_restores_a_board_changed_by_hand(self):
        backups = os.path.join(self.fleet.directory, "backups")
        os.makedirs(backups)
        self.playbook(
            "    - name: info\n"
            "      drusk.control.settings_info:\n"
            "      register: board\n"
            "    - name: keep\n"
            "      ansible.builtin.copy:\n"
            '        content: "{{ board.settings | to_nice_json }}"\n'
            '        dest: "%s/{{ inventory_hostname }}.json"\n' % backups)
        boot_environments = dict((b.name, b.read("boot/druskEnv.txt")) for b in self.fleet.boards)

        hand_changes = [
            by_hand(["set-pinout", "2"]),
            by_hand(["set-custom-port", "1", "i2c0"]),
            by_hand(["set-i2c-fast-mode", "1", "false"], ["set-console", "tty1"]),
            by_hand(["set-kernel-log-level", "1"], ["set-boot-message", "yes"]),
            by_hand(["set-custom-port", "2", "uart9"], ["set-pinout", "3"]),
            # The line alone, edited: an interface and a fast-mode token gone, another added.
            fleet.edit_overlays(lambda line: " ".join(line.split()[:3]) + " pwm1 i2c3-fast-mode"),
        ]
        for index, board in enumerate(self.fleet.boards):
            hand_changes[index % len(hand_changes)](board)

        results = self.playbook(
            "    - name: restore\n"
            "      vars:\n"
            "        backup: \"{{ lookup('file', '%s/' ~ inventory_hostname ~ '.json') }}\"\n"
            "      drusk.control.settings:\n"
            '        pinout: "{{ backup.pinout }}"\n'
            '        custom_ports: "{{ backup.custom_ports }}"\n'
            '        i2c_fast_mode: "{{ backup.i2c_fast_mode }}"\n'
            '        console: "{{ backup.console }}"\n'
            '        kernel_log_level: "{{ backup.kernel_log_level }}"\n'
            '        boot_message: "{{ backup.boot_message }}"\n' % backups).task("restore")
        again = self.playbook(
            "    - name: info\n      drusk.control.settings_info:\n").task("info")
        for board in self.fleet.boards:
            with self.subTest(board=board.name):
                with open(os.path.join(backups, board.name + ".json"), encoding="utf-8") as f:
                    backup = json.load(f)
                self.assertEqual(results[board.name]["status"], "changed")
                self.assertEqual(again[board.name]["result"]["settings"], backup)
                self.assertTrue(again[board.name]["result"]["in_sync"])
                self.assertEqual(board.read("boot/druskEnv.txt"), boot_environments[board.name])


class OddCasesTest(unittest.TestCase):
    """Boards that fail or carry unusual values, each given its own desired state."""

    maxDiff = None

    PORT_UNREACHABLE = "При выполнении команды get-custom-port произошла ошибка: данный порт не доступен"

    def test_each_board_gets_its_own_outcome(self):
        directory = tempfile.mkdtemp(prefix="odd-", dir=INSTALLED.work)
        stub = os.path.join(directory, "parser-error-stub")
        with open(stub, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\necho 'Error: unknown command \"get-console\" for \"drusk-control\"' >&2\n")
        os.chmod(stub, 0o755)
        # Waits for another run as a set does, then answers as a board whose console is ttyS0.
        waiting = os.path.join(directory, "waiting-stub")
        with open(waiting, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\necho 'Ожидание завершения другого запуска drusk-control...' >&2\n"
                    "[ \"$1\" = get-console ] && echo ttyS0\nexit 0\n")
        os.chmod(waiting, 0o755)
        # desired state, host variables beyond it, expected status, message and commands
        cases = [
            (dict(custom_ports={9: "x"}), {}, "failed", self.PORT_UNREACHABLE, None),
            (dict(i2c_fast_mode={"7": True}), {}, "failed",
             "При выполнении команды get-i2c-fast-mode произошла ошибка: данная шина I2C не доступна",
             None),
            # Refused before the custom port is written.
            (dict(custom_ports={3: "pwm1"}, pinout="9"), {}, "failed",
             "pinout: '9' is not a pin-out that this board offers (1, 2, 3, custom)", []),
            (dict(console="--help", custom_ports={"+2": "-x"}), {}, "changed",
             None, [["set-custom-port", "--", "2", "-x"], ["set-console", "--", "--help"]]),
            (dict(pinout=2, boot_message=True, custom_ports={1: ""}), {}, "changed", None,
             [["set-custom-port", "--", "1", ""], ["set-pinout", "--", "2"],
              ["set-boot-message", "--", "true"]]),
            (dict(console="ttyS0"), dict(drusk_executable=stub), "failed",
             'Error: unknown command "get-console" for "drusk-control"', None),
            (dict(console="ttyS1"), dict(drusk_executable=waiting), "changed", None,
             [["set-console", "--", "ttyS1"]]),
            (dict(custom_ports={"x": "a"}), {}, "failed", "custom_ports: 'x' is not a number", None),
            (dict(i2c_fast_mode={1: "maybe"}), {}, "failed",
             "i2c_fast_mode 1: 'maybe' is not true or false", None),
            (dict(console="ttyS0"), dict(drusk_executable="/nonexistent/drusk-control"), "failed",
             None, None),
        ]
        boards = fleet.Fleet(directory, INSTALLED.env, len(cases))
        for board, (desired, variables, _, _, _) in zip(boards.boards, cases):
            boards.set_host_vars(board, dict(variables, desired=desired))
        run = boards.playbook(fleet.DESIRED_TASK)
        self.assertEqual(run.rc, 2, run.output)
        self.assertNotIn("WARNING", run.output)
        results = run.task("settings")
        for board, (desired, _, status, message, commands) in zip(boards.boards, cases):
            with self.subTest(board=board.name, desired=desired):
                record = results[board.name]
                self.assertEqual(record["status"], status)
                if message is not None:
                    self.assertEqual(record["result"]["msg"], message)
                if commands is not None:
                    self.assertEqual(record["result"]["commands"], commands)
        self.assertEqual(boards.boards[2].output("get-custom-port", "3"), "\n")
        odd = boards.boards[3]
        self.assertEqual(odd.output("get-console"), "--help\n")
        self.assertEqual(odd.output("get-custom-port", "2"), "-x\n")
        self.assertEqual(boards.boards[4].output("get-pinout"), "2\n")
        self.assertEqual(boards.boards[4].output("get-custom-port", "1"), "\n")


if __name__ == "__main__":
    unittest.main()
