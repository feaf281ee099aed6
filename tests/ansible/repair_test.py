"""The overlays line that a board will boot with, and the reboot it waits for, as the collection
sees them: runs that stopped half-way, hand edits, reboot tasks that never ran."""

import os
import unittest

import fleet

STOCK_LINE = "1368GHz profile-ver1 uart3 spi1 i2c1-fast-mode"

INFO_TASK = "    - name: info\n      drusk.control.settings_info:\n"

# The collection, installed for this module's tests.
INSTALLED = fleet.InstalledCollection("drusk-ansible-repair-")
setUpModule = INSTALLED.set_up
tearDownModule = INSTALLED.tear_down


class FleetCase(unittest.TestCase):
    maxDiff = None

    def playbook(self, boards, tasks, *options):
        """Runs `tasks` on `boards`, without a warning; gives each board's record of the task
        named by the first task's name."""
        run = boards.playbook(tasks, *options)
        self.assertNotIn("WARNING", run.output)
        return run.task(tasks.split("name: ", 1)[1].split("\n", 1)[0])

    def give(self, boards, wanted, **variables):
        """Gives each board its desired settings from `wanted` (by board name), with `variables`
        (by board name too) besides."""
        for board in boards.boards:
            host = dict(variables.get(board.name, {}), desired=wanted[board.name])
            boards.set_host_vars(board, host)

    def assertUnwritten(self, boards, before):
        self.assertEqual(boards.snapshots(), before)


class RepairTest(FleetCase):
    def test_a_run_stopped_half_way_by_a_read_only_boot_is_repaired_by_the_next(self):
        boards = INSTALLED.new_fleet("half-way", 2)
        ports, fast = boards.boards
        # A port change while the pin-out is custom must reach the line through set-pinout.
        ports.output("set-pinout", "custom")
        wanted = {ports.name: dict(pinout="custom", custom_ports={3: "pwm1"}),
                  fast.name: dict(i2c_fast_mode={1: False})}
        self.give(boards, wanted, **dict(
            (board.name, dict(drusk_board_read_only=[board.path("boot")]))
            for board in boards.boards))

        # Check mode already sees that the boot environment file cannot be written, and says so
        # as drusk-control does in the real run, which writes the control file and fails there.
        untouched = boards.snapshots()
        checked = self.playbook(boards, fleet.DESIRED_TASK, "--check")
        self.assertUnwritten(boards, untouched)
        first = self.playbook(boards, fleet.DESIRED_TASK)
        for board, command, commands in (
            (ports, "set-pinout", [["set-custom-port", "--", "3", "pwm1"]]),
            (fast, "set-i2c-fast-mode", []),
        ):
            with self.subTest(board=board.name):
                result = first[board.name]["result"]
                message = ("При выполнении команды %s произошла ошибка: open %s: read-only file "
                           "system" % (command, board.path("boot/druskEnv.txt")))
                for record in (checked[board.name], first[board.name]):
                    self.assertEqual(record["status"], "failed")
                    self.assertEqual(record["result"]["msg"], message)
                    self.assertEqual(record["result"]["commands"], commands)
                self.assertFalse(result["reboot_required"])
                self.assertEqual(board.overlays(), STOCK_LINE)
                self.assertFalse(os.path.exists(board.path("run/reboot-required")))
        self.assertEqual(ports.output("get-custom-port", "3"), "pwm1\n")
        self.assertEqual(fast.output("get-i2c-fast-mode", "1"), "false\n")

        # /boot is writable again: check mode, then the real run, repair the line.
        self.give(boards, wanted)
        repairs = {ports.name: [["set-pinout", "--", "custom"]],
                   fast.name: [["set-i2c-fast-mode", "--", "1", "false"]]}
        diffs = {
            ports.name: ({"interfaces": ["uart3", "spi1"]},
                         {"interfaces": ["uart3", "spi1", "pwm1"]}),
            fast.name: ({"i2c_fast_mode": {"1": True, "2": False, "3": False}},
                        {"i2c_fast_mode": {"1": False, "2": False, "3": False}}),
        }
        half_done = boards.snapshots()
        checked = self.playbook(boards, fleet.DESIRED_TASK, "--check", "--diff")
        self.assertUnwritten(boards, half_done)
        repaired = self.playbook(boards, fleet.DESIRED_TASK)
        for board in boards.boards:
            with self.subTest(board=board.name):
                diff = checked[board.name]["result"]["diff"]
                self.assertEqual((diff["before"]["overlays"], diff["after"]["overlays"]),
                                 diffs[board.name])
                for record in (checked[board.name], repaired[board.name]):
                    self.assertEqual(record["status"], "changed")
                    self.assertEqual(record["result"]["commands"], repairs[board.name])
                    self.assertTrue(record["result"]["reboot_required"])
                self.assertEqual(board.read("run/reboot-required.pkgs"), "drusk-control\n")
        self.assertEqual(ports.overlays(), "1368GHz profile-ver1 uart3 spi1 pwm1 i2c1-fast-mode")
        self.assertEqual(fast.overlays(), "1368GHz profile-ver1 uart3 spi1")

        settled = boards.snapshots()
        again = self.playbook(boards, fleet.DESIRED_TASK)
        for board in boards.boards:
            self.assertEqual(again[board.name]["status"], "ok")
            self.assertEqual(again[board.name]["result"]["commands"], [])
        self.assertUnwritten(boards, settled)

    def test_a_hand_edit_of_the_overlays_line_shows_in_info_and_is_repaired(self):
        boards = INSTALLED.new_fleet("hand-edit", 3)
        stock = boards.boards[0].read("boot/druskEnv.txt")
        # Each edit, what the boot loader then reads, and what differs.
        edits = [
            (fleet.edit_overlays(lambda line: line.replace(" spi1", "")),
             "1368GHz profile-ver1 uart3 i2c1-fast-mode", ["interfaces"]),
            (fleet.edit_overlays(lambda line: line + " i2c2-fast-mode"),
             STOCK_LINE + " i2c2-fast-mode", ["i2c_fast_mode"]),
            # drusk-control's reader takes "overlays " for "overlays"; the boot loader does not.
            (lambda board: board.write("boot/druskEnv.txt",
                                       stock.replace("\noverlays=", "\noverlays = ")),
             None, ["interfaces", "i2c_fast_mode"]),
        ]
        for board, (edit, _line, _differs) in zip(boards.boards, edits):
            edit(board)

        info = self.playbook(boards, INFO_TASK)
        for board, (_edit, line, differs) in zip(boards.boards, edits):
            with self.subTest(board=board.name):
                result = info[board.name]["result"]
                self.assertFalse(result["in_sync"])
                self.assertEqual(result["overlays"]["line"], line)
                self.assertEqual(result["overlays"]["differs"], differs)
                self.assertEqual(result["overlays"]["interfaces"]["expected"], ["uart3", "spi1"])
                self.assertEqual(result["overlays"]["i2c_fast_mode"]["expected"],
                                 {"1": True, "2": False, "3": False})

        self.give(boards, dict((board.name, dict(pinout="1", i2c_fast_mode={2: False}))
                               for board in boards.boards))
        commands = [
            [["set-pinout", "--", "1"]],
            [["set-i2c-fast-mode", "--", "2", "false"]],
            [["set-i2c-fast-mode", "--", "2", "false"], ["set-pinout", "--", "1"]],
        ]
        edited = boards.snapshots()
        checked = self.playbook(boards, fleet.DESIRED_TASK, "--check")
        self.assertUnwritten(boards, edited)
        repaired = self.playbook(boards, fleet.DESIRED_TASK)
        info = self.playbook(boards, INFO_TASK)
        for board, expected in zip(boards.boards, commands):
            with self.subTest(board=board.name):
                for record in (checked[board.name], repaired[board.name]):
                    self.assertEqual(record["status"], "changed")
                    self.assertEqual(record["result"]["commands"], expected)
                self.assertTrue(info[board.name]["result"]["in_sync"])
                self.assertEqual(board.read("boot/druskEnv.txt"), stock)

    def test_a_line_that_the_boot_loader_splits_otherwise_is_out_of_sync_and_repaired(self):
        # The boot script's loop splits the line at blanks and line feeds only: a carriage return,
        # form feed or tab stays in a word and names an overlay that does not exist.
        edits = [
            # How the line is edited, the interfaces and fast-mode buses that the boot loader
            # then reads, and the set commands that repair it.
            ("a file saved with CRLF line ends", lambda board: board.write(
                "boot/druskEnv.txt", board.read("boot/druskEnv.txt").replace("\n", "\r\n")),
             ["uart3", "spi1", "i2c1-fast-mode\r"], [],
             [["set-i2c-fast-mode", "--", "1", "true"], ["set-pinout", "--", "1"]]),
            ("a carriage return behind the line", fleet.edit_overlays(lambda line: line + "\r"),
             ["uart3", "spi1", "i2c1-fast-mode\r"], [],
             [["set-i2c-fast-mode", "--", "1", "true"], ["set-pinout", "--", "1"]]),
            ("a form feed between names", fleet.edit_overlays(
                lambda line: line.replace("uart3 ", "uart3\f")),
             ["uart3\fspi1"], ["1"], [["set-pinout", "--", "1"]]),
            ("a tab between names", fleet.edit_overlays(
                lambda line: line.replace("uart3 ", "uart3\t")),
             ["uart3\tspi1"], ["1"], [["set-pinout", "--", "1"]]),
            # A backslash makes the line feed behind it part of the value, where it separates.
            ("a line continued by a backslash", fleet.edit_overlays(
                lambda line: line.replace("uart3 ", "uart3 \\\n")),
             ["uart3", "spi1"], ["1"], []),
        ]
        boards = INSTALLED.new_fleet("split", len(edits))
        stock = boards.boards[0].read("boot/druskEnv.txt")
        for board, edit in zip(boards.boards, edits):
            edit[1](board)
        before = self.playbook(boards, INFO_TASK)
        self.give(boards, dict((board.name, dict(pinout="1", i2c_fast_mode={1: True}))
                               for board in boards.boards))
        checked = self.playbook(boards, fleet.DESIRED_TASK, "--check")
        repaired = self.playbook(boards, fleet.DESIRED_TASK)
        after = self.playbook(boards, INFO_TASK)
        for board, (name, _edit, interfaces, buses, commands) in zip(boards.boards, edits):
            with self.subTest(edit=name):
                overlays = before[board.name]["result"]["overlays"]
                self.assertEqual(overlays["interfaces"]["line"], interfaces)
                fast = overlays["i2c_fast_mode"]["line"]
                self.assertEqual([bus for bus in sorted(fast) if fast[bus]], buses)
                self.assertEqual(before[board.name]["result"]["in_sync"], not commands)
                for record in (checked[board.name], repaired[board.name]):
                    self.assertEqual(record["result"]["commands"], commands)
                self.assertTrue(after[board.name]["result"]["in_sync"])
                if commands:
                    self.assertEqual(board.read("boot/druskEnv.txt"), stock)

    def test_a_line_that_drusk_control_cannot_set_is_refused_up_front_naming_it(self):
        stock = fleet.example_file("boot/druskEnv.txt")
        without_line = stock.replace("overlays=%s\n" % STOCK_LINE, "")
        cases = [
            # The boot environment file, the settings, and the message of both runs.
            ("deleted", without_line, None,
             "{path} has no overlays line, and drusk-control sets it only where the file has "
             "one: add a line overlays= by hand"),
            ("commented out", stock.replace("overlays=", "#overlays="), None,
             "line 9 of {path}, '#overlays=%s', is commented out, and drusk-control sets the "
             "overlays line only where the file has one: restore it by hand" % STOCK_LINE),
            ("repeated in a later section", stock + "[extra]\noverlays=uart1\n", None,
             "line 12 of {path}, 'overlays=uart1', in section [extra], is the line that the boot "
             "loader reads, while drusk-control sets only the one above the first section "
             "header: move or remove it by hand"),
            ("moved into a later section", without_line + "[extra]\noverlays=uart1 uart2\n", None,
             "line 11 of {path}, 'overlays=uart1 uart2', in section [extra], is the line that the "
             "boot loader reads, while drusk-control sets only the one above the first section "
             "header: move or remove it by hand"),
            ("inside a later value", stock + 'notes="""first\noverlays=uart1\nlast"""\n', None,
             "line 12 of {path}, 'overlays=uart1', inside the value of notes (lines 11 to 13), "
             "is read by the boot loader after the line that drusk-control sets: change it by "
             "hand"),
            # The refusal concerns the sets of the overlays line only.
            ("deleted, and only the console given", without_line, dict(console="ttyS0"), None),
        ]
        boards = INSTALLED.new_fleet("refused", len(cases))
        for board, (_name, text, _desired, _message) in zip(boards.boards, cases):
            board.write("boot/druskEnv.txt", text)
        info = self.playbook(boards, INFO_TASK)
        self.give(boards, dict((board.name, case[2] or dict(pinout="1", i2c_fast_mode={2: False}))
                               for board, case in zip(boards.boards, cases)))
        untouched = boards.snapshots()
        checked = self.playbook(boards, fleet.DESIRED_TASK, "--check")
        real = self.playbook(boards, fleet.DESIRED_TASK)
        for board, (name, _text, _desired, message) in zip(boards.boards, cases):
            with self.subTest(case=name):
                self.assertFalse(info[board.name]["result"]["in_sync"])
                for record in (checked[board.name], real[board.name]):
                    if message is None:
                        self.assertEqual(record["status"], "changed")
                        continue
                    self.assertEqual(record["status"], "failed")
                    self.assertEqual(record["result"]["msg"], "set-i2c-fast-mode cannot write "
                                     "overlays: " + message.format(
                                         path=board.path("boot/druskEnv.txt")))
                    self.assertEqual(record["result"]["commands"], [])
                if message is not None:
                    self.assertEqual(board.snapshot(), untouched[board.name])


class RebootRequiredTest(FleetCase):
    def test_a_reboot_that_never_ran_is_still_due_until_the_board_boots(self):
        boards = INSTALLED.new_fleet("reboot", 5)
        changes, same, others, chroot, broken = boards.boards
        others.write("run/reboot-required", "*** System restart required ***\n")
        others.write("run/reboot-required.pkgs", "linux-image-arm64")
        os.rmdir(chroot.path("run"))
        wanted = dict((board.name, dict(console="ttyS0")) for board in boards.boards)
        wanted[same.name] = dict(console="serial")
        wanted[broken.name] = dict(pinout="2")
        # The pin-out's state file cannot be written: the boot environment file changes, then
        # the set fails.
        self.give(boards, wanted, **{broken.name: dict(drusk_board_read_only=[broken.path("etc")])})

        first = self.playbook(boards, fleet.DESIRED_TASK)
        self.give(boards, wanted)
        second = self.playbook(boards, fleet.DESIRED_TASK)
        info = self.playbook(boards, INFO_TASK)
        # status of the first and second run, then reboot_required of both runs and of info
        expected = {
            changes.name: ("changed", "ok", True, True, True),
            same.name: ("ok", "ok", False, False, False),
            others.name: ("changed", "ok", True, True, True),
            chroot.name: ("changed", "ok", True, False, False),
            broken.name: ("failed", "changed", True, True, True),
        }
        for board in boards.boards:
            with self.subTest(board=board.name):
                self.assertEqual((first[board.name]["status"], second[board.name]["status"],
                                  first[board.name]["result"]["reboot_required"],
                                  second[board.name]["result"]["reboot_required"],
                                  info[board.name]["result"]["reboot_required"]),
                                 expected[board.name])
        self.assertTrue(first[broken.name]["result"]["msg"].startswith(
            "При выполнении команды set-pinout произошла ошибка: "))
        self.assertEqual(others.read("run/reboot-required"), "*** System restart required ***\n")
        self.assertEqual(others.read("run/reboot-required.pkgs"),
                         "linux-image-arm64\ndrusk-control\n")
        self.assertFalse(os.path.exists(chroot.path("run")))
        self.assertEqual(os.listdir(same.path("run")), [])

        # A second change lists drusk-control once; a boot ends the wait.
        self.give(boards, dict((board.name, dict(kernel_log_level=7)) for board in boards.boards))
        third = self.playbook(boards, fleet.DESIRED_TASK)
        self.assertEqual(third[changes.name]["status"], "changed")
        self.assertEqual(changes.read("run/reboot-required"), "*** System restart required ***\n")
        self.assertEqual(changes.read("run/reboot-required.pkgs"), "drusk-control\n")
        fleet.boot(changes.root)
        info = self.playbook(boards, INFO_TASK)
        self.assertFalse(info[changes.name]["result"]["reboot_required"])
        self.assertTrue(info[others.name]["result"]["reboot_required"])

    def test_a_run_killed_after_a_change_of_the_boot_environment_keeps_the_reboot_due(self):
        boards = INSTALLED.new_fleet("killed", 2)
        changed, unchanged = boards.boards
        # Each board's settings and the command after which its module is killed, as by Ctrl-C
        # or a dropped connection; then whether a reboot is due.
        cases = {
            changed.name: (dict(console="ttyS0", kernel_log_level=7, boot_message=True),
                           "set-kernel-log-level", True),
            # Killed before anything reached the boot environment file.
            unchanged.name: (dict(custom_ports={3: "pwm1"}, console="ttyS0"), "set-custom-port",
                             False),
        }
        self.give(boards, dict((name, case[0]) for name, case in cases.items()),
                  **dict((name, dict(drusk_board_kill_after=case[1]))
                         for name, case in cases.items()))
        killed = self.playbook(boards, fleet.DESIRED_TASK)
        self.assertEqual(changed.output("get-kernel-log-level"), "7\n")
        self.assertEqual(changed.output("get-boot-message"), "false\n")
        self.assertEqual(unchanged.output("get-custom-port", "3"), "pwm1\n")
        self.assertEqual(unchanged.output("get-console"), "serial\n")
        info = self.playbook(boards, INFO_TASK)
        for board in boards.boards:
            with self.subTest(board=board.name):
                due = cases[board.name][2]
                self.assertEqual(killed[board.name]["status"], "failed")
                self.assertEqual(info[board.name]["result"]["reboot_required"], due)
                self.assertEqual(os.path.exists(board.path("run/reboot-required")), due)

        # The next run finds the reboot due, and so does its check.
        self.give(boards, dict((name, case[0]) for name, case in cases.items()))
        checked = self.playbook(boards, fleet.DESIRED_TASK, "--check")
        again = self.playbook(boards, fleet.DESIRED_TASK)
        for board in boards.boards:
            with self.subTest(board=board.name):
                for record in (checked[board.name], again[board.name]):
                    self.assertEqual(record["status"], "changed")
                    self.assertTrue(record["result"]["reboot_required"])
        self.assertEqual(again[changed.name]["result"]["commands"],
                         [["set-boot-message", "--", "true"]])


if __name__ == "__main__":
    unittest.main()
