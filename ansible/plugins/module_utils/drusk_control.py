# Runs the board's drusk-control commands for the modules of this collection.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import re

# The option that every module of the collection shares.
EXECUTABLE_ARGUMENT_SPEC = dict(executable=dict(type="path", default="drusk-control"))

# How the line starts that a set prints on standard error while it waits for another run of the
# tool to end; the set goes on afterwards, so the line is no failure. A fatal line starts with its
# time stamp instead, so it never starts so.
WAITING_PREFIX = "Ожидание завершения другого запуска drusk-control"

# A fatal line starts with the local date and time, "YYYY/MM/DD hh:mm:ss ".
_TIME_STAMP = re.compile(r"[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ")


class DruskControlError(Exception):
    """A command that failed: `message` is the tool's own line without its time stamp."""

    def __init__(self, message, cmd, rc, stdout, stderr):
        super(DruskControlError, self).__init__(message)
        self.message = message
        self.cmd = cmd
        self.rc = rc
        self.stdout = stdout
        self.stderr = stderr

    def result(self):
        """What a failed task reports beside its message."""
        return dict(cmd=self.cmd, rc=self.rc, stdout=self.stdout, stderr=self.stderr)


def command_failure(command, error):
    """The message of command `command` that fails with `error`, as drusk-control words it."""
    return "При выполнении команды %s произошла ошибка: %s" % (command, error)


def tool_message(stderr):
    """The first line of `stderr` without the fatal line's leading time stamp."""
    lines = stderr.splitlines()
    first = lines[0] if lines else ""
    stamp = _TIME_STAMP.match(first)
    return first[stamp.end():] if stamp else first


def parse_flag(text):
    """The flag that a get command printed as "true" or "false"."""
    if text not in ("true", "false"):
        raise ValueError("drusk-control printed %r where true or false was expected" % text)
    return text == "true"


class DruskControl:
    """The installed drusk-control, as named by the module's `executable` option."""

    def __init__(self, module):
        self._module = module
        executable = module.params["executable"]
        if os.sep not in executable:
            executable = module.get_bin_path(executable, required=True)
        self._executable = executable

    def run(self, words):
        """Runs drusk-control with `words` and returns its standard output.

        Any text on standard error but the waiting notice is a failure, whatever the exit status:
        the command-line parser reports its errors there and still exits with 0."""
        cmd = [self._executable] + list(words)
        rc, stdout, stderr = self._module.run_command(cmd, check_rc=False)
        complaints = "".join(
            line for line in stderr.splitlines(True) if not line.startswith(WAITING_PREFIX)
        )
        if rc == 0 and not complaints:
            return stdout
        message = tool_message(complaints)
        if not message:
            message = "%s exited with status %d" % (cmd[0], rc)
        raise DruskControlError(message, cmd, rc, stdout, stderr)

    def get(self, command, *args):
        """The value that get command `command` prints for `args`, without its line break."""
        stdout = self.run(command_words(command, args))
        return stdout[:-1] if stdout.endswith("\n") else stdout

    def set(self, command, *args):
        """Runs set command `command` with `args`."""
        self.run(command_words(command, args))


def command_words(command, args):
    """The words after the executable; "--" keeps a value that starts with "-" from being read
    as a flag."""
    return [command, "--"] + [str(arg) for arg in args] if args else [command]
