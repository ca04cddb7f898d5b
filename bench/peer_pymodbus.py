#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A peer for the read benchmark: pymodbus's serial client reads holding register 0x000A of
station 1 `count` times in one process, as the tool's 读取 does, and prints each read's time.

Usage: peer_pymodbus.py DEVICE RATE COUNT
Prints "figure read.RATE.pymodbus.read_ms MS ms" once a read, "failed N" at the end."""
import sys
import time

from pymodbus.client import ModbusSerialClient


def main():
    device, rate, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    client = ModbusSerialClient(port=device, baudrate=rate, parity="N", stopbits=1,
                                bytesize=8, timeout=1)
    if not client.connect():
        print("failed %d" % count)
        return 1
    failed = 0
    for _ in range(count):
        time.sleep(0.02)
        start = time.monotonic()
        reply = client.read_holding_registers(10, 1, slave=1)
        ms = (time.monotonic() - start) * 1000
        if reply.isError():
            failed += 1
        else:
            print("figure read.%d.pymodbus.read_ms %.2f ms" % (rate, ms))
    client.close()
    print("failed %d" % failed)
    return 0 if failed < count else 1


if __name__ == "__main__":
    sys.exit(main())
