# The options of drusk.control.settings in the forms that drusk-control's get commands print.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.module_utils.parsing.convert_bool import boolean
from ansible.module_utils.six import integer_types, string_types

# The options that hold a value for each port or bus number.
NUMBERED = ("custom_ports", "i2c_fast_mode")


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
    """`values` with decimal keys, in ascending order of the number, each value converted. Two keys
    of one number, such as 1 and "1", are refused, since only one of them could be meant."""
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


def console_value(value, what):
    """A console's name, a text. YAML reads yes, no, true, false, on and off as booleans, whose
    text (True) names no console: the playbook must quote such a name."""
    if isinstance(value, bool):
        raise SettingError('%s: %r is a boolean, not the name of a console (YAML reads yes, no, '
                           'true, false, on and off so): put the name in quotes, such as %s: "yes"'
                           % (what, value, what))
    return text_value(value, what)


def flag_value(value, what):
    """An Ansible boolean (true, "yes", "false", 0, ...), as True or False."""
    try:
        return boolean(value, strict=True)
    except TypeError:
        raise SettingError("%s: %r is not true or false" % (what, value))


def flag_text(flag):
    """A flag in the form that drusk-control stores and prints."""
    return "true" if flag else "false"


def pinout_value(value, what):
    if isinstance(value, integer_types) and not isinstance(value, bool):
        return str(value)
    return text_value(value, what)


def level_value(value, what):
    """A kernel log level 0 to 7, given as a number or as its decimal digits; not a boolean."""
    if isinstance(value, string_types) and value and all(digit in "0123456789" for digit in value):
        value = int(value)
    if isinstance(value, bool) or not isinstance(value, integer_types) or not 0 <= value <= 7:
        raise SettingError("%s: %r is not a level from 0 to 7" % (what, value))
    return value


def desired_settings(params):
    """The settings that the task gives, in the forms that the get commands print, except that the
    I2C fast-mode flags are booleans. `boot_message` is a boolean already."""
    converters = dict(
        pinout=pinout_value,
        custom_ports=lambda values, what: by_number(values, what, text_value),
        i2c_fast_mode=lambda values, what: by_number(values, what, flag_value),
        console=console_value,
        kernel_log_level=level_value,
        boot_message=lambda flag, what: flag_text(flag),
    )
    return dict(
        (name, convert(params[name], name))
        for name, convert in converters.items()
        if params.get(name) is not None
    )
