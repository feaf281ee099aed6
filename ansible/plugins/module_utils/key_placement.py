# The lines of the boot environment file that keep a set of console, loglevel or overlays from
# reaching the boot loader: drusk-control sets only the line of its key above the first section
# header, adds none for the overlays line, and refuses a set that the boot loader would read
# otherwise. The modules name such a line before they change anything.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import re

from ansible_collections.drusk.control.plugins.module_utils.board_files import (
    BOOT_ENVIRONMENT,
    on_board,
)
from ansible_collections.drusk.control.plugins.module_utils.env_reading import DEFAULT, Header, Key

# The longest part of a line that a message quotes.
_EXCERPT = 60


def _commented_out(key):
    return re.compile("[#;][ \t]*%s[ \t]*[=:]" % re.escape(key))


class _File:
    """The file's lines, for the messages."""

    def __init__(self, boot_file):
        self.path = on_board(BOOT_ENVIRONMENT)
        self.lines = boot_file.text.split("\n")

    def line(self, number):
        text = self.lines[number - 1].rstrip("\r")
        excerpt = text if len(text) <= _EXCERPT else text[:_EXCERPT] + "..."
        return "line %d of %s, %r," % (number, self.path, excerpt)


def _later_line(entries, key, where):
    """A line of `key` in a later section: the boot loader reads the last one."""
    later = [e for e in entries if isinstance(e, Key) and e.name == key and e.section != DEFAULT]
    if not later:
        return None
    last = later[-1]
    return ("%s in section [%s], is the line that the boot loader reads, while drusk-control "
            "sets only the one above the first section header: move or remove it by hand"
            % (where.line(last.first), last.section))


def _missing_line(boot_file, key, where):
    """Why there is no line of `key` for drusk-control to set."""
    pattern = _commented_out(key)
    for number, line in enumerate(where.lines, 1):
        if pattern.match(line.lstrip(" \t")):
            return ("%s is commented out, and drusk-control sets the %s line only where the file "
                    "has one: restore it by hand" % (where.line(number), key))
    headers = [e for e in boot_file.entries if isinstance(e, Header)]
    place = " above line %d, [%s]," % (headers[0].number, headers[0].name) if headers else ""
    return ("%s has no %s line, and drusk-control sets it only where the file has one: add a "
            "line %s=%s by hand" % (where.path, key, key, place))


def _order(entries):
    """Each key's place in the written file: the default section's keys in the order they were
    first met, then the later sections'."""
    places = {}
    for entry in entries:
        if isinstance(entry, Key):
            section = 0 if entry.section == DEFAULT else 1
            places.setdefault((entry.section, entry.name), (section, len(places)))
    return places


def _line_inside_value(boot_file, key, where):
    """A line that the boot loader reads as `key` inside the value of another key written after
    the line of `key`, which a set keeps: it reads that line last."""
    entries = boot_file.entries
    own = [e.first for e in entries if isinstance(e, Key) and e.name == key and e.section == DEFAULT]
    places = _order(entries)
    own_place = places.get((DEFAULT, key), (0, len(places)))
    for number, name, _value in reversed(boot_file.lines):
        if name != key or number in own:
            continue
        holder = next((e for e in entries if isinstance(e, Key) and e.first <= number <= e.last
                       and "\n" in e.value), None)
        if holder and places[(holder.section, holder.name)] > own_place:
            return ("%s inside the value of %s (lines %d to %d), is read by the boot loader after "
                    "the line that drusk-control sets: change it by hand"
                    % (where.line(number), holder.name, holder.first, holder.last))
    return None


def placement_problem(boot_file, key, needs_line):
    """Why a set of `key` would not reach the boot loader, naming the line to fix, or None.
    `needs_line`: the set reads the key first, so that the file must already hold it."""
    if boot_file.entries is None:
        return None
    where = _File(boot_file)
    later = _later_line(boot_file.entries, key, where)
    if later:
        return later
    if needs_line and key not in boot_file.keys:
        return _missing_line(boot_file, key, where)
    return _line_inside_value(boot_file, key, where)
