"""The Ansible collection's reading of the overlays line beside the boot loader's own: boards whose
line was edited by hand are read out by drusk.control.settings_info, then booted by U-Boot under
QEMU (boot_loader.py). The collection finds the line in sync exactly where U-Boot applies the
overlays that the board's settings name, in their order.

The environment names the rooted executable (DRUSK_ROOTED_EXE) and the source tree
(DRUSK_SOURCE_DIR); the boards are fleet.py's, copies of the example board."""

import unittest

import boot_loader
import fleet
from boot_test import expected_overlays

# Each edit of the example board's overlays line.
EDITS = [
    ("as shipped", lambda line: line),
    ("two blanks", lambda line: line.replace("uart3 ", "uart3  ")),
    ("a carriage return behind the line", lambda line: line + "\r"),
    ("a carriage return between names", lambda line: line.replace("uart3 ", "uart3\r ")),
    ("a form feed", lambda line: line.replace("uart3 ", "uart3\f")),
    ("a tab", lambda line: line.replace("uart3 ", "uart3\t")),
    ("a vertical tab", lambda line: line.replace("uart3 ", "uart3\v")),
    ("a no-break space", lambda line: line.replace("uart3 ", "uart3\u00a0")),
    ("a line feed made literal by a backslash", lambda line: line.replace("uart3 ", "uart3\\\n")),
    ("a token inside a longer word", lambda line: line.replace(" i2c1", "i2c1")),
]

INSTALLED = fleet.InstalledCollection("drusk-boot-collection-")
setUpModule = INSTALLED.set_up
tearDownModule = INSTALLED.tear_down


class OverlaysReadingTest(unittest.TestCase):
    def test_the_collection_finds_the_line_in_sync_where_the_boot_loader_applies_it(self):
        boards = INSTALLED.new_fleet("reading", len(EDITS))
        for board, (_name, edit) in zip(boards.boards, EDITS):
            fleet.edit_overlays(edit)(board)
        run = boards.playbook("    - name: info\n      drusk.control.settings_info:\n")
        self.assertEqual(run.rc, 0, run.output)
        info = run.task("info")
        views = boot_loader.boot([board.path("boot") for board in boards.boards])
        for board, view, (name, _edit) in zip(boards.boards, views, EDITS):
            with self.subTest(edit=name):
                applied = view.overlays == expected_overlays(board)
                self.assertEqual(info[board.name]["result"]["in_sync"], applied, view.log)
                self.assertEqual(applied, name in ("as shipped", "two blanks",
                                                   "a line feed made literal by a backslash"))


if __name__ == "__main__":
    unittest.main()
