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
        os.close(self.master)
        os.close(self.slave)


def write_all(fd, data):
    """A terminal may take part of a write when its buffer is full."""
    while data:
        data = data[os.write(fd, data):]


def read_some(fd, seconds=30.0):
    ready, _, _ = select.select([fd], [], [], seconds)
    return os.read(fd, 4096) if ready else b""


def await_command(fd, command):
    """Reads what the converter types up to a return; true when it is the command."""
    typed = b""
    while not typed.endswith(b"\r"):
        got = read_some(fd)
        if not got:
            return False
        typed += got
    return typed.replace(b"\x03", b"").rstrip(b"\r") == command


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


def take_command(fd):
    """The interpreter's console up to its receive command, which it echoes."""
    if not await_command(fd, b"XMODEM RECEIVE"):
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


def relay(near, far, answers, damage, stop, seen):
    """Passes the converter's bytes to rx, damaging them once, and rx's back;
    `seen` gets rx's first request and whether the damage was done."""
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
                seen.setdefault("request", data[:1])
                write_all(near, data)
            else:
                return


def xmodem_with_rx(folder, program, before, crc, damage=None):
    case = f"XMODEM to rx, {'CRC' if crc else 'checksum'}" + (f", {damage[0]}" if damage else "")
    pair = Pair()
    port = pair.port()
    far = Pair()  # rx's terminal
    stop = threading.Event()
    outcome = {}

    def receive():
        if not take_command(pair.master):
            return
        outcome["rx"], outcome["file"], answers = start_rx(far.slave, folder, crc)
        pump = threading.Thread(target=relay,
                                args=(pair.master, far.master, answers,
                                      damage[1] if damage else None, stop, outcome))
        pump.start()
        outcome["rx"].wait(timeout=120)
        stop.set()
        pump.join()
        os.close(answers)

    thread = threading.Thread(target=receive)
    thread.start()
    blocks = len(padded(PROGRAM)) // 128
    status, err = converter(["send", "prog.bas", "--port", port, "--xmodem"], folder)
    thread.join()
    check(case, status, err, 0, f"sent to {port}: {blocks} blocks by XMODEM", program, before)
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

    def __init__(self, fd, answer):
        self.fd = fd
        self.answer = answer
        self.saved = None
        self.lost = 0
        self.received = 0
        self.stop = threading.Event()

    def store(self, following):
        """Busy with a line before its echo: what comes meanwhile, and what
        followed the line at once, is lost."""
        self.lost += following
        time.sleep(0.02)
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
    blanked at the end; elsewhere (every other case) there is none."""
    case = "AUTOSAVE, standard error a terminal"
    pair = Pair()
    port = pair.port()
    console = Console(pair.master, b"Saved")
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
    # The screen as a terminal shows it; Wine's console adds escapes of its own.
    text = re.sub("\x1b\\[[?0-9;]*[A-Za-z]", "", shown.decode("utf-8", "replace"))
    screen = [""]
    column = 0
    for char in text:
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

    thread = threading.Thread(target=receive)
    thread.start()
    status, err = converter(["send", "prog.bas", "--port", port, "--xmodem"], folder)
    thread.join()
    blocks = len(padded(PROGRAM)) // 128
    check(case, status, err, 1, f"the receiver cancelled the transfer at block 3 of {blocks}",
          program, before)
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
        while not told.endswith(b"\x18\x18"):
            got = read_some(pair.master)
            if not got:
                break
            told += got
    err = sender.communicate(timeout=60)[1].decode("utf-8", "replace").replace("\r", "")
    check(case, sender.returncode, err, 1, "interrupted at block 1 of", program, before)
    if not told.endswith(b"\x18\x18"):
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
    status, err = converter(["send", "prog.bas", "--port", missing], folder)
    check("missing port", status, err, 1, f"{missing}: no such serial port", program, before)
    with open(os.path.join(folder, "empty.bas"), "wb"):
        pass
    refusals = [
        (["send", "nothere.bas", "--port", missing], "nothere.bas: "),
        (["send", "empty.bas", "--port", missing],
         "empty.bas: the program is empty; nothing was sent"),
        (["send", "prog.bas", "--port", "NUL" if WINE else "/dev/null"], ": not a serial port"),
    ]
    if not WINE:
        refusals.append((["send", "prog.bas", "--port", "/dev/ptmx", "--baud", "12345"],
                         "/dev/ptmx: the port offers no speed of 12345 baud"))
    for arguments, line in refusals:
        status, err = converter(arguments, folder)
        check(" ".join(arguments), status, err, 1, line, program, before)
    if WINE:
        return
    pair = Pair()
    with open(pair.device, "rb") as other:
        fcntl.flock(other, fcntl.LOCK_EX)
        status, err = converter(["send", "prog.bas", "--port", pair.device], folder)
    check("busy port", status, err, 1, f"{pair.device}: the port is busy", program, before)
    # No permission: root is given every permission, so it tries as nobody.
    prefix = ()
    cli = CLI
    if os.getuid() == 0:
        # nobody may not reach the build tree: a copy of the converter
        # stands beside the program.
        prefix = ("setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups")
        cli = shutil.copy(CLI, os.path.join(folder, "derirazazevu-cli"))
        os.chmod(program, 0o644)
        os.chmod(folder, 0o755)
    else:
        os.chmod(pair.device, 0)
    status, err = converter(["send", "prog.bas", "--port", pair.device], folder, prefix, cli)
    group = grp.getgrgid(os.stat(pair.device).st_gid).gr_name
    check("no permission", status, err, 1,
          f"permission denied: the port belongs to the group {group}, and the user must be in it",
          program, before)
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
        cancelling_receiver(folder, program, before)
        if not WINE:
            interrupted(folder, program, before)
            watching(folder)
        lines = PROGRAM.count(b"\n")
        autosave(folder, program, before, b"Saved 1234 bytes", 0, f"{lines} lines by AUTOSAVE")
        autosave(folder, program, before, b"[20] Error: Unknown command", 1,
                 "the interpreter answered \"[20] Error: Unknown command\"")
        after_conversion(folder)
        if not WINE:
            # Wine lets a second program open a COM port that one holds.
            port_in_use(folder, program, before)
        progress_on_a_terminal(folder, program, before)
        silent_port(folder, program, before, "--xmodem", "the echo of XMODEM RECEIVE")
        silent_port(folder, program, before, "--autosave", "the prompt after Ctrl-C")
        unusable_ports(folder, program, before)
    if failures:
        print(f"{len(failures)} case(s) failed", file=sys.stderr)
        return 1
    print("every case passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
