# Records every task result of a playbook run for the tests to read back.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = """
name: record
type: aggregate
short_description: Appends each task result as a JSON line to the file named by DRUSK_RECORD
description:
  - For the tests of the drusk.control collection.
"""

import json
import os

from ansible.module_utils.common.json import AnsibleJSONEncoder
from ansible.plugins.callback import CallbackBase


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = "aggregate"
    CALLBACK_NAME = "record"
    CALLBACK_NEEDS_ENABLED = True

    def _record(self, result, status):
        if "DRUSK_RECORD" not in os.environ:
            return
        line = dict(
            host=result._host.get_name(),
            task=result._task.get_name(),
            status=status,
            result=result._result,
        )
        with open(os.environ["DRUSK_RECORD"], "a", encoding="utf-8") as record:
            record.write(json.dumps(line, cls=AnsibleJSONEncoder, ensure_ascii=False) + "\n")

    def v2_runner_on_ok(self, result):
        self._record(result, "changed" if result._result.get("changed") else "ok")

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._record(result, "failed")

    def v2_runner_on_skipped(self, result):
        self._record(result, "skipped")

    def v2_runner_on_unreachable(self, result):
        self._record(result, "unreachable")
