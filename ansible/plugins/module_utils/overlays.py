# The overlays line that the board will boot with, against what its settings imply.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import re

from ansible_collections.drusk.control.plugins.module_utils.board_lists import (
    i2c_fast_mode,
    offered_pinouts,
)
from ansible_collections.drusk.control.plugins.module_utils.boot_file import BootFile
from ansible_collections.drusk.control.plugins.module_utils.env_reading import trim

OVERLAYS = "overlays"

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

# The boot script's loop `for name in ${overlays}` splits the line into words at blanks and line
# feeds only: a tab, carriage return or form feed stays inside a word, and so names an overlay
# file that does not exist.
_WORD_SEPARATORS = re.compile("[ \n]+")
_FREQUENCY_WORD = re.compile("[0-9]+GHz\\Z")
_PROFILE_WORD = re.compile("profile-ver[^ \t\n\f\r]+\\Z")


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


def boot_loader_words(line):
    """The overlay names that the boot script's loop takes from `line`, in order."""
    return [word for word in _WORD_SEPARATORS.split(line) if word]


def line_parts(line):
    """The interfaces and fast-mode flags (by bus number) that the boot loader loads for `line`:
    each of its words taken whole, the frequency and profile words left out. A word that only
    holds a token, such as "spi1\\r", is an interface of that name."""
    interfaces, fast = [], dict((bus, False) for bus in LINE_BUSES)
    for word in boot_loader_words(line):
        bus = next((bus for bus in LINE_BUSES if word == fast_mode_token(bus)), None)
        if bus:
            fast[bus] = True
        elif not (_FREQUENCY_WORD.match(word) or _PROFILE_WORD.match(word)):
            interfaces.append(word)
    return {INTERFACES: interfaces, I2C_FAST_MODE: fast}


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


def written_line(parsed, interfaces, fast):
    """The line that drusk-control writes for `parsed` with the interface entries `interfaces` (a
    pin-out's text is one entry) and the fast-mode flags `fast`: composed with the blanks that
    empty fields leave, then trimmed of white space as Unicode defines it."""
    line = parsed["frequency"] + " " + parsed["profile"] + " "
    for position, entry in enumerate(interfaces):
        if entry:
            line += (" " if position > 0 else "") + entry
    for position, bus in enumerate(LINE_BUSES):
        if fast[bus]:
            line += (" " if position > 0 or interfaces else "") + fast_mode_token(bus)
    return trim(line)


class BootOverlays:
    """The board's overlays line as the boot loader reads it, and the parts of it that `parts`
    name beside what the board's settings imply for them; `parsed` is the line as drusk-control
    reads it, None where it reads no overlays line."""

    def __init__(self, tool, parts, boot_file=None):
        self.file = boot_file or BootFile.read()
        self.line = self.file.variables.get(OVERLAYS)
        self.parts = line_parts(self.line or "")
        tool_line = self.file.tool_value(OVERLAYS)
        self.parsed = None if tool_line is None else parse_overlays(tool_line)
        self.pinouts = None
        self.expected = {}
        if INTERFACES in parts:
            self.pinouts = offered_pinouts(tool)
            text = pinout_text(tool.get("get-pinout"), self.pinouts)
            self.expected[INTERFACES] = None if text is None else line_parts(text)[INTERFACES]
        if I2C_FAST_MODE in parts:
            flags = i2c_fast_mode(tool, LINE_BUSES)
            self.expected[I2C_FAST_MODE] = dict((bus, flags.get(bus, False)) for bus in LINE_BUSES)

    def seen(self, part):
        return self.parts[part]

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
