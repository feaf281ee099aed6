# A simulated board on this machine, for the tests of the drusk.control collection.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = """
name: board
short_description: Runs the commands of a simulated board on this machine
description:
  - The local connection, with what sets one simulated board apart. Its commands see the board's
    root in DRUSK_ROOT and find the board's drusk-control first on PATH; they may run as another
    user, or with some of the board's directories read-only in a private mount namespace, and the
    board's drusk-control may kill the module that runs it after a given command. The board has a
    boot id of its own, and a reboot empties the board's /run as a boot does.
extends_documentation_fragment:
  - connection_pipelining
options:
  root:
    description: The board's root directory.
    vars:
      - name: drusk_board_root
  bin:
    description: The directory of the board's drusk-control.
    vars:
      - name: drusk_board_bin
  user:
    description: The user that runs the commands; empty for the user that runs the tests.
    default: ""
    vars:
      - name: drusk_board_user
  kill_after:
    description: A drusk-control command after which the board's drusk-control kills the module
      that ran it; empty for none.
    default: ""
    vars:
      - name: drusk_board_kill_after
  read_only:
    description: Directories that the commands see read-only.
    type: list
    elements: str
    default: []
    vars:
      - name: drusk_board_read_only
"""

import os
import pwd
import shlex
import shutil
import uuid

from ansible.plugins.connection.local import Connection as LocalConnection

BOOT_ID = "/proc/sys/kernel/random/boot_id"
# Mounts each argument before "--" read-only over itself, then runs the words after it.
READ_ONLY = ('while [ "$1" != -- ]; do mount --bind "$1" "$1" && '
             'mount -o remount,bind,ro "$1" || exit 1; shift; done; shift; exec "$@"')


def boot_id_path(root):
    """The board's boot id, beside its root so that the root holds only the board's files."""
    return root.rstrip("/") + ".boot-id"


def boot(root):
    """What a boot does to the board: a new boot id, and /run emptied."""
    with open(boot_id_path(root), "w", encoding="utf-8") as f:
        f.write(str(uuid.uuid4()) + "\n")
    run = os.path.join(root, "run")
    for name in os.listdir(run):
        path = os.path.join(run, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.unlink(path)


class Connection(LocalConnection):
    transport = "board"

    def _prefix(self):
        """The words that give a command the board's environment, user and read-only
        directories."""
        words = ["env", "DRUSK_ROOT=" + self.get_option("root"),
                 "DRUSK_BOARD_KILL_AFTER=" + self.get_option("kill_after"),
                 "PATH=%s:%s" % (self.get_option("bin"), os.environ["PATH"])]
        read_only = self.get_option("read_only")
        if read_only:
            words += ["unshare", "-m", "/bin/sh", "-c", READ_ONLY, "sh"] + read_only + ["--"]
        user = self.get_option("user")
        if user:
            entry = pwd.getpwnam(user)
            words += ["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid,
                      "--clear-groups"]
        return " ".join(shlex.quote(word) for word in words) + " "

    def exec_command(self, cmd, in_data=None, sudoable=True):
        root = self.get_option("root")
        if "shutdown -r" in cmd:
            boot(root)
            return 0, b"", b""
        cmd = cmd.replace(BOOT_ID, boot_id_path(root))
        return super(Connection, self).exec_command(self._prefix() + cmd, in_data, sudoable)
