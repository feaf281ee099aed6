"""What the kernel receives from boards that drusk-control changed: U-Boot runs the example board's
boot.cmd, which starts Debian's arm64 kernel, and a tiny /init reports from inside
(kernel_boot.py). One boot per board; each test class boots its boards on one machine.

The kernel's arguments carry the console and log level that the get commands print, its console
log level is that level, its console is the port named, the messages of each level below it (and
none other) come out on that port, and the device tree holds one node per overlay that the get
commands and the control file name, in their order.

The environment names the rooted executable (DRUSK_ROOTED_EXE) and the source tree
(DRUSK_SOURCE_DIR); the boards are fleet.py's, copies of the example board."""

import tempfile
import unittest

import boot_loader
import boot_test
import debian_files
import fleet
import kernel_boot

DEMO = dict(boot_test.SetCommandsTest.COMMANDS)["demo"]
# The board's own serial port, which the boot script names for the console "serial".
SERIAL = "ttyS0,115200n8"
OVERLAY_FAILED = "An overlay failed: booting without overlays"


def console_argument(console):
    return SERIAL if console == "serial" else console


class KernelTest(unittest.TestCase):
    """Boots each board of BOARDS, rows of (name, set commands, overlays that fail to apply), on
    MACHINE."""

    MACHINE = None
    BOARDS = []

    @classmethod
    def setUpClass(cls):
        if cls.MACHINE is None:
            raise unittest.SkipTest("the machines' classes run these checks")
        cls.work = tempfile.TemporaryDirectory(prefix="drusk-kernel-test-")
        files = debian_files.files()
        cls.boards = {}
        for n, (name, commands, broken) in enumerate(cls.BOARDS):
            board = fleet.Board("b%d" % n, cls.work.name)
            failure = boot_test.run_all(board, commands)
            if failure is not None:
                raise AssertionError("%s: %s" % (name, failure))
            try:
                result = kernel_boot.boot(cls.MACHINE, board.path("boot"), broken=broken,
                                          files=files)
            except (kernel_boot.BootFailed, RuntimeError) as error:
                result = error
            cls.boards[name] = (board, result)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def booted(self, name):
        """The board and its boot; fails where the boot failed or /init reported nothing."""
        board, result = self.boards[name]
        if isinstance(result, Exception):
            self.fail(str(result))
        if result.report() is None:
            self.fail("no report from /init on any port:" + result.tails())
        return board, result

    def test_the_kernel_receives_the_console_and_log_level_of_the_get_commands(self):
        for name, _, _ in self.BOARDS:
            with self.subTest(name):
                board, result = self.booted(name)
                console = console_argument(boot_test.get(board, "get-console"))
                level = boot_test.get(board, "get-kernel-log-level")
                arguments = result.report().cmdline.split(" ")
                self.assertIn("console=" + console, arguments, result.tails())
                self.assertIn("loglevel=" + level, arguments, result.tails())
                self.assertEqual(result.report().printk[:1], [level], result.tails())

    def test_the_console_is_the_port_named(self):
        for name, _, _ in self.BOARDS:
            with self.subTest(name):
                board, result = self.booted(name)
                port = console_argument(boot_test.get(board, "get-console")).split(",")[0]
                self.assertEqual(result.report().console_devices(), [port], result.tails())
                self.assertEqual(result.report_port(), port, result.tails())

    def test_the_console_shows_the_messages_below_the_log_level(self):
        for name, _, _ in self.BOARDS:
            with self.subTest(name):
                board, result = self.booted(name)
                level = int(boot_test.get(board, "get-kernel-log-level"))
                self.assertEqual(result.levels_on(result.report_port()), list(range(level)),
                                 result.tails())

    def test_the_device_tree_holds_the_overlays_in_order(self):
        for name, _, broken in self.BOARDS:
            with self.subTest(name):
                board, result = self.booted(name)
                nodes = result.report().nodes
                expected = [] if broken else boot_test.expected_overlays(board)
                self.assertEqual([node for node, _ in nodes], expected, result.tails())
                for node, compatible in nodes:
                    self.assertEqual(compatible, boot_loader.overlay_compatible(node))


class VirtTest(KernelTest):
    """QEMU's virt machine: a PL011 (ttyAMA0) and a PCI serial port (ttyS0); the overlays that
    U-Boot read from the board's line are merged into its tree on the host."""

    MACHINE = "virt"
    BOARDS = [
        ("as_shipped", [], ()),
        ("demo", DEMO, ()),
        ("ttyAMA0_level_0", [["set-console", "ttyAMA0"], ["set-kernel-log-level", "0"]], ()),
    ]


class Raspi3bTest(KernelTest):
    """QEMU's Raspberry Pi 3 B, whose U-Boot applies the overlays itself; its kernel's console is
    the PL011 (ttyAMA0)."""

    MACHINE = "raspi3b"
    BOARDS = [
        ("custom_pinout_level_7",
         [["set-console", "ttyAMA0"], ["set-kernel-log-level", "7"],
          ["set-custom-port", "3", "pwm1"], ["set-i2c-fast-mode", "3", "true"],
          ["set-pinout", "custom"]], ()),
        ("pinout_3_level_0",
         [["set-console", "ttyAMA0"], ["set-kernel-log-level", "0"], ["set-pinout", "3"],
          ["set-i2c-fast-mode", "2", "true"]], ()),
        # An overlay that fails leaves the board's tree without overlays.
        ("broken_overlay",
         [["set-console", "ttyAMA0"], ["set-kernel-log-level", "5"], ["set-pinout", "2"]],
         ("i2c2",)),
    ]

    def test_only_a_failed_overlay_makes_the_script_boot_without_overlays(self):
        for name, _, broken in self.BOARDS:
            with self.subTest(name):
                _, result = self.booted(name)
                self.assertEqual(OVERLAY_FAILED in result.loader_log(), bool(broken),
                                 result.loader_log())


if __name__ == "__main__":
    unittest.main()
