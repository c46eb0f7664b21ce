#!/usr/bin/env python3
"""Whole-process figures of vedadudu in an 80 x 25 pseudo-terminal.

Runs the real program, and dialog beside it for reference, in a pseudo-terminal
of 80 x 25 with TERM=xterm-256color, and prints one table:

  - start to the drawn menu: the time from the spawn to the last byte of the
    first frame, the bytes written by then and the visible characters among
    them (median of --runs runs);
  - the reaction to a lone Esc: the time from sending it to the first byte of
    the program's answer;
  - peak memory: the kernel's high-water mark of the child's resident size
    (VmHWM; see peak_memory_kib for why not ru_maxrss);
  - a whole install in a fresh copy of demo/: bytes written, the child's CPU
    time (user + system) against its wall time;
  - the uninstall rewrite of a 3RDPARTY.DAT of 100,000 lines (and 10,000, to
    show the growth) by vedadudu_rewrite, beside awk doing the same filtering
    on the same file in the same run.

Only the standard library is used. dialog (Debian package "dialog") is
installed when it is missing and the script runs as root; otherwise its
columns read "n/a".
"""

import argparse
import fcntl
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
# Output that stops for this long counts as a finished frame. Every frame the
# program or dialog draws is written in one go, so a tenth of a second of
# silence is far longer than any gap inside one.
QUIET_SECONDS = 0.25
DEADLINE_SECONDS = 15.0
DIALOG_MENU = ["dialog", "--menu", "Choose", "12", "60", "3",
               "I", "Install", "U", "Uninstall", "Q", "Quit"]
AWK_FILTER = r"toupper($0) ~ /HOOPALAY\.EXE/ {skip=1; next} skip {skip=0; next} {print}"
ESC = b"\x1b"

# Escape sequences and control bytes, which draw nothing themselves.
CONTROL = re.compile(
    rb"\x1b\[[0-?]*[ -/]*[@-~]"     # CSI
    rb"|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)"  # OSC
    rb"|\x1b[()*+][0-9A-Za-z]"      # character set designations
    rb"|\x1b[ -/]*[0-~]"            # other ESC sequences
    rb"|[\x00-\x1f\x7f]")


def visible_characters(data):
    """The characters drawn that are not blanks."""
    text = CONTROL.sub(b"", data).decode("utf-8", "replace")
    return sum(1 for ch in text if not ch.isspace())


def terminal_env():
    env = dict(os.environ)
    for name in ("LC_ALL", "LC_CTYPE", "LINES", "COLUMNS", "ESCDELAY", "DIALOGRC"):
        env.pop(name, None)
    for name in [n for n in env if n.startswith("VEDADUDU_DRIVE_")]:
        env.pop(name)
    env["TERM"] = "xterm-256color"
    env["LANG"] = "C.UTF-8"
    return env


class PtyChild:
    """A program on a fresh pseudo-terminal of 80 x 25, its controlling one."""

    def __init__(self, argv):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        slave_name = os.ttyname(slave)
        # A session leader that opens a terminal makes it its controlling one.
        actions = [(os.POSIX_SPAWN_OPEN, 0, slave_name, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        self.output = bytearray()
        self.start = time.perf_counter()
        self.pid = os.posix_spawnp(argv[0], argv, terminal_env(), file_actions=actions,
                                   setsid=True)
        os.close(slave)
        self.last_byte_at = None
        self.chunks = []  # (offset in output, time read) of every read
        self.ended = False

    def _read(self, timeout):
        """Reads what is there within `timeout`; False when nothing came."""
        if self.ended:
            return False
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: the last holder of the terminal has closed it
            data = b""
        if not data:
            self.ended = True
            return False
        now = time.perf_counter()
        self.chunks.append((len(self.output), now))
        self.output += data
        self.last_byte_at = now
        return True

    def read_until_quiet(self, quiet=QUIET_SECONDS):
        """Reads until output has come and then stopped for `quiet` seconds."""
        deadline = time.perf_counter() + DEADLINE_SECONDS
        while not self.output and time.perf_counter() < deadline and not self.ended:
            self._read(deadline - time.perf_counter())
        while time.perf_counter() < deadline and not self.ended:
            if not self._read(quiet):
                break

    def wait_for(self, token, since):
        """Reads until `token` appears in the output after offset `since`."""
        deadline = time.perf_counter() + DEADLINE_SECONDS
        while token not in self.output[since:]:
            if self.ended or time.perf_counter() > deadline:
                raise RuntimeError(f"{token!r} never came; output: {bytes(self.output[-400:])!r}")
            self._read(deadline - time.perf_counter())

    def send(self, data):
        os.write(self.master, data)
        return time.perf_counter()

    def first_byte_after(self, sent_at, mark):
        """Seconds from `sent_at` to the first byte after offset `mark`."""
        deadline = time.perf_counter() + DEADLINE_SECONDS
        while len(self.output) == mark and not self.ended and time.perf_counter() < deadline:
            self._read(deadline - time.perf_counter())
        if len(self.output) == mark:
            return None
        return next(t for offset, t in self.chunks if offset >= mark) - sent_at

    def finish(self):
        """Drains the output until the program ends; (exit status, rusage, wall)."""
        deadline = time.perf_counter() + DEADLINE_SECONDS
        while not self.ended and time.perf_counter() < deadline:
            self._read(0.5)
        if not self.ended:
            os.kill(self.pid, 9)
        _, status, usage = os.wait4(self.pid, 0)
        wall = time.perf_counter() - self.start
        os.close(self.master)
        return os.waitstatus_to_exitcode(status), usage, wall


def fresh_demo(root, source_dir, program):
    """A fresh copy of demo/ under `root`: the add-on's directory with the
    program in it, the LORD directory, and VEDADUDU.CFG naming it."""
    addon = os.path.join(root, "hoopalay")
    lord = os.path.join(root, "lord")
    shutil.copytree(os.path.join(source_dir, "demo", "hoopalay"), addon)
    shutil.copytree(os.path.join(source_dir, "demo", "lord"), lord)
    with open(os.path.join(addon, "VEDADUDU.CFG"), "wb") as cfg:
        cfg.write(lord.encode() + b"/\r\n")
    shutil.copy2(program, os.path.join(addon, "vedadudu"))
    return addon, lord


def peak_memory_kib(pid):
    """The peak resident size of the program's own image since its exec.

    ru_maxrss from os.wait4 would be the larger of this and the resident size
    of the process the child was spawned from at its exec (the kernel carries
    the old image's peak over the exec), which here is this Python process;
    so the kernel's own high-water mark of the new image is read instead."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM in /proc/PID/status")


def measure_menu(argv, quit_keys):
    """One start to the drawn menu: (seconds, bytes, visible chars, peak KiB)."""
    child = PtyChild(argv)
    child.read_until_quiet()
    seconds = child.last_byte_at - child.start
    frame = bytes(child.output)
    peak = peak_memory_kib(child.pid)
    child.send(quit_keys)
    child.finish()
    return seconds, len(frame), visible_characters(frame), peak


def spawn_floor():
    """Seconds from the spawn to the first byte of a program that only
    prints one: the share of every start-up figure that is not the program's."""
    child = PtyChild(["/bin/echo", "x"])
    child.read_until_quiet(0.05)
    seconds = child.chunks[0][1] - child.start
    child.finish()
    return seconds


def measure_escape(argv, before_escape):
    """Seconds from a lone Esc to the program's first byte of answer."""
    child = PtyChild(argv)
    child.read_until_quiet()
    if before_escape:
        child.send(before_escape)
        child.read_until_quiet()
    mark = len(child.output)
    sent = child.send(ESC)
    seconds = child.first_byte_after(sent, mark)
    os.kill(child.pid, 15)
    child.finish()
    return seconds


def measure_keystrokes(argv):
    """The bytes that the first and the second typed character in the
    directory field cost. The first one replaces the whole initial text (the
    remembered directory), so its bytes also blank that text."""
    child = PtyChild(argv)
    child.read_until_quiet()
    child.send(b"i")
    child.read_until_quiet()
    typed = []
    for key in (b"x", b"y"):
        mark = len(child.output)
        child.send(key)
        child.read_until_quiet()
        typed.append(bytes(child.output[mark:]))
    os.kill(child.pid, 15)
    child.finish()
    return typed


def measure_install(addon, lord):
    """A whole install: (bytes, cpu seconds, wall seconds, exit code)."""
    child = PtyChild([os.path.join(addon, "vedadudu")])
    child.wait_for(b"Current Directory is", 0)
    for key, then in ((b"i", b"Directory"), (b"\r", b"Choice"), (b"y", b"<MORE>")):
        mark = len(child.output)
        child.send(key)
        child.wait_for(then, mark)
    child.send(b" ")
    code, usage, wall = child.finish()
    with open(os.path.join(lord, "3RDPARTY.DAT"), "rb") as f:
        if b"HOOPALAY.EXE" not in f.read():
            raise RuntimeError("the install did not add the entry")
    return len(child.output), usage.ru_utime + usage.ru_stime, wall, code


def timed(argv, stdout, stdin=None):
    start = time.perf_counter()
    subprocess.run(argv, stdout=stdout, stdin=stdin, check=True)
    return time.perf_counter() - start


def measure_filtering(rewrite, root, lines, runs):
    """Medians of our rewrite and of awk on the same list of `lines` lines."""
    lord = os.path.join(root, f"lord{lines}")
    subprocess.run([rewrite, "make", lord, str(lines)], check=True)
    listing = os.path.join(lord, "3RDPARTY.DAT")
    original = os.path.join(root, f"original{lines}.dat")
    shutil.copy2(listing, original)
    ours, awk_file, awk_null = [], [], []
    for _ in range(runs):
        with open(original, "rb") as src:
            awk_null.append(timed(["awk", AWK_FILTER], subprocess.DEVNULL, src))
        with open(original, "rb") as src, open(os.path.join(root, "awk.out"), "wb") as out:
            awk_file.append(timed(["awk", AWK_FILTER], out, src))
        shutil.copy2(original, listing)
        # The rewrite commits its new list to the disk, and on ext4 that fsync
        # also writes out whatever else is waiting in the same journal commit:
        # here the copy just made and awk's output, 7 MB that are no part of
        # the rewrite. They are put on the disk first, untimed.
        os.sync()
        ours.append(timed([rewrite, "rewrite", lord], subprocess.DEVNULL))
    with open(listing, "rb") as a, open(os.path.join(root, "awk.out"), "rb") as b:
        if a.read() != b.read():
            raise RuntimeError("our rewrite and awk kept different lines")
    return statistics.median(ours), statistics.median(awk_file), statistics.median(awk_null)


def ensure_dialog():
    if shutil.which("dialog"):
        return True
    if os.geteuid() != 0:
        print("whole_process: dialog is not installed; its figures are left out", file=sys.stderr)
        return False
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update", "-qq"], check=True, env=env, stdin=subprocess.DEVNULL)
    subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", "dialog"],
                   check=True, env=env, stdin=subprocess.DEVNULL)
    return shutil.which("dialog") is not None


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        total_kib = int(f.readline().split()[1])
    return f"{os.cpu_count()} CPUs ({model}), {total_kib / 1048576:.1f} GiB memory"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "bench", "vedadudu"))
    parser.add_argument("--rewrite",
                        default=os.path.join(here, "..", "build", "bench", "bench",
                                             "vedadudu_rewrite"))
    parser.add_argument("--source", default=os.path.join(here, ".."))
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    rewrite = os.path.abspath(args.rewrite)
    source = os.path.abspath(args.source)
    have_dialog = ensure_dialog()

    rows = []

    def row(what, ours, theirs, goal, met):
        rows.append((what, ours, theirs, goal, "met" if met else "NOT MET" if met is False else ""))

    with tempfile.TemporaryDirectory(prefix="vedadudu-bench-") as root:
        addon, _ = fresh_demo(os.path.join(root, "menu"), source, program)
        ours_argv = [os.path.join(addon, "vedadudu")]
        # Taken in turns, so that a change in the machine's load meets both.
        menu, dialog = [], []
        for _ in range(args.runs):
            menu.append(measure_menu(ours_argv, b"q"))
            if have_dialog:
                dialog.append(measure_menu(DIALOG_MENU, b"\r"))

        def median(runs, i):
            return statistics.median(r[i] for r in runs) if runs else None

        def ms(x):
            return "n/a" if x is None else f"{x * 1e3:.1f} ms"

        our_time, their_time = median(menu, 0), median(dialog, 0)
        row("start to menu drawn", ms(our_time), ms(their_time), "<= half of dialog's",
            None if their_time is None else our_time <= their_time / 2)
        floor = statistics.median(spawn_floor() for _ in range(args.runs))
        row("  of which spawning (/bin/echo x)", ms(floor), ms(floor), "", None)
        our_bytes = median(menu, 1)
        row("bytes to the drawn menu", f"{our_bytes:.0f}",
            "n/a" if not dialog else f"{median(dialog, 1):.0f}", "< 800", our_bytes < 800)
        row("  visible characters in them", f"{median(menu, 2):.0f}",
            "n/a" if not dialog else f"{median(dialog, 2):.0f}", "", None)
        our_rss, their_rss = median(menu, 3), median(dialog, 3)
        row("peak memory (VmHWM)", f"{our_rss / 1024:.1f} MiB",
            "n/a" if their_rss is None else f"{their_rss / 1024:.1f} MiB", "below dialog's",
            None if their_rss is None else our_rss < their_rss)

        first, second = measure_keystrokes(ours_argv)
        row("field: first key (replaces the text)", f"{len(first)} {first!r}", "", "", None)
        row("field: a further key", f"{len(second)} {second!r}", "", "a few bytes",
            len(second) <= 8)

        # Ours: a lone Esc in the directory field (I opens it) ends the field
        # and the install goes on drawing. At the menu itself an Esc redraws
        # the very same screen, and an unchanged screen sends no byte at all.
        escapes = [measure_escape(ours_argv, b"i") for _ in range(max(3, args.runs // 3))]
        their_escapes = ([measure_escape(DIALOG_MENU, b"") for _ in range(3)]
                         if have_dialog else [])
        our_escape = statistics.median(escapes)
        row("lone Esc to its effect", ms(our_escape),
            ms(statistics.median(their_escapes)) if their_escapes else "n/a",
            "< 50 ms", our_escape < 0.050)

        installs = []
        for i in range(max(3, args.runs // 3)):
            addon_i, lord_i = fresh_demo(os.path.join(root, f"install{i}"), source, program)
            installs.append(measure_install(addon_i, lord_i))
        install_bytes = statistics.median(r[0] for r in installs)
        cpu = statistics.median(r[1] for r in installs)
        wall = statistics.median(r[2] for r in installs)
        row("whole install: bytes written", f"{install_bytes:.0f}", "", "", None)
        row("whole install: CPU / wall", f"{cpu * 1e3:.1f} / {wall * 1e3:.0f} ms = "
            f"{cpu / wall * 100:.2f} %", "", "< 5 %", cpu / wall < 0.05)

        figures = {}
        for lines in (10_000, 100_000):
            figures[lines] = measure_filtering(rewrite, root, lines, args.runs)
        for lines, (ours, awk_file, awk_null) in figures.items():
            row(f"rewrite of {lines:,} lines vs awk > file", ms(ours), ms(awk_file),
                "", None)
            row("  ratio to awk > /dev/null (> file)",
                f"{ours / awk_null:.1f} x ({ours / awk_file:.1f} x)", ms(awk_null),
                "<= 3 x" if lines == 100_000 else "",
                ours <= 3 * awk_null if lines == 100_000 else None)
        growth = figures[100_000][0] / figures[10_000][0]
        # A linear cost plus the fixed cost of a process start grows by a
        # little less than the lines do; more would be worse than linear.
        row("rewrite growth 10k -> 100k lines", f"{growth:.1f} x",
            f"{figures[100_000][1] / figures[10_000][1]:.1f} x", "linear: <= 10 x",
            growth <= 10.5)

    print(f"Machine: {machine()}")
    print(f"Runs: {args.runs} (medians); terminal {COLUMNS} x {ROWS}, TERM=xterm-256color")
    header = ("figure", "vedadudu", "dialog / awk", "goal", "")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(5)]
    for r in [header] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())


if __name__ == "__main__":
    main()
