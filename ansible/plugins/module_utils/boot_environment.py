# The boot environment file as the board's boot loader reads it: U-Boot's `env import -t`.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.board_files import (
    BOOT_ENVIRONMENT,
    read_bytes,
)


def boot_variables(text):
    """The variables that `env import -t` makes of `text`, by name.

    Each line is name=value: blanks and tabs before the name are skipped, a line whose first other
    character is "#" is skipped, the name runs to the first "=", and the value is the rest of the
    line as it stands, except that a backslash makes the next character (a line feed too) literal
    and is dropped. A later line of a name wins. A name with nothing behind its "=", or a line
    without "=", deletes the variable. The import ends at a NUL character."""
    text = text.split("\0", 1)[0]
    variables = {}
    position = 0
    while position < len(text):
        while text[position:position + 1] in (" ", "\t"):
            position += 1
        if text.startswith("#", position):
            position = _line_end(text, position) + 1
            continue
        name_end = position
        while name_end < len(text) and text[name_end] not in "=\n":
            name_end += 1
        name = text[position:name_end]
        if text[name_end + 1:name_end + 2] in ("", "\n") or text[name_end:name_end + 1] != "=":
            variables.pop(name, None)
            position = name_end + (2 if text.startswith("=", name_end) else 1)
            continue
        variables[name], position = _value(text, name_end + 1)
    return variables


def _line_end(text, position):
    end = text.find("\n", position)
    return len(text) if end < 0 else end


def _value(text, position):
    """The value that starts at `position`, and where the next line starts."""
    value = []
    while position < len(text) and text[position] != "\n":
        if text[position] == "\\" and position + 1 < len(text):
            position += 1
        value.append(text[position])
        position += 1
    return "".join(value), position + 1


def read_boot_variables():
    """The variables of the board's boot environment file as the boot loader reads them; none when
    the file cannot be read. Bytes that are not UTF-8 stay one character each."""
    data = read_bytes(BOOT_ENVIRONMENT)
    if data is None:
        return {}
    return boot_variables(data.decode("utf-8", "surrogateescape"))
