# The overlays line that the board will boot with, against what its settings imply.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import re

from ansible_collections.drusk.control.plugins.module_utils.board_lists import (
    i2c_fast_mode,
    offered_pinouts,
)
from ansible_collections.drusk.control.plugins.module_utils.boot_environment import (
    read_boot_variables,
)

# The parts of the line that the settings decide: the interface overlays (the pin-out, or the
# custom ports for the pin-out "custom") and the I2C fast-mode tokens (the control file's flags).
INTERFACES = "interfaces"
I2C_FAST_MODE = "i2c_fast_mode"
PARTS = (INTERFACES, I2C_FAST_MODE)

# The buses that have a token of their own in the line.
LINE_BUSES = ("1", "2", "3")

# drusk-control's grammar of the line. White space is only blank, tab, line feed, form feed and
# carriage return; frequency and profile tokens are taken out first, also from inside a longer
# token, then the I2C tokens, and what remains splits into interfaces.
_FREQUENCY = re.compile("[0-9]+GHz")
_PROFILE = re.compile("profile-ver[^ \t\n\f\r]+")
_TOKEN = re.compile("[^ \t\n\f\r]+")
_DECIMAL = re.compile("[+-]?[0-9]+\\Z")


def fast_mode_token(bus):
    return "i2c%s-fast-mode" % bus


def parse_overlays(line):
    """The frequency and profile tokens, the interfaces and the fast-mode flags of buses 1 to 3
    (by bus number) that drusk-control reads in `line`."""
    frequencies = _FREQUENCY.findall(line)
    rest = _FREQUENCY.sub("", line)
    profiles = _PROFILE.findall(rest)
    rest = _PROFILE.sub("", rest)
    fast = {}
    for bus in LINE_BUSES:
        fast[bus] = fast_mode_token(bus) in rest
        rest = rest.replace(fast_mode_token(bus), "")
    return dict(
        frequency=frequencies[-1] if frequencies else "",
        profile=profiles[-1] if profiles else "",
        interfaces=_TOKEN.findall(rest),
        fast=fast,
    )


def tool_number(text):
    """The number that drusk-control reads in `text` (a sign, decimal digits, 64 bits), or None."""
    if not _DECIMAL.match(text):
        return None
    number = int(text)
    return number if -(2 ** 63) <= number < 2 ** 63 else None


def pinout_text(pinout, pinouts):
    """The interfaces that `set-pinout pinout` puts into the line, from the pin-outs that the board
    offers, or None when the board offers no such pin-out."""
    if pinout == "custom":
        return pinouts.get("custom")
    number = tool_number(pinout)
    return None if number is None else pinouts.get(str(number))


def interfaces_of(text):
    """The interfaces that the line holds once `text` was put into it as its interfaces."""
    return parse_overlays(text)["interfaces"]


def composed_line(parsed, interfaces, fast):
    """The line that drusk-control writes for `parsed` with `interfaces` (a text) and `fast`, up to
    the number of blanks between its tokens: trimmed of white space as Unicode defines it."""
    tokens = [parsed["frequency"], parsed["profile"], interfaces]
    tokens += [fast_mode_token(bus) for bus in LINE_BUSES if fast[bus]]
    return " ".join(token for token in tokens if token).strip()


class BootOverlays:
    """The board's overlays line as the boot loader reads it, and the parts of it that `parts`
    name beside what the board's settings imply for them."""

    def __init__(self, tool, parts):
        self.variables = read_boot_variables()
        self.line = self.variables.get("overlays")
        self.parsed = parse_overlays(self.line or "")
        self.pinouts = None
        self.expected = {}
        if INTERFACES in parts:
            self.pinouts = offered_pinouts(tool)
            text = pinout_text(tool.get("get-pinout"), self.pinouts)
            self.expected[INTERFACES] = None if text is None else interfaces_of(text)
        if I2C_FAST_MODE in parts:
            flags = i2c_fast_mode(tool, LINE_BUSES)
            self.expected[I2C_FAST_MODE] = dict((bus, flags.get(bus, False)) for bus in LINE_BUSES)

    def seen(self, part):
        return self.parsed["interfaces"] if part == INTERFACES else self.parsed["fast"]

    def differs(self):
        """The parts whose tokens in the line are not what the settings imply."""
        return [part for part in PARTS if part in self.expected
                and self.seen(part) != self.expected[part]]

    def report(self):
        """The line, each part as the line holds it and as expected, and the parts that differ."""
        report = dict(line=self.line, differs=self.differs())
        for part, expected in self.expected.items():
            report[part] = dict(line=self.seen(part), expected=expected)
        return report
