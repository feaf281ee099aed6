# The board's boot environment file, read once, as both of its readers read it: the boot loader,
# which boots with it, and drusk-control, which sets its keys.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.boot_environment import (
    boot_lines,
    boot_variables,
    read_boot_text,
)
from ansible_collections.drusk.control.plugins.module_utils.env_reading import (
    Document,
    expanded,
    read_entries,
)


class BootFile:
    """`text` (None where the file cannot be read); `lines` and `variables`, the boot loader's
    reading; `entries` and `keys` (the default section's, by name), drusk-control's, both None
    where it cannot read the file."""

    def __init__(self, text):
        self.text = text
        self.lines = boot_lines(text or "")
        self.variables = boot_variables(text or "")
        self.entries = None if text is None else read_entries(text)
        self.keys = None if self.entries is None else Document(self.entries).default_keys()

    @classmethod
    def read(cls):
        return cls(read_boot_text())

    def tool_value(self, name):
        """The value of key `name` as drusk-control's get commands give it, or None where it reads
        no such key."""
        if self.keys is None or name not in self.keys:
            return None
        return expanded(self.keys[name].value, self.keys)

    def stored_value(self, name):
        """The value of key `name` as drusk-control stores it, or None."""
        if self.keys is None or name not in self.keys:
            return None
        return self.keys[name].value
