# What drusk.control.settings runs to bring a board to the desired settings.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.drusk_control import (
    command_words,
    parse_flag,
)
from ansible_collections.drusk.control.plugins.module_utils.options import flag_text
from ansible_collections.drusk.control.plugins.module_utils.overlays import (
    I2C_FAST_MODE,
    INTERFACES,
)


def current_settings(tool, desired):
    """The board's values of the settings in `desired`; the pin-out also with the custom
    ports, since a changed custom port may have to be applied through it."""
    current = {}
    if "pinout" in desired or "custom_ports" in desired:
        current["pinout"] = tool.get("get-pinout")
    if "custom_ports" in desired:
        current["custom_ports"] = dict(
            (port, tool.get("get-custom-port", port)) for port in desired["custom_ports"]
        )
    if "i2c_fast_mode" in desired:
        current["i2c_fast_mode"] = dict(
            (bus, parse_flag(tool.get("get-i2c-fast-mode", bus))) for bus in desired["i2c_fast_mode"]
        )
    if "console" in desired:
        current["console"] = tool.get("get-console")
    if "kernel_log_level" in desired:
        current["kernel_log_level"] = int(tool.get("get-kernel-log-level"))
    if "boot_message" in desired:
        current["boot_message"] = tool.get("get-boot-message")
    return current


def checked_parts(desired):
    """The parts of the overlays line that the given settings decide."""
    parts = []
    if "pinout" in desired or desired.get("custom_ports"):
        parts.append(INTERFACES)
    if desired.get("i2c_fast_mode"):
        parts.append(I2C_FAST_MODE)
    return parts


class Step:
    """One set command with its arguments."""

    def __init__(self, command, args):
        self.command = command
        self.args = args

    def words(self):
        return command_words(self.command, self.args)


def changed_entries(current, desired):
    return [key for key, value in desired.items() if current[key] != value]


def plan(current, desired, boot):
    """The set commands that bring `current` to `desired` and the overlays line `boot` into line
    with them, in the order they must run."""
    steps = []
    ports = changed_entries(current.get("custom_ports", {}), desired.get("custom_ports", {}))
    for port in ports:
        steps.append(Step("set-custom-port", [port, desired["custom_ports"][port]]))
    buses = changed_entries(current.get("i2c_fast_mode", {}), desired.get("i2c_fast_mode", {}))
    if not buses and I2C_FAST_MODE in boot.differs():
        # A set of any bus writes the tokens of all three anew from the control file.
        buses = list(desired["i2c_fast_mode"])[:1]
    for bus in buses:
        steps.append(Step("set-i2c-fast-mode", [bus, flag_text(desired["i2c_fast_mode"][bus])]))
    if "pinout" in current:
        pinout = desired.get("pinout", current["pinout"])
        if pinout != current["pinout"] or (ports and pinout == "custom") \
                or INTERFACES in boot.differs():
            steps.append(Step("set-pinout", [pinout]))
    for name, command in (
        ("console", "set-console"),
        ("kernel_log_level", "set-kernel-log-level"),
        ("boot_message", "set-boot-message"),
    ):
        if name in desired and desired[name] != current[name]:
            steps.append(Step(command, [str(desired[name])]))
    return steps
