"""Test data and a failure counter shared by kovalt's interop tests."""

import random
import sys


def sample_data():
    """Data sets with 0D 0A 1A and 00 bytes: empty, tiny, text, random."""
    text = b"".join(b"line %d\r\n\x1a\x00 the quick brown fox\n" % i
                    for i in range(20000))
    return {
        "empty": b"",
        "tiny": b"\r\n\x1a\x00",
        "text": text,
        "random": random.Random(300000).randbytes(300000),
    }


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, ok, what):
        if not ok:
            self.failures += 1
            print("FAILED:", what)

    def finish(self):
        if self.failures:
            print(self.failures, "check(s) failed")
            sys.exit(1)
        print("all checks passed")
