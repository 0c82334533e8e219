#!/usr/bin/env python3
"""The font browser without a display, its keys from its terminal: Ctrl-C
ends it as it ends any program (killed by SIGINT, the terminal's modes put
back), and Ctrl-Z suspends it (modes put back) until it is continued, when
it takes keys again.

terminal_signals_test.py GLIMRA

The program runs on a pseudo-terminal in a process group of its own under a
small job-control shell, which reports on a pipe how the program stopped or
ended and what the terminal's modes were then.
"""
import os
import pty
import select
import signal
import sys
import tempfile
import termios
import time

GLIMRA = sys.argv[1]
TIMEOUT = 60  # seconds: a sanitizer build on a loaded machine starts slowly


def shell(work, report):
    """The child on the pseudo-terminal: starts glimra in the foreground and
    reports every stop (and continues it) and its end."""
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        os.tcsetpgrp(0, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "GLIMRA_KEYS", "SDL_VIDEODRIVER")}
        env["GLIMRA_HEADLESS"] = work
        os.execve(GLIMRA, [GLIMRA, os.path.join(work, "FONT.24")], env)
    os.setpgid(pid, pid)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, pid)
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        lflag = termios.tcgetattr(0)[3]
        modes = "canonical" if lflag & termios.ICANON and lflag & termios.ECHO else "raw"
        if os.WIFSTOPPED(status):
            os.write(report, f"stopped {os.WSTOPSIG(status)} {modes}\n".encode())
            os.tcsetpgrp(0, pid)
            os.killpg(pid, signal.SIGCONT)
            continue
        if os.WIFSIGNALED(status):
            os.write(report, f"signal {os.WTERMSIG(status)} {modes}\n".encode())
        else:
            os.write(report, f"exit {os.WEXITSTATUS(status)} {modes}\n".encode())
        os._exit(0)


class Run:
    def __init__(self, work):
        self.work = work
        self.read_end, write_end = os.pipe()
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.close(self.read_end)
            try:
                shell(work, write_end)
            finally:
                os._exit(1)
        os.close(write_end)
        self.reports = b""

    def pump(self, until, what):
        """Reads the terminal and the reports until until() holds."""
        deadline = time.monotonic() + TIMEOUT
        while not until():
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; reports: {self.reports!r}")
            ready, _, _ = select.select([self.master, self.read_end], [], [], 0.05)
            if self.master in ready:
                try:
                    os.read(self.master, 4096)
                except OSError:
                    pass
            if self.read_end in ready:
                self.reports += os.read(self.read_end, 4096)

    def raw(self):
        return not termios.tcgetattr(self.master)[3] & termios.ICANON

    def wait_for_keys(self):
        """Until glimra has the terminal in its key-reading modes."""
        self.pump(self.raw, "the key-reading modes")
        time.sleep(0.3)

    def report(self, n=1):
        self.pump(lambda: self.reports.count(b"\n") >= n, "a report")
        return self.reports.decode().splitlines()[n - 1]

    def pictures(self):
        return sorted(p for p in os.listdir(self.work) if p.endswith(".png"))

    def end(self):
        os.waitpid(self.pid, 0)
        os.close(self.master)
        os.close(self.read_end)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "FONT.24"), "wb") as font:
            font.write(bytes(6768 * 2))

        # Ctrl-Z suspends, with the terminal's modes back; continued, the
        # program reads keys again: PgDn draws block 2, Esc ends it.
        run = Run(work)
        run.wait_for_keys()
        os.write(run.master, b"\x1a")
        got = run.report(1)
        if got != f"stopped {int(signal.SIGTSTP)} canonical":
            failures.append(f"Ctrl-Z: {got}")
        run.wait_for_keys()
        os.write(run.master, b"\x1b[6~")
        run.pump(lambda: len(run.pictures()) == 2, "the picture after PgDn")
        os.write(run.master, b"\x1b")
        got = run.report(2)
        if got != "exit 0 canonical":
            failures.append(f"Esc after Ctrl-Z: {got}")
        run.end()

        # Ctrl-C ends it by SIGINT, the terminal's modes put back.
        run = Run(work)
        run.wait_for_keys()
        os.write(run.master, b"\x03")
        got = run.report(1)
        if got != f"signal {int(signal.SIGINT)} canonical":
            failures.append(f"Ctrl-C: {got}")
        run.end()
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as error:
        print("FAIL:", error)
        sys.exit(1)
