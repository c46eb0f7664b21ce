#!/usr/bin/env python3
"""Whole-process figures of vedadudu in an 80 x 25 pseudo-terminal.

Runs the real program, and dialog beside it for reference, in a pseudo-terminal
of 80 x 25 with TERM=xterm-256color, and prints one table:

  - start to the drawn menu: the time from the spawn to the last byte of the
    first frame, the bytes written by then and the visible characters among
    them (median of --runs runs), beside the floor: a minimal static C
    program that writes the same bytes, started the same way (--start-only
    times this alone; --against PROGRAM starts another build in the same
    turns, an A/B of the start-up);
  - the reaction to a lone Esc: the time from sending it to the first byte of
    the program's answer (dialog at its default delay and at ESCDELAY=25);
  - peak memory: the kernel's high-water mark of the child's resident size
    (VmHWM; see peak_memory_kib for why not ru_maxrss);
  - a whole install in a fresh copy of demo/: bytes written, the child's CPU
    time (user + system) against its wall time;
  - the uninstall by the real program of a 3RDPARTY.DAT of 1,000 to 1,000,000
    lines: the rewrite (from the end of the last dot pause to the frame that
    follows the rewrite), beside a durable awk doing the same filtering
    (awk > tmp && sync tmp && mv) and the copy floor (the same bytes through
    dd with fsync, and mv), in turns in the same run; for the longest list
    also the longest silence on the screen and the bytes sent. The growth is
    printed as a table and drawn as a log-log plot (--plot, a PNG).

Only the standard library and a C compiler (for the floor program) are used. dialog (Debian package "dialog") is
installed when it is missing and the script runs as root; otherwise its
columns read "n/a".
"""

import argparse
import fcntl
import math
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

from loglog_png import plot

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


def terminal_env(extra=None):
    env = dict(os.environ)
    for name in ("LC_ALL", "LC_CTYPE", "LINES", "COLUMNS", "ESCDELAY", "DIALOGRC"):
        env.pop(name, None)
    for name in [n for n in env if n.startswith("VEDADUDU_DRIVE_")]:
        env.pop(name)
    env["TERM"] = "xterm-256color"
    env["LANG"] = "C.UTF-8"
    env.update(extra or {})
    return env


class PtyChild:
    """A program on a fresh pseudo-terminal of 80 x 25, its controlling one."""

    def __init__(self, argv, env=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        slave_name = os.ttyname(slave)
        # A session leader that opens a terminal makes it its controlling one.
        actions = [(os.POSIX_SPAWN_OPEN, 0, slave_name, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        self.output = bytearray()
        # The wall clock at a perf_counter reading, for the program's own clock.
        self.wall_minus_perf = time.time() - time.perf_counter()
        self.start = time.perf_counter()
        self.pid = os.posix_spawnp(argv[0], argv, terminal_env(env), file_actions=actions,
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


FLOOR_SOURCE = """#include <unistd.h>
static const unsigned char frame[] = {%s};
int main(void) {
  const unsigned char* at = frame;
  unsigned long left = sizeof frame;
  while (left > 0) {
    const long n = write(1, at, left);
    if (n <= 0) return 1;
    at += n;
    left -= (unsigned long)n;
  }
  return 0;
}
"""


def make_floor_program(frame, directory):
    """A minimal static C program that writes `frame` and ends: the floor of
    every start-up figure (the spawn, the exec and the bytes through the pty)."""
    source = os.path.join(directory, "floor.c")
    binary = os.path.join(directory, "floor")
    with open(source, "w") as f:
        f.write(FLOOR_SOURCE % ",".join(str(b) for b in frame))
    compiler = shutil.which("cc") or shutil.which("gcc")
    subprocess.run([compiler, "-O2", "-static", "-o", binary, source], check=True)
    return binary


def measure_floor(binary):
    """Seconds from the spawn to the last byte of the floor program's frame."""
    child = PtyChild([binary])
    child.read_until_quiet(0.05)
    seconds = child.last_byte_at - child.start
    child.finish()
    return seconds


def measure_escape(argv, before_escape, env=None):
    """Seconds from a lone Esc to the program's first byte of answer."""
    child = PtyChild(argv, env)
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


def timed(argv, stdout=subprocess.DEVNULL, stdin=None):
    start = time.perf_counter()
    subprocess.run(argv, stdout=stdout, stdin=stdin, check=True)
    return time.perf_counter() - start


# The uninstall's last dot pause is WaitHundredths(10). It draws its frame,
# reads the clock of hundredths, and sleeps 11 hundredths (the time to the
# first reading that can end it) from that reading on: it ends 110 ms after
# its frame, whatever the phase of the hundredth. (Only when the hundredth
# turns between its first two readings, microseconds apart, does it sleep
# 10: such runs are taken again.)
DOT_PAUSE_HUNDREDTHS = 10


def bursts(chunks, after, gap=0.03):
    """The chunks read after `after`, grouped where output stopped for `gap`:
    a list of (first time, last time, first offset)."""
    groups = []
    for offset, t in chunks:
        if t <= after:
            continue
        if groups and t - groups[-1][1] < gap:
            groups[-1][1] = t
        else:
            groups.append([t, t, offset])
    return groups


def measure_uninstall(addon, lord, original):
    """One uninstall by the real program of the list `original`.

    Returns (rewrite seconds, longest silence, bytes sent, frames drawn during
    the rewrite), or None when the pause may have slept a hundredth less (its
    frame came just before a hundredth turned).

    The rewrite is timed from the end of the last dot pause before it to the
    frame drawn after it (the report and "<MORE>"). The pause ends 110 ms
    after the frame it draws as it begins, which the script reads at once."""
    listing = os.path.join(lord, "3RDPARTY.DAT")
    shutil.copyfile(original, listing)
    os.sync()  # the copy is no part of the rewrite's fsync
    child = PtyChild([os.path.join(addon, "vedadudu")])
    child.wait_for(b"Current Directory is", 0)
    mark = len(child.output)
    sent = child.send(b"u")
    child.wait_for(b"<MORE>", mark)
    more_at = child.output.index(b"<MORE>", mark)
    more_time = next(t for offset, t in reversed(child.chunks) if offset <= more_at)
    for key, then in ((b" ", b"Any other key"), (b"n", b"Current Directory is")):
        at = len(child.output)
        child.send(key)
        child.wait_for(then, at)
    child.send(b"q")
    code, _, _ = child.finish()
    if code != 0:
        raise RuntimeError(f"the uninstall ended with {code}")
    groups = bursts([(o, t) for o, t in child.chunks if t <= more_time], sent)
    if len(groups) < 5:
        raise RuntimeError(f"expected four dot pauses before the rewrite, saw {len(groups)}")
    pause_start = groups[3][0]
    hundredths = (pause_start + child.wall_minus_perf) * 100
    if hundredths - math.floor(hundredths) > 0.97:
        return None  # the hundredth may have turned between the program's two readings
    pause_end = pause_start + (DOT_PAUSE_HUNDREDTHS + 1) / 100
    times = [sent] + [t for _, t in child.chunks if sent < t <= more_time]
    longest = max(b - a for a, b in zip(times, times[1:]))
    sent_bytes = more_at + len(b"<MORE>") - mark
    frames = sum(1 for g in groups[4:] if g[0] < more_time)
    return more_time - pause_end, longest, sent_bytes, frames


def durable_awk(original, directory):
    """awk > tmp && sync tmp && mv tmp out, each step a process as in a shell."""
    tmp, out = os.path.join(directory, "awk.tmp"), os.path.join(directory, "awk.out")
    os.sync()
    start = time.perf_counter()
    with open(original, "rb") as src, open(tmp, "wb") as dst:
        subprocess.run(["awk", AWK_FILTER], stdin=src, stdout=dst, check=True)
    subprocess.run(["sync", tmp], check=True)
    subprocess.run(["mv", tmp, out], check=True)
    return time.perf_counter() - start


def copy_floor(original, directory):
    """The same bytes through dd with fsync (16 KiB blocks), then mv."""
    tmp, out = os.path.join(directory, "copy.tmp"), os.path.join(directory, "copy.out")
    os.sync()
    start = time.perf_counter()
    subprocess.run(["dd", f"if={original}", f"of={tmp}", "bs=16k", "conv=fsync",
                    "status=none"], check=True)
    subprocess.run(["mv", tmp, out], check=True)
    return time.perf_counter() - start


def measure_rewrites(rewrite_tool, program, source, root, lines, runs, against=None):
    """Medians, in turns, of the real program's rewrite of a list of `lines`
    lines, the durable awk and the copy floor (and another build of the
    program, `against`); for the list also the longest silence, the bytes
    and the frames of the program's uninstall."""
    work = os.path.join(root, f"rewrite{lines}")
    addon, lord = fresh_demo(work, source, program)
    if against:
        other_addon, other_lord = fresh_demo(os.path.join(root, f"against{lines}"), source, against)
    made = os.path.join(work, "made")
    subprocess.run([rewrite_tool, "make", made, str(lines)], check=True)
    original = os.path.join(work, "original.dat")
    shutil.copyfile(os.path.join(made, "3RDPARTY.DAT"), original)
    ours, awk, floor, uninstalls, others = [], [], [], [], []
    tries = 0
    while len(ours) < runs and tries < 3 * runs:
        tries += 1
        result = measure_uninstall(addon, lord, original)
        if result is None:
            continue
        uninstalls.append(result)
        ours.append(result[0])
        awk.append(durable_awk(original, work))
        floor.append(copy_floor(original, work))
        if against:
            other = None
            while other is None:
                other = measure_uninstall(other_addon, other_lord, original)
            others.append(other[0])
    with open(os.path.join(lord, "3RDPARTY.DAT"), "rb") as a, \
            open(os.path.join(work, "awk.out"), "rb") as b:
        if a.read() != b.read():
            raise RuntimeError("the program and awk kept different lines")
    return {
        "ours": statistics.median(ours), "awk": statistics.median(awk),
        "floor": statistics.median(floor),
        "gap": max(u[1] for u in uninstalls), "bytes": statistics.median(u[2] for u in uninstalls),
        "frames": statistics.median(u[3] for u in uninstalls),
        "against": statistics.median(others) if others else None,
    }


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


def print_rows(rows, runs):
    print(f"Machine: {machine()}")
    print(f"Runs: {runs} (medians); terminal {COLUMNS} x {ROWS}, TERM=xterm-256color")
    header = ("figure", "vedadudu", "dialog / awk", "goal", "")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(5)]
    for r in [header] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "bench", "vedadudu"))
    parser.add_argument("--rewrite",
                        default=os.path.join(here, "..", "build", "bench", "bench",
                                             "vedadudu_rewrite"))
    parser.add_argument("--source", default=os.path.join(here, ".."))
    parser.add_argument("--plot", default=os.path.join(here, "..", "docs", "rewrite_growth.png"),
                        help="where the log-log plot of the rewrite's growth goes (PNG)")
    parser.add_argument("--lines", default="1000,10000,100000,1000000",
                        help="the list lengths of the rewrite, comma-separated")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--start-only", action="store_true",
                        help="only the start to the drawn menu, beside the floor")
    parser.add_argument("--rewrite-only", action="store_true",
                        help="only the rewrites of --lines, beside awk and the copy floor")
    parser.add_argument("--against", metavar="PROGRAM",
                        help="another build of vedadudu, started in turns with --program and "
                             "the floor (an A/B of the start-up)")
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
        # The floor: a minimal static C program writing the very bytes of our
        # first frame.
        first = PtyChild(ours_argv)
        first.read_until_quiet()
        first_frame = bytes(first.output)
        first.send(b"q")
        first.finish()
        floor_program = make_floor_program(first_frame, root)
        against_argv = None
        if args.against:
            against_addon, _ = fresh_demo(os.path.join(root, "against"), source,
                                          os.path.abspath(args.against))
            against_argv = [os.path.join(against_addon, "vedadudu")]
        # Taken in turns, so that a change in the machine's load meets all.
        menu, dialog, floors, against = [], [], [], []
        for _ in range(0 if args.rewrite_only else args.runs):
            menu.append(measure_menu(ours_argv, b"q"))
            floors.append(measure_floor(floor_program))
            if against_argv:
                against.append(measure_menu(against_argv, b"q"))
            if have_dialog:
                dialog.append(measure_menu(DIALOG_MENU, b"\r"))

        def median(runs, i):
            return statistics.median(r[i] for r in runs) if runs else None

        def ms(x):
            return "n/a" if x is None else f"{x * 1e3:.1f} ms"

        if args.rewrite_only:
            figures = measure_all_rewrites(args, rewrite, program, source, root, row)
            print_rows(rows, args.runs)
            print_growth(args, figures)
            return
        our_time, their_time = median(menu, 0), median(dialog, 0)
        row("start to menu drawn", ms(our_time), ms(their_time), "<= half of dialog's",
            None if their_time is None else our_time <= their_time / 2)
        floor = statistics.median(floors)
        row(f"  floor: static C writing the {len(first_frame)} bytes", f"{floor * 1e3:.2f} ms", "",
            "", None)
        row("  ours beyond the floor", f"{(our_time - floor) * 1e3:.2f} ms", "", "<= 0.15 ms",
            our_time - floor <= 0.15e-3)
        if against:
            other = median(against, 0)
            row("  --against beyond the floor", f"{(other - floor) * 1e3:.2f} ms", "", "", None)
        our_bytes = median(menu, 1)
        row("bytes to the drawn menu", f"{our_bytes:.0f}",
            "n/a" if not dialog else f"{median(dialog, 1):.0f}", "< 800", our_bytes < 800)
        row("  visible characters in them", f"{median(menu, 2):.0f}",
            "n/a" if not dialog else f"{median(dialog, 2):.0f}", "", None)
        our_rss, their_rss = median(menu, 3), median(dialog, 3)
        row("peak memory (VmHWM)", f"{our_rss / 1024:.1f} MiB",
            "n/a" if their_rss is None else f"{their_rss / 1024:.1f} MiB", "below dialog's",
            None if their_rss is None else our_rss < their_rss)
        if args.start_only:
            print_rows(rows, args.runs)
            return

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
        their_quick = ([measure_escape(DIALOG_MENU, b"", {"ESCDELAY": "25"})
                        for _ in range(max(3, args.runs // 3))] if have_dialog else [])
        our_escape = statistics.median(escapes)
        row("lone Esc to its effect", ms(our_escape),
            ms(statistics.median(their_escapes)) if their_escapes else "n/a",
            "< 50 ms", our_escape < 0.050)
        row("  dialog with ESCDELAY=25", "",
            ms(statistics.median(their_quick)) if their_quick else "n/a", "", None)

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

        figures = measure_all_rewrites(args, rewrite, program, source, root, row)

    print_rows(rows, args.runs)
    print_growth(args, figures)


def measure_all_rewrites(args, rewrite, program, source, root, row):
    sizes = [int(n) for n in args.lines.split(",")]
    figures = {}
    for lines in sizes:
        runs = args.runs if lines <= 100_000 else max(5, args.runs // 3)
        figures[lines] = measure_rewrites(rewrite, program, source, root, lines, runs,
                                          os.path.abspath(args.against) if args.against else None)
    for lines, f in figures.items():
        judged = lines >= 100_000
        row(f"rewrite of {lines:,} lines (awk+sync+mv)", f"{f['ours'] * 1e3:.1f} ms",
            f"{f['awk'] * 1e3:.1f} ms", "< awk's" if judged else "",
            f["ours"] < f["awk"] if judged else None)
        row("  copy floor (dd fsync + mv); ours / floor", f"{f['ours'] / f['floor']:.2f} x",
            f"{f['floor'] * 1e3:.1f} ms", "<= 1.5 x" if judged else "",
            f["ours"] <= 1.5 * f["floor"] if judged else None)
        if f["against"] is not None:
            row("  --against; its / floor", f"{f['against'] * 1e3:.1f} ms",
                f"{f['against'] / f['floor']:.2f} x", "", None)
    longest = figures[max(sizes)]
    row(f"uninstall of {max(sizes):,} lines: longest silence", f"{longest['gap'] * 1e3:.1f} ms",
        "", "<= 150 ms", longest["gap"] <= 0.150)
    row("  bytes sent, 'u' to <MORE>", f"{longest['bytes']:.0f}", "", "", None)
    per_second = longest["frames"] / longest["ours"] if longest["ours"] > 0 else 0
    row("  frames drawn during the rewrite", f"{longest['frames']:.0f} "
        f"({per_second:.1f} a second)", "", "<= 20 a second", per_second <= 20.5)
    return figures


def print_growth(args, figures):
    print()
    print("Growth of the rewrite with the lines (ms, medians):")
    print(f"{'lines':>10}  {'vedadudu':>9}  {'awk+sync+mv':>11}  {'dd+fsync+mv':>11}")
    for lines, f in figures.items():
        print(f"{lines:>10,}  {f['ours'] * 1e3:>9.2f}  {f['awk'] * 1e3:>11.2f}  "
              f"{f['floor'] * 1e3:>11.2f}")
    xs = list(figures)
    if len(xs) < 2:
        return
    plot(args.plot, xs, {
        "vedadudu": ((200, 40, 40), [figures[n]["ours"] * 1e3 for n in xs]),
        "awk + sync + mv": ((40, 90, 200), [figures[n]["awk"] * 1e3 for n in xs]),
        "dd fsync + mv": ((60, 150, 60), [figures[n]["floor"] * 1e3 for n in xs]),
    }, "lines in the list", "ms")
    print(f"plot: {os.path.abspath(args.plot)}")


if __name__ == "__main__":
    main()
