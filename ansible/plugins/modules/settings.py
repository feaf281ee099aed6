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
  - Compares what the board will boot with, the C(overlays) line of the boot environment file as
    the boot loader reads it, with what the settings imply. When C(pinout) or C(custom_ports) is
    given, its interface overlays must be those of the pin-out (the control file's pin-out, or the
    custom ports' interfaces for C(custom)); when C(i2c_fast_mode) is given, its I2C fast-mode
    tokens must be those of the control file's flags for buses 1 to 3. The line's words are
    compared as the boot script's loop takes them apart, at blanks and line feeds only, so a
    carriage return, tab or form feed inside the line makes a word that names no overlay. Where
    they are not (a run that stopped half-way, a hand edit), the module runs C(set-pinout) with
    the current pin-out, or C(set-i2c-fast-mode) with a given bus, again, and checks the line
    afterwards.
  - Before it changes anything, also in check mode, refuses what the real run would fail on, such
    as a pin-out that the board does not offer, and a console, custom port interface or overlays
    line that C(drusk-control) refuses to write because the boot loader would read it differently
    (a control character, C(#), C(;), a backquote, a backslash, white space at either end, a
    pair of quotes around it, or a reference of the form %(name)s to another variable).
  - Also refuses beforehand, naming the line to fix by hand, a set of C(console), C(loglevel) or
    the overlays line that would not reach the boot loader; C(drusk-control) sets only the line of
    its key above the first section header and adds no overlays line, so a deleted or
    commented-out overlays line, a line of the key in a later section, and a line inside another
    key's value that the boot loader reads afterwards are refused.
options:
  pinout:
    description:
      - The pin-out to activate, a number of the control file's C(pinout) list (1 for the
        first) or C(custom) for the interfaces of the custom ports.
      - Compared as text with what C(drusk-control get-pinout) prints, which is the text last
        given to C(set-pinout), so C(02) and C(2) differ.
      - A value that the board does not offer (see C(pinouts) of M(drusk.control.settings_info))
        fails the task before anything is changed.
    type: raw
  custom_ports:
    description:
      - The interface of each custom port group to change, by group number (1 for the first).
        An empty text leaves the group without an interface.
      - Groups not listed are left alone. A number beyond the control file's C(custom_pinout)
        list fails with drusk-control's message. Two keys of one number, such as C(1) and
        C("1"), fail the task.
    type: dict
  i2c_fast_mode:
    description:
      - Fast mode on or off (a boolean), by I2C bus number (1 for the first).
      - Buses not listed are left alone. A number beyond the control file's C(i2c_fast_mode)
        list fails with drusk-control's message. Two keys of one number fail the task.
    type: dict
  console:
    description:
      - The console port, such as C(serial) or C(ttyS0), as a text.
      - A value that YAML reads as a boolean (an unquoted C(yes), C(no), C(true), C(false), C(on)
        or C(off)) fails the task before anything is changed; quote such a name.
    type: raw
  kernel_log_level:
    description:
      - The kernel log level, a number from 0 to 7 (or its digits as a text). A boolean is
        refused.
    type: raw
  boot_message:
    description:
      - The boot-message flag, which says whether the boot loader's messages are shown.
      - Stored as C(true) or C(false); compared as text with what C(drusk-control
        get-boot-message) prints, so another stored form is replaced.
    type: bool
extends_documentation_fragment:
  - drusk.control.executable
attributes:
  check_mode:
    description:
      - Reads the current values and reports what would change; runs no set command.
      - Fails where the real run would fail before changing anything, and also where a set
        command could not write a file whose content it changes (a read-only file system, a file
        that the user may not write), with the message that C(drusk-control) gives for that file
        in the real run.
    support: full
  diff_mode:
    description:
      - Returns the given settings' values before and after, and, when the overlays line disagrees
        with the settings, its differing parts (C(overlays)) before and after.
    support: full
seealso:
  - module: drusk.control.settings_info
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

- name: Restore a board from what drusk.control.settings_info returned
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
    - Whether the board waits for a reboot to boot with what its boot environment file holds,
      that is, whether C(drusk-control) is listed in C(/run/reboot-required.pkgs), or (in check
      mode) the real run would change the bytes of the boot environment file.
    - Right before the first set command that writes the boot environment file, the module
      creates C(/run/reboot-required) and lists C(drusk-control) in
      C(/run/reboot-required.pkgs), as Debian's packages do, so that a run that is interrupted
      keeps the note; where the file's bytes are the same in the end, it takes back what it
      added. Both vanish at the next boot, so a later run still reports the reboot when the
      reboot task of the run that made the change never ran. Without C(/run) (an image being
      built) it reports whether this run changed the file.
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
from ansible_collections.drusk.control.plugins.module_utils.board_files import (
    BOOT_ENVIRONMENT,
    read_bytes,
    writes_boot_environment,
)
from ansible_collections.drusk.control.plugins.module_utils.drusk_control import (
    EXECUTABLE_ARGUMENT_SPEC,
    DruskControl,
    DruskControlError,
)
from ansible_collections.drusk.control.plugins.module_utils.forecast import foresee
from ansible_collections.drusk.control.plugins.module_utils.line_forecast import (
    LINE_COMMANDS,
    LineForecast,
)
from ansible_collections.drusk.control.plugins.module_utils.options import (
    SettingError,
    desired_settings,
)
from ansible_collections.drusk.control.plugins.module_utils.overlays import BootOverlays
from ansible_collections.drusk.control.plugins.module_utils.reboot_required import (
    RebootNote,
    listed,
)
from ansible_collections.drusk.control.plugins.module_utils.refusals import refuse
from ansible_collections.drusk.control.plugins.module_utils.settings_plan import (
    checked_parts,
    current_settings,
    plan,
)


def run_steps(tool, steps, result, note):
    """Runs the steps until one fails; gives its error, or None. The reboot is noted before the
    first step that writes the boot environment file."""
    for step in steps:
        if writes_boot_environment(step.command):
            note.mark()
        try:
            tool.set(step.command, *step.args)
        except DruskControlError as error:
            return error
        result["changed"] = True
        result["commands"].append(step.words())
    return None


def settle_reboot(note, before, result):
    """Keeps the note of a reboot where the boot environment file differs from `before`, takes it
    back where it does not, and says in `result` whether the board waits for a reboot."""
    changed = read_bytes(BOOT_ENVIRONMENT) != before
    if changed:
        note.mark()
        result["changed"] = True
    else:
        note.take_back()
    note.close()
    result["reboot_required"] = listed() or changed


def verify(module, tool, steps, result):
    """Fails when the overlays line still disagrees with the settings after the steps."""
    parts = sorted(set(LINE_COMMANDS[step.command] for step in steps
                       if step.command in LINE_COMMANDS))
    if not parts:
        return
    boot = BootOverlays(tool, parts)
    if boot.differs():
        module.fail_json(msg="the boot loader reads overlays=%r, whose %s still disagree with the "
                         "settings" % (boot.line, " and ".join(boot.differs())),
                         overlays=boot.report(), **result)


def diff(current, desired, boot, line_forecast):
    """The given settings before and after, with the parts of the overlays line that disagree
    with the settings."""
    before = dict((name, current[name]) for name in desired)
    after = dict(desired)
    differs = boot.differs()
    if differs:
        parts = line_forecast.parts(boot)
        before["overlays"] = dict((part, boot.seen(part)) for part in differs)
        after["overlays"] = dict((part, parts[part]) for part in differs)
    return dict(before=before, after=after)


def predict(module, steps, outcome, result):
    """Ends a run in check mode with what the steps would do, or where they would fail."""
    done = steps[:outcome.done]
    result.update(changed=bool(done) or outcome.boot_changed,
                  commands=[step.words() for step in done],
                  reboot_required=listed() or outcome.boot_changed)
    if outcome.failure:
        module.fail_json(msg=outcome.failure, **result)
    module.exit_json(**result)


def run_module(module, tool, result):
    desired = desired_settings(module.params)
    current = current_settings(tool, desired)
    boot = BootOverlays(tool, checked_parts(desired))
    steps = plan(current, desired, boot)
    line_forecast = LineForecast(tool, current, desired, boot, steps)
    refuse(steps, boot, line_forecast)
    if module._diff:
        result["diff"] = diff(current, desired, boot, line_forecast)
    if module.check_mode:
        predict(module, steps, foresee(steps, boot, line_forecast, current), result)
    before = read_bytes(BOOT_ENVIRONMENT)
    note = RebootNote()
    error = run_steps(tool, steps, result, note)
    settle_reboot(note, before, result)
    if error:
        module.fail_json(msg=error.message, **dict(result, **error.result()))
    verify(module, tool, steps, result)
    module.exit_json(**result)


def main():
    argument_spec = dict(
        pinout=dict(type="raw"),
        custom_ports=dict(type="dict"),
        i2c_fast_mode=dict(type="dict"),
        console=dict(type="raw"),
        kernel_log_level=dict(type="raw"),
        boot_message=dict(type="bool"),
    )
    argument_spec.update(EXECUTABLE_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    tool = DruskControl(module)
    result = dict(changed=False, reboot_required=listed(), commands=[])
    try:
        run_module(module, tool, result)
    except SettingError as error:
        module.fail_json(msg=str(error), **result)
    except DruskControlError as error:
        module.fail_json(msg=error.message, **dict(result, **error.result()))
    except ValueError as error:
        module.fail_json(msg=str(error), **result)


if __name__ == "__main__":
    main()
