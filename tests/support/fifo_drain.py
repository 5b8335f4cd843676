"""Reading a FIFO that a call under test writes, without ever blocking: the
reading end is opened at once, and read until the call is over."""
import os
import threading
import time


def open_reading_end(fifo):
    """The FIFO's reading end, opened without waiting for a writer."""
    return os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)


def drain(fd, done):
    """Reads `fd` (non-blocking) until `done` is set and nothing is left;
    the bytes read."""
    chunks = []
    while True:
        finished = done.is_set()
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            chunk = None
        if chunk:
            chunks.append(chunk)
        elif finished:
            return b"".join(chunks)
        else:
            time.sleep(0.001)


def drained_while(fd, call):
    """The result of `call()` and what came through `fd` while it ran."""
    done, got = threading.Event(), []
    drainer = threading.Thread(target=lambda: got.append(drain(fd, done)))
    drainer.start()
    try:
        result = call()
    finally:
        done.set()
        drainer.join()
    return result, got[0]
