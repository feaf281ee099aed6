# Runs drusk.control.settings after a check that only the controller can make.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible.utils.vars import merge_hash
from ansible_collections.drusk.control.plugins.module_utils.options import (
    NUMBERED,
    SettingError,
    by_number,
)


def twice_given(args):
    """The message for a port or bus number that the task's arguments give twice, or None."""
    for option in NUMBERED:
        values = args.get(option)
        if isinstance(values, dict):
            try:
                by_number(values, option, lambda value, what: value)
            except SettingError as error:
                return str(error)
    return None


class ActionModule(ActionBase):
    """Refuses a port or bus number that a task gives twice, such as 1 and "1". The module's
    arguments travel to the board as JSON, whose keys are texts, so the board would only see the
    one that came last."""

    def run(self, tmp=None, task_vars=None):
        self._supports_check_mode = True
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        message = twice_given(self._task.args)
        if message:
            result.update(failed=True, msg=message)
        elif not result.get("skipped"):
            result = merge_hash(result, self._execute_module(task_vars=task_vars))
        self._remove_tmp_path(self._connection._shell.tmpdir)
        return result
