# Debian's way of saying that a change waits for the next boot, kept until that boot empties /run:
# /run/reboot-required exists, and /run/reboot-required.pkgs lists the packages that want it.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import errno
import fcntl
import os

from ansible_collections.drusk.control.plugins.module_utils.board_files import (
    REBOOT_REQUIRED,
    REBOOT_REQUIRED_PACKAGES,
    on_board,
    read_bytes,
)

PACKAGE = b"drusk-control"
# What Debian's own tools write into /run/reboot-required.
NOTE = b"*** System restart required ***\n"


def listed():
    """Whether drusk-control is listed among the packages that wait for a reboot."""
    packages = read_bytes(REBOOT_REQUIRED_PACKAGES)
    return packages is not None and PACKAGE in packages.split(b"\n")


def _read_all(fd):
    os.lseek(fd, 0, os.SEEK_SET)
    chunks = []
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            return b"".join(chunks)
        chunks.append(chunk)


def _open_locked(path):
    """The file `path`, created if missing, open and locked; and whether this call created it. A
    file that another run removed while this one waited for the lock is opened anew."""
    while True:
        flags = os.O_RDWR | os.O_APPEND | os.O_NOFOLLOW
        try:
            fd, created = os.open(path, flags | os.O_CREAT | os.O_EXCL, 0o644), True
        except OSError:
            fd, created = os.open(path, flags), False
        try:
            fcntl.flock(fd, fcntl.LOCK_EX)
            if os.path.samestat(os.fstat(fd), os.stat(path)):
                return fd, created
        except OSError:
            pass
        os.close(fd)


class RebootNote:
    """Lists drusk-control as waiting for a reboot before a run changes the boot environment file,
    so that no interruption can lose the note, and takes back what it added where the file did not
    change in the end. Between the two it holds the list's lock, so that another run of the
    modules neither takes back a note that this run still needs nor adds one that this run then
    takes back."""

    def __init__(self):
        self._fd = None
        self._packages = None
        self._created = dict(packages=False, note=False)
        self._listed_before = None

    def mark(self):
        """Notes the reboot; False where that cannot be done, such as without /run."""
        if self._fd is not None:
            return True
        try:
            self._fd, self._created["packages"] = _open_locked(on_board(REBOOT_REQUIRED_PACKAGES))
            packages = _read_all(self._fd)
            self._write_note()
            if PACKAGE not in packages.split(b"\n"):
                start = b"\n" if packages and not packages.endswith(b"\n") else b""
                self._listed_before = packages
                self._packages = packages + start + PACKAGE + b"\n"
                os.write(self._fd, start + PACKAGE + b"\n")
        except (IOError, OSError):
            self.close()
            return False
        return True

    def _write_note(self):
        """Creates /run/reboot-required where it is missing; one that exists stays as it is."""
        try:
            fd = os.open(on_board(REBOOT_REQUIRED),
                         os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644)
        except OSError as error:
            if error.errno == errno.EEXIST:
                return
            raise
        self._created["note"] = True
        try:
            os.write(fd, NOTE)
        finally:
            os.close(fd)

    def take_back(self):
        """Takes back what mark added: the run did not change the boot environment file."""
        if self._fd is None or self._packages is None:
            return
        try:
            packages = _read_all(self._fd)
            if packages == self._packages:
                left = self._listed_before
            else:
                lines = packages.split(b"\n")
                lines.remove(PACKAGE)
                left = b"\n".join(lines)
            os.ftruncate(self._fd, 0)
            os.write(self._fd, left)
            if not left.strip():
                self._remove_unlisted()
        except (IOError, OSError, ValueError):
            pass

    def _remove_unlisted(self):
        """Removes the files that mark created, now that they list no package."""
        if self._created["packages"]:
            os.unlink(on_board(REBOOT_REQUIRED_PACKAGES))
        if self._created["note"]:
            os.unlink(on_board(REBOOT_REQUIRED))

    def close(self):
        """Ends the run's hold on the list."""
        if self._fd is not None:
            os.close(self._fd)
            self._fd = None
