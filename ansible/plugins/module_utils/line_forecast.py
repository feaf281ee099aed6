# The overlays line that each set command of a run writes, worked out before the run.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.board_lists import custom_ports
from ansible_collections.drusk.control.plugins.module_utils.env_reading import trim
from ansible_collections.drusk.control.plugins.module_utils.options import SettingError
from ansible_collections.drusk.control.plugins.module_utils.overlays import (
    I2C_FAST_MODE,
    INTERFACES,
    line_parts,
    pinout_text,
    written_line,
)

# The commands that write the overlays line, with the part of it that each decides.
LINE_COMMANDS = {"set-pinout": INTERFACES, "set-i2c-fast-mode": I2C_FAST_MODE}


def joined_ports(tool, changes):
    """The interfaces that the pin-out "custom" selects once the custom ports have `changes`: the
    non-empty ones, joined by blanks."""
    ports = custom_ports(tool)
    ports.update(changes)
    return trim(" ".join(ports[port] for port in sorted(ports, key=int) if ports[port]))


class LineForecast:
    """The line that drusk-control composes at each step that writes it, from the line as it
    reads it (`boot.parsed`): set-i2c-fast-mode writes the tokens of the control file's flags
    of all three buses, set-pinout the pin-out's interfaces as one text."""

    def __init__(self, tool, current, desired, boot, steps):
        self.lines = {}
        commands = [step.command for step in steps]
        text = self._pinout_text(tool, current, desired, boot, commands) \
            if "set-pinout" in commands else None
        parsed = boot.parsed
        if parsed is None:
            return
        interfaces, fast = parsed["interfaces"], dict(parsed["fast"])
        flags = dict(boot.expected.get(I2C_FAST_MODE) or fast)
        for index, step in enumerate(steps):
            if step.command == "set-i2c-fast-mode":
                bus, flag = step.args
                if bus in flags:
                    flags[bus] = flag == "true"
                fast = dict(flags)
            elif step.command == "set-pinout":
                interfaces = [text]
            else:
                continue
            self.lines[index] = written_line(parsed, interfaces, fast)

    @staticmethod
    def _pinout_text(tool, current, desired, boot, commands):
        pinout = desired.get("pinout", current["pinout"])
        text = pinout_text(pinout, boot.pinouts)
        if text is None:
            raise SettingError("pinout: %r is not a pin-out that this board offers (%s)"
                               % (pinout, ", ".join(sorted(boot.pinouts))))
        if pinout == "custom" and "set-custom-port" in commands:
            text = joined_ports(tool, desired["custom_ports"])
        return text

    def line(self, index):
        """The line that step `index` writes; None where drusk-control reads no line."""
        return self.lines.get(index)

    def parts(self, boot):
        """The parts of the line as the boot loader will read it after the steps."""
        if not self.lines:
            return boot.parts
        return line_parts(self.lines[max(self.lines)])
