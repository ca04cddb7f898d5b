#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A module on a pseudo-terminal that misbehaves in ways kt26sim does not.

Prints "fakemodule ready: DEVICE" and answers requests to station 1 for function 03 with
register value 0x0102 (258) for every register, so the temperature reads 25.8, while its
auto-send frames say 25.3; following one behaviour:

  other-station     answers as station 2 (a good frame with its own CRC)
  other-then-right  station 2's answer, then at once the right one
  vanish            the first reply's first 3 bytes, then the terminal closes
  autosend-first    an auto-send frame (temperature) right before each reply, in one write
  echo-other        a write's echo with another value
  good              answers as it should

Every request it takes is logged to standard error as "rx XX XX ...".
"""
import os
import pty
import select
import sys
import time
import tty


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def frame(body):
    return bytes(body) + crc16(body)


AUTOSEND = frame([1, 3, 2, 0x00, 0xFD])


def answers(request, mode):
    """The bytes to write for one request, as (delay_s, bytes) pieces, or None to close."""
    station, function = request[0], request[1]
    if station != 1:
        return []
    if function in (3, 4):
        reply = frame([1, function, 2, 0x01, 0x02])
    elif function == 6:
        reply = request
        if mode == "echo-other":
            reply = frame(list(request[:4]) + [request[4] ^ 0x01, request[5]])
    else:
        return []
    other = frame([2] + list(reply[1:-2]))
    if mode == "other-station":
        return [(0, other)]
    if mode == "other-then-right":
        return [(0, other + reply)]
    if mode == "vanish":
        return [(0, reply[:3]), (0.05, None)]
    if mode == "autosend-first":
        return [(0, AUTOSEND + reply)]
    return [(0, reply)]


def main():
    mode = sys.argv[1]
    master, slave = pty.openpty()
    tty.setraw(slave)
    print("fakemodule ready: " + os.ttyname(slave), flush=True)
    pending = b""
    while True:
        ready, _, _ = select.select([master], [], [], 30)
        if not ready:
            return
        try:
            pending += os.read(master, 4096)
        except OSError:
            return
        # Requests are 8 bytes: read, write.
        while len(pending) >= 8:
            request, pending = pending[:8], pending[8:]
            sys.stderr.write("rx " + " ".join("%02X" % b for b in request) + "\n")
            sys.stderr.flush()
            if crc16(request[:6]) != request[6:]:
                continue
            for delay, data in answers(request, mode):
                time.sleep(delay)
                if data is None:
                    os.close(master)
                    os.close(slave)
                    return
                os.write(master, data)


if __name__ == "__main__":
    main()
