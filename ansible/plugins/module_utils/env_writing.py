# The boot environment file as drusk-control writes it back after a set, so that check mode can
# tell whether a set would change its bytes.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.drusk.control.plugins.module_utils.env_reading import (
    BACKQUOTE,
    BYTE_ORDER_MARKS,
    COMMENT_MARKERS,
    NUMBERED_NAME,
    SEPARATORS,
    TRIPLE_QUOTE,
    Document,
    find_any,
    quoted_by,
    read_entries,
    trim,
)

PLAIN, DOUBLE_QUOTED, BACKQUOTED, TRIPLE_QUOTED, NUMBERED = range(5)
_QUOTES = {PLAIN: "", DOUBLE_QUOTED: '"', BACKQUOTED: BACKQUOTE, TRIPLE_QUOTED: TRIPLE_QUOTE}


def _edge_space(text):
    return trim(text) != text


def _comment_lines(comment):
    """Each line of `comment` as its marker, one blank and the rest of the line trimmed."""
    lines = []
    for line in comment.split("\n") if comment else []:
        marker = "#"
        if line and line[0] in COMMENT_MARKERS:
            marker, line = line[0], line[1:]
        lines.append(marker + " " + trim(line))
    return lines


def _quoted_reads_back(value, quote):
    """A quoted value ends at the last `quote` of the first line that holds one."""
    last_feed = value.rfind("\n")
    return last_feed < 0 or quote not in value[:last_feed]


def _value_reads_back(form, value):
    if form == PLAIN:
        return "\n" not in value and not _edge_space(value) and \
            not value.startswith(TRIPLE_QUOTE) and not value.startswith(BACKQUOTE) and \
            not value.endswith("\\") and find_any(value, COMMENT_MARKERS) < 0 and \
            not quoted_by(value, "'") and not quoted_by(value, '"')
    if form == DOUBLE_QUOTED:
        return find_any(value, '\n"#;') < 0
    return _quoted_reads_back(value, _QUOTES[form])


def _value_text(value):
    if find_any(value, "\n" + BACKQUOTE) >= 0:
        preferred = TRIPLE_QUOTED
    elif find_any(value, COMMENT_MARKERS) >= 0:
        preferred = BACKQUOTED
    else:
        preferred = DOUBLE_QUOTED if _edge_space(value) else PLAIN
    for form in (preferred, DOUBLE_QUOTED, BACKQUOTED, TRIPLE_QUOTED):
        if _value_reads_back(form, value):
            return _QUOTES[form] + value + _QUOTES[form]
    return None


def _name_reads_back(form, key, at_start, numbered_before):
    name = key.name
    if "\n" in name or _edge_space(name) or name == NUMBERED_NAME:
        return False
    if form == PLAIN:
        return bool(name) and name[0] not in '#;["`' and find_any(name, SEPARATORS) < 0 and \
            not (at_start and name.startswith(BYTE_ORDER_MARKS))
    if form == BACKQUOTED:
        return BACKQUOTE not in name
    if form == TRIPLE_QUOTED:
        return (name + TRIPLE_QUOTE).find(TRIPLE_QUOTE) == len(name)
    return key.numbered and name == "#%d" % (numbered_before + 1)


def _name_form(key, at_start, numbered_before):
    if key.numbered:
        preferred = NUMBERED
    elif find_any(key.name, '"=:') >= 0:
        preferred = BACKQUOTED
    else:
        preferred = TRIPLE_QUOTED if BACKQUOTE in key.name else PLAIN
    for form in (preferred, PLAIN, BACKQUOTED, TRIPLE_QUOTED):
        if _name_reads_back(form, key, at_start, numbered_before):
            return form
    return None


def _kept_line(key, lines, numbered_before):
    """The lines of a key whose value an inline comment cut, as it was read, or None where that
    line would not read back as the key: its comment but the inline one, and the line."""
    if not key.line:
        return None
    above = _comment_lines(key.comment[:key.comment.rfind("\n")] if "\n" in key.comment else "")
    at_start = not lines and not above
    if at_start and key.line.startswith(BYTE_ORDER_MARKS):
        return None
    if key.numbered and key.name != "#%d" % (numbered_before + 1):
        return None
    return above + [key.line]


def _key_lines(keys, lines):
    """Appends the lines of `keys` to `lines`; False where a key cannot be written."""
    numbered = 0
    for key in keys:
        written = _kept_line(key, lines, numbered)
        form = NUMBERED if key.numbered else PLAIN
        if written is None:
            comment = _comment_lines(key.comment)
            form = _name_form(key, not lines and not comment, numbered)
            value = _value_text(key.value)
            if form is None or value is None:
                return False
            name = NUMBERED_NAME if form == NUMBERED else _QUOTES[form] + key.name + _QUOTES[form]
            written = comment + [name + "=" + value]
        lines.extend(written)
        if form == NUMBERED:
            numbered += 1
    return True


def written_text(document):
    """The text that drusk-control writes for `document`, or None where it cannot write it."""
    lines = []
    for index, (name, comment, keys) in enumerate(document.sections):
        lines.extend(_comment_lines(comment))
        if index == 0 and not keys:
            continue
        if index > 0:
            lines.append("[" + name + "]")
        if not _key_lines(keys, lines):
            return None
        if index + 1 < len(document.sections):
            lines.append("")
    return "".join(line + "\n" for line in lines)


def text_after_sets(text, values):
    """The text that drusk-control writes when it sets the keys of `values` (name to value) in
    the default section of `text`, or None where it reads or writes no such text."""
    entries = read_entries(text)
    if entries is None:
        return None
    document = Document(entries)
    for name, value in values.items():
        document.set(name, value)
    return written_text(document)
