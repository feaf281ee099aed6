# The board's numbered lists, read through drusk-control: the pin-outs that its control file
# offers, the custom ports and the I2C buses.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.drusk_control import parse_flag


def candidates(tool, command):
    """The values, each with its description, that drusk-control's completion offers for the first
    argument of `command`: one "value<TAB>description" line each, without a directive line such as
    ":4" that a completion protocol may add. A tab or line break inside a description shows as a
    blank."""
    offered = []
    for line in tool.run(["__complete", command, ""]).split("\n"):
        if line and not line.startswith(":"):
            value, _tab, description = line.partition("\t")
            offered.append((value, description))
    return offered


def offered_pinouts(tool):
    """The values that set-pinout takes (the control file's pin-out numbers and "custom"), each
    with the interfaces that it selects."""
    return dict(candidates(tool, "set-pinout"))


def numbers(tool, command):
    """The numbers that `command` takes as its first argument, in the board's order."""
    return [value for value, _description in candidates(tool, command)]


def custom_ports(tool):
    """The interface of every custom port, by port number."""
    return dict(
        (port, tool.get("get-custom-port", port)) for port in numbers(tool, "get-custom-port")
    )


def i2c_fast_mode(tool, buses=None):
    """The fast-mode flag of every I2C bus, or of those of `buses` that the board has, by bus
    number."""
    return dict(
        (bus, parse_flag(tool.get("get-i2c-fast-mode", bus)))
        for bus in numbers(tool, "get-i2c-fast-mode")
        if buses is None or bus in buses
    )
