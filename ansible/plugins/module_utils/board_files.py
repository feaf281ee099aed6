# The board's files that the modules of this collection look at besides running drusk-control.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

BOOT_ENVIRONMENT = "/boot/druskEnv.txt"
CONTROL_FILE = "/etc/drusk-control/drusk-control.yml"
PINOUT_STATE = "/etc/drusk-control/drusk-pinout"
BOOT_MESSAGE_STATE = "/etc/drusk-control/drusk-boot-message"
# Debian's note that the system wants a reboot, and the packages that want it, one a line; /run is
# emptied at every boot.
REBOOT_REQUIRED = "/run/reboot-required"
REBOOT_REQUIRED_PACKAGES = "/run/reboot-required.pkgs"

# The files that each set command writes.
WRITES = {
    "set-custom-port": (CONTROL_FILE,),
    "set-i2c-fast-mode": (CONTROL_FILE, BOOT_ENVIRONMENT),
    "set-pinout": (BOOT_ENVIRONMENT, PINOUT_STATE),
    "set-console": (BOOT_ENVIRONMENT,),
    "set-kernel-log-level": (BOOT_ENVIRONMENT,),
    "set-boot-message": (BOOT_MESSAGE_STATE,),
}


def on_board(path):
    """`path` under the board's root: the directory named by DRUSK_ROOT, which only tests set, so
    that they can simulate many boards on one machine; the system's root when it is unset."""
    return os.environ.get("DRUSK_ROOT", "") + path


def writes_boot_environment(command):
    """Whether set command `command` writes the boot environment file."""
    return BOOT_ENVIRONMENT in WRITES[command]


def read_bytes(path):
    """The content of the board's file `path`, or None when it cannot be read."""
    try:
        with open(on_board(path), "rb") as f:
            return f.read()
    except (IOError, OSError):
        return None


def unwritable(command):
    """Why set command `command` cannot write one of its files in this run (no permission, a
    read-only file system), or None when it can write them all."""
    for path in WRITES[command]:
        full = on_board(path)
        if os.access(full, os.W_OK):
            continue
        if not os.path.exists(full):
            reason = "it does not exist"
        elif os.statvfs(full).f_flag & os.ST_RDONLY:
            reason = "its file system is read-only"
        else:
            reason = "user %d may not write it" % os.geteuid()
        return "%s cannot write %s: %s" % (command, full, reason)
    return None
