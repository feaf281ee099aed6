# Debian's way of saying that a change waits for the next boot, kept until that boot empties /run:
# /run/reboot-required exists, and /run/reboot-required.pkgs lists the packages that want it.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import fcntl
import os

from ansible_collections.drusk.control.plugins.module_utils.board_files import (
    REBOOT_REQUIRED,
    REBOOT_REQUIRED_PACKAGES,
    on_board,
    read_bytes,
)

PACKAGE = "drusk-control"
# What Debian's own tools write into /run/reboot-required.
NOTE = b"*** System restart required ***\n"


def listed():
    """Whether drusk-control is listed among the packages that wait for a reboot."""
    packages = read_bytes(REBOOT_REQUIRED_PACKAGES)
    return packages is not None and PACKAGE.encode() in packages.split(b"\n")


def _open(path):
    return os.open(on_board(path), os.O_RDWR | os.O_CREAT | os.O_APPEND | os.O_NOFOLLOW, 0o644)


def _note():
    fd = _open(REBOOT_REQUIRED)
    try:
        if os.fstat(fd).st_size == 0:
            os.write(fd, NOTE)
    finally:
        os.close(fd)


def _list_package():
    fd = _open(REBOOT_REQUIRED_PACKAGES)
    try:
        # Another front end may be adding drusk-control at the same time: list it once.
        fcntl.flock(fd, fcntl.LOCK_EX)
        with os.fdopen(os.dup(fd), "rb") as existing:
            packages = existing.read()
        if PACKAGE.encode() not in packages.split(b"\n"):
            start = b"\n" if packages and not packages.endswith(b"\n") else b""
            os.write(fd, start + PACKAGE.encode() + b"\n")
    finally:
        os.close(fd)


def mark():
    """Says that drusk-control waits for a reboot. Gives False where that cannot be said, such as
    on an image being built, without /run."""
    try:
        _note()
        _list_package()
    except (IOError, OSError):
        return False
    return True
