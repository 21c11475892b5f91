"""Prints every frame python-can's LogReader reads from a log, one a line:
time id ext rtr rx dlc data, the time with nine decimals."""

import sys

import can

for msg in can.LogReader(sys.argv[1]):
    data = "" if msg.is_remote_frame else bytes(msg.data).hex().upper()
    print(f"{msg.timestamp:.9f} {msg.arbitration_id:X} {int(msg.is_extended_id)} {int(msg.is_remote_frame)} "
          f"{int(msg.is_rx)} {msg.dlc} {data}")
