#!/usr/bin/env python3
"""teltrace-cli in APRS mode against Dire Wolf as the packet engine.

gen_packets makes 1200 bd AFSK audio of APRS frames with known positions (and some whose
position is malformed or absent); Dire Wolf decodes it from standard input and offers the
frames on its AGW port; the runner (and the desktop program) must store exactly the good
positions, in order.

Dire Wolf listens on every interface, so the test runs it in a private network namespace of
its own (unshare -n, loopback up): nothing outside can reach it. Exit 77 (skipped) when Dire
Wolf or the namespace is not available.

The desktop program is tested the same way when the gui_tests program is named: its test
AprsWindow.StoresThePositionsDireWolfHears runs against this Dire Wolf.

Usage: aprs_direwolf.py TELTRACE_CLI [GUI_TESTS]
"""
import io
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
INSIDE = "--inside-namespace"

# Frames in Dire Wolf's monitor notation and the position each should give (None: skipped).
FRAMES = [
    ("N0CALL-1>APRS,WIDE2-2:!4903.50N/07201.75W-first", (49.058333, -72.029167)),
    ("N0CALL-2>APRS:=5130.25S/00010.50E>second", (-51.504167, 0.175000)),
    ("N0CALL-3>APRS:!4903.5N/07201.75W-dot out of place", None),
    ("N0CALL-4>APRS:>status only, no position", None),
    ("N0CALL-5>APRS:!4960.00N/07201.75W-sixty minutes", None),
    ("N0CALL-6>APDW16:@092345z3345.12s/15112.34e>lower case", (-33.752000, 151.205667)),
    ("N0CALL-7>APRS:!/5L!!<*e7>7P[compressed", None),
    ("N0CALL-8>APRS:!0000.01N\\17959.99W#edge", (0.000167, -179.999833)),
]


def enter_namespace():
    """Re-runs this script in a private network namespace with loopback up."""
    for tool in ("direwolf", "gen_packets", "unshare"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed", file=sys.stderr)
            return SKIP
    inner = [sys.executable, os.path.abspath(__file__), INSIDE] + [a for a in sys.argv[1:] if a]
    for flags in (["-n"], ["-r", "-n"]):
        if subprocess.run(["unshare", *flags, "true"], capture_output=True).returncode == 0:
            return subprocess.run(["unshare", *flags, "--", *inner]).returncode
    print("skipped: no private network namespace (unshare -n) here", file=sys.stderr)
    return SKIP


def bring_up_loopback():
    if shutil.which("ip"):
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        return
    import fcntl
    import struct
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH", b"lo", 0x1 | 0x8)  # IFF_UP | IFF_LOOPBACK
        fcntl.ioctl(s, 0x8914, request)  # SIOCSIFFLAGS


def free_port():
    """A free port that Dire Wolf accepts (it refuses those above 49151)."""
    import random
    for _ in range(100):
        port = random.randint(20000, 49151)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise RuntimeError("no free port")


class Lines:
    """The lines of a child's stream, collected by a thread; wait() for one that matches."""

    def __init__(self, stream):
        self.lines = []
        self.cond = threading.Condition()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in iter(stream.readline, ""):
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()

    def wait(self, matches, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while not any(matches(line) for line in self.lines):
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
            return True


def fail(message, *logs):
    print("FAIL: " + message, file=sys.stderr)
    for name, lines in logs:
        print(f"--- {name}:", *lines, sep="\n", file=sys.stderr)
    return 1


class Engine:
    """Dire Wolf decoding standard input, its AGW port on `port`."""

    def __init__(self, tmp, port):
        config = os.path.join(tmp, f"direwolf-{port}.conf")
        with open(config, "w") as f:
            f.write(f"ADEVICE stdin null\nARATE 48000\nCHANNEL 0\nMYCALL N0CALL\nMODEM 1200\n"
                    f"AGWPORT {port}\nKISSPORT 0\n")
        # -d a: Dire Wolf says when it has taken the monitor request; line-buffered so that
        # the test hears it at once.
        command = ["direwolf", "-c", config, "-t", "0", "-d", "a", "-"]
        if shutil.which("stdbuf"):
            command = ["stdbuf", "-oL"] + command
        self.proc = subprocess.Popen(command, cwd=tmp, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.out = Lines(io.TextIOWrapper(self.proc.stdout, errors="replace"))

    def ready(self):
        return self.out.wait(lambda l: "Ready to accept AGW client" in l, 10)

    def monitoring(self):
        return self.out.wait(lambda l: "Enable Reception of Monitoring Frames" in l, 10)

    def play(self, audio):
        with open(audio, "rb") as f:
            self.proc.stdin.write(f.read())
        self.proc.stdin.flush()

    def end(self):
        """Ends Dire Wolf's input: it exits and closes the connection."""
        self.proc.stdin.close()
        self.proc.wait(10)

    def heard_all(self):
        """Dire Wolf decoded every frame, the skipped ones too."""
        calls = [text.split(">")[0] for text, _ in FRAMES]
        return all(any(line.startswith(call + " audio level") for line in self.out.lines)
                   for call in calls)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def same_positions(got, expected):
    return len(got) == len(expected) and all(
        abs(g[0] - e[0]) <= 1e-6 and abs(g[1] - e[1]) <= 1e-6 for g, e in zip(got, expected))


def check_runner(cli, tmp, audio, expected):
    port = free_port()
    engine = Engine(tmp, port)
    runner = None
    try:
        if not engine.ready():
            return fail("Dire Wolf did not open its AGW port", ("direwolf", engine.out.lines))
        runner = subprocess.Popen(
            [cli, "-m", "aprs", "--agw", f"localhost:{port}", "--json", "--settings",
             os.path.join(tmp, "teltrace.ini"), "--log-dir", os.path.join(tmp, "logs")],
            cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        runner_out = Lines(runner.stdout)
        runner_err = Lines(runner.stderr)
        logs = (("direwolf", engine.out.lines), ("teltrace-cli stderr", runner_err.lines))
        if not runner_err.wait(lambda l: "connected to the packet engine" in l, 10):
            return fail("the runner did not connect", *logs)
        if not engine.monitoring():
            return fail("Dire Wolf never took the monitor request", *logs)
        engine.play(audio)
        if not runner_out.wait(lambda l: len(runner_out.lines) >= len(expected), 20):
            return fail(f"{len(runner_out.lines)} of {len(expected)} positions arrived", *logs)
        # Whatever else would come has come by now; then Dire Wolf ends with its input and
        # the runner with the connection.
        time.sleep(1.0)
        engine.end()
        runner.wait(10)
        runner_out.thread.join(5)
        runner_err.thread.join(5)
        if runner.returncode != 0:
            return fail(f"teltrace-cli exited with {runner.returncode}", *logs)
        if not engine.heard_all():
            return fail("Dire Wolf did not decode every frame", *logs)
        points = [json.loads(line) for line in runner_out.lines]
        got = [(p["lat"], p["lon"]) for p in points]
        if not same_positions(got, expected):
            return fail(f"positions {got}, expected {expected}", *logs)
        if [p["point"] for p in points] != list(range(len(expected))):
            return fail(f"points numbered {[p['point'] for p in points]}", *logs)
        summary = f"{len(expected)} APRS positions stored"
        if not any(summary in line for line in runner_err.lines):
            return fail(f"no '{summary}' in the summary", *logs)
        print(f"ok: teltrace-cli stored {len(expected)} positions of {len(FRAMES)} frames")
        return 0
    finally:
        if runner and runner.poll() is None:
            runner.kill()
            runner.wait()
        engine.stop()


def check_desktop(gui_tests, tmp, audio, expected):
    """The desktop program off screen (a test of gui_tests that waits for this engine)."""
    port = free_port()
    engine = Engine(tmp, port)
    desktop = None
    try:
        if not engine.ready():
            return fail("Dire Wolf did not open its AGW port", ("direwolf", engine.out.lines))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TELTRACE_DIREWOLF_PORT=str(port),
                   TELTRACE_DIREWOLF_EXPECTED=";".join(f"{a:.6f},{b:.6f}" for a, b in expected))
        desktop = subprocess.Popen(
            [gui_tests, "--gtest_filter=AprsWindow.StoresThePositionsDireWolfHears"], cwd=tmp,
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        desktop_out = Lines(desktop.stdout)
        logs = (("direwolf", engine.out.lines), ("gui_tests", desktop_out.lines))
        if not engine.monitoring():
            return fail("the desktop program did not ask Dire Wolf for its frames", *logs)
        engine.play(audio)
        desktop.wait(60)
        desktop_out.thread.join(5)
        engine.end()
        if desktop.returncode != 0 or not any("[  PASSED  ] 1 test" in l
                                              for l in desktop_out.lines):
            return fail(f"the desktop program's test failed ({desktop.returncode})", *logs)
        if not engine.heard_all():
            return fail("Dire Wolf did not decode every frame", *logs)
        print(f"ok: the desktop program stored {len(expected)} positions of {len(FRAMES)} frames")
        return 0
    finally:
        if desktop and desktop.poll() is None:
            desktop.kill()
            desktop.wait()
        engine.stop()


def run_inside(cli, gui_tests):
    bring_up_loopback()
    expected = [position for _, position in FRAMES if position]
    with tempfile.TemporaryDirectory(prefix="teltrace-aprs-") as tmp:
        frames = os.path.join(tmp, "frames.txt")
        audio = os.path.join(tmp, "frames.wav")
        with open(frames, "w") as f:
            f.writelines(text + "\n" for text, _ in FRAMES)
        subprocess.run(["gen_packets", "-r", "48000", "-o", audio, frames], check=True,
                       capture_output=True)
        result = check_runner(cli, tmp, audio, expected)
        if result == 0 and gui_tests:
            result = check_desktop(gui_tests, tmp, audio, expected)
        return result


def main():
    if len(sys.argv) > 1 and sys.argv[1] == INSIDE:
        programs = [os.path.abspath(p) for p in sys.argv[2:] if p]
        return run_inside(programs[0], programs[1] if len(programs) > 1 else None)
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    return enter_namespace()


if __name__ == "__main__":
    sys.exit(main())
