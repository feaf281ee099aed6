#!/usr/bin/python
# Brings a board's drusk-control settings to a desired state.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: settings
short_description: Desired state of a board's drusk-control settings
version_added: 0.1.0
description:
  - Brings any subset of a board's settings to the given values through the board's own
    C(drusk-control) commands. Settings that are not given are neither read nor changed.
  - Reads the current value of each given setting with its get command, and runs a set command
    only for a value that differs, so a board that is already as desired is not written at all.
  - Changes are made in the order custom ports, I2C fast mode, pin-out, console, kernel log
    level, boot message. Custom ports come first so that the pin-out C(custom) takes up their
    new interfaces.
  - The overlays line takes the custom ports' interfaces only when C(drusk-control set-pinout
    custom) runs. So when a custom port changes while the pin-out is C(custom), or is about to
    become C(custom), the module runs C(set-pinout custom) after the ports, also when
    C(get-pinout) already says C(custom), and the new interfaces reach the boot environment.
    While another pin-out is active, a changed custom port only changes the control file.
options:
  pinout:
    description:
      - The pin-out to activate, a number of the control file's C(pinout) list (1 for the
        first) or C(custom) for the interfaces of the custom ports.
      - Compared as text with what C(drusk-control get-pinout) prints, which is the text last
        given to C(set-pinout), so C(02) and C(2) differ.
    type: raw
  custom_ports:
    description:
      - The interface of each custom port group to change, by group number (1 for the first).
        An empty text leaves the group without an interface.
      - Groups not listed are left alone. A number beyond the control file's C(custom_pinout)
        list fails with drusk-control's message.
    type: dict
  i2c_fast_mode:
    description:
      - Fast mode on (true) or off (false), by I2C bus number (1 for the first).
      - Buses not listed are left alone. A number beyond the control file's C(i2c_fast_mode)
        list fails with drusk-control's message.
    type: dict
  console:
    description:
      - The console port, such as C(serial) or C(ttyS0).
    type: str
  kernel_log_level:
    description:
      - The kernel log level.
    type: int
    choices: [0, 1, 2, 3, 4, 5, 6, 7]
  boot_message:
    description:
      - The boot-message flag, which says whether the boot loader's messages are shown.
      - Stored as text; true and false are stored as C(true) and C(false). Compared as text with
        what C(drusk-control get-boot-message) prints.
    type: raw
extends_documentation_fragment:
  - drusk.control.executable
attributes:
  check_mode:
    description: Reads the current values and reports what would change; runs no set command.
    support: full
  diff_mode:
    description: Returns the given settings' values before and after.
    support: full
seealso:
  - module: drusk.control.info
author:
  - drusk-control developers (@drusk-control)
"""

EXAMPLES = r"""
- name: Set up the boards
  drusk.control.settings:
    pinout: custom
    custom_ports:
      1: uart3
      3: pwm1
    i2c_fast_mode:
      2: true
    console: ttyS0
    kernel_log_level: 7
    boot_message: false
  register: setup

- name: Reboot the boards whose boot environment changed
  ansible.builtin.reboot:
  when: setup.reboot_required

- name: Restore a board from what drusk.control.info returned
  drusk.control.settings:
    pinout: "{{ backup.settings.pinout }}"
    custom_ports: "{{ backup.settings.custom_ports }}"
    i2c_fast_mode: "{{ backup.settings.i2c_fast_mode }}"
    console: "{{ backup.settings.console }}"
    kernel_log_level: "{{ backup.settings.kernel_log_level }}"
    boot_message: "{{ backup.settings.boot_message }}"
"""

RETURN = r"""
reboot_required:
  description:
    - Whether the boot environment file changed (or would change, in check mode), so that the
      board needs a reboot to use the new settings. The console, the kernel log level, the
      pin-out and I2C fast mode are in the boot environment; the custom ports (without a
      C(set-pinout custom)) and the boot message are not.
  returned: always
  type: bool
  sample: true
commands:
  description:
    - The set commands that ran (in check mode, that would run), in order, each as the words
      after the executable. C(--) stands before the values so that none is read as a flag.
  returned: always
  type: list
  elements: list
  sample: [["set-custom-port", "--", "3", "pwm1"], ["set-pinout", "--", "custom"]]
"""

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.parsing.convert_bool import boolean
from ansible.module_utils.six import integer_types, string_types
from ansible_collections.drusk.control.plugins.module_utils.drusk_control import (
    EXECUTABLE_ARGUMENT_SPEC,
    DruskControl,
    DruskControlError,
    command_words,
    parse_flag,
)


class SettingError(Exception):
    """A setting whose value the module cannot use."""


def number_key(key, option):
    """A port or bus number given as a dictionary key, in its decimal form."""
    if isinstance(key, bool) or not isinstance(key, integer_types + string_types):
        raise SettingError("%s: %r is not a number" % (option, key))
    text = str(key).strip()
    digits = text[1:] if text[:1] in ("+", "-") else text
    if not digits or any(digit not in "0123456789" for digit in digits):
        raise SettingError("%s: %r is not a number" % (option, key))
    return str(int(text))


def by_number(values, option, convert):
    """`values` with decimal keys, in ascending order of the number, each value converted."""
    result = {}
    for key, value in values.items():
        number = number_key(key, option)
        if number in result:
            raise SettingError("%s: number %s is given twice" % (option, number))
        result[number] = convert(value, "%s %s" % (option, number))
    return dict(sorted(result.items(), key=lambda item: int(item[0])))


def text_value(value, what):
    if not isinstance(value, string_types):
        raise SettingError("%s: %r is not a text" % (what, value))
    return value


def flag_value(value, what):
    try:
        return boolean(value, strict=True)
    except TypeError:
        raise SettingError("%s: %r is not true or false" % (what, value))


def pinout_value(value, what):
    if isinstance(value, integer_types) and not isinstance(value, bool):
        return str(value)
    return text_value(value, what)


def boot_message_value(value, what):
    if isinstance(value, bool):
        return "true" if value else "false"
    return text_value(value, what)


def desired_settings(params):
    """The settings that the task gives, in the forms that the get commands print."""
    desired = {}
    if params["pinout"] is not None:
        desired["pinout"] = pinout_value(params["pinout"], "pinout")
    if params["custom_ports"] is not None:
        desired["custom_ports"] = by_number(params["custom_ports"], "custom_ports", text_value)
    if params["i2c_fast_mode"] is not None:
        desired["i2c_fast_mode"] = by_number(params["i2c_fast_mode"], "i2c_fast_mode", flag_value)
    for name in ("console", "kernel_log_level"):
        if params[name] is not None:
            desired[name] = params[name]
    if params["boot_message"] is not None:
        desired["boot_message"] = boot_message_value(params["boot_message"], "boot_message")
    return desired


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


class Step:
    """One set command with its arguments; `boot` says whether it changes the boot environment
    file."""

    def __init__(self, command, args, boot):
        self.command = command
        self.args = args
        self.boot = boot


def changed_entries(current, desired):
    return [key for key, value in desired.items() if current[key] != value]


def plan(current, desired):
    """The set commands that bring `current` to `desired`, in the order they must run."""
    steps = []
    ports = changed_entries(current.get("custom_ports", {}), desired.get("custom_ports", {}))
    for port in ports:
        steps.append(Step("set-custom-port", [port, desired["custom_ports"][port]], False))
    buses = changed_entries(current.get("i2c_fast_mode", {}), desired.get("i2c_fast_mode", {}))
    for bus in buses:
        flag = "true" if desired["i2c_fast_mode"][bus] else "false"
        steps.append(Step("set-i2c-fast-mode", [bus, flag], True))
    if "pinout" in current:
        pinout = desired.get("pinout", current["pinout"])
        if pinout != current["pinout"] or (ports and pinout == "custom"):
            steps.append(Step("set-pinout", [pinout], True))
    for name, command, boot in (
        ("console", "set-console", True),
        ("kernel_log_level", "set-kernel-log-level", True),
        ("boot_message", "set-boot-message", False),
    ):
        if name in desired and desired[name] != current[name]:
            steps.append(Step(command, [str(desired[name])], boot))
    return steps


def run_module(module, tool):
    desired = desired_settings(module.params)
    current = current_settings(tool, desired)
    result = dict(changed=False, reboot_required=False, commands=[])
    if module._diff:
        before = dict((name, current[name]) for name in desired)
        result["diff"] = dict(before=before, after=desired)
    for step in plan(current, desired):
        if not module.check_mode:
            try:
                tool.set(step.command, *step.args)
            except DruskControlError as error:
                module.fail_json(msg=error.message, **dict(result, **error.result()))
        result["changed"] = True
        result["reboot_required"] = result["reboot_required"] or step.boot
        result["commands"].append(command_words(step.command, step.args))
    module.exit_json(**result)


def main():
    argument_spec = dict(
        pinout=dict(type="raw"),
        custom_ports=dict(type="dict"),
        i2c_fast_mode=dict(type="dict"),
        console=dict(type="str"),
        kernel_log_level=dict(type="int", choices=list(range(8))),
        boot_message=dict(type="raw"),
    )
    argument_spec.update(EXECUTABLE_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    tool = DruskControl(module)
    try:
        run_module(module, tool)
    except SettingError as error:
        module.fail_json(msg=str(error))
    except DruskControlError as error:
        module.fail_json(msg=error.message, **error.result())
    except ValueError as error:
        module.fail_json(msg=str(error))


if __name__ == "__main__":
    main()
