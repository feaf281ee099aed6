"""Boots a board all the way: U-Boot runs the board's boot.cmd from its /boot, which starts Debian's
arm64 kernel with a tiny initramfs whose /init reports on the console what the kernel received
(initramfs.py). Two QEMU machines:

- raspi3b: Debian's U-Boot for the Raspberry Pi (u-boot-rpi) with the Raspberry Pi 3 B's device
  tree (less its Bluetooth node), the board's /boot as the SD card. U-Boot applies the overlays
  itself, and an overlay that fails shows the script's fallback. Its serial ports are the PL011
  (ttyAMA0, the kernel's) and the mini UART, where U-Boot writes; the kernel has no ttyS0 there.
- virt: Debian's U-Boot for QEMU (u-boot-qemu), which has no `fdt apply`, with a PL011 (ttyAMA0,
  where U-Boot writes) and a PCI serial port (ttyS0). The board's tree is QEMU's own with the
  overlays that U-Boot took from the board's overlays line merged on the host (fdtoverlay), in
  their order; the script's fallback boots it. A short script at the top of the disk sets what a
  board's U-Boot sets (fdtfile, fdt_addr_r) and runs the board's, from /board/.

A boot ends as soon as /init has reported, U-Boot shows its prompt (it gave up) or the kernel
panics; a generous bound only catches a hang.

    python3 tests/boot/kernel_boot.py [virt|raspi3b] ROOT   boots the board under ROOT
"""

import dataclasses
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import boot_loader
import debian_files
import initramfs

# A boot takes 5 to 30 seconds under TCG on a 2-core machine, twice as long or more when it is
# loaded.
BOOT_SECONDS = 300
PANIC = "Kernel panic - not syncing"
TAIL_LINES = 40
VIRT_TREE = "drusk-virt.dtb"
# The Raspberry Pi's Bluetooth chip on the PL011, which the kernel would then keep from user space:
# without it the port is /dev/ttyAMA0 too, where /init says that it is done whatever the console.
BLUETOOTH = "/soc/serial@7e201000/bluetooth"
VIRT_TREE_ADDRESS = "0x4a000000"

VIRT_WRAPPER = """\
setenv fdtfile %(tree)s
setenv fdt_addr_r %(address)s
setenv prefix /board/
load ${devtype} ${devnum}:${distro_bootpart} ${scriptaddr} ${prefix}boot.scr
source ${scriptaddr}
"""


@dataclasses.dataclass
class Boot:
    """A finished boot: each serial port's output (by the kernel's name for the port, where it
    has one) and which of them is U-Boot's."""
    outputs: dict
    loader_port: str

    def loader_log(self):
        return self.outputs[self.loader_port]

    def report_port(self):
        """The port on which /init's report came, or None."""
        for port, text in self.outputs.items():
            if initramfs.REPORT_END in text:
                return port
        return None

    def report(self):
        port = self.report_port()
        return initramfs.parse_report(self.outputs[port]) if port else None

    def levels_on(self, port):
        """The levels of the test messages that the kernel wrote on `port`."""
        return initramfs.levels_in(self.outputs[port])

    def tails(self):
        return "".join("\n--- the last lines of %s:\n%s\n" % (port, tail(text))
                       for port, text in self.outputs.items())


def tail(text):
    return "\n".join(text.splitlines()[-TAIL_LINES:])


class BootFailed(AssertionError):
    pass


class Ports:
    """The board's serial ports as named pipes that QEMU writes (-chardev pipe), read as they
    come."""

    def __init__(self, directory, names):
        self.paths = dict((name, os.path.join(directory, name)) for name in names)
        for path in self.paths.values():
            os.mkfifo(path + ".in")
            os.mkfifo(path + ".out")
        self.files = dict((os.open(path + ".out", os.O_RDONLY | os.O_NONBLOCK), name)
                          for name, path in self.paths.items())
        self.outputs = dict((name, bytearray()) for name in names)

    def options(self, name):
        return ["-chardev", "pipe,id=%s,path=%s" % (name, self.paths[name])]

    def read(self, timeout):
        """Reads all that the ports have, waiting up to `timeout` seconds for the first byte. A
        port whose writer is gone (QEMU ended) is read to its end and left."""
        ready = select.select(list(self.files), [], [], timeout)[0]
        while ready:
            for fd in ready:
                chunk = os.read(fd, 65536)
                if chunk:
                    self.outputs[self.files[fd]] += chunk
                else:
                    os.close(fd)
                    del self.files[fd]
            ready = select.select(list(self.files), [], [], 0)[0]

    def texts(self):
        """Each port's output, its line ends as written in the logs (no carriage returns)."""
        return dict((name, output.decode("utf-8", "replace").replace("\r\n", "\n"))
                    for name, output in self.outputs.items())

    def close(self):
        for fd in self.files:
            os.close(fd)


def wait_for_init(process, ports, loader_port, prompt):
    """Reads the ports until /init is done; fails at once on U-Boot's prompt, a kernel panic or
    QEMU's end, and after BOOT_SECONDS on a hang."""
    deadline = time.monotonic() + BOOT_SECONDS
    while True:
        ended = process.poll() is not None
        ports.read(0 if ended else min(1.0, max(0.0, deadline - time.monotonic())))
        texts = ports.texts()
        if any(initramfs.INIT_DONE in text for text in texts.values()):
            return texts
        failure = None
        if prompt in texts[loader_port]:
            failure = "U-Boot gave up booting and shows its prompt"
        elif any(PANIC in text for text in texts.values()):
            failure = "the kernel panicked"
        elif ended:
            failure = "QEMU ended first (status %d): %s" % (process.returncode,
                                                            process.stdout.read().strip())
        elif time.monotonic() > deadline:
            failure = "no end of the boot within %d s" % BOOT_SECONDS
        if failure:
            raise BootFailed(failure + Boot(texts, loader_port).tails())


def run_qemu(command, ports, loader_port, prompt):
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    try:
        return Boot(wait_for_init(process, ports, loader_port, prompt), loader_port)
    finally:
        # The Raspberry Pi cannot power off: QEMU ends here once /init is done.
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
        process.wait()
        process.stdout.close()


def power_of_two_size(tree):
    """The size of a disk for the files under `tree`: a power of two, as an SD card's."""
    size = sum(os.path.getsize(os.path.join(top, name))
               for top, _, names in os.walk(tree) for name in names)
    disk = 1 << 25
    while disk < size + (8 << 20):
        disk <<= 1
    return disk


def copy_board(boot_dir, target, files, overlays, broken):
    """The board's /boot with its script compiled, the kernel, the initramfs and the overlays."""
    shutil.copytree(boot_dir, target)
    boot_loader.compile_script(os.path.join(target, "boot.cmd"), os.path.join(target, "boot.scr"))
    shutil.copy(files.kernel, os.path.join(target, "Image"))
    with open(files.busybox, "rb") as busybox:
        initramfs.write(os.path.join(target, "initrd.img"), busybox.read())
    boot_loader.write_overlays(os.path.join(target, "dtb", "overlay"), boot_loader.OVERLAY_PREFIX,
                               overlays, broken)


class Raspi3b:
    ports = ["ttyAMA0", "miniuart"]
    loader_port = "miniuart"
    prompt = "\nU-Boot> "

    def prepare(self, work, boot_dir, files, overlays, broken):
        """The SD card's files: the board's /boot at its top, as the board has it."""
        disk = os.path.join(work, "disk")
        copy_board(boot_dir, disk, files, overlays, broken)
        tree = os.path.join(disk, "dtb", debian_files.RASPI3B_TREE)
        os.makedirs(os.path.dirname(tree))
        shutil.copy(files.raspi3b_tree, tree)
        boot_loader.run(["fdtput", "-r", tree, BLUETOOTH])
        return disk

    def command(self, files, image, ports):
        serials = []
        for port in self.ports:
            serials += ports.options(port) + ["-serial", "chardev:" + port]
        return ["qemu-system-aarch64", "-M", "raspi3b", "-accel", "tcg,thread=single",
                "-kernel", files.uboot_rpi, "-dtb", files.raspi3b_tree,
                "-drive", "if=sd,format=raw,file=" + image,
                "-display", "none", "-monitor", "none", "-no-reboot"] + serials


def merge(tree, overlays, target):
    """`tree` with the `overlays` applied in their order, as `target`."""
    if overlays:
        boot_loader.run(["fdtoverlay", "-i", tree, "-o", target] + overlays)
    else:
        shutil.copy(tree, target)


class Virt:
    ports = ["ttyAMA0", "ttyS0"]
    loader_port = "ttyAMA0"
    prompt = "\n=> "

    def prepare(self, work, boot_dir, files, overlays, broken):
        """The disk's files: the wrapper script at the top, the board's /boot in /board/ with
        QEMU's tree there, the overlays that U-Boot takes from the board's line merged into it."""
        if broken:
            raise ValueError("this U-Boot applies no overlay, so none can fail")
        disk = os.path.join(work, "disk")
        board = os.path.join(disk, "board")
        copy_board(boot_dir, board, files, overlays, broken)
        # U-Boot's own boot of the board names the overlays that it takes from the board's line.
        taken = boot_loader.boot([boot_dir], overlays)[0].overlays
        dumped = os.path.join(work, "qemu.dtb")
        self.dump_tree(files, work, dumped)
        merge(dumped, [os.path.join(board, "dtb", "overlay", name + ".dtbo") for name in taken],
              os.path.join(board, "dtb", VIRT_TREE))
        script = os.path.join(work, "wrapper.cmd")
        with open(script, "w", encoding="utf-8") as f:
            f.write(VIRT_WRAPPER % {"tree": VIRT_TREE, "address": VIRT_TREE_ADDRESS})
        boot_loader.compile_script(script, os.path.join(disk, "boot.scr"))
        return disk

    def dump_tree(self, files, work, target):
        """QEMU's tree for this machine, dumped with the boot's own command line: the tree
        depends on it (the firmware, the devices), and the kernel stops without a word on a
        tree that does not fit the machine."""
        scratch = os.path.join(work, "dump")
        os.mkdir(scratch)
        ports = Ports(scratch, self.ports)
        try:
            image = os.path.join(scratch, "disk.img")
            open(image, "wb").close()
            command = self.command(files, image, ports)
            command[command.index("virt")] = "virt,dumpdtb=" + target
            boot_loader.run(command)
        finally:
            ports.close()

    def command(self, files, image, ports):
        del files
        return ["qemu-system-aarch64", "-M", "virt", "-cpu", "cortex-a57", "-accel", "tcg",
                "-m", "512", "-smp", "1", "-display", "none", "-monitor", "none", "-nic", "none",
                "-no-reboot", "-bios", boot_loader.UBOOT,
                "-drive", "if=virtio,format=raw,file=" + image] + ports.options("ttyAMA0") + [
                "-serial", "chardev:ttyAMA0"] + ports.options("ttyS0") + [
                "-device", "pci-serial,chardev=ttyS0"]


MACHINES = {"raspi3b": Raspi3b(), "virt": Virt()}


def boot(machine, boot_dir, overlays=None, broken=(), files=None):
    """Boots the board whose /boot is `boot_dir` on `machine` ("raspi3b" or "virt"), with the test
    overlays named `overlays` (by default the example board's) installed, those in `broken` unfit
    to apply, and returns the Boot."""
    machine = MACHINES[machine]
    files = files or debian_files.files()
    with tempfile.TemporaryDirectory(prefix="drusk-kernel-") as work:
        disk = machine.prepare(work, boot_dir, files, overlays or boot_loader.EXAMPLE_OVERLAYS,
                               broken)
        image = os.path.join(work, "disk.img")
        boot_loader.make_disk(image, disk, power_of_two_size(disk))
        ports = Ports(work, machine.ports)
        try:
            return run_qemu(machine.command(files, image, ports), ports, machine.loader_port,
                            machine.prompt)
        finally:
            ports.close()


def print_boot(result):
    report = result.report()
    if report is None:
        print("No report from /init on any port:" + result.tails())
        return
    print("The kernel's arguments (/proc/cmdline):\n  " + report.cmdline)
    print("Its consoles (/proc/consoles), where /init's report came (%s):" % result.report_port())
    for line in report.consoles:
        print("  " + line)
    print("Its console's log level (/proc/sys/kernel/printk): " + " ".join(report.printk[:1]))
    print("The overlays' nodes in its device tree (/proc/device-tree/%s), in the order applied:"
          % boot_loader.OVERLAY_PARENT)
    for name, node_compatible in report.nodes:
        print("  %s (compatible %s)" % (name, node_compatible))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in MACHINES:
        sys.exit("usage: kernel_boot.py virt|raspi3b ROOT   (the board's /boot in ROOT/boot)")
    print_boot(boot(sys.argv[1], os.path.join(sys.argv[2], "boot")))


if __name__ == "__main__":
    main()
