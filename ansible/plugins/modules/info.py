#!/usr/bin/python
# Reads a board's whole drusk-control configuration.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: info
short_description: Read a board's whole drusk-control configuration
version_added: 0.1.0
description:
  - Returns every setting that C(drusk-control) reads and changes, as its get commands print it,
    and the pin-outs that the board's control file offers. Changes nothing.
  - The custom ports and the I2C buses are read one number after the other, from 1, until
    drusk-control says that the number is not available.
  - The returned C(settings) have the names and forms of the options of M(drusk.control.settings),
    so they can be kept as a backup and given back to that module to restore the board.
extends_documentation_fragment:
  - drusk.control.executable
attributes:
  check_mode:
    description: Reads only, so it runs the same in check mode.
    support: full
  diff_mode:
    description: Changes nothing, so there is nothing to show.
    support: none
seealso:
  - module: drusk.control.settings
author:
  - drusk-control developers (@drusk-control)
"""

EXAMPLES = r"""
- name: Read the board's configuration
  drusk.control.info:
  register: board

- name: Keep it on the controller, one file per board
  ansible.builtin.copy:
    content: "{{ board.settings | to_nice_yaml }}"
    dest: "backup/{{ inventory_hostname }}.yml"
  delegate_to: localhost

- name: Show the pin-outs the board offers
  ansible.builtin.debug:
    var: board.pinouts
"""

RETURN = r"""
settings:
  description: The board's settings, in the forms that M(drusk.control.settings) takes.
  returned: success
  type: dict
  contains:
    pinout:
      description: The pin-out as last set, as C(drusk-control get-pinout) prints it.
      type: str
      sample: "1"
    custom_ports:
      description: The interface of every custom port group, by group number from 1; an empty
        text for a group without an interface.
      type: dict
      sample: {"1": "uart3", "2": "spi1", "3": ""}
    i2c_fast_mode:
      description: Whether fast mode is on, for every I2C bus, by bus number from 1.
      type: dict
      sample: {"1": true, "2": false, "3": false}
    console:
      description: The console port.
      type: str
      sample: serial
    kernel_log_level:
      description: The kernel log level, 0 to 7.
      type: int
      sample: 4
    boot_message:
      description: The boot-message flag as stored.
      type: str
      sample: "false"
pinouts:
  description:
    - The values that C(drusk-control set-pinout) offers (the pin-out numbers of the control file
      and C(custom)), each with the overlays it selects, as drusk-control's completion shows
      them (a tab or line break inside an overlay text shows as a blank).
  returned: success
  type: dict
  sample: {"1": "uart3 spi1", "2": "uart3 i2c2 pwm1", "custom": "uart3 spi1"}
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.drusk.control.plugins.module_utils.drusk_control import (
    BUS_UNREACHABLE,
    EXECUTABLE_ARGUMENT_SPEC,
    PORT_UNREACHABLE,
    DruskControl,
    DruskControlError,
    is_out_of_range,
    parse_flag,
)


def numbered_list(tool, command, unreachable, convert):
    """What `command` prints for 1, 2, ... until the number is past the end of its list."""
    values = {}
    while True:
        number = str(len(values) + 1)
        try:
            values[number] = convert(tool.get(command, number))
        except DruskControlError as error:
            if is_out_of_range(error, command, unreachable):
                return values
            raise


def read_settings(tool):
    """Every setting, as the get commands print it."""
    return dict(
        pinout=tool.get("get-pinout"),
        custom_ports=numbered_list(tool, "get-custom-port", PORT_UNREACHABLE, str),
        i2c_fast_mode=numbered_list(tool, "get-i2c-fast-mode", BUS_UNREACHABLE, parse_flag),
        console=tool.get("get-console"),
        kernel_log_level=int(tool.get("get-kernel-log-level")),
        boot_message=tool.get("get-boot-message"),
    )


def offered_pinouts(tool):
    """The candidates that the completion offers for set-pinout, "value<TAB>overlays" lines,
    without a directive line such as ":4" that a completion protocol may add."""
    pinouts = {}
    for line in tool.run(["__complete", "set-pinout", ""]).splitlines():
        if line and not line.startswith(":"):
            value, _tab, overlays = line.partition("\t")
            pinouts[value] = overlays
    return pinouts


def main():
    module = AnsibleModule(argument_spec=dict(EXECUTABLE_ARGUMENT_SPEC), supports_check_mode=True)
    tool = DruskControl(module)
    try:
        module.exit_json(changed=False, settings=read_settings(tool), pinouts=offered_pinouts(tool))
    except DruskControlError as error:
        module.fail_json(msg=error.message, **error.result())
    except ValueError as error:
        module.fail_json(msg=str(error))


if __name__ == "__main__":
    main()
