# What drusk.control.settings refuses before it changes anything, because drusk-control would
# refuse it half-way: a value that the boot loader would read otherwise, and a line of the boot
# environment file that keeps a set from reaching the boot loader.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.boot_loader_rule import refusal
from ansible_collections.drusk.control.plugins.module_utils.key_placement import (
    placement_problem,
)
from ansible_collections.drusk.control.plugins.module_utils.line_forecast import LINE_COMMANDS
from ansible_collections.drusk.control.plugins.module_utils.options import SettingError

# The key of the boot environment file that each command sets.
KEYS = {
    "set-console": "console",
    "set-kernel-log-level": "loglevel",
    "set-pinout": "overlays",
    "set-i2c-fast-mode": "overlays",
}

# The commands that check the value they are given, with what they call it.
VALUE_COMMANDS = {"set-console": "the console", "set-custom-port": "the interface"}


def _checked_value(step, index, forecast):
    """What the step's command checks, and what it calls it, or None."""
    if step.command in VALUE_COMMANDS:
        return VALUE_COMMANDS[step.command], step.args[-1]
    if step.command in LINE_COMMANDS and forecast.line(index) is not None:
        return "the overlays line", forecast.line(index)
    return None


def refuse(steps, boot, forecast):
    """Fails, naming the step, on the first step that drusk-control would refuse: because of the
    place of its key's line in the boot environment file, or because of its value."""
    for index, step in enumerate(steps):
        key = KEYS.get(step.command)
        problem = key and placement_problem(boot.file, key, step.command in LINE_COMMANDS)
        if problem:
            raise SettingError("%s cannot write %s: %s" % (step.command, key, problem))
        checked = _checked_value(step, index, forecast)
        reason = checked and refusal(checked[1], boot.file.variables)
        if reason:
            raise SettingError("%s would refuse %s %r: %s" % (step.command, checked[0], checked[1],
                                                              reason))
