#!/usr/bin/python3
"""The budgets of vedadudu, measured on the whole program, side by side in one run.

Every budget is one row: the program's figure, what it is compared with
(measured in the same run, in turns with it, so that a change in the
machine's load meets both), the result that the budget judges, the budget,
and whether it is met. --against PROGRAM runs another build in the same turns
and puts its result and verdict beside ours: an A/B in one run.

  start    start to the drawn menu: from the spawn, as a session leader on a
           fresh pty of 80 x 25 (TERM=xterm-256color), to the last byte of the
           first frame (a frame is over when output stops for 0.25 s). At most
           0.5 x dialog's menu, and at most 0.5 ms beyond a minimal static C
           program that writes the very bytes of our first frame, started and
           timed the same way.
  rewrite  the uninstall in the menu of lists of 1,000, 100,000 and 1,000,000
           lines (--lines): the rewrite, from the end of the last dot pause
           before it to the frame that follows it, at most 1.0 x a durable awk
           doing the same filtering (awk > tmp, sync tmp, mv: three processes,
           as in a shell) at every length. Its growth from one length to the
           next is the log-log slope (time ratio against line ratio), at most
           1.1: linear (with fixed costs it comes out below 1). At the longest
           list also the longest silence on the screen from "u" to "<MORE>"
           (at most 150 ms) and the frames drawn during the rewrite, as the
           shortest interval between two of them (at most 20 a second: 48 ms
           or more apart, as the pty's reads are timed to a millisecond or two).
  command  `vedadudu uninstall --lord-dir DIR` of the longest list, its
           transcript into a file, at most 1.0 x the durable awk; it and the
           awk take twice the turns of --runs at every length.
  crs      a 3RDPARTY.DAT with a line of 1,000,000 lone CRs (1 MB) and the
           add-on's entry after it, read by `uninstall` and by `status`.
           Floor: the same command on an ordinary list of the same size in
           bytes (two-line entries, the add-on's last): the program's own
           linear rate.
  files    a LORD directory (demo/lord) with 100,000 further files, for
           `install` (the whole flow, announcing; its changes are undone after
           each run) and `status`. Floor: the same command in demo/lord as it
           is, plus one listing of the 100,000 files (`ls -f` of the big
           directory less `ls -f` of demo/lord): what a flow that lists each
           directory once needs.
  deep     VEDADUDU_DRIVE_C at a tree 1,900 directories deep (one letter each,
           within PATH_MAX), the program at its bottom, `status`. Floor: the
           same command with the program one directory below the drive's root,
           plus one walk of the deep tree (`find` of it less `find` of the
           shallow one): every directory on the way visited once.
  conf     VEDADUDU_DOSBOX_CONF naming a 1 MiB dosbox configuration whose
           autoexec mounts drive C at ~user/... and unmounts it again, over and
           over, `status`. Floor: the same configuration with each ~user
           written out as that user's home directory.

The pathological cases (crs, files, deep, conf) are judged at most 3 x their
floor. A run of one that takes longer than --cap seconds (20) is stopped and
shown as "> 20 s". --only runs some of the cases, e.g. --only start,deep.

The growth of the rewrite is drawn as a log-log plot (--plot) with matplotlib.
scripts/ensure-deps bench installs it (Debian's python3-matplotlib, for
/usr/bin/python3) and dialog.
"""

import argparse
import fcntl
import math
import os
import pwd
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
# program or dialog draws is written in one go, so a quarter of a second of
# silence is far longer than any gap inside one.
QUIET_SECONDS = 0.25
DEADLINE_SECONDS = 20.0
DIALOG_MENU = ["dialog", "--menu", "Choose", "12", "60", "3",
               "I", "Install", "U", "Uninstall", "Q", "Quit"]
AWK_FILTER = r"toupper($0) ~ /HOOPALAY\.EXE/ {skip=1; next} skip {skip=0; next} {print}"
CASES = ("start", "rewrite", "command", "crs", "files", "deep", "conf")

# The add-on's entry as the install writes it.
OWN_ENTRY = (b"C:\\HOOPALAY\\HOOPALAY.EXE *\r\n"
             b"`%L`9ook `%F`9or `%Z`9orbo `%P`9lum's `%H`9oopalay\r\n")
LONE_CRS = 1_000_000
EXTRA_FILES = 100_000
DEPTH = 1_900
CONF_BYTES = 1 << 20  # the largest dosbox configuration the program reads


# ---------------------------------------------------------------- inputs


def addon_list(lines):
    """A 3RDPARTY.DAT of exactly `lines` lines: a comment, then two-line entries
    of other add-ons, the add-on's own where the last entry but one would be
    (so that the rewrite reads, lists and copies the whole file)."""
    out = [b"; 3RDPARTY.DAT, the add-ons of this LORD\r\n"]
    entries = (lines - 1) // 2
    for e in range(entries):
        if e == entries - 2:
            out.append(OWN_ENTRY)
        else:
            out.append(b"C:\\DOORS\\D%05d\\D%05d.EXE *\r\n`2Door `0%05d `2of this BBS `%%(%d)\r\n"
                       % (e, e, e, e))
    if 1 + 2 * entries < lines:
        out.append(b"; end of the list\r\n")
    return b"".join(out)


def ordinary_list_of_size(size):
    """An ordinary list of about `size` bytes, the add-on's entry last."""
    per_line = len(addon_list(10_001)) / 10_001
    return addon_list(max(7, round(size / per_line))).replace(OWN_ENTRY, b"") + OWN_ENTRY


def lone_cr_list(count):
    """A comment, a line of `count` lone CRs, then the add-on's entry."""
    return b"; a line of lone CRs follows\r\n" + b"\r" * count + b"\r\n" + OWN_ENTRY


def dosbox_conf(mount_path, size=CONF_BYTES):
    """A configuration of at most `size` bytes whose autoexec mounts drive C at
    `mount_path` and unmounts it again, over and over."""
    head = b"[autoexec]\n"
    pair = b"mount c " + mount_path.encode() + b"\nmount -u c\n"
    return head + pair * ((size - len(head)) // len(pair))


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def fresh_demo(root, source_dir, program):
    """A fresh copy of demo/ under `root`: the add-on's directory with the
    program in it, the LORD directory, and VEDADUDU.CFG naming it."""
    addon = os.path.join(root, "hoopalay")
    lord = os.path.join(root, "lord")
    shutil.copytree(os.path.join(source_dir, "demo", "hoopalay"), addon)
    shutil.copytree(os.path.join(source_dir, "demo", "lord"), lord)
    write_file(os.path.join(addon, "VEDADUDU.CFG"), lord.encode() + b"/\r\n")
    shutil.copy2(program, os.path.join(addon, "vedadudu"))
    return addon, lord


def make_chain(top, depth):
    """`depth` nested directories "d" below `top`, made through descriptors
    (os.makedirs and shutil.rmtree recurse once a level, past Python's limit)."""
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(depth):
            os.mkdir("d", dir_fd=fd)
            below = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = below
    finally:
        os.close(fd)


def remove_chain(top, depth):
    """Removes what make_chain made, and the files at its bottom."""
    fds = [os.open(top, os.O_RDONLY | os.O_DIRECTORY)]
    try:
        for _ in range(depth):
            fds.append(os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fds[-1]))
        for name in os.listdir(fds[-1]):
            os.unlink(name, dir_fd=fds[-1])
        os.close(fds.pop())
        while fds:
            os.rmdir("d", dir_fd=fds[-1])
            os.close(fds.pop())
    finally:
        for fd in fds:
            os.close(fd)


# ---------------------------------------------------------------- running


class Env:
    """The environment of every run: the terminal's settings reset, no drive
    map, and HOME an empty directory (so that no dosbox or dosemu set-up of
    the machine's user is read); ctx.env(NAME=VALUE) adds settings."""

    def __init__(self, home):
        self.base = {n: v for n, v in os.environ.items()
                     if not n.startswith("VEDADUDU_") and n not in
                     ("LC_ALL", "LC_CTYPE", "LINES", "COLUMNS", "ESCDELAY", "DIALOGRC")}
        self.base.update(TERM="xterm-256color", LANG="C.UTF-8", HOME=home)

    def __call__(self, **extra):
        return dict(self.base, **extra)


class PtyChild:
    """A program on a fresh pseudo-terminal of 80 x 25, its controlling one."""

    def __init__(self, argv, env):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        # A session leader that opens a terminal makes it its controlling one.
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        self.output = bytearray()
        # The wall clock at a perf_counter reading, for the program's own clock.
        self.wall_minus_perf = time.time() - time.perf_counter()
        self.start = time.perf_counter()
        self.pid = os.posix_spawnp(argv[0], argv, env, file_actions=actions, setsid=True)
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

    def finish(self):
        """Drains the output until the program ends; its exit code."""
        deadline = time.perf_counter() + DEADLINE_SECONDS
        while not self.ended and time.perf_counter() < deadline:
            self._read(0.5)
        if not self.ended:
            os.kill(self.pid, 9)
        _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        return os.waitstatus_to_exitcode(status)


def timed_run(argv, env, cap=None, stdout=os.devnull, codes=(0,)):
    """Seconds that a whole process took, or None when it ran longer than `cap`
    seconds (it is stopped then). An exit code outside `codes` is an error;
    with codes=None any code but a signal's is taken."""
    with open(stdout, "wb") as out:
        start = time.perf_counter()
        try:
            done = subprocess.run(argv, env=env, stdout=out, stderr=subprocess.PIPE,
                                  stdin=subprocess.DEVNULL, timeout=cap)
        except subprocess.TimeoutExpired:
            return None
        seconds = time.perf_counter() - start
    if done.returncode not in codes if codes else not 0 <= done.returncode < 128:
        raise RuntimeError(f"{' '.join(argv)[:200]} ended with {done.returncode}: "
                           f"{done.stderr.decode(errors='replace')[:400]}")
    return seconds


def in_turns(measures, runs):
    """Takes every measure of the dict once a turn, for `runs` turns, and gives
    the median of each: None for one that was capped (it is not run again)."""
    seen = {name: [] for name in measures}
    stopped = set()
    for _ in range(runs):
        for name, measure in measures.items():
            if name not in stopped:
                seconds = measure()
                if seconds is None:
                    stopped.add(name)
                else:
                    seen[name].append(seconds)
    return {name: None if name in stopped else statistics.median(values)
            for name, values in seen.items()}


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


# ---------------------------------------------------------------- the table


def ms(seconds):
    if seconds is None:
        return "n/a"
    return f"{seconds * 1e3:.2f} ms" if seconds < 0.01 else f"{seconds * 1e3:.1f} ms"


def times(x):
    return "n/a" if x is None else f"{x:.2f} x"


def ratio(a, b):
    return None if a is None or b is None or b <= 0 else a / b


def verdict(met):
    return "not measured" if met is None else "met" if met else "NOT MET"


class Table:
    """One row a budget. Each row gets the result of every build: `results`
    maps "ours" (and "against") to (result text, met: True, False or None)."""

    def __init__(self, against):
        self.against = against
        self.rows = []

    def add(self, figure, ours, reference, results, budget):
        text, met = results["ours"]
        row = [figure, ours, reference, text, budget, verdict(met)]
        if self.against:
            text, met = results.get("against", ("", None))
            row += [text, verdict(met) if text else ""]
        self.rows.append(row)

    def print(self):
        header = ["figure", "vedadudu", "compared with", "result", "budget", ""]
        if self.against:
            header += ["--against", ""]
        widths = [max(len(r[i]) for r in self.rows + [header]) for i in range(len(header))]
        for r in [header] + self.rows:
            print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())


def judged(value, limit, text):
    """(text, met) of a result that must be at most `limit`."""
    return text, None if value is None else value <= limit


# ---------------------------------------------------------------- start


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
    the start-up (the spawn, the exec and the bytes through the pty)."""
    source = os.path.join(directory, "floor.c")
    binary = os.path.join(directory, "floor")
    with open(source, "w") as f:
        f.write(FLOOR_SOURCE % ",".join(str(b) for b in frame))
    compiler = shutil.which("cc") or shutil.which("gcc")
    subprocess.run([compiler, "-O2", "-static", "-o", binary, source], check=True)
    return binary


def time_to_frame(argv, env, quit_keys, quiet=QUIET_SECONDS):
    """Seconds from the spawn to the last byte of the first frame; the frame."""
    child = PtyChild(argv, env)
    child.read_until_quiet(quiet)
    seconds = child.last_byte_at - child.start
    frame = bytes(child.output)
    if quit_keys:
        child.send(quit_keys)
    child.finish()
    return seconds, frame


def bench_start(ctx, table):
    argv = {b.name: [b.path] for b in ctx.builds}
    _, frame = time_to_frame(argv["ours"], ctx.env(), b"q")
    floor = [make_floor_program(frame, ctx.root)]
    measures = {b: (lambda b=b: time_to_frame(argv[b], ctx.env(), b"q")[0]) for b in argv}
    measures["floor"] = lambda: time_to_frame(floor, ctx.env(), b"", 0.05)[0]
    if shutil.which("dialog"):
        measures["dialog"] = lambda: time_to_frame(DIALOG_MENU, ctx.env(), b"\r")[0]
    else:
        print("whole_process: dialog is missing (scripts/ensure-deps bench)", file=sys.stderr)
    m = in_turns(measures, 3 * ctx.runs)
    dialog = m.get("dialog")
    table.add("start to the drawn menu / dialog's", ms(m["ours"]), f"dialog {ms(dialog)}",
              {b: judged(ratio(m[b], dialog), 0.5, times(ratio(m[b], dialog))) for b in argv},
              "<= 0.5 x")
    table.add("start to the drawn menu beyond the floor", ms(m["ours"]),
              f"static C writing its {len(frame)} bytes {ms(m['floor'])}",
              {b: judged(m[b] - m["floor"], 0.5e-3, f"+{ms(m[b] - m['floor'])}") for b in argv},
              "<= 0.5 ms")


# ---------------------------------------------------------------- rewrite


# The uninstall's last dot pause is WaitHundredths(10). It draws its frame,
# reads the clock of hundredths, and sleeps 11 hundredths (the time to the
# first reading that can end it) from that reading on: it ends 110 ms after
# its frame, whatever the phase of the hundredth. (Only when the hundredth
# turns between its first two readings, microseconds apart, does it sleep
# 10: such runs are taken again.)
DOT_PAUSE_HUNDREDTHS = 10


def bursts(chunks, after, gap=0.03):
    """The reads after `after`, grouped where output stopped for `gap`: the
    frames, as [first time, last time]."""
    groups = []
    for _, t in chunks:
        if t <= after:
            continue
        if groups and t - groups[-1][1] < gap:
            groups[-1][1] = t
        else:
            groups.append([t, t])
    return groups


def menu_uninstall(build, original):
    """One uninstall in the menu of the list `original`: (rewrite seconds,
    longest silence from "u" to "<MORE>", the frames drawn during the
    rewrite, the shortest interval between two of them), or None when the dot
    pause may have slept a hundredth less.

    The rewrite is timed from the end of the last dot pause before it to the
    frame drawn after it (the report and "<MORE>"). The pause ends 110 ms
    after the frame it draws as it begins, which the script reads at once."""
    shutil.copyfile(original, os.path.join(build.lord, "3RDPARTY.DAT"))
    os.sync()  # the copy is no part of the rewrite's fsync
    child = PtyChild([build.path], build.env)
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
    code = child.finish()
    if code != 0:
        raise RuntimeError(f"the uninstall ended with {code}")
    frames = bursts([(o, t) for o, t in child.chunks if t <= more_time], sent)
    if len(frames) < 5:
        raise RuntimeError(f"expected four dot pauses before the rewrite, saw {len(frames)}")
    pause_start = frames[3][0]
    hundredths = (pause_start + child.wall_minus_perf) * 100
    if hundredths - math.floor(hundredths) > 0.97:
        return None  # the hundredth may have turned between the program's two readings
    pause_end = pause_start + (DOT_PAUSE_HUNDREDTHS + 1) / 100
    reads = [sent] + [t for _, t in child.chunks if sent < t <= more_time]
    longest = max(b - a for a, b in zip(reads, reads[1:]))
    # The frames of the long work: after the pause, before the report's own.
    drawn = [f[0] for f in frames[4:-1]]
    shortest = min((b - a for a, b in zip(drawn, drawn[1:])), default=None)
    return more_time - pause_end, longest, len(drawn), shortest


def command_uninstall(build, original, transcript):
    """`vedadudu uninstall --lord-dir LORD` of the list `original`: seconds."""
    shutil.copyfile(original, os.path.join(build.lord, "3RDPARTY.DAT"))
    os.sync()
    return timed_run([build.path, "uninstall", "--lord-dir", build.lord], build.env,
                     stdout=transcript)


def bench_rewrites(ctx, table, menu, command):
    """The menu's rewrite and the command's uninstall at every length, beside
    the durable awk; gives the medians by length for the plot."""
    sizes = [int(n) for n in ctx.lines.split(",")]
    figures = {}
    for lines in sizes:
        work = os.path.join(ctx.root, f"lines{lines}")
        os.makedirs(work)
        original = os.path.join(work, "original.dat")
        data = addon_list(lines)
        write_file(original, data)
        expected = data.replace(OWN_ENTRY, b"")
        transcript = os.path.join(work, "transcript.txt")

        def check(who, path):
            if read_file(path) != expected:
                raise RuntimeError(f"{who} left another list than expected at {lines} lines")

        seen = {"awk": []}
        # The menu's uninstall of the longest list takes seconds, the
        # command's a quarter of one: the command and the awk take twice the
        # turns, as the two vary most from run to run.
        menu_turns = ctx.runs if lines <= 100_000 else max(3, ctx.runs // 2)
        turns = max(menu_turns, 2 * ctx.runs) if command else menu_turns
        for turn in range(turns):
            for b in ctx.builds:
                if menu and turn < menu_turns:
                    result = None
                    while result is None:
                        result = menu_uninstall(b, original)
                    seen.setdefault(f"menu {b.name}", []).append(result)
                    check(b.name, os.path.join(b.lord, "3RDPARTY.DAT"))
                if command:
                    seen.setdefault(f"command {b.name}", []).append(
                        command_uninstall(b, original, transcript))
                    check(b.name, os.path.join(b.lord, "3RDPARTY.DAT"))
            seen["awk"].append(durable_awk(original, work))
        check("awk", os.path.join(work, "awk.out"))
        f = figures[lines] = {}
        for key, values in seen.items():
            if key.startswith("menu"):
                f[key] = statistics.median(v[0] for v in values)
                f[key + " gap"] = max(v[1] for v in values)
                f[key + " frames"] = statistics.median(v[2] for v in values)
                intervals = [v[3] for v in values if v[3] is not None]
                f[key + " interval"] = min(intervals, default=None)
            else:
                f[key] = statistics.median(values)

    names = [b.name for b in ctx.builds]
    if menu:
        for lines in sizes:
            f = figures[lines]
            table.add(f"menu uninstall's rewrite, {lines:,} lines", ms(f["menu ours"]),
                      f"durable awk {ms(f['awk'])}",
                      {n: judged(ratio(f[f"menu {n}"], f["awk"]), 1.0,
                                 times(ratio(f[f"menu {n}"], f["awk"]))) for n in names},
                      "<= 1.0 x awk")
        for a, b in zip(sizes, sizes[1:]):
            def slope(key, a=a, b=b):
                return math.log(figures[b][key] / figures[a][key]) / math.log(b / a)
            table.add(f"  its growth, {a:,} to {b:,} lines",
                      f"x {figures[b]['menu ours'] / figures[a]['menu ours']:.1f}",
                      f"awk x {figures[b]['awk'] / figures[a]['awk']:.1f}",
                      {n: judged(slope(f"menu {n}"), 1.1, f"slope {slope(f'menu {n}'):.2f}")
                       for n in names}, "<= 1.1 (linear)")
        longest = figures[max(sizes)]
        table.add(f"longest silence, {max(sizes):,}-line uninstall", ms(longest["menu ours gap"]),
                  "", {n: judged(longest[f"menu {n} gap"], 0.150, ms(longest[f"menu {n} gap"]))
                       for n in names}, "<= 150 ms")

        def rate(n):
            interval = longest[f"menu {n} interval"]
            if interval is None:
                return "one frame or none", True
            return f"{1 / interval:.1f} a s, {ms(interval)} apart", interval >= 0.048
        table.add("  frames drawn during its rewrite",
                  f"{longest['menu ours frames']:.0f} in {ms(longest['menu ours'])}",
                  "", {n: rate(n) for n in names}, "<= 20 a s (2 ms grace)")
    if command:
        f = figures[max(sizes)]
        table.add(f"command uninstall, {max(sizes):,} lines", ms(f["command ours"]),
                  f"durable awk {ms(f['awk'])}",
                  {n: judged(ratio(f[f"command {n}"], f["awk"]), 1.0,
                             times(ratio(f[f"command {n}"], f["awk"]))) for n in names},
                  "<= 1.0 x awk")
    return figures


def print_growth(figures):
    keys = [k for k in ("menu ours", "command ours", "menu against", "command against", "awk")
            if k in figures[min(figures)]]
    print()
    print("The uninstall by the list's length (ms, medians; menu: the rewrite alone, "
          "command: the whole process):")
    print(f"{'lines':>10}" + "".join(f"  {k:>15}" for k in keys))
    for lines, f in figures.items():
        print(f"{lines:>10,}" + "".join(f"  {f[k] * 1e3:>15.2f}" for k in keys))


def draw_growth(path, figures):
    """The uninstall's time against the list's length, log-log, as a PNG."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("whole_process: matplotlib is missing (scripts/ensure-deps bench, then run "
              "/usr/bin/python3): no plot", file=sys.stderr)
        return
    xs = sorted(figures)
    fig, ax = plt.subplots(figsize=(7, 4.5), dpi=100)
    for key, label, colour, style in (
            ("menu ours", "vedadudu in the menu: the rewrite", "tab:red", "-"),
            ("command ours", "vedadudu uninstall: the whole process", "tab:orange", "-"),
            ("menu against", "--against in the menu", "tab:red", ":"),
            ("command against", "--against uninstall", "tab:orange", ":"),
            ("awk", "durable awk: awk + sync + mv", "tab:blue", "-")):
        if key in figures[xs[0]]:
            ax.plot(xs, [figures[n][key] * 1e3 for n in xs], style, marker="o", color=colour,
                    label=label)
    end = figures[xs[-1]]["awk"] * 1e3
    ax.plot(xs, [end * n / xs[-1] for n in xs], "--", color="grey", linewidth=0.8,
            label="linear growth (through awk's last point)")
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("lines in 3RDPARTY.DAT")
    ax.set_ylabel("ms (medians)")
    ax.set_title("The uninstall of the add-on's entry beside a durable awk")
    ax.grid(True, which="both", linewidth=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(path)
    print(f"plot: {os.path.abspath(path)}")


# ---------------------------------------------------------------- pathological


def judge_against_floor(ctx, table, figure, m, floor_of, floor_text):
    """The row of a pathological case: each build's big case (m["NAME big"])
    against its floor, at most 3 x; a capped run is not met."""
    results = {}
    for b in ctx.builds:
        big, floor = m[f"{b.name} big"], floor_of(b.name)
        if big is None:
            results[b.name] = (f"> {ctx.cap / floor:.0f} x", False)
        else:
            results[b.name] = judged(ratio(big, floor), 3.0, times(ratio(big, floor)))
    big = m["ours big"]
    table.add(figure, f"> {ctx.cap:g} s" if big is None else ms(big),
              f"floor {ms(floor_of('ours'))} ({floor_text})", results, "<= 3 x")


def bench_lone_crs(ctx, table):
    lord = os.path.join(ctx.root, "crs")
    shutil.copytree(os.path.join(ctx.source, "demo", "lord"), lord)
    crs = lone_cr_list(LONE_CRS)
    ordinary = ordinary_list_of_size(len(crs))
    transcript = os.path.join(ctx.root, "crs.txt")

    def run(build, verb, data):
        def measure():
            write_file(os.path.join(lord, "3RDPARTY.DAT"), data)
            os.sync()
            return timed_run([build.path, verb, "--lord-dir", lord], build.env, ctx.cap,
                             stdout=transcript)
        return measure

    for verb in ("uninstall", "status"):
        measures = {}
        for b in ctx.builds:
            measures[f"{b.name} big"] = run(b, verb, crs)
            measures[f"{b.name} floor"] = run(b, verb, ordinary)
        m = in_turns(measures, ctx.runs)
        judge_against_floor(ctx, table, f"{verb}, a line of {LONE_CRS:,} lone CRs", m,
                            lambda n: m[f"{n} floor"],
                            f"ordinary {len(ordinary) / 1e6:.1f} MB list")


def bench_big_directory(ctx, table):
    demo_lord = os.path.join(ctx.source, "demo", "lord")
    small = os.path.join(ctx.root, "files-small")
    big = os.path.join(ctx.root, "files-big")
    shutil.copytree(demo_lord, small)
    shutil.copytree(demo_lord, big)
    for i in range(EXTRA_FILES):
        os.close(os.open(os.path.join(big, f"F{i:06d}.DAT"), os.O_CREAT | os.O_WRONLY, 0o644))
    originals = {name: read_file(os.path.join(demo_lord, name)) for name in os.listdir(demo_lord)}
    # Drive C holds the add-on's directory, so the install writes an entry
    # the DOS host can run.
    env = ctx.env(VEDADUDU_DRIVE_C=ctx.root)

    def run(build, verb, lord):
        def measure():
            # The whole install (0); the status of a list without the add-on.
            seconds = timed_run([build.path, verb, "--lord-dir", lord], env, ctx.cap,
                                codes=(0,) if verb == "install" else None)
            for name, data in originals.items():  # the install's changes undone
                write_file(os.path.join(lord, name), data)
            return seconds
        return measure

    def ls(directory):
        return lambda: timed_run(["ls", "-f", directory], env, ctx.cap)

    for verb in ("install", "status"):
        measures = {"ls big": ls(big), "ls small": ls(small)}
        for b in ctx.builds:
            measures[f"{b.name} big"] = run(b, verb, big)
            measures[f"{b.name} small"] = run(b, verb, small)
        m = in_turns(measures, ctx.runs)
        listing = m["ls big"] - m["ls small"]
        judge_against_floor(ctx, table, f"{verb}, a LORD dir of {EXTRA_FILES:,} files", m,
                            lambda n: m[f"{n} small"] + listing,
                            f"demo/lord + ls -f {ms(listing)}")


def bench_deep_drive(ctx, table):
    def tree(name, depth):
        """A drive root with LORD in it, a chain of `depth` directories below
        it, and each build at the chain's bottom."""
        root = os.path.join(ctx.root, name)
        shutil.copytree(os.path.join(ctx.source, "demo", "lord"), os.path.join(root, "lord"))
        bottom = root + "/d" * depth
        if len(bottom) + 40 >= os.pathconf(root, "PC_PATH_MAX"):
            raise RuntimeError(f"the temporary directory's name is too long for {depth} levels")
        make_chain(root, depth)
        for b in ctx.builds:
            shutil.copy2(b.path, os.path.join(bottom, b.name))
        return root, bottom

    def run(build, root, bottom):
        argv = [os.path.join(bottom, build.name), "status", "--lord-dir",
                os.path.join(root, "lord")]
        # Deep down the program's directory has no DOS name (too long for DOS):
        # the status ends with path not found (3) there, not listed (41) above;
        # either is timed.
        return lambda: timed_run(argv, ctx.env(VEDADUDU_DRIVE_C=root), ctx.cap, codes=None)

    shallow_root, shallow = tree("shallow", 1)
    deep_root, deep = tree("deep", DEPTH)
    measures = {"find big": lambda: timed_run(["find", deep_root], ctx.env(), ctx.cap),
                "find small": lambda: timed_run(["find", shallow_root], ctx.env(), ctx.cap)}
    for b in ctx.builds:
        measures[f"{b.name} big"] = run(b, deep_root, deep)
        measures[f"{b.name} small"] = run(b, shallow_root, shallow)
    try:
        m = in_turns(measures, ctx.runs)
    finally:
        remove_chain(deep_root, DEPTH)  # before the temporary directory's rmtree
    walk = m["find big"] - m["find small"]
    judge_against_floor(ctx, table, f"status, drive C {DEPTH:,} dirs deep", m,
                        lambda n: m[f"{n} small"] + walk, f"1 deep + find {ms(walk)}")


def bench_dosbox_conf(ctx, table):
    user = pwd.getpwuid(os.geteuid())
    # The program reads /etc/passwd itself: the user must be there.
    if not any(line.split(b":")[0] == user.pw_name.encode()
               for line in read_file("/etc/passwd").splitlines()):
        raise RuntimeError(f"{user.pw_name} is not in /etc/passwd: no ~user to look up")
    lord = os.path.join(ctx.root, "conf-lord")
    shutil.copytree(os.path.join(ctx.source, "demo", "lord"), lord)
    tilde = os.path.join(ctx.root, "tilde.conf")
    plain = os.path.join(ctx.root, "plain.conf")
    write_file(tilde, dosbox_conf(f"~{user.pw_name}/dosbox-c"))
    write_file(plain, dosbox_conf(f"{user.pw_dir}/dosbox-c"))

    def run(build, conf):
        argv = [build.path, "status", "--lord-dir", lord]
        return lambda: timed_run(argv, ctx.env(VEDADUDU_DOSBOX_CONF=conf), ctx.cap, codes=None)

    measures = {}
    for b in ctx.builds:
        measures[f"{b.name} big"] = run(b, tilde)
        measures[f"{b.name} floor"] = run(b, plain)
    m = in_turns(measures, ctx.runs)
    judge_against_floor(ctx, table, "status, 1 MiB dosbox conf of ~user mounts", m,
                        lambda n: m[f"{n} floor"], "the homes written out")


# ---------------------------------------------------------------- main


class Build:
    """One build of the program in a fresh copy of demo/ of its own."""

    def __init__(self, name, program, ctx):
        self.name = name
        addon, self.lord = fresh_demo(os.path.join(ctx.root, name), ctx.source, program)
        self.path = os.path.join(addon, "vedadudu")
        self.env = ctx.env()


class Context:
    """What every case needs: the temporary root, the builds, the options."""

    def __init__(self, args, root):
        self.root = root
        self.source = os.path.abspath(args.source)
        self.runs, self.lines, self.cap = args.runs, args.lines, args.cap
        home = os.path.join(root, "home")
        os.mkdir(home)
        self.env = Env(home)
        self.builds = [Build("ours", os.path.abspath(args.program), self)]
        if args.against:
            self.builds.append(Build("against", os.path.abspath(args.against), self))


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
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n")[0], epilog="cases: " + ", ".join(CASES),
        formatter_class=argparse.ArgumentDefaultsHelpFormatter)
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "bench", "vedadudu"))
    parser.add_argument("--against", metavar="PROGRAM",
                        help="another build, run in the same turns; its results beside ours")
    parser.add_argument("--only", default=",".join(CASES), help="the cases to run")
    parser.add_argument("--runs", type=int, default=7,
                        help="turns of each figure (the start-up three times as many, the "
                             "longest list half as many, at least 3); medians are shown")
    parser.add_argument("--lines", default="1000,100000,1000000",
                        help="the list lengths of the rewrite, comma-separated")
    parser.add_argument("--cap", type=float, default=20.0,
                        help="seconds after which a pathological run is stopped")
    parser.add_argument("--plot", default=os.path.join(here, "..", "docs", "rewrite_growth.png"),
                        help="where the log-log plot of the rewrite's growth goes ('' for none)")
    parser.add_argument("--source", default=os.path.join(here, ".."),
                        help="the source tree, for demo/")
    args = parser.parse_args()
    only = set(args.only.split(","))
    if only - set(CASES):
        parser.error(f"unknown cases: {', '.join(sorted(only - set(CASES)))}")

    print(f"Machine: {machine()}; load average {os.getloadavg()[0]:.1f} at the start")
    print(f"Program: {os.path.abspath(args.program)}"
          + (f"; against: {os.path.abspath(args.against)}" if args.against else ""))
    started = time.perf_counter()
    table = Table(args.against)
    figures = None
    with tempfile.TemporaryDirectory(prefix="vedadudu-bench-") as root:
        ctx = Context(args, root)
        if "start" in only:
            bench_start(ctx, table)
        if "rewrite" in only or "command" in only:
            figures = bench_rewrites(ctx, table, "rewrite" in only, "command" in only)
        for case, bench in (("crs", bench_lone_crs), ("files", bench_big_directory),
                            ("deep", bench_deep_drive), ("conf", bench_dosbox_conf)):
            if case in only:
                bench(ctx, table)
    print(f"Runs: {args.runs} (medians); {time.perf_counter() - started:.0f} s; "
          f"load average {os.getloadavg()[0]:.1f} at the end")
    print()
    table.print()
    if figures and len(figures) > 1:
        print_growth(figures)
        if args.plot and "rewrite" in only:
            draw_growth(args.plot, figures)


if __name__ == "__main__":
    main()
