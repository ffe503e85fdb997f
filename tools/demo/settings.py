"""Writes the demo's ip.dat: the settings that point the program at the simulated console.

    settings.py PATH

The file holds 128-byte records, each value at its start: a text as its byte length (16 bits,
little-endian) and its bytes, the Windows-version choice as a 16-bit integer. Records 1 to 4
are the console's address, 5 the user name; 6 (a password kept by earlier versions) stays
empty, as the password lives in the credential store; 7 and 8 (skin and colour) stay empty for
the defaults; 9 = 0 places the remote as for "Windows 9x/Me/2k".
"""

import struct
import sys

RECORD = 128
VALUES = {1: "127", 2: "0", 3: "0", 4: "2", 5: "xbox", 6: "", 9: 0}


def records(values):
    data = bytearray(RECORD * max(values))
    for number, value in values.items():
        if isinstance(value, int):
            payload = struct.pack("<h", value)
        else:
            text = value.encode("cp1252")
            payload = struct.pack("<h", len(text)) + text
        start = (number - 1) * RECORD
        data[start:start + len(payload)] = payload
    return bytes(data)


if __name__ == "__main__":
    with open(sys.argv[1], "xb") as out:
        out.write(records(VALUES))
