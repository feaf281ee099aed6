# What every module of the collection shares: its option, where it runs and what it needs.
from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r"""
options:
  executable:
    description:
      - The drusk-control program to run on the board.
      - A name without a slash is looked up on C(PATH) and in the usual system directories.
    type: path
    default: drusk-control
attributes:
  platform:
    description: Runs on the board, where drusk-control is installed.
    platforms: posix
    support: full
requirements:
  - drusk-control installed on the board.
notes:
  - Runs only the board's own drusk-control commands, get commands to read and set commands to
    change, so drusk-control stays the one authority on the board's files.
  - A failed command fails the task for that host. Its C(msg) is drusk-control's own message,
    the first line it wrote on standard error, without the leading C(YYYY/MM/DD hh:mm:ss) time
    stamp of a fatal line. Any text on standard error counts as a failure, also with exit status
    0, since drusk-control reports a wrong command line that way. The whole text is in C(stderr).
  - Besides running drusk-control, the modules read the boot environment file
    C(/boot/druskEnv.txt) as the boot loader and drusk-control read it, look in check mode whether
    the set commands would change and could write their files, and keep Debian's
    C(/run/reboot-required) and C(/run/reboot-required.pkgs). For tests only, the environment variable C(DRUSK_ROOT) names a
    directory that stands before these paths, so that one machine can simulate many boards; on a
    board it is unset.
"""
