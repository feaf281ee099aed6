# The values that drusk-control refuses to put into the boot environment file because the boot
# loader would read them differently from what its get commands then print. set-console and
# set-custom-port check their value, set-pinout and set-i2c-fast-mode the overlays line they write.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import re

# The boot loader keeps these as they stand, while drusk-control's reader of the file cuts at
# "#" and ";", takes backquotes as quotes, and the boot loader drops a backslash.
_SPECIAL = ("#", ";", "`", "\\")
_QUOTES = ("'", '"')
# A reference that the get commands' expansion replaces with another key's value.
_REFERENCE = re.compile(r"%\(([^)]+)\)s")


def _is_control(character):
    return character < " " or character == "\x7f"


def refusal(value, variables):
    """Why drusk-control refuses to store `value`, or None when it takes it. `variables` are those
    of the boot environment file, for the references that drusk-control's get commands expand
    (its reader takes the blanks around a name for no part of it)."""
    for character in value:
        if _is_control(character):
            return "it holds the control character %r" % character
        if character in _SPECIAL:
            return "it holds %r" % character
    if value and (value[0].isspace() or value[-1].isspace()):
        return "it has white space at an end"
    if len(value) >= 2 and value[0] == value[-1] and value[0] in _QUOTES \
            and value.count(value[0]) == 2:
        return "it is enclosed in quotes, which drusk-control's reader would remove"
    reference = _REFERENCE.search(value)
    if reference and reference.group(1) in set(name.strip(" \t") for name in variables):
        return "%s would read as the value of %s" % (reference.group(0), reference.group(1))
    return None
