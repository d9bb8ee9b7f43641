#!/usr/bin/env python3
"""Exits 0 when the machine has a V4L2 video capture node, 1 when it has none."""

import fcntl
import glob
import os
import struct
import sys

# VIDIOC_QUERYCAP: read a 104-byte struct v4l2_capability.
QUERYCAP = 0x80685600
CAP_VIDEO_CAPTURE = 0x00000001
CAP_DEVICE_CAPS = 0x80000000


def is_capture_node(path):
    try:
        fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        caps = fcntl.ioctl(fd, QUERYCAP, bytearray(104))
    except OSError:
        return False
    finally:
        os.close(fd)
    capabilities, device_caps = struct.unpack_from("<II", caps, 84)
    own = device_caps if capabilities & CAP_DEVICE_CAPS else capabilities
    return bool(own & CAP_VIDEO_CAPTURE)


sys.exit(0 if any(is_capture_node(p) for p in sorted(glob.glob("/dev/video*"))) else 1)
