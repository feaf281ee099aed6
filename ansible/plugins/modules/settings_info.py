#!/usr/bin/python
# Reads a board's whole drusk-control configuration.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: settings_info
short_description: Read a board's whole drusk-control configuration
version_added: 1.0.0
description:
  - Returns every setting that C(drusk-control) reads and changes, as its get commands print it,
    the pin-outs that the board's control file offers, whether the overlays line that the board
    will boot with agrees with the settings, and whether the board waits for a reboot. Changes
    nothing.
  - Named C(drusk.control.info) before version 1.0.0; that name still leads here.
  - The custom ports and the I2C buses are those that C(drusk-control)'s completion offers, each
    read with its get command.
  - The returned C(settings) have the names and forms of the options of
    M(drusk.control.settings), so they can be kept as a backup and given back to that module to
    restore the board.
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
  drusk.control.settings_info:
  register: board

- name: Keep it on the controller, one file per board
  ansible.builtin.copy:
    content: "{{ board.settings | to_nice_yaml }}"
    dest: "backup/{{ inventory_hostname }}.yml"
    mode: "0644"
  delegate_to: localhost

- name: Show the boards whose overlays line disagrees with their settings
  ansible.builtin.debug:
    var: board.overlays
  when: not board.in_sync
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
      description:
        - The boot-message flag, a boolean when the stored text is one as Ansible reads booleans
          (C(true), C(false), C(yes), ...).
        - Any other stored text is returned as it stands, which M(drusk.control.settings) refuses
          to take back.
      type: raw
      sample: false
pinouts:
  description:
    - The values that C(drusk-control set-pinout) offers (the pin-out numbers of the control file
      and C(custom)), each with the overlays it selects, as drusk-control's completion shows
      them (a tab or line break inside an overlay text shows as a blank).
  returned: success
  type: dict
  sample: {"1": "uart3 spi1", "2": "uart3 i2c2 pwm1", "3": "uart1 uart2 uart3", "custom": "uart3 spi1"}
in_sync:
  description:
    - Whether the overlays line of the boot environment file, as the boot loader reads it, holds
      the interface overlays of the pin-out (for C(custom), the custom ports' interfaces) and the
      I2C fast-mode tokens of the control file's flags for buses 1 to 3. Its words count as the
      boot script's loop takes them apart, at blanks and line feeds only, so a carriage return,
      tab or form feed inside the line makes a word that names no overlay. See C(overlays) for
      what differs. M(drusk.control.settings) with the C(settings) brings it into line, or says
      which line of the file to fix by hand.
  returned: success
  type: bool
  sample: true
overlays:
  description: The overlays line as the boot loader reads it, and its parts beside what the
    settings imply.
  returned: success
  type: dict
  contains:
    line:
      description: The value of the boot loader's C(overlays) variable; null when it has none.
      type: str
      sample: 1368GHz profile-ver1 uart3 spi1 i2c1-fast-mode
    differs:
      description: The parts that disagree, C(interfaces) and C(i2c_fast_mode).
      type: list
      elements: str
      sample: []
    interfaces:
      description: The interface overlays in the line, each word that is no frequency, profile or
        I2C fast-mode token, and those of the pin-out (null when the board offers no pin-out of
        that name).
      type: dict
      sample: {"line": ["uart3", "spi1"], "expected": ["uart3", "spi1"]}
    i2c_fast_mode:
      description: The fast-mode tokens in the line and the control file's flags, by bus.
      type: dict
      sample: {"line": {"1": true, "2": false, "3": false}, "expected": {"1": true, "2": false, "3": false}}
reboot_required:
  description: Whether the board waits for a reboot after a change of its boot environment file,
    that is, whether C(drusk-control) is listed in C(/run/reboot-required.pkgs).
  returned: success
  type: bool
  sample: false
"""

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.parsing.convert_bool import boolean
from ansible_collections.drusk.control.plugins.module_utils.board_lists import (
    custom_ports,
    i2c_fast_mode,
)
from ansible_collections.drusk.control.plugins.module_utils.drusk_control import (
    EXECUTABLE_ARGUMENT_SPEC,
    DruskControl,
    DruskControlError,
)
from ansible_collections.drusk.control.plugins.module_utils.overlays import PARTS, BootOverlays
from ansible_collections.drusk.control.plugins.module_utils.reboot_required import listed


def stored_flag(text):
    """`text` as a boolean where Ansible reads one in it, else unchanged."""
    try:
        return boolean(text, strict=True)
    except TypeError:
        return text


def read_settings(tool):
    """Every setting, as the get commands print it; the boot message as a boolean where it is
    one."""
    return dict(
        pinout=tool.get("get-pinout"),
        custom_ports=custom_ports(tool),
        i2c_fast_mode=i2c_fast_mode(tool),
        console=tool.get("get-console"),
        kernel_log_level=int(tool.get("get-kernel-log-level")),
        boot_message=stored_flag(tool.get("get-boot-message")),
    )


def main():
    module = AnsibleModule(argument_spec=dict(EXECUTABLE_ARGUMENT_SPEC), supports_check_mode=True)
    tool = DruskControl(module)
    try:
        settings = read_settings(tool)
        boot = BootOverlays(tool, PARTS)
        module.exit_json(changed=False, settings=settings, pinouts=boot.pinouts,
                         in_sync=not boot.differs(), overlays=boot.report(),
                         reboot_required=listed())
    except DruskControlError as error:
        module.fail_json(msg=error.message, **error.result())
    except ValueError as error:
        module.fail_json(msg=str(error))


if __name__ == "__main__":
    main()
