# What the set commands of a run would do to the board's files, worked out in check mode as the
# real run would find it: drusk-control writes a file only where its content changes, and fails
# where it cannot write it.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.board_files import (
    BOOT_ENVIRONMENT,
    PINOUT_STATE,
    WRITES,
    write_error,
)
from ansible_collections.drusk.control.plugins.module_utils.drusk_control import command_failure
from ansible_collections.drusk.control.plugins.module_utils.env_writing import text_after_sets
from ansible_collections.drusk.control.plugins.module_utils.line_forecast import LINE_COMMANDS
from ansible_collections.drusk.control.plugins.module_utils.refusals import KEYS


class Outcome:
    """How far the steps get: `done`, the number that go through; `failure`, the message of the
    step that fails then, or None; `boot_changed`, whether the boot environment file's bytes
    change on the way."""

    def __init__(self, done, failure, boot_changed):
        self.done = done
        self.failure = failure
        self.boot_changed = boot_changed


class _BootText:
    """The boot environment file's text as the steps so far leave it."""

    def __init__(self, text):
        self.original = text
        self.text = text
        self.values = {}

    def set(self, key, value):
        """Sets `key` as drusk-control does; gives whether the bytes change."""
        self.values[key] = value
        after = None if self.original is None else text_after_sets(self.original, self.values)
        changes = after is None or after != self.text
        self.text = after
        return changes


def foresee(steps, boot, line_forecast, current):
    """The Outcome of the steps on the board as it is."""
    boot_text = _BootText(boot.file.text)
    boot_changed = False
    for index, step in enumerate(steps):
        for path in WRITES[step.command]:
            if path == BOOT_ENVIRONMENT:
                value = line_forecast.line(index) if step.command in LINE_COMMANDS \
                    else step.args[-1]
                changes = boot_text.set(KEYS[step.command], value)
            else:
                changes = path != PINOUT_STATE or step.args[0] != current["pinout"]
            if not changes:
                continue
            error = write_error(path)
            if error:
                return Outcome(index, command_failure(step.command, error), boot_changed)
            boot_changed = boot_changed or path == BOOT_ENVIRONMENT
    return Outcome(len(steps), None, boot_changed)
