# The board's files that the modules of this collection look at besides running drusk-control.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import errno
import os
import stat

BOOT_ENVIRONMENT = "/boot/druskEnv.txt"
CONTROL_FILE = "/etc/drusk-control/drusk-control.yml"
PINOUT_STATE = "/etc/drusk-control/drusk-pinout"
BOOT_MESSAGE_STATE = "/etc/drusk-control/drusk-boot-message"
# Debian's note that the system wants a reboot, and the packages that want it, one a line; /run is
# emptied at every boot.
REBOOT_REQUIRED = "/run/reboot-required"
REBOOT_REQUIRED_PACKAGES = "/run/reboot-required.pkgs"

STATE_FILES = (PINOUT_STATE, BOOT_MESSAGE_STATE)

# The files that each set command writes, in the order it writes them.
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


def write_error(path):
    """The error that drusk-control meets when it gives the board's file `path` new content, in
    its own words, or None where the write goes through. It replaces the file through a new file
    beside it, or else, where its directory takes no new file, writes into the file itself; a
    state file must exist."""
    full = on_board(path)
    if not os.path.exists(full):
        return "stat %s: %s" % (full, _reason(errno.ENOENT)) if path in STATE_FILES else None
    target = os.path.realpath(full)
    if os.access(target, os.W_OK):
        return None
    if stat.S_ISREG(os.stat(target).st_mode) and os.access(os.path.dirname(target), os.W_OK):
        return None
    read_only = os.statvfs(target).f_flag & os.ST_RDONLY
    return "open %s: %s" % (full, _reason(errno.EROFS if read_only else errno.EACCES))


def _reason(number):
    """The system's text for error `number`, in lower case as drusk-control writes it."""
    text = os.strerror(number)
    return text[:1].lower() + text[1:]
