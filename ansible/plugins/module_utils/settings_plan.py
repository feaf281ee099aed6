# What drusk.control.settings runs to bring a board to the desired settings, and what it
# refuses beforehand.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.board_lists import custom_ports
from ansible_collections.drusk.control.plugins.module_utils.boot_loader_rule import refusal
from ansible_collections.drusk.control.plugins.module_utils.drusk_control import (
    command_words,
    parse_flag,
)
from ansible_collections.drusk.control.plugins.module_utils.options import (
    SettingError,
    flag_text,
)
from ansible_collections.drusk.control.plugins.module_utils.overlays import (
    I2C_FAST_MODE,
    INTERFACES,
    composed_line,
    interfaces_of,
    pinout_text,
)

# The commands that write the overlays line, with the part of it that each decides.
LINE_COMMANDS = {"set-pinout": INTERFACES, "set-i2c-fast-mode": I2C_FAST_MODE}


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


class LineAfter:
    """The overlays line after the steps: the interface text that set-pinout puts in, and the
    fast-mode flags that set-i2c-fast-mode writes."""

    def __init__(self, tool, current, desired, boot, steps):
        commands = [step.command for step in steps]
        self.interfaces = None
        if "set-pinout" in commands:
            pinout = desired.get("pinout", current["pinout"])
            self.interfaces = pinout_text(pinout, boot.pinouts)
            if self.interfaces is None:
                raise SettingError("pinout: %r is not a pin-out that this board offers (%s)"
                                   % (pinout, ", ".join(sorted(boot.pinouts))))
            if pinout == "custom" and "set-custom-port" in commands:
                self.interfaces = joined_ports(tool, desired["custom_ports"])
        self.fast = dict(boot.parsed["fast"])
        if "set-i2c-fast-mode" in commands:
            self.fast.update(boot.expected[I2C_FAST_MODE])
            self.fast.update((bus, flag) for bus, flag in desired["i2c_fast_mode"].items()
                             if bus in self.fast)

    def line(self, boot, command):
        """The line that `command` writes."""
        interfaces = self.interfaces if command == "set-pinout" else " ".join(
            boot.parsed["interfaces"])
        return composed_line(boot.parsed, interfaces, self.fast)

    def parts(self, boot):
        """The parts of the line afterwards, as the line's own tokens are before."""
        interfaces = boot.parsed["interfaces"] if self.interfaces is None \
            else interfaces_of(self.interfaces)
        return {INTERFACES: interfaces, I2C_FAST_MODE: self.fast}


def joined_ports(tool, changes):
    """The interfaces that the pin-out "custom" selects once the custom ports have `changes`."""
    ports = custom_ports(tool)
    ports.update(changes)
    return " ".join(ports[port] for port in sorted(ports, key=int) if ports[port]).strip()


# The commands that check the value they are given, with what they call it.
VALUE_COMMANDS = {"set-console": "the console", "set-custom-port": "the interface"}


def refuse(steps, boot, after):
    """Fails on a value that drusk-control would refuse to write for the boot loader."""
    for step in steps:
        if step.command in VALUE_COMMANDS:
            what, value = VALUE_COMMANDS[step.command], step.args[-1]
        elif step.command in LINE_COMMANDS:
            what, value = "the overlays line", after.line(boot, step.command)
        else:
            continue
        reason = refusal(value, boot.variables)
        if reason:
            raise SettingError("%s would refuse %s %r: %s" % (step.command, what, value, reason))


def overlays_diff(boot, after):
    """The differing parts of the overlays line before and after, when it disagrees with the
    settings before the run."""
    parts = after.parts(boot)
    differs = boot.differs()
    return (dict((part, boot.seen(part)) for part in differs),
            dict((part, parts[part]) for part in differs))
