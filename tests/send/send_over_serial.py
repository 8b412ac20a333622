#!/usr/bin/env python3
"""The send mode against receivers on pseudo-terminal pairs.

The converter opens the terminal side of a pair as its serial port; this
script sits on the other side as the interpreter: lrzsz's rx for XMODEM (in
checksum and in CRC mode, straight or through a relay that damages the line
once), a console of its own that echoes and prompts as an interpreter does
for AUTOSAVE (and one that answers with an error), a receiver that cancels
halfway, and a port where nothing answers. Each case checks the exit status,
the one line on standard error and that the program file stayed as it was.

Usage: send_over_serial.py CLI FIXTURES [WINE]
With WINE, the Windows converter runs under it and reaches each terminal as
\\\\.\\COM12, mapped in the dosdevices of the prefix $WINEPREFIX.
"""

import fcntl
import grp
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty

CLI = os.path.abspath(sys.argv[1])
FIXTURES = sys.argv[2]
WINE = sys.argv[3] if len(sys.argv) > 3 else None
PREFIX = os.environ.get("WINEPREFIX") if WINE else None
PROGRAM = "".join(
    f"{10 * n} PRINT \"line {n} of the program\"\r\n" for n in range(1, 31)
).encode() + b"CSUB blink\r\n  00000000 27BDFFF8\r\nEND CSUB\r\n"
failures = []


def fail(case, why):
    failures.append(f"{case}: {why}")
    print(f"FAILED: {case}: {why}", file=sys.stderr)


class Pair:
    """A pseudo-terminal pair: the converter's port, and this side of it."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)
        self.holder = None
        if WINE:
            self.hold()

    def hold(self):
        """Makes the terminal a session's own: the Wine server, a session
        leader, would take it for its controlling terminal when it opens
        the port, and on its hangup dump its objects all over the log."""
        self.holder = subprocess.Popen(["setsid", "--ctty", "sleep", "600"], stdin=self.slave)
        for _ in range(600):
            with open(f"/proc/{self.holder.pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[4] != "0":
                    return
            time.sleep(0.01)

    def port(self):
        if not WINE:
            return self.device
        link = os.path.join(PREFIX, "dosdevices", "com12")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(self.device, link)
        return "\\\\.\\COM12"

    def close(self):
        if self.holder:
            self.holder.kill()
            self.holder.wait()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass  # a case that took the port away closed it


def write_all(fd, data):
    """A terminal may take part of a write when its buffer is full."""
    while data:
        data = data[os.write(fd, data):]


def read_some(fd, seconds=30.0):
    ready, _, _ = select.select([fd], [], [], seconds)
    return os.read(fd, 4096) if ready else b""


def await_command(fd, command, board=None):
    """The interpreter's console up to `command`: a prompt after Ctrl-C and
    after each other line; true once the converter typed the command.
    `board` may be "resetting" (it resets as the port opens, losing what
    comes for a moment, then greets) or "deaf" (it takes a moment after
    Ctrl-C, losing what comes meanwhile, before its prompt)."""
    line = b""
    first = True
    while True:
        got = read_some(fd)
        if not got:
            return False
        if first and board == "resetting":
            first = False
            time.sleep(0.3)
            drain(fd)
            write_all(fd, b"\r\nBASIC interpreter 1.0\r\n> ")
            continue
        for byte in got:
            if byte == 0x03:
                if board == "deaf":
                    time.sleep(0.2)
                    drain(fd)
                write_all(fd, b"\r\n> ")
                line = b""
                break
            if byte == 0x0D:
                if line == command:
                    return True
                write_all(fd, b"\r\n> ")
                line = b""
            else:
                line += bytes([byte])


def keep_prompt(fd, done):
    """The console after a transfer: Ctrl-C has its prompt, until `done`."""
    while not done.is_set():
        if select.select([fd], [], [], 0.05)[0] and b"\x03" in os.read(fd, 4096):
            write_all(fd, b"\r\n> ")


def drain(fd):
    """Drops what has come, as a board that is not listening."""
    while select.select([fd], [], [], 0)[0]:
        os.read(fd, 4096)


def interruptible():
    """For a converter that the test interrupts: a shell without job control
    may have left SIGINT ignored, which the converter keeps."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def converter(arguments, folder, prefix=(), cli=CLI):
    """The converter in the folder, which holds prog.bas."""
    command = list(prefix) + ([WINE] if WINE else []) + [cli] + arguments
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                          cwd=folder)
    return done.returncode, done.stderr.decode("utf-8", "replace").replace("\r", "")


def check(case, status, err, want_status, want_line, program, before):
    lines = err.splitlines()
    if status != want_status:
        fail(case, f"exit status {status}, not {want_status}; standard error: {err!r}")
    if len(lines) != 1 or want_line not in lines[0]:
        fail(case, f"standard error is not one line with {want_line!r}: {err!r}")
    with open(program, "rb") as f:
        if f.read() != PROGRAM or os.stat(program).st_mtime_ns != before:
            fail(case, "the program file was touched")


def padded(data):
    return data + b"\x1a" * (-len(data) % 128)


def take_command(fd, board=None):
    """The interpreter's console up to its receive command, which it echoes."""
    if not await_command(fd, b"XMODEM RECEIVE", board):
        return False
    write_all(fd, b"XMODEM RECEIVE\r\n")
    return True


def start_rx(line, folder, crc):
    """The interpreter's XMODEM receiver, rx (one second for each wait). It
    reads the terminal `line` and answers into a pipe: its flush of the
    terminal at the end would otherwise drop its last ACK."""
    received = os.path.join(folder, "received.bas")
    if os.path.exists(received):
        os.remove(received)
    answers, into = os.pipe()
    arguments = ["rx", "-X", "-b", "-q", "-t", "10"] + (["-c"] if crc else []) + ["received.bas"]
    rx = subprocess.Popen(arguments, stdin=line, stdout=into, stderr=subprocess.DEVNULL,
                          cwd=folder)
    os.close(into)
    return rx, received, answers


def relay(near, far, answers, damage, stop, seen, stray=b""):
    """Passes the converter's bytes to rx, damaging them once, and rx's back,
    with `stray` bytes before rx's first request; `seen` gets that request
    and whether the damage was done."""
    sent = 0
    damaged = False
    while not stop.is_set():
        ready, _, _ = select.select([near, answers], [], [], 0.1)
        for fd in ready:
            data = os.read(fd, 4096)
            if fd == near:
                # The third block begins 2 x 133 bytes into the transfer.
                at = 300 - sent
                sent += len(data)
                if damage and not damaged and 0 <= at < len(data):
                    damaged = seen["damaged"] = True
                    data = damage(data, at)
                write_all(far, data)
            elif data:
                if "request" not in seen:
                    seen["request"] = data[:1]
                    data = stray + data
                write_all(near, data)
            else:
                return


def xmodem_with_rx(folder, program, before, crc, damage=None, stray=b"", board=None,
                   after=b"\r\n> ", want=(0, None)):
    """rx behind the interpreter's console: `stray` bytes before its first
    request, a `board` that resets or is deaf for a moment (see
    await_command), and `after` the transfer what the interpreter says."""
    case = (f"XMODEM to rx, {'CRC' if crc else 'checksum'}" + (f", {damage[0]}" if damage else "")
            + (f", {stray!r} before its start" if stray else "")
            + (f", a {board} board" if board else "") + (f", then {after!r}" if want[1] else ""))
    pair = Pair()
    port = pair.port()
    far = Pair()  # rx's terminal
    stop = threading.Event()
    outcome = {}

    def receive():
        if not take_command(pair.master, board):
            return
        outcome["rx"], outcome["file"], answers = start_rx(far.slave, folder, crc)
        pump = threading.Thread(target=relay,
                                args=(pair.master, far.master, answers,
                                      damage[1] if damage else None, stop, outcome, stray))
        pump.start()
        outcome["rx"].wait(timeout=120)
        stop.set()
        pump.join()
        os.close(answers)
        write_all(pair.master, after)
        keep_prompt(pair.master, done)

    done = threading.Event()
    thread = threading.Thread(target=receive)
    thread.start()
    blocks = len(padded(PROGRAM)) // 128
    status, err = converter(["send", "prog.bas", "--port", port, "--xmodem", "--timeout", "2"],
                            folder)
    done.set()
    thread.join()
    want_status, want_line = want
    check(case, status, err, want_status,
          want_line or f"sent to {port}: {blocks} blocks by XMODEM", program, before)
    if outcome.get("request") != (b"C" if crc else b"\x15"):
        fail(case, f"rx asked with {outcome.get('request')!r}")
    if damage and not outcome.get("damaged"):
        fail(case, "the line was not damaged")
    if outcome.get("rx") is None or outcome["rx"].returncode != 0:
        fail(case, "rx did not receive the file")
    else:
        with open(outcome["file"], "rb") as f:
            if f.read() != padded(PROGRAM):
                fail(case, "the received file is not the program padded with Ctrl-Z")
    pair.close()
    far.close()


class Console:
    """An interpreter's console: echoes what is typed, prompts with "> ",
    takes AUTOSAVE, then lines until Ctrl-Z. Like an interpreter without flow
    control it is busy for a moment after each line, and loses what comes
    meanwhile. `answer` is what it says after the Ctrl-Z."""

    def __init__(self, fd, answer, storing=0.02, pause_at=None, vanish_at=None):
        self.fd = fd
        self.vanish_at = vanish_at  # the line at which the port goes away
        self.answer = answer
        self.storing = storing  # seconds a line takes to store
        self.pause_at = pause_at  # the line whose echo comes 1.5 s late
        self.saved = None
        self.lost = 0
        self.received = 0
        self.saving = False
        self.stop = threading.Event()

    def store(self, following):
        """Busy with a line before its echo: what comes meanwhile, and what
        followed the line at once, is lost."""
        self.lost += following
        time.sleep(self.storing)
        while select.select([self.fd], [], [], 0)[0]:
            self.lost += len(os.read(self.fd, 4096))

    def run(self):
        line = b""
        lines = None  # the lines of AUTOSAVE, while it lasts
        while not self.stop.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if not ready:
                continue
            typed = os.read(self.fd, 4096)
            self.received += len(typed)
            for at, byte in enumerate(typed):
                self.saving = lines is not None
                char = bytes([byte])
                if byte == 0x03:
                    lines, line = None, b""
                    write_all(self.fd, b"\r\n> ")
                elif byte == 0x1A and lines is not None:
                    self.saved = lines
                    lines = None
                    write_all(self.fd, b"\r\n" + self.answer + b"\r\n> ")
                elif byte == 0x0D and lines is not None:
                    lines.append(line)
                    line = b""
                    self.store(len(typed) - at - 1)
                    if len(lines) == self.pause_at:
                        time.sleep(1.5)
                    if len(lines) == self.vanish_at:
                        os.close(self.fd)
                        return
                    write_all(self.fd, b"\r\n")
                    break
                elif byte == 0x0D:
                    write_all(self.fd, b"\r\n")
                    if line == b"AUTOSAVE":
                        lines = []
                    else:
                        write_all(self.fd, b"> " if not line else b"Error: Unknown command\r\n> ")
                    line = b""
                elif byte != 0x0A:
                    line += char
                    write_all(self.fd, char)
            self.saving = lines is not None


def autosave(folder, program, before, answer, want_status, want_line):
    case = f"AUTOSAVE, answered {answer!r}"
    pair = Pair()
    port = pair.port()
    console = Console(pair.master, answer)
    thread = threading.Thread(target=console.run)
    thread.start()
    status, err = converter(["send", "prog.bas", "--port", port, "--autosave"], folder)
    console.stop.set()
    thread.join()
    check(case, status, err, want_status, want_line, program, before)
    if console.lost:
        fail(case, f"{console.lost} bytes came while the console was busy with a line")
    if console.saved != PROGRAM.rstrip(b"\r\n").split(b"\r\n"):
        fail(case, f"the console saved {console.saved!r}")
    pair.close()


def damaging_relay(near, far, damages, stop):
    """Passes bytes both ways between the converter's terminal (near) and
    the console's (far); each of `damages`, (toward, offset, change), changes
    the bytes going toward "console" or "converter" at that offset once."""
    sent = {near: 0, far: 0}
    while not stop.is_set():
        ready, _, _ = select.select([near, far], [], [], 0.05)
        for fd in ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                return
            toward = "console" if fd == near else "converter"
            for direction, offset, change in damages:
                at = offset - sent[fd]
                if direction == toward and 0 <= at < len(data):
                    data = change(data, at)
            sent[fd] += len(data)
            write_all(far if fd == near else near, data)


def damaged_autosave(folder, program, before):
    """AUTOSAVE through a line that drops, changes or inserts a byte once:
    each fails at the line it hit, none is saved, and the console is left at
    its prompt, out of AUTOSAVE."""
    line1, line2 = PROGRAM.split(b"\r\n")[:2]
    typed2 = len(b"\x03\rAUTOSAVE\r") + len(line1) + 1  # where the converter types line 2
    echoed2 = len(b"\r\n> \r\n> AUTOSAVE\r\n") + len(line1) + 2  # where the console echoes it
    drop = lambda data, at: data[:at] + data[at + 1:]
    insert = lambda data, at: data[:at] + b"X" + data[at:]
    flip = lambda data, at: data[:at] + bytes([data[at] ^ 0x01]) + data[at + 1:]
    cases = [
        ("a blank dropped", "console", typed2 + line2.index(b" "), drop),
        ("a byte inserted at the line's start", "console", typed2, insert),
        ("a byte changed", "console", typed2 + 5, flip),
        ("the echo's byte changed", "converter", echoed2 + 5, flip),
        ("the echo's last byte dropped", "converter", echoed2 + len(line2) - 1, drop),
    ]
    for name, toward, offset, change in cases:
        case = f"AUTOSAVE, {name}"
        pair = Pair()
        port = pair.port()
        board = Pair()
        console = Console(board.master, b"Saved")
        stop = threading.Event()
        threads = [threading.Thread(target=console.run),
                   threading.Thread(target=damaging_relay,
                                    args=(pair.master, board.slave, [(toward, offset, change)],
                                          stop))]
        for thread in threads:
            thread.start()
        status, err = converter(["send", "prog.bas", "--port", port], folder)
        stop.set()
        console.stop.set()
        for thread in threads:
            thread.join()
        check(case, status, err, 1, "the echo of line 2 of ", program, before)
        if "differs from what was sent" not in err or \
                "Ctrl-C ended AUTOSAVE, keeping none of its lines; the board is at its prompt" \
                not in err:
            fail(case, f"standard error: {err!r}")
        if console.saved is not None or console.saving:
            fail(case, f"the console saved {console.saved!r} or is still in AUTOSAVE")
        pair.close()
        board.close()


def vanishing_port(folder, program, before):
    """The port goes away while the console stores line 3: the failure names
    the step it went away in."""
    case = "AUTOSAVE, the port goes away"
    pair = Pair()
    port = pair.port()
    console = Console(pair.master, b"Saved", vanish_at=3)
    thread = threading.Thread(target=console.run)
    thread.start()
    status, err = converter(["send", "prog.bas", "--port", port], folder)
    console.stop.set()
    thread.join()
    lines = PROGRAM.count(b"\n")
    check(case, status, err, 1, "the port went away (the board was unplugged or reset?) while "
          f"waiting for the echo of line 3 of {lines}", program, before)
    pair.close()


def talking_board(folder, program, before):
    """A board that keeps talking, a line or a byte every 50 ms, without
    ever answering: each step fails after twice its wait, naming it; one
    that answers with noise, as at another speed, is asked about the speed."""
    cases = [
        ("--autosave", b"sensor: 21.5 C\r\n", "no answer within 2 seconds while waiting for the "
         "prompt after Ctrl-C: the board kept talking (last \"sensor: 21.5 C\")"),
        ("--xmodem", b".", "no answer within 2 seconds while waiting for the prompt after Ctrl-C: "
         "the board kept talking (last \"...."),
        ("--autosave", b"\xf8\x80\x00\xfe", "no sensible answer at 115200 baud while waiting for "
         "the prompt after Ctrl-C: is the speed right?"),
    ]
    for method, noise, line in cases:
        case = f"{method}, a board that keeps saying {noise!r}"
        pair = Pair()
        port = pair.port()
        stop = threading.Event()

        def talk():
            while not stop.wait(0.05):
                write_all(pair.master, noise)
                drain(pair.master)

        thread = threading.Thread(target=talk)
        thread.start()
        status, err = converter(["send", "prog.bas", "--port", port, method, "--timeout", "1"],
                                folder)
        stop.set()
        thread.join()
        check(case, status, err, 1, line, program, before)
        pair.close()


def refused_before_sending(folder):
    """What is not BASIC text, or holds what the console cannot take, is
    told before the port is opened (a missing one here); --force sends the
    latter anyway, and a byte order mark is left out."""
    missing = "COM9" if WINE else os.path.join(folder, "ttyUSB9")
    shutil.copy(os.path.join(FIXTURES, "leaves.elf"), os.path.join(folder, "leaves.elf"))
    programs = {
        "zeros.bas": b"10 PRINT 1\r\n\x0020 END\r\n",
        "long.bas": b"10 PRINT 1\r\n20 REM " + b"x" * 300 + b"\r\n",
        "control.bas": b"10 PRINT \"A\x1aB\"\r\n20 PRINT \"\x03\"\r\n",
        "high.bas": "10 PRINT \"Grüße\"\r\n".encode("utf-8"),
        "bom.bas": b"\xef\xbb\xbf10 PRINT 1\r\n",
    }
    for name, data in programs.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    cases = [
        ("leaves.elf", [], ["leaves.elf: not BASIC text but an ELF file"]),
        ("zeros.bas", ["--force"], ["zeros.bas: not BASIC text: it holds a NUL byte at offset 12"]),
        ("long.bas", [], ["long.bas: line 2 has 307 characters; the interpreter's line editor "
                          "takes 255", "long.bas: nothing was sent; --force sends it as it is"]),
        ("long.bas", ["--line-length", "400"], [f"{missing}: no such serial port"]),
        ("long.bas", ["--force"], ["long.bas: line 2 has 307 characters",
                                   f"{missing}: no such serial port"]),
        ("control.bas", [], ["control.bas: line 1, column 12 holds Ctrl-Z (0x1A) (and 1 other "
                             "line), which the console takes as a key", "nothing was sent"]),
        ("high.bas", [], ["high.bas: line 1, column 13 holds the byte 0xC3, above 0x7F",
                          "nothing was sent"]),
        ("bom.bas", [], ["bom.bas: the byte order mark at its start is left out",
                         f"{missing}: no such serial port"]),
    ]
    for name, options, want in cases:
        status, err = converter(["send", name, "--port", missing] + options, folder)
        lines = err.splitlines()
        if status != 1 or len(lines) != len(want) or \
                any(w not in line for w, line in zip(want, lines)):
            fail(f"send {name} {' '.join(options)}", f"exit status {status}: {err!r}")

    pair = Pair()
    port = pair.port()
    console = Console(pair.master, b"Saved")
    thread = threading.Thread(target=console.run)
    thread.start()
    status, err = converter(["send", "bom.bas", "--port", port], folder)
    console.stop.set()
    thread.join()
    if status != 0 or console.saved != [b"10 PRINT 1"]:
        fail("send bom.bas", f"exit status {status}, saved {console.saved!r}: {err!r}")
    pair.close()


def after_conversion(folder):
    """--send: what a successful run wrote goes to the interpreter; a run
    that --strict fails sends nothing."""
    for elf, options, want_status in (("leaves", [], 0), ("tailcall", ["--strict"], 3)):
        case = f"join {' '.join(options)} --send, {elf}.elf"
        pair = Pair()
        port = pair.port()
        console = Console(pair.master, b"Saved")
        thread = threading.Thread(target=console.run)
        thread.start()
        shutil.copy(os.path.join(FIXTURES, elf + ".elf"), folder)
        status, err = converter(["join", *options, "-o", "out.bas", "--send", port, elf + ".elf"],
                                folder)
        console.stop.set()
        thread.join()
        pair.close()
        if status != want_status:
            fail(case, f"exit status {status}, not {want_status}; standard error: {err!r}")
        if want_status != 0:
            if console.received:
                fail(case, f"{console.received} bytes were sent")
            continue
        with open(os.path.join(folder, "out.bas"), "rb") as f:
            written = f.read()
        if console.saved != written.rstrip(b"\r\n").split(b"\r\n"):
            fail(case, f"the console saved {console.saved!r}, not out.bas")
        if f"out.bas: sent to {port}:" not in err:
            fail(case, f"standard error: {err!r}")


def watching(folder):
    """--watch --send: each successful run's document goes to the interpreter;
    Ctrl-C ends the watch with status 0."""
    case = "join --watch --send"
    pair = Pair()
    port = pair.port()
    console = Console(pair.master, b"Saved")
    thread = threading.Thread(target=console.run)
    thread.start()
    shutil.copy(os.path.join(FIXTURES, "leaves.elf"), os.path.join(folder, "in.elf"))
    command = [CLI, "join", "--watch", "-o", "watched.bas", "--send", port, "in.elf"]
    watcher = subprocess.Popen(command, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               cwd=folder, preexec_fn=interruptible)
    written = os.path.join(folder, "watched.bas")
    sent = []
    for elf in ("calls", None):
        for _ in range(600):
            if console.saved is not None:
                break
            time.sleep(0.05)
        with open(written, "rb") as f:
            sent.append(console.saved == f.read().rstrip(b"\r\n").split(b"\r\n"))
        console.saved = None
        if elf:
            shutil.copy(os.path.join(FIXTURES, elf + ".elf"), os.path.join(folder, "new.elf"))
            os.replace(os.path.join(folder, "new.elf"), os.path.join(folder, "in.elf"))
    watcher.send_signal(signal.SIGINT)
    err = watcher.communicate(timeout=60)[1].decode("utf-8", "replace")
    console.stop.set()
    thread.join()
    pair.close()
    if watcher.returncode != 0 or sent != [True, True]:
        fail(case, f"exit status {watcher.returncode}, runs sent as written: {sent}; {err!r}")
    if f"converted to watched.bas and sent to {port}; Ctrl-C ends the watch" not in err:
        fail(case, f"the watch's first line does not name the port: {err!r}")


def progress_on_a_terminal(folder, program, before):
    """On a terminal a line counts the lines sent, rewritten in place and
    blanked at the end, after a few seconds with the rate and the time left,
    and tells a wait of a second or more; elsewhere (every other case) there
    is none."""
    case = "AUTOSAVE, standard error a terminal"
    pair = Pair()
    port = pair.port()
    console = Console(pair.master, b"Saved", storing=0.12, pause_at=30)
    thread = threading.Thread(target=console.run)
    thread.start()
    terminal = Pair()
    command = ([WINE] if WINE else []) + [CLI, "send", "prog.bas", "--port", port]
    sender = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=terminal.slave, cwd=folder)
    shown = b""
    while sender.poll() is None or select.select([terminal.master], [], [], 0)[0]:
        if select.select([terminal.master], [], [], 0.1)[0]:
            shown += os.read(terminal.master, 4096)
    console.stop.set()
    thread.join()
    # The screen as a terminal shows it. Wine's console adds escapes of its
    # own: it may blank the rest of a line (ESC [ K), or n characters
    # (ESC [ n X), or move the cursor forward (ESC [ n C) in place of blanks.
    raw = shown.decode("utf-8", "replace")
    text = re.sub("\x1b\\[[?0-9;]*[A-Za-z]", "", raw)
    screen = [""]
    column = 0
    for piece in re.split("(\x1b\\[[?0-9;]*[A-Za-z])", raw):
        escape = re.fullmatch("\x1b\\[([0-9]*)([KXC])", piece)
        if escape:
            count = int(escape.group(1) or 1)
            line = screen[-1].ljust(column)
            if escape.group(2) == "K":
                screen[-1] = line[:column]
            elif escape.group(2) == "X":
                screen[-1] = line[:column] + " " * count + line[column + count:]
            else:
                column += count
            continue
        if piece.startswith("\x1b"):
            continue
        for char in piece:
            if char == "\r":
                column = 0
            elif char == "\n":
                screen.append("")
                column = 0
            else:
                line = screen[-1].ljust(column)
                screen[-1] = line[:column] + char + line[column + 1:]
                column += 1
    lines = PROGRAM.count(b"\n")
    final = f"derirazazevu-cli: prog.bas: sent to {port}: {lines} lines by AUTOSAVE"
    if sender.returncode != 0 or f"{port}: line 1 of {lines} (3%)" not in text or \
            f"{port}: line {lines} of {lines} (100%)" not in text:
        fail(case, f"exit status {sender.returncode}, no progress line: {text!r}")
    elif not re.search(f"{re.escape(port)}: line 2[0-9] of {lines} \\([0-9]+%\\), [0-9]+ bytes/s, "
                       "[0-9]+ s left", text) or \
            f"line 29 of {lines} (87%), " not in text or \
            f"{port}: waiting 1 s for the echo of line 30 of {lines}" not in text:
        fail(case, f"no rate, time left or wait on the progress line: {text!r}")
    elif [line.rstrip() for line in screen] != [final, ""]:
        fail(case, f"the terminal shows {screen!r}, not the last line alone")
    pair.close()
    terminal.close()


def cancelling_receiver(folder, program, before):
    """Acknowledges two blocks, then cancels."""
    case = "XMODEM, the receiver cancels"
    pair = Pair()
    port = pair.port()

    def receive():
        if not await_command(pair.master, b"XMODEM RECEIVE"):
            return
        write_all(pair.master, b"XMODEM RECEIVE\r\nC")
        taken = b""
        for reply in (b"\x06", b"\x06", b"\x18\x18"):
            while len(taken) < 133:
                got = read_some(pair.master)
                if not got:
                    return
                taken += got
            taken = taken[133:]
            write_all(pair.master, reply)
        keep_prompt(pair.master, done)

    done = threading.Event()
    thread = threading.Thread(target=receive)
    thread.start()
    status, err = converter(["send", "prog.bas", "--port", port, "--xmodem"], folder)
    done.set()
    thread.join()
    blocks = len(padded(PROGRAM)) // 128
    check(case, status, err, 1, f"the receiver cancelled the transfer at block 3 of {blocks}; "
          "the board is at its prompt", program, before)
    pair.close()


def interrupted(folder, program, before):
    """Ctrl-C during the transfer: two CAN tell the receiver."""
    case = "XMODEM, interrupted"
    pair = Pair()
    port = pair.port()
    command = ([WINE] if WINE else []) + [CLI, "send", "prog.bas", "--port", port, "--xmodem"]
    sender = subprocess.Popen(command, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              cwd=folder, preexec_fn=interruptible)
    told = b""
    if take_command(pair.master):
        write_all(pair.master, b"C")
        block = b""
        while len(block) < 133:
            block += read_some(pair.master) or b"!" * 133
        sender.send_signal(signal.SIGINT)
        while b"\x18\x18" not in told:
            got = read_some(pair.master)
            if not got:
                break
            told += got
    done = threading.Event()
    if b"\x03" in told.partition(b"\x18\x18")[2]:
        write_all(pair.master, b"\r\n> ")
    keeper = threading.Thread(target=keep_prompt, args=(pair.master, done))
    keeper.start()
    err = sender.communicate(timeout=60)[1].decode("utf-8", "replace").replace("\r", "")
    done.set()
    keeper.join()
    check(case, sender.returncode, err, 1, "interrupted at block 1 of", program, before)
    if "the transfer was cancelled; the board is at its prompt" not in err:
        fail(case, f"the board was not brought back to its prompt: {err!r}")
    if b"\x18\x18" not in told:
        fail(case, f"the receiver was told {told!r}, not two CAN")
    pair.close()


def port_in_use(folder, program, before):
    """A port that another send holds is busy."""
    pair = Pair()
    port = pair.port()
    command = ([WINE] if WINE else []) + [CLI, "send", "prog.bas", "--port", port]
    holder = subprocess.Popen(command, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              cwd=folder)
    if read_some(pair.master):  # its Ctrl-C: it has the port
        status, err = converter(["send", "prog.bas", "--port", port], folder)
        check("port in use", status, err, 1, f"{port}: the port is busy", program, before)
    else:
        fail("port in use", "the first send wrote nothing")
    holder.wait(timeout=60)
    pair.close()


def silent_port(folder, program, before, method, step):
    case = f"{method}, nothing answers"
    pair = Pair()
    port = pair.port()
    status, err = converter(["send", "prog.bas", "--port", port, method], folder)
    check(case, status, err, 1, f"{port}: no answer within 5 seconds while waiting for {step}",
          program, before)
    pair.close()


def unusable_ports(folder, program, before):
    missing = "COM9" if WINE else os.path.join(folder, "ttyUSB9")
    if WINE:
        link = os.path.join(PREFIX, "dosdevices", "com9")
        if os.path.lexists(link):
            os.remove(link)
    for speed in ([], ["--baud", "12345"]):
        status, err = converter(["send", "prog.bas", "--port", missing] + speed, folder)
        check("missing port " + " ".join(speed), status, err, 1, f"{missing}: no such serial port",
              program, before)
    with open(os.path.join(folder, "empty.bas"), "wb"):
        pass
    refusals = [
        (["send", "nothere.bas", "--port", missing], "nothere.bas: "),
        (["send", "empty.bas", "--port", missing],
         "empty.bas: the program is empty; nothing was sent"),
        (["send", "prog.bas", "--port", "NUL" if WINE else "/dev/null"], ": not a serial port"),
    ]
    odd = Pair()
    refusals.append((["send", "prog.bas", "--port", odd.port(), "--baud", "12345"],
                     f"{odd.port()}: the port offers no speed of 12345 baud"))
    for arguments, line in refusals:
        status, err = converter(arguments, folder)
        check(" ".join(arguments), status, err, 1, line, program, before)
    odd.close()
    if WINE:
        return
    pair = Pair()
    with open(pair.device, "rb") as other:
        fcntl.flock(other, fcntl.LOCK_EX)
        status, err = converter(["send", "prog.bas", "--port", pair.device], folder)
    check("busy port", status, err, 1, f"{pair.device}: the port is busy", program, before)
    # No permission: root is given every permission, so it tries as nobody,
    # on a device of a group that lets its members in and on one of root's
    # alone; anyone else on a device it has no rights to.
    prefix = ()
    cli = CLI
    devices = [(0, None, "the rights to open it")]
    if os.getuid() == 0:
        # nobody may not reach the build tree: a copy of the converter
        # stands beside the program.
        prefix = ("setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups")
        cli = shutil.copy(CLI, os.path.join(folder, "derirazazevu-cli"))
        os.chmod(program, 0o644)
        os.chmod(folder, 0o755)
        group = "dialout" if "dialout" in [g.gr_name for g in grp.getgrall()] else "tty"
        devices = [(0o660, group, f"permission denied: the port belongs to the group {group}, "
                    f"and the user must be in it (sudo usermod -aG {group} $USER"),
                   (0o600, "root", "permission denied: the port (root:root, mode 0600) is open "
                    "to no group a user may join; run the send with the rights to open it")]
    for mode, group, line in devices:
        if group:
            os.chown(pair.device, 0, grp.getgrnam(group).gr_gid)
        os.chmod(pair.device, mode)
        status, err = converter(["send", "prog.bas", "--port", pair.device], folder, prefix, cli)
        check(f"no permission, mode {mode:04o}", status, err, 1, line, program, before)
        if "usermod -aG root" in err:
            fail("no permission", "the advice is to join the group root")
    pair.close()


def main():
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, "prog.bas")
        with open(program, "wb") as f:
            f.write(PROGRAM)
        before = os.stat(program).st_mtime_ns
        for crc in (False, True):
            xmodem_with_rx(folder, program, before, crc)
        flip = lambda data, at: data[:at] + bytes([data[at] ^ 0x20]) + data[at + 1:]
        cut = lambda data, at: data[:at]
        xmodem_with_rx(folder, program, before, True, ("a byte corrupted once", flip))
        xmodem_with_rx(folder, program, before, False, ("a block cut once", cut))
        for stray in (b"x", b"\x18", b"\x15"):
            xmodem_with_rx(folder, program, before, True, stray=stray)
        for board in ("resetting", "deaf"):
            xmodem_with_rx(folder, program, before, True, board=board)
        xmodem_with_rx(folder, program, before, True,
                       after=b"\r\nError: not enough memory\r\n> ",
                       want=(1, "the interpreter answered \"Error: not enough memory\" after the "
                             "transfer; the board is at its prompt"))
        cancelling_receiver(folder, program, before)
        if not WINE:
            interrupted(folder, program, before)
            watching(folder)
        lines = PROGRAM.count(b"\n")
        autosave(folder, program, before, b"Saved 1234 bytes", 0, f"{lines} lines by AUTOSAVE")
        autosave(folder, program, before, b"[20] Error: Unknown command", 1,
                 "the interpreter answered \"[20] Error: Unknown command\"")
        damaged_autosave(folder, program, before)
        talking_board(folder, program, before)
        vanishing_port(folder, program, before)
        refused_before_sending(folder)
        after_conversion(folder)
        if not WINE:
            # Wine lets a second program open a COM port that one holds.
            port_in_use(folder, program, before)
        progress_on_a_terminal(folder, program, before)
        silent_port(folder, program, before, "--xmodem", "the prompt after Ctrl-C")
        silent_port(folder, program, before, "--autosave", "the prompt after Ctrl-C")
        unusable_ports(folder, program, before)
    if failures:
        print(f"{len(failures)} case(s) failed", file=sys.stderr)
        return 1
    print("every case passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
