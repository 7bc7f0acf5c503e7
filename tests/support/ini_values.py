# SPDX-License-Identifier: MIT
"""Values of the profile files (QSettings' INI form) as the tests read and write them."""

SIMPLE_ESCAPES = {"a": 7, "b": 8, "f": 12, "n": 10, "r": 13, "t": 9, "v": 11, '"': 34, "\\": 92, "'": 39}
HEX = "0123456789abcdefABCDEF"


def unescape_ini(value):
    """Bytes of an INI value in the escaped form the profile uses: \\xH..., octal \\0..."""
    out, i = bytearray(), 0
    while i < len(value):
        c = value[i]
        if c != "\\":
            out.append(ord(c))
            i += 1
            continue
        e = value[i + 1]
        if e == "x":
            j = i + 2
            while j < len(value) and value[j] in HEX and j - (i + 2) < 4:
                j += 1
            out.append(int(value[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "01234567":
            j = i + 1
            while j < len(value) and value[j] in "01234567" and j - (i + 1) < 3:
                j += 1
            out.append(int(value[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out.append(SIMPLE_ESCAPES[e])
            i += 2
    return bytes(out)


def escape_bytes(data):
    """A byte array as "@ByteArray(...)" with every byte written as \\xHH."""
    return "@ByteArray(" + "".join("\\x%02x" % b for b in data) + ")"


def quoted_string(text):
    """A string value in double quotes, so that blanks, quotes, ";" and "," stay as they are."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def ini_value(profile_text, section, key):
    """The raw value of section/key in an INI text, or None."""
    current = None
    for line in profile_text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
        elif current == section and "=" in line and line.split("=", 1)[0].strip() == key:
            value = line.split("=", 1)[1].strip()
            if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
                value = value[1:-1]
            return value
    return None


def byte_array_value(profile_text, section, key):
    value = ini_value(profile_text, section, key)
    if value is None:
        return None
    assert value.startswith("@ByteArray(") and value.endswith(")"), value
    return unescape_ini(value[len("@ByteArray("):-1])
