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

        # Check mode already sees that the boot environment file cannot be written.
        untouched = boards.snapshots()
        checked = self.playbook(boards, fleet.DESIRED_TASK, "--check")
        for board, command in ((ports, "set-pinout"), (fast, "set-i2c-fast-mode")):
            with self.subTest(board=board.name):
                self.assertEqual(checked[board.name]["status"], "failed")
                self.assertEqual(checked[board.name]["result"]["msg"],
                                 "%s cannot write %s: its file system is read-only"
                                 % (command, board.path("boot/druskEnv.txt")))
        self.assertUnwritten(boards, untouched)

        # The real run writes the control file and fails at the boot environment file.
        first = self.playbook(boards, fleet.DESIRED_TASK)
        for board, command, commands in (
            (ports, "set-pinout", [["set-custom-port", "--", "3", "pwm1"]]),
            (fast, "set-i2c-fast-mode", []),
        ):
            with self.subTest(board=board.name):
                result = first[board.name]["result"]
                self.assertEqual(first[board.name]["status"], "failed")
                self.assertTrue(result["msg"].startswith(
                    "При выполнении команды %s произошла ошибка: " % command), result["msg"])
                self.assertEqual(result["commands"], commands)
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
        boards = INSTALLED.new_fleet("hand-edit", 4)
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
            # A later section that drusk-control does not read, while the boot loader reads
            # its line last.
            (lambda board: board.write("boot/druskEnv.txt", stock + "[extra]\noverlays=uart9\n"),
             "uart9", ["interfaces", "i2c_fast_mode"]),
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
            [["set-i2c-fast-mode", "--", "2", "false"], ["set-pinout", "--", "1"]],
        ]
        edited = boards.snapshots()
        checked = self.playbook(boards, fleet.DESIRED_TASK, "--check")
        self.assertUnwritten(boards, edited)
        repaired = self.playbook(boards, fleet.DESIRED_TASK)
        info = self.playbook(boards, INFO_TASK)
        for board, expected in zip(boards.boards, commands):
            with self.subTest(board=board.name):
                self.assertEqual(checked[board.name]["status"], "changed")
                self.assertEqual(checked[board.name]["result"]["commands"], expected)
        for board, expected in zip(boards.boards[:3], commands):
            with self.subTest(board=board.name):
                self.assertEqual(repaired[board.name]["status"], "changed")
                self.assertEqual(repaired[board.name]["result"]["commands"], expected)
                self.assertTrue(info[board.name]["result"]["in_sync"])
                self.assertEqual(board.read("boot/druskEnv.txt"), stock)
        # Rewritten where drusk-control reads it, the line still is not what the boot loader
        # reads: the task fails and says so.
        last = boards.boards[3]
        self.assertEqual(repaired[last.name]["status"], "failed")
        self.assertFalse(info[last.name]["result"]["in_sync"])
        self.assertEqual(info[last.name]["result"]["overlays"]["line"], "uart9")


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


if __name__ == "__main__":
    unittest.main()
