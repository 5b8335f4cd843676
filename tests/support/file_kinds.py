"""The kinds of source and target a file function meets, for tests that
call the exports in this process (rexx_call.py): a source given as a
regular file, a pipe written at once or a few bytes per write, a FIFO, a
socket or the standard input; a target that is a new file, an existing
one, a pipe, the null device, the standard output appended to a file, or
a terminal (a pseudo-terminal in raw mode).  Each kind is a context
manager that yields the name to pass and, for a target, what it holds
afterwards."""
import contextlib
import os
import pty
import random
import signal
import socket
import threading
import time
import tty

import fifo_drain

SOURCES = ["file", "pipe", "pipe, 16 bytes per write", "FIFO", "socket", "standard input"]
TARGETS = ["new file", "existing file", "pipe", "/dev/null", "appended standard output",
           "terminal"]

# What an existing target holds before the call.
BEFORE = b"keep me"


def feed(w, data, pieces=0, pause=0.0):
    """Writes `data` into the pipe or socket `w` in pieces of `pieces`
    bytes (all at once when 0), then closes it; a reader that stops early
    ends it.  With a `pause` after each write the pieces vary from 1 to
    `pieces` bytes: a slow writer."""
    rng = random.Random(len(data))
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM})  # a test's timer
    try:
        at = 0
        while at < len(data):
            n = (rng.randint(1, pieces) if pause else pieces) or len(data)
            os.write(w, data[at:at + n])
            at += n
            if pause:
                time.sleep(pause)
    except (BrokenPipeError, ConnectionResetError):
        pass
    finally:
        os.close(w)


@contextlib.contextmanager
def fed(ours, theirs, data, pieces=0):
    """A thread writes `data` into descriptor `ours` while the block runs;
    `theirs`, the reading end, is closed after it, so that a writer that
    the reader left is let go."""
    writer = threading.Thread(target=feed, args=(ours, data, pieces))
    writer.start()
    try:
        yield
    finally:
        os.close(theirs)
        writer.join()


@contextlib.contextmanager
def in_place_of(fd, other):
    """Descriptor `fd` (a standard stream) reaches what `other` does for a
    while."""
    saved = os.dup(fd)
    os.dup2(other, fd)
    try:
        yield
    finally:
        os.dup2(saved, fd)
        os.close(saved)


@contextlib.contextmanager
def source(kind, data, folder):
    """The name of a source of `kind` that gives `data`."""
    if kind == "file":
        name = os.path.join(folder, "source.gz")
        with open(name, "wb") as f:
            f.write(data)
        yield name
    elif kind in ("pipe", "pipe, 16 bytes per write", "standard input"):
        r, w = os.pipe()
        with fed(w, r, data, 16 if kind.endswith("write") else 0):
            if kind == "standard input":
                with in_place_of(0, r):
                    yield "/dev/stdin"
            else:
                yield "/dev/fd/%d" % r
    elif kind == "FIFO":
        name = os.path.join(folder, "source.fifo")
        if os.path.exists(name):
            os.unlink(name)
        os.mkfifo(name)

        def write():
            try:
                with open(name, "wb") as f:
                    f.write(data)
            except BrokenPipeError:
                pass
        writer = threading.Thread(target=write)
        writer.start()
        try:
            yield name
        finally:
            # A writer still waiting for a reader is let go.
            os.close(os.open(name, os.O_RDONLY | os.O_NONBLOCK))
            writer.join()
            os.unlink(name)
    elif kind == "socket":
        ours, theirs = (end.detach() for end in socket.socketpair())
        with fed(ours, theirs, data):
            yield "/dev/fd/%d" % theirs
    else:
        raise ValueError(kind)


class Target:
    """A target's name, and after the call `got`: the bytes it holds or
    received (None for a file that is not there, or the null device)."""

    def __init__(self, name):
        self.name = name
        self.got = None


@contextlib.contextmanager
def drained(t, fd):
    """Collects what comes through `fd` into t.got while the block runs."""
    os.set_blocking(fd, False)
    done, got = threading.Event(), []
    drainer = threading.Thread(target=lambda: got.append(fifo_drain.drain(fd, done)))
    drainer.start()
    try:
        yield t
    finally:
        done.set()
        drainer.join()
        t.got = got[0]


@contextlib.contextmanager
def target(kind, folder):
    """A target of `kind`; an existing file and the appended output hold
    BEFORE first."""
    name = os.path.join(folder, "target")
    if kind in ("new file", "existing file", "appended standard output") and \
            os.path.exists(name):
        os.unlink(name)
    if kind in ("new file", "existing file"):
        if kind == "existing file":
            with open(name, "wb") as f:
                f.write(BEFORE)
        t = Target(name)
        yield t
        if os.path.exists(name):
            with open(name, "rb") as f:
                t.got = f.read()
    elif kind == "pipe":
        r, w = os.pipe()
        try:
            with drained(Target("/dev/fd/%d" % w), r) as t:
                yield t
                os.close(w)
                w = -1
        finally:
            if w >= 0:
                os.close(w)
            os.close(r)
    elif kind == "/dev/null":
        yield Target("/dev/null")
    elif kind == "appended standard output":
        with open(name, "wb") as f:
            f.write(BEFORE)
        fd = os.open(name, os.O_WRONLY | os.O_APPEND)
        try:
            with in_place_of(1, fd):
                t = Target("/dev/stdout")
                yield t
        finally:
            os.close(fd)
        with open(name, "rb") as f:
            t.got = f.read()
    elif kind == "terminal":
        master, slave = pty.openpty()
        try:
            tty.setraw(slave)  # bytes pass as they are
            with drained(Target(os.ttyname(slave)), master) as t:
                yield t
        finally:
            os.close(slave)
            os.close(master)
    else:
        raise ValueError(kind)


def holds(kind, got, written):
    """What a target of `kind` must hold when the call wrote `written` to
    it (None: the call left it as it was)."""
    if kind == "/dev/null":
        return None
    if kind == "new file":
        return written
    if kind == "existing file":
        return BEFORE if written is None else written
    if kind == "appended standard output":
        return BEFORE + (written or b"")
    return written or b""
