# The boot environment file as the board's boot loader reads it: U-Boot's `env import -t`.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.board_files import (
    BOOT_ENVIRONMENT,
    read_bytes,
)


def boot_lines(text):
    """The lines of `text` that set or delete a variable when `env import -t` reads it, in order:
    (number of the line, counted from 1; name; value, or None for a deletion).

    Each line is name=value: blanks and tabs before the name are skipped, a line whose first other
    character is "#" is skipped, the name runs to the first "=", and the value is the rest of the
    line as it stands, except that a backslash makes the next character (a line feed too) literal
    and is dropped. A name with nothing behind its "=", or a line without "=", deletes the
    variable. The import ends at a line with an empty name and a value, and at a NUL character."""
    text = text.split("\0", 1)[0]
    found = []
    position, number = 0, 1
    while position < len(text):
        while text[position:position + 1] in (" ", "\t"):
            position += 1
        if text.startswith("#", position):
            position = _line_end(text, position) + 1
            number += 1
            continue
        name_end = position
        while name_end < len(text) and text[name_end] not in "=\n":
            name_end += 1
        name = text[position:name_end]
        if text[name_end + 1:name_end + 2] in ("", "\n") or text[name_end:name_end + 1] != "=":
            found.append((number, name, None))
            position = name_end + (2 if text.startswith("=", name_end) else 1)
            number += 1
            continue
        if not name:
            break
        value, end = _value(text, name_end + 1)
        found.append((number, name, value))
        number += text.count("\n", position, end) + 1
        position = end + 1
    return found


def boot_variables(text):
    """The variables that `env import -t` makes of `text`, by name: a later line of a name wins."""
    variables = {}
    for _number, name, value in boot_lines(text):
        if value is None:
            variables.pop(name, None)
        else:
            variables[name] = value
    return variables


def _line_end(text, position):
    end = text.find("\n", position)
    return len(text) if end < 0 else end


def _value(text, position):
    """The value that starts at `position`, and where its line ends."""
    value = []
    while position < len(text) and text[position] != "\n":
        if text[position] == "\\" and position + 1 < len(text):
            position += 1
        value.append(text[position])
        position += 1
    return "".join(value), position


def read_boot_text():
    """The board's boot environment file as text, or None when it cannot be read. Bytes that are
    not UTF-8 stay one character each."""
    data = read_bytes(BOOT_ENVIRONMENT)
    return None if data is None else data.decode("utf-8", "surrogateescape")
