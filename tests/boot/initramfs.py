"""A tiny initramfs whose /init reports on the console what the kernel received: its arguments,
its console log levels, its consoles, which message levels reach the console, and the nodes that
the board's overlays added to the device tree. Then it says that it is done, on its console and
on each serial port that it can open, and powers the machine off where it can (the host ends the
Raspberry Pi, which cannot).

parse_report reads the report back from the console's output.

The archive is a newc cpio holding a static busybox, a /dev/console node (through which the kernel
gives /init its standard streams) and the /init script."""

import dataclasses
import re
import stat

import boot_loader

REPORT = "@@drusk report"
REPORT_END = "@@drusk report end"
# /init's last line, written to its console and to each serial port that it can open, once all
# before it has gone out: a console on the wrong port still shows that /init ran.
INIT_DONE = "@@drusk init done"
LEVEL_MESSAGE = "drusk message at level"

# The messages of levels 0 to 7 go through /dev/kmsg first, while nothing else writes to the
# console; then the console's level drops to 1, so that late kernel messages cannot cut into the
# report's lines.
INIT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
levels=$(cat /proc/sys/kernel/printk)
for level in 0 1 2 3 4 5 6 7; do
    echo "<$level>%(message)s $level" > /dev/kmsg
done
dmesg -n 1
echo "%(report)s"
echo "cmdline $(cat /proc/cmdline)"
echo "printk $levels"
while read -r line; do echo "console $line"; done < /proc/consoles
for node in /proc/device-tree/%(parent)s/*; do
    [ -d "$node" ] || continue
    phandle=$(od -An -tx1 "$node/phandle" | tr -d ' ')
    echo "node ${node##*/} $phandle $(tr '\\000' ' ' < "$node/compatible")"
done
echo "%(end)s"
# stty sets a terminal's modes only once its output has gone out: the done line follows all of the
# report, and poweroff cannot cut it. A port's open waits for its carrier unless the port is local;
# one without its device fails.
for tty in /dev/console /dev/ttyAMA0 /dev/ttyS0; do
    stty -F "$tty" clocal 2>/dev/null && echo "%(done)s" > "$tty" && stty -F "$tty" clocal
done
poweroff -f
"""

DIRECTORY = stat.S_IFDIR | 0o755
PROGRAM = stat.S_IFREG | 0o755
CONSOLE = stat.S_IFCHR | 0o600
CONSOLE_DEVICE = (5, 1)


def init_script():
    return INIT % {"message": LEVEL_MESSAGE, "report": REPORT, "end": REPORT_END,
                   "parent": boot_loader.OVERLAY_PARENT, "done": INIT_DONE}


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def entry(ino, name, mode, data=b"", device=(0, 0)):
    """One newc member: the header's thirteen hexadecimal fields, the name and the data, each
    padded to four bytes."""
    fields = [ino, mode, 0, 0, 2 if stat.S_ISDIR(mode) else 1, 0, len(data), 0, 0, device[0],
              device[1], len(name) + 1, 0]
    header = b"070701" + b"".join(b"%08X" % field for field in fields)
    return pad(header + name.encode() + b"\0") + pad(data)


def write(path, busybox):
    """Writes the archive to `path`, with the static busybox whose bytes are `busybox`."""
    members = [
        ("bin", DIRECTORY, b"", (0, 0)),
        ("bin/busybox", PROGRAM, busybox, (0, 0)),
        ("dev", DIRECTORY, b"", (0, 0)),
        ("dev/console", CONSOLE, b"", CONSOLE_DEVICE),
        ("init", PROGRAM, init_script().encode(), (0, 0)),
        ("proc", DIRECTORY, b"", (0, 0)),
        ("sys", DIRECTORY, b"", (0, 0)),
    ]
    with open(path, "wb") as archive:
        for ino, (name, mode, data, device) in enumerate(members, 1):
            archive.write(entry(ino, name, mode, data, device))
        archive.write(entry(len(members) + 1, "TRAILER!!!", 0))


@dataclasses.dataclass
class Report:
    """What /init reported: the kernel's arguments, /proc/sys/kernel/printk's levels, the lines of
    /proc/consoles, and the overlays' nodes as (name, compatible) in the order of their phandles."""
    cmdline: str
    printk: list
    consoles: list
    nodes: list

    def console_devices(self):
        return [line.split()[0] for line in self.consoles if line.split()]


def parse_report(text):
    """The report at the end of `text`, a console's output."""
    body = text[text.rindex(REPORT + "\n"):text.rindex(REPORT_END)]
    fields = {"cmdline": "", "printk": "", "console": [], "node": []}
    for line in body.splitlines()[1:]:
        key, _, value = line.partition(" ")
        if key in ("cmdline", "printk"):
            fields[key] = value
        elif key in fields:
            fields[key].append(value)
    nodes = []
    for line in fields["node"]:
        name, phandle, node_compatible = (line.split(" ", 2) + ["", ""])[:3]
        nodes.append((int(phandle or "0", 16), name, node_compatible.strip()))
    return Report(cmdline=fields["cmdline"].strip(), printk=fields["printk"].split(),
                  consoles=fields["console"], nodes=[(n, c) for _, n, c in sorted(nodes)])


def levels_in(text):
    """The levels of the test messages that the kernel wrote in `text`, a port's output."""
    pattern = r"%s ([0-7])$" % re.escape(LEVEL_MESSAGE)
    return sorted(int(level) for level in re.findall(pattern, text, re.MULTILINE))
