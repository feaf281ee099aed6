"""What the boot loader reads from boards' boot partitions: Debian's U-Boot for QEMU's arm64
`virt` machine (u-boot-qemu, the qemu_arm64 build) under qemu-system-aarch64, booting one disk
that holds many boards' /boot at once.

Each board's /boot goes on the disk as cases/N/, with its boot.cmd compiled to boot.scr and a
small device tree in dtb/ with an overlay for each name that the board may name, each adding a
node named after its file (drusk-uart3) under /applied-overlays. The disk's own boot.scr, which
U-Boot's distro boot finds, runs each board's boot.scr in turn as distro boot would (with prefix
/cases/N/), from U-Boot's default environment, and prints the environment that the board's script
left (printenv). Then it powers the machine off.

Debian's build of U-Boot for QEMU has no `fdt apply` (CONFIG_OF_LIBFDT_OVERLAY is off), so the
tree never shows an overlay there: the overlays that U-Boot took from ${overlays} are read from the
board script's line "Applying overlay NAME", which it prints for each overlay file that it found
and loaded, right before `fdt apply`.

    python3 tests/boot/boot_loader.py ROOT   boots the board whose files are under ROOT
"""

import dataclasses
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

UBOOT = "/usr/lib/u-boot/qemu_arm64/u-boot.bin"
# The overlays installed on the example board: its pin-outs' interfaces, the I2C fast-mode
# overlays, and the frequency and profile of its overlays line.
EXAMPLE_OVERLAYS = [
    "1368GHz", "profile-ver1", "uart1", "uart2", "uart3", "spi1", "i2c2", "pwm1",
    "i2c1-fast-mode", "i2c2-fast-mode", "i2c3-fast-mode",
]
# The example board's overlay_prefix: its overlays are drusk-NAME.dtbo.
OVERLAY_PREFIX = "drusk"
# U-Boot for QEMU takes its device tree from QEMU, so it names none for the board's script; a
# board's U-Boot does.
FDT_FILE = "drusk-example.dtb"
FDT_ADDR = "0x4a000000"
# Under TCG on a loaded machine a boot of a few hundred boards takes a minute at most.
BOOT_SECONDS = 600
POWEROFF_SECONDS = 60
MARK = "@@drusk"
# The partition starts at 1 MiB, as partitioning tools place it.
FIRST_SECTOR = 2048
SECTOR = 512

TREE = """/dts-v1/;
/ {
\tcompatible = "drusk,example-board";
\t#address-cells = <2>;
\t#size-cells = <2>;
\tapplied-overlays {
\t};
};
"""

OVERLAY_PARENT = "applied-overlays"
# Each overlay adds a node named after its file under /applied-overlays, with a compatible that
# names it too. The label gives it a phandle, which `fdt apply` and fdtoverlay number after those
# of the tree: the nodes' phandles give the order in which the overlays were applied.
OVERLAY = """/dts-v1/;
/plugin/;
/ {
\tfragment@0 {
\t\ttarget-path = "%(target)s";
\t\t__overlay__ {
\t\t\t%(parent)s {
\t\t\t\tapplied: %(node)s {
\t\t\t\t\tcompatible = "%(compatible)s";
\t\t\t\t};
\t\t\t};
\t\t};
\t};
};
"""
# A broken overlay's target is missing from the tree, so that `fdt apply` fails.
BROKEN_TARGET = "/no-such-node"

# Runs each board's script as distro boot's boot_a_script does, from a fresh environment, so that
# nothing of the board before shows.
DISK_SCRIPT = """\
for n in %(cases)s; do
\tenv default -a
\tsetenv fdtfile %(fdtfile)s
\tsetenv fdt_addr_r %(fdtaddr)s
\tprefix=/cases/${n}/
\techo "%(mark)s case ${n}"
\tload ${devtype} ${devnum}:${distro_bootpart} ${scriptaddr} ${prefix}boot.scr
\tsource ${scriptaddr}
\techo "%(mark)s printenv"
\tprintenv
\techo "%(mark)s end"
done
echo "%(mark)s done"
poweroff
"""


@dataclasses.dataclass
class View:
    """What U-Boot held after a board's boot script: its environment, and the overlay files
    (drusk-uart3) that the script loaded for `fdt apply`, in their order."""
    env: dict
    overlays: list
    log: str

    def get(self, name):
        """A variable's value; U-Boot has no empty variable, so a missing one reads as empty."""
        return self.env.get(name, "")


def run(args, **kwargs):
    done = subprocess.run(args, capture_output=True, text=True, check=False, **kwargs)
    if done.returncode != 0:
        raise RuntimeError("%s failed:\n%s%s" % (" ".join(args), done.stdout, done.stderr))


def compile_script(source, target):
    run(["mkimage", "-C", "none", "-A", "arm64", "-T", "script", "-d", source, target])


def compile_tree(source, target):
    run(["dtc", "-@", "-I", "dts", "-O", "dtb", "-o", target, "-"], input=source)


def overlay_compatible(node):
    """The compatible of the overlay's node `node` (drusk-uart3: drusk,overlay-uart3)."""
    return "drusk,overlay-" + node.split("-", 1)[1]


def write_overlays(directory, prefix, names, broken=()):
    """PREFIX-NAME.dtbo in `directory` for each name; those in `broken` fail to apply."""
    os.makedirs(directory, exist_ok=True)
    for name in names:
        node = "%s-%s" % (prefix, name)
        source = OVERLAY % {"target": BROKEN_TARGET if name in broken else "/",
                            "parent": OVERLAY_PARENT, "node": node,
                            "compatible": overlay_compatible(node)}
        compile_tree(source, os.path.join(directory, node + ".dtbo"))


def write_device_trees(dtb, prefix, overlays):
    os.makedirs(dtb)
    compile_tree(TREE, os.path.join(dtb, FDT_FILE))
    write_overlays(os.path.join(dtb, "overlay"), prefix, overlays)


def write_partition_table(image, sectors):
    """One bootable FAT32 (LBA) partition from FIRST_SECTOR to the end of the image."""
    entry = struct.pack("<B3sB3sII", 0x80, b"\xff\xff\xfe", 0x0C, b"\xff\xff\xfe",
                        FIRST_SECTOR, sectors - FIRST_SECTOR)
    with open(image, "r+b") as disk:
        disk.seek(446)
        disk.write(entry)
        disk.seek(510)
        disk.write(b"\x55\xaa")


def make_disk(image, tree, size=None):
    """A disk image with a partition table and a FAT file system holding `tree`'s files, made
    without mounting anything; of `size` bytes, or enough for many small files."""
    files = sum(len(entry[2]) + 1 for entry in os.walk(tree))
    size = size or (32 << 20) + files * (8 << 10)
    with open(image, "wb") as disk:
        disk.truncate(size)
    write_partition_table(image, size // SECTOR)
    # mkfs.vfat lives in /usr/sbin, which a user's PATH may lack.
    run(["mkfs.vfat", "--offset", str(FIRST_SECTOR), image,
         str((size - FIRST_SECTOR * SECTOR) // 1024)],
        env=dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin"))
    entries = [os.path.join(tree, name) for name in sorted(os.listdir(tree))]
    run(["mcopy", "-s", "-i", "%s@@%d" % (image, FIRST_SECTOR * SECTOR)] + entries + ["::"],
        env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))


def lay_out(work, boot_dirs, overlays):
    """The disk's files under work/disk: its own boot.scr and, per board, cases/N/ with the
    board's /boot, its boot.cmd compiled to boot.scr, and the device trees in dtb/."""
    tree = os.path.join(work, "disk")
    trees = os.path.join(work, "dtb")
    write_device_trees(trees, OVERLAY_PREFIX, overlays)
    for n, boot_dir in enumerate(boot_dirs):
        case = os.path.join(tree, "cases", str(n))
        shutil.copytree(boot_dir, case)
        compile_script(os.path.join(case, "boot.cmd"), os.path.join(case, "boot.scr"))
        shutil.copytree(trees, os.path.join(case, "dtb"))
    source = os.path.join(work, "disk.cmd")
    with open(source, "w", encoding="utf-8") as f:
        f.write(DISK_SCRIPT % {"cases": " ".join(str(n) for n in range(len(boot_dirs))),
                               "fdtfile": FDT_FILE, "fdtaddr": FDT_ADDR, "mark": MARK})
    compile_script(source, os.path.join(tree, "boot.scr"))
    return tree


def qemu_command(image):
    return ["qemu-system-aarch64", "-M", "virt", "-accel", "tcg", "-cpu", "cortex-a57",
            "-m", "512", "-smp", "1", "-display", "none", "-monitor", "none",
            "-serial", "stdio", "-nic", "none", "-no-reboot", "-bios", UBOOT,
            "-drive", "if=virtio,format=raw,file=" + image]


def wait_for_output(process, deadline):
    """The serial console's output up to the disk script's last mark. Fails when U-Boot gives up
    (its prompt), QEMU ends, or the deadline passes first."""
    output = bytearray()
    done = ("%s done\r\n" % MARK).encode()
    while done not in output:
        if b"\n=> " in output:
            raise RuntimeError("U-Boot did not run the disk's script:\n" + output.decode(
                "utf-8", "replace"))
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([process.stdout], [], [], remaining)[0]:
            raise RuntimeError("no end of the boot within %d s:\n%s" % (
                BOOT_SECONDS, output.decode("utf-8", "replace")))
        chunk = os.read(process.stdout.fileno(), 65536)
        if not chunk:
            raise RuntimeError("QEMU ended first:\n" + output.decode("utf-8", "replace"))
        output += chunk
    return bytes(output)


def run_uboot(image):
    """Boots the disk image and returns the serial console's output, its line ends as U-Boot
    wrote them (a carriage return before each line feed)."""
    process = subprocess.Popen(qemu_command(image), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        output = wait_for_output(process, time.monotonic() + BOOT_SECONDS)
        process.wait(timeout=POWEROFF_SECONDS)
        return output
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stdout.close()


def unescape_env(text):
    """printenv's variables: one name=value per line, where a backslash makes the next character
    (a line feed or a backslash) part of the value."""
    env, entry, escaped = {}, [], False
    for char in text:
        if escaped:
            entry.append(char)
            escaped = False
        elif char == "\\":
            escaped = True
        elif char == "\n":
            name, value = "".join(entry).split("=", 1)
            env[name] = value
            entry = []
        else:
            entry.append(char)
    return env


def parse_case(text):
    log, printed = text.split("%s printenv\n" % MARK)
    variables = printed[:printed.rindex("\nEnvironment size: ")]
    overlays = re.findall(r"^Applying overlay (.*)$", log, re.MULTILINE)
    return View(env=unescape_env(variables), overlays=overlays, log=log)


def parse_output(output, count):
    # Every line feed that U-Boot writes goes out as a carriage return and a line feed; the
    # carriage returns of values stay.
    text = output.decode("utf-8", "surrogateescape").replace("\r\n", "\n")
    views = []
    for n in range(count):
        start = text.index("%s case %d\n" % (MARK, n))
        end = text.index("%s end\n" % MARK, start)
        views.append(parse_case(text[text.index("\n", start) + 1:end]))
    return views


def boot(boot_dirs, overlays=None):
    """Boots U-Boot once over the boards whose /boot directories (each with its boot.cmd) are
    `boot_dirs`, with the overlays named `overlays` (by default the example board's) installed
    on each, and returns a View for each board."""
    with tempfile.TemporaryDirectory(prefix="drusk-boot-") as work:
        tree = lay_out(work, boot_dirs, overlays or EXAMPLE_OVERLAYS)
        image = os.path.join(work, "disk.img")
        make_disk(image, tree)
        return parse_output(run_uboot(image), len(boot_dirs))


def print_view(view):
    print("U-Boot's variables after the board's boot.cmd:")
    for name in ("console", "loglevel", "overlay_prefix", "overlays", "bootargs"):
        print("  %s=%s" % (name, view.get(name)))
    print("The overlays that it loaded for fdt apply (which this U-Boot build lacks; a board's "
          "applies them):\n  " + " ".join(view.overlays))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: boot_loader.py ROOT   (the board's files under ROOT, /boot in ROOT/boot)")
    print_view(boot([os.path.join(sys.argv[1], "boot")])[0])


if __name__ == "__main__":
    main()
