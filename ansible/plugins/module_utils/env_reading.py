# The boot environment file as drusk-control reads it: an INI document of sections and keys, with
# the lines that each came from, so that the modules can name the line that stands in a set's way
# and tell what a set writes back.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

# White space as Unicode defines it, which drusk-control trims from lines, names and values.
UNICODE_SPACE = u"\t\n\x0b\x0c\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006" \
    u"\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000"
# The byte order marks that reading skips (as text decoded with surrogateescape).
BYTE_ORDER_MARKS = (u"\ufeff", u"\udcfe\udcff", u"\udcff\udcfe")
TRIPLE_QUOTE = '"""'
BACKQUOTE = "`"
COMMENT_MARKERS = "#;"
SEPARATORS = "=:"
DEFAULT = "DEFAULT"
NUMBERED_NAME = "-"


def trim(text):
    return text.strip(UNICODE_SPACE)


def find_any(text, characters, start=0):
    """The position of the first of `characters` in `text` from `start`, or -1."""
    for position in range(start, len(text)):
        if text[position] in characters:
            return position
    return -1


def comment_in(text):
    """The comment in `text`: from its first "#" or ";" on, or empty."""
    marker = find_any(text, COMMENT_MARKERS)
    return "" if marker < 0 else text[marker:]


def quoted_by(value, quote):
    """Whether `value` begins and ends with `quote` and holds no other: the pair that reading
    removes."""
    return len(value) >= 2 and value[0] == quote and value[-1] == quote \
        and value.find(quote, 1) == len(value) - 1


class Header:
    """A section header: the line it stands on, the section's name and its comment."""

    def __init__(self, number, name, comment):
        self.number = number
        self.name = name
        self.comment = comment


class Key:
    """A key as read: its name (a key named "-" gets the next "#N" of its section), the section
    it lies in, its value, its comment, and its first and last line. `line` is the line itself,
    for a value that an inline comment cut: the writer puts such a line back as it was."""

    def __init__(self, name, section, value, comment, lines, line):
        self.name = name
        self.section = section
        self.value = value
        self.comment = comment
        self.first, self.last = lines
        self.line = line
        self.numbered = False


class _Lines:
    """The text's lines, cut at each line feed, with their numbers counted from 1."""

    def __init__(self, text):
        self.lines = text.split("\n")
        if self.lines[-1] == "":
            self.lines.pop()
        self.number = 0

    def next(self):
        if self.number >= len(self.lines):
            return None
        self.number += 1
        return self.lines[self.number - 1]


class _Unreadable(Exception):
    """A line that drusk-control cannot read: it then reads nothing at all."""


def _split_key_line(text):
    """The name (untrimmed) and the text behind the separator of the key line `text`."""
    quote = next((q for q in (TRIPLE_QUOTE, '"', BACKQUOTE) if text.startswith(q)), "")
    search_from = 0
    if quote:
        name_end = text.find(quote, len(quote))
        if name_end < 0:
            raise _Unreadable()
        search_from = name_end + len(quote)
    separator = find_any(text, SEPARATORS, search_from)
    if separator < 0 or (not quote and separator == 0):
        raise _Unreadable()
    name = text[len(quote):name_end] if quote else text[:separator]
    return name, text[separator + 1:]


def _quoted_value(rest, quote, lines):
    """A value from `quote` to the last `quote` of the first line that holds one, and the comment
    behind it."""
    body = rest[len(quote):]
    close = body.rfind(quote)
    if close >= 0:
        return body[:close], ""
    value = [body]
    while True:
        line = lines.next()
        if line is None:
            raise _Unreadable()
        end = line.rfind(quote)
        if end >= 0:
            value.append(line[:end])
            return "\n".join(value), comment_in(line[end + len(quote):])
        value.append(line)


def _continued_value(first, lines):
    """A value ending in a backslash, continued by the lines after it, each trimmed."""
    value = first[:-1]
    while True:
        line = lines.next()
        if line is None or not trim(line):
            return value
        value += trim(line)
        if not value.endswith("\\"):
            return value
        value = value[:-1]


def _value(rest, lines):
    """The value behind the separator, its inline comment, and whether that comment cut it."""
    rest = rest.lstrip(UNICODE_SPACE)
    for quote in (TRIPLE_QUOTE, BACKQUOTE):
        if rest.startswith(quote):
            value, comment = _quoted_value(rest, quote, lines)
            return value, comment, False
    value = trim(rest)
    if value.endswith("\\"):
        return _continued_value(value, lines), "", False
    comment = comment_in(value)
    if comment:
        value = trim(value[:len(value) - len(comment)])
    if quoted_by(value, "'") or quoted_by(value, '"'):
        value = value[1:-1]
    return value, comment, bool(comment)


def read_entries(text):
    """The headers and keys of `text` in the order of the file, each key also when a later line
    gives its name again; None when drusk-control cannot read the file."""
    for mark in BYTE_ORDER_MARKS:
        if text.startswith(mark):
            text = text[len(mark):]
            break
    lines = _Lines(text)
    entries, pending, section, numbered = [], "", DEFAULT, 0
    try:
        while True:
            line = lines.next()
            if line is None:
                return entries
            first = lines.number
            stripped = line.lstrip(UNICODE_SPACE)
            if not stripped:
                continue
            if stripped[0] in COMMENT_MARKERS:
                pending += stripped + "\n"
            elif stripped[0] == "[":
                close = stripped.rfind("]")
                if close < 0:
                    raise _Unreadable()
                section, numbered = stripped[1:close], 0
                entries.append(Header(first, section, trim(pending + comment_in(stripped[close + 1:]))))
                pending = ""
            else:
                name, rest = _split_key_line(stripped)
                value, comment, cut = _value(rest, lines)
                key = Key(trim(name), section, value, trim(pending + comment),
                          (first, lines.number), stripped.rstrip("\r") if cut else None)
                if key.name == NUMBERED_NAME:
                    numbered += 1
                    key.name, key.numbered = "#%d" % numbered, True
                entries.append(key)
                pending = ""
    except _Unreadable:
        return None


class Document:
    """The sections in the order they were first met, the default one first, each with its keys
    in the order they were first met: a key given again keeps its place and takes the later
    value, comment and line; a header of a section met before continues it."""

    def __init__(self, entries):
        self.sections = [(DEFAULT, "", [])]
        index = {DEFAULT: 0}
        current = 0
        for entry in entries:
            if isinstance(entry, Header):
                if entry.name not in index:
                    index[entry.name] = len(self.sections)
                    self.sections.append((entry.name, "", []))
                current = index[entry.name]
                name, _comment, keys = self.sections[current]
                self.sections[current] = (name, entry.comment, keys)
                continue
            keys = self.sections[current][2]
            earlier = next((i for i, key in enumerate(keys) if key.name == entry.name), None)
            if earlier is None:
                keys.append(entry)
            else:
                keys[earlier] = _repeated(keys[earlier], entry)

    def set(self, name, value):
        """Gives key `name` of the default section `value`, as a set does: a key keeps its place
        and comment, a new one goes to the end without comment."""
        keys = self.sections[0][2]
        earlier = next((i for i, key in enumerate(keys) if key.name == name), None)
        if earlier is None:
            keys.append(Key(name, DEFAULT, value, "", (None, None), None))
        else:
            keys[earlier] = _replaced(keys[earlier], value=value, line=None)

    def default_keys(self):
        return dict((key.name, key) for key in self.sections[0][2])


def _replaced(key, **changes):
    copy = Key(key.name, key.section, key.value, key.comment, (key.first, key.last), key.line)
    copy.numbered = key.numbered
    for name, value in changes.items():
        setattr(copy, name, value)
    return copy


def _repeated(earlier, later):
    """The key that a later line of the same name leaves: the later value and comment, and the
    later line where both lines are numbered keys or neither is."""
    line = later.line if earlier.numbered == later.numbered else None
    return _replaced(earlier, value=later.value, comment=later.comment, line=line)


def expanded(value, keys):
    """`value` as drusk-control's get commands give it: each reference %(name)s to a key of the
    default section (`keys`, by name) replaced by that key's stored value, leftmost first, at most
    99 times; a reference to no key stops the expansion."""
    if "%" not in value:
        return value
    for _step in range(99):
        reference = _leftmost_reference(value)
        if reference is None or reference[2:-2] not in keys:
            break
        value = value.replace(reference, keys[reference[2:-2]].value)
    return value


def _leftmost_reference(value):
    """The leftmost "%(name)s" in `value`: a candidate fails only at the first ")" behind it."""
    start = value.find("%(")
    while start >= 0:
        close = value.find(")", start + 2)
        if close < 0:
            return None
        if close > start + 2 and value.startswith("s", close + 1):
            return value[start:close + 2]
        start = value.find("%(", close + 1)
    return None
