"""What drusk.control.settings refuses, in check mode as in the real run, and the types and names
of the collection's options and modules."""

import os
import unittest

import yaml

import fleet

NOT_OFFERED = "pinout: %r is not a pin-out that this board offers (1, 2, 3, custom)"
INFO_TASK = "    - name: info\n      drusk.control.settings_info:\n"

# The collection, installed for this module's tests.
INSTALLED = fleet.InstalledCollection("drusk-ansible-checks-")
setUpModule = INSTALLED.set_up
tearDownModule = INSTALLED.tear_down


def run_desired(test, boards, cases, *options):
    """Gives each board the desired settings and host variables of its case and runs
    fleet.DESIRED_TASK; gives each board's record."""
    for board, case in zip(boards.boards, cases):
        boards.set_host_vars(board, dict(case.get("variables", {}), desired=case["desired"]))
    run = boards.playbook(fleet.DESIRED_TASK, *options)
    test.assertNotIn("WARNING", run.output)
    return run.task("settings")


class CheckModeTest(unittest.TestCase):
    maxDiff = None

    def test_check_mode_fails_where_the_real_run_fails(self):
        # The desired settings, and the message of both runs (None: a message of the tool's own
        # in the real run). A case without status fails.
        cases = [
            dict(desired=dict(pinout="99"), message=NOT_OFFERED % "99"),
            dict(desired=dict(pinout="0"), message=NOT_OFFERED % "0"),
            dict(desired=dict(pinout="-1"), message=NOT_OFFERED % "-1"),
            dict(desired=dict(pinout="Custom"), message=NOT_OFFERED % "Custom"),
            dict(desired=dict(pinout=" 2"), message=NOT_OFFERED % " 2"),
            dict(desired=dict(pinout="9223372036854775809"),
                 message=NOT_OFFERED % "9223372036854775809"),
            dict(desired=dict(console=" ttyS0"),
                 message="set-console would refuse the console ' ttyS0': it has white space at an "
                         "end"),
            dict(desired=dict(console="%(loglevel)s"),
                 message="set-console would refuse the console '%(loglevel)s': %(loglevel)s would "
                         "read as the value of loglevel"),
            dict(desired=dict(custom_ports={3: "pwm1;x"}, pinout="custom"),
                 message="set-custom-port would refuse the interface 'pwm1;x': it holds ';'"),
            dict(desired=dict(console="ttyS0"), variables=dict(drusk_board_user="nobody"),
                 message=None),
            # Accepted by both: a sign and leading zeros are the pin-out's number.
            dict(desired=dict(pinout="+2"), status="changed"),
            dict(desired=dict(pinout="02"), status="changed"),
        ]
        boards = INSTALLED.new_fleet("check", len(cases))
        # Without root, the boards' files are readable as on a board, and not writable.
        for directory in (INSTALLED.work, boards.directory):
            os.chmod(directory, 0o755)
        checked = run_desired(self, boards, cases, "--check")
        real = run_desired(self, boards, cases)
        for board, case in zip(boards.boards, cases):
            with self.subTest(board=board.name, desired=case["desired"]):
                status = case.get("status", "failed")
                self.assertEqual(checked[board.name]["status"], status)
                self.assertEqual(real[board.name]["status"], status)
                if case.get("message"):
                    self.assertEqual(checked[board.name]["result"]["msg"], case["message"])
                    self.assertEqual(real[board.name]["result"]["msg"], case["message"])
                if status == "failed":
                    self.assertEqual(real[board.name]["result"]["commands"], [])
        without_root = boards.boards[cases.index(next(c for c in cases if "variables" in c))]
        self.assertEqual(checked[without_root.name]["result"]["msg"],
                         "При выполнении команды set-console произошла ошибка: open %s: "
                         "permission denied" % without_root.path("boot/druskEnv.txt"))
        self.assertEqual(without_root.output("get-console"), "serial\n")

    def test_check_mode_reports_the_reboot_and_the_failure_of_the_real_run(self):
        stock = fleet.example_file("boot/druskEnv.txt")
        # The boot environment file (None: the stock one), the settings, the host variables, and
        # the outcome of both runs: the status and whether a reboot is due. drusk-control writes
        # a file only where its content changes, and a set of pin-out "01" on pin-out 1 writes
        # the boot environment file as drusk-control writes it anew.
        cases = [
            (None, dict(pinout="01"), None, "changed", False),
            (None, dict(pinout="+1"), None, "changed", False),
            (None, dict(pinout="01"), "boot", "changed", False),
            (None, dict(pinout="3"), "boot", "failed", False),
            (None, dict(console="ttyS0"), "boot", "failed", False),
            (None, dict(pinout="3"), "etc", "failed", True),
            (stock + "\n", dict(pinout="01"), None, "changed", True),
            (stock.replace("\n", "\r\n"), dict(pinout="01"), None, "changed", True),
            (stock.replace("verbosity=1", "verbosity = 1"), dict(pinout="01"), None, "changed",
             True),
            (stock.replace("verbosity=1", "#verbosity\nverbosity=1"), dict(pinout="01"), None,
             "changed", True),
            (stock + "\n[extra]\na=1\n", dict(pinout="01"), None, "changed", False),
            (stock + "[extra]\na=1\n", dict(pinout="01"), None, "changed", True),
            (stock.replace("verbosity=1", "extraargs=a;b # c"), dict(pinout="01"), None,
             "changed", False),
            (stock.replace("verbosity=1", 'notes="""a\nb"""'), dict(pinout="01"), None, "changed",
             False),
            (stock.replace("verbosity=1", "notes=`a;b`"), dict(pinout="01"), None, "changed",
             False),
            (stock.replace("verbosity=1", "-=a\n-=b"), dict(pinout="01"), None, "changed", False),
        ]
        boards = INSTALLED.new_fleet("reboot", len(cases))
        for board, (text, desired, directory, _status, _due) in zip(boards.boards, cases):
            if text is not None:
                board.write("boot/druskEnv.txt", text)
            variables = dict(drusk_board_read_only=[board.path(directory)]) if directory else {}
            boards.set_host_vars(board, dict(variables, desired=desired))
        checked = boards.playbook(fleet.DESIRED_TASK, "--check").task("settings")
        real = boards.playbook(fleet.DESIRED_TASK).task("settings")
        for board, (text, desired, directory, status, due) in zip(boards.boards, cases):
            with self.subTest(text=text, desired=desired, read_only=directory):
                outcomes = [(record["status"], record["result"].get("msg"),
                             record["result"]["commands"], record["result"]["reboot_required"])
                            for record in (checked[board.name], real[board.name])]
                self.assertEqual(outcomes[0], outcomes[1])
                self.assertEqual(outcomes[1][0::3], (status, due))


class TypesTest(unittest.TestCase):
    maxDiff = None

    def test_booleans_levels_and_numbers_given_twice(self):
        # The desired settings, the outcome, and a get command with what it prints afterwards.
        cases = [
            dict(desired=dict(kernel_log_level=True), status="failed",
                 message="kernel_log_level: True is not a level from 0 to 7",
                 get=("get-kernel-log-level", "4\n")),
            dict(desired=dict(kernel_log_level="7"), status="changed",
                 get=("get-kernel-log-level", "7\n")),
            dict(desired=dict(boot_message="yes"), status="changed",
                 get=("get-boot-message", "true\n")),
            # A backup taken before booleans were booleans restores.
            dict(desired=dict(boot_message="false"), prepare=["set-boot-message", "yes"],
                 status="changed", get=("get-boot-message", "false\n")),
            dict(desired=dict(boot_message="maybe"), status="failed",
                 get=("get-boot-message", "false\n")),
            dict(desired=dict(i2c_fast_mode={2: "yes"}), status="changed",
                 get=("get-i2c-fast-mode", "2", "true\n")),
            dict(desired=dict(custom_ports={1: "a", "1": "b"}), status="failed",
                 message="custom_ports: number 1 is given twice",
                 get=("get-custom-port", "1", "uart3\n")),
            dict(desired=dict(i2c_fast_mode={1: False, "+1": True}), status="failed",
                 message="i2c_fast_mode: number 1 is given twice",
                 get=("get-i2c-fast-mode", "1", "true\n")),
            # YAML reads an unquoted yes as a boolean, which names no console.
            dict(desired=dict(console=True), status="failed",
                 message="console: True is a boolean, not the name of a console (YAML reads yes, "
                         "no, true, false, on and off so): put the name in quotes, such as "
                         'console: "yes"',
                 get=("get-console", "serial\n")),
            dict(desired=dict(console="yes"), status="changed", get=("get-console", "yes\n")),
        ]
        boards = INSTALLED.new_fleet("types", len(cases))
        for board, case in zip(boards.boards, cases):
            if "prepare" in case:
                board.output(*case["prepare"])
        results = run_desired(self, boards, cases)
        for board, case in zip(boards.boards, cases):
            with self.subTest(board=board.name, desired=case["desired"]):
                self.assertEqual(results[board.name]["status"], case["status"])
                if "message" in case:
                    self.assertEqual(results[board.name]["result"]["msg"], case["message"])
                self.assertEqual(board.output(*case["get"][:-1]), case["get"][-1])

    def test_the_read_out_module_answers_to_its_old_name(self):
        boards = INSTALLED.new_fleet("names", 1)
        run = boards.playbook(INFO_TASK + "    - name: old\n      drusk.control.info:\n")
        self.assertEqual(run.rc, 0, run.output)
        self.assertNotIn("WARNING", run.output)
        board = boards.boards[0]
        new, old = run.task("info")[board.name]["result"], run.task("old")[board.name]["result"]
        # The group's module_defaults reach the old name too.
        for result in (new, old):
            self.assertEqual(result.pop("invocation")["module_args"]["executable"],
                             board.executable)
        self.assertEqual(old, new)
        self.assertEqual(sorted(new), ["_ansible_no_log", "changed", "in_sync", "overlays",
                                       "pinouts", "reboot_required", "settings"])


# Each value, what it is given as, and whether drusk-control takes it. The tool refuses what the
# boot loader would read differently from its get commands.
RULE_CASES = [
    ("console", "ttyS0"),
    ("console", ""),
    ("console", "tty S0"),
    ("console", "порт"),
    ("console", " ttyS0"),
    ("console", "ttyS0 "),
    ("console", "ttyS0\u00a0"),
    ("console", "a;b"),
    ("console", "a#b"),
    ("console", "a`b"),
    ("console", "a\\b"),
    ("console", "a\tb"),
    ("console", "a\nb"),
    ("console", "a\rb"),
    ("console", "\x01"),
    ("console", "a\x7f"),
    ("console", "'ttyS0'"),
    ('console', '"ttyS0"'),
    ("console", "'a'b'"),
    ("console", "%(loglevel)s"),
    ("console", "x%(console)sy"),
    ("console", "%(nosuch)s"),
    ("custom port", "pwm1"),
    ("custom port", ""),
    ("custom port", "pwm1;x"),
    ("custom port", " pwm1"),
    ("custom port", "pwm\\1"),
    ("custom port", '"pwm1"'),
    ("custom port", "%(overlays)s"),
    ("pin-out", "uart3 pwm1"),
    ("pin-out", "uart3 a#b"),
    ("pin-out", "uart3 a`b"),
    ("pin-out", "uart3 %(loglevel)s"),
    ("custom pin-out", "pwm1"),
    ("custom pin-out", "a;b"),
    ("custom pin-out", "a\\b"),
]


def rule_case(board, kind, value):
    """Prepares `board` for the case; gives the desired settings and the tool's command."""
    if kind == "console":
        return dict(console=value), ["set-console", "--", value]
    if kind == "custom port":
        return dict(custom_ports={3: value}), ["set-custom-port", "--", "3", value]
    control = yaml.safe_load(board.read("etc/drusk-control/drusk-control.yml"))
    if kind == "pin-out":
        control["pinout"].append(value)
        desired, words = dict(pinout="4"), ["set-pinout", "--", "4"]
    else:
        control["custom_pinout"][2] = value
        desired, words = dict(pinout="custom"), ["set-pinout", "--", "custom"]
    board.write("etc/drusk-control/drusk-control.yml", yaml.safe_dump(control, allow_unicode=True))
    return desired, words


class BootLoaderRuleTest(unittest.TestCase):
    def test_check_mode_refuses_exactly_what_drusk_control_refuses(self):
        boards = INSTALLED.new_fleet("rule", len(RULE_CASES))
        cases = []
        for board, (kind, value) in zip(boards.boards, RULE_CASES):
            desired, words = rule_case(board, kind, value)
            cases.append(dict(desired=desired, words=words))
        checked = run_desired(self, boards, cases, "--check")
        for board, case, (kind, value) in zip(boards.boards, cases, RULE_CASES):
            with self.subTest(kind=kind, value=value):
                done = board.run(*case["words"])
                refused = done.returncode != 0 or done.stderr != ""
                self.assertEqual(checked[board.name]["status"] == "failed", refused,
                                 (checked[board.name]["result"].get("msg"), done.stderr))


if __name__ == "__main__":
    unittest.main()
