"""A fake console for tests, tools and benchmarks: the dashboard's HTTP pages and, with --ftp,
its FTP server, on one loopback address.

Run: /usr/bin/python3 tools/console_sim --address 127.0.0.2 [options]   (see --help)

Promises: it listens only on the address given, which must lie in 127.0.0.0/8 unless the caller
says it runs inside a network namespace of its own; it sends nothing anywhere but answers; it
prints one "ready ..." line once every side listens; it ends with its parent, on SIGTERM/SIGINT,
or after --max-seconds at the latest.
"""

import argparse
import ipaddress
import os
import signal
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pages  # noqa: E402
from http_side import HttpSide  # noqa: E402
from request_log import RequestLog  # noqa: E402

LOOPBACK = ipaddress.ip_network("127.0.0.0/8")

DESCRIPTION = """\
A fake console for the remote's tests: serves the dashboard's pages (/status.html, /log.html,
/trayeject.html, /trayclose.html, /reboot.html, /poweroff.html) over HTTP and, with --ftp, its
disks over FTP, on one address.

The address must be an IPv4 literal in 127.0.0.0/8 (any 127.x.y.z works on Linux without setup).
Any other address is refused unless --allow-namespace says the simulator runs inside a private
network namespace that the caller created (and then it must really be one).

Ports 80 and 21 are privileged: run as root (as on CI), inside a private network namespace, or
choose other ports with --http-port/--ftp-port (0 picks a free one; the ready line tells which).
"""

EPILOG = """\
Once listening it prints "ready http=ADDR:PORT ftp=ADDR:PORT" (ftp=- without --ftp) on stdout.
Errors (address refused, port in use, permission denied) go to stderr with exit code 2.
"""

_print_lock = threading.Lock()


def say(line, stream=None):
    stream = stream or sys.stdout
    with _print_lock:
        stream.write(line + "\n")
        stream.flush()


def fail(message):
    say(f"console_sim: {message}", sys.stderr)
    sys.exit(2)


def load_ftp_side(required):
    """The FTP side is optional: loaded only when asked for, so HTTP-only use needs no FTP library."""
    try:
        import ftp_side
        return ftp_side
    except Exception as error:  # any failure to import means: no FTP side
        if required:
            fail(f"the FTP side cannot be loaded: {type(error).__name__}: {error}")
        return None


def build_parser(ftp_side):
    parser = argparse.ArgumentParser(prog="console_sim", description=DESCRIPTION, epilog=EPILOG,
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     allow_abbrev=False)
    where = parser.add_argument_group("where")
    where.add_argument("--address", default="127.0.0.2",
                       help="IPv4 address to listen on (default 127.0.0.2)")
    where.add_argument("--http-port", type=int, default=80, metavar="PORT",
                       help="HTTP port (default 80)")
    where.add_argument("--allow-namespace", action="store_true",
                       help="allow an address outside 127.0.0.0/8 inside a private network "
                            "namespace")
    where.add_argument("--ftp", action="store_true", help="serve FTP too")
    where.add_argument("--ftp-port", type=int, default=21, metavar="PORT",
                       help="FTP port (default 21)")

    record = parser.add_argument_group("recording")
    record.add_argument("--request-log", metavar="FILE",
                        help="append one line per request (METHOD SP path) to FILE, flushed at once")
    record.add_argument("--log-headers", action="store_true",
                        help="also log each request header, indented by two spaces")
    record.add_argument("--verbose", action="store_true", help="report each request on stderr")

    misbehave = parser.add_argument_group("misbehaving like a real console")
    misbehave.add_argument("--status-title", default=pages.STATUS_TITLE, metavar="TEXT",
                           help="title of the status page (default %(default)r)")
    misbehave.add_argument("--slow", type=int, default=0, metavar="MS",
                           help="answer every request after MS milliseconds")
    misbehave.add_argument("--huge-page", type=float, default=0, metavar="MIB",
                           help="status page body of MIB MiB, streamed")
    misbehave.add_argument("--gzip-bomb", type=int, default=0, metavar="MIB",
                           help="status page gzip-compressed with MIB MiB of spaces after it")
    misbehave.add_argument("--framing", choices=("length", "chunked", "none"), default="length",
                           help="how every answer's end is told: Content-Length (default), "
                                "chunked (HTTP/1.1), or none (the connection closes)")
    misbehave.add_argument("--trickle", type=int, default=0, metavar="MS",
                           help="send each page in ten pieces, MS milliseconds apart")
    misbehave.add_argument("--stall", action="store_true",
                           help="send half of each page, then nothing more, the connection open")
    misbehave.add_argument("--encoding", default="utf-8", metavar="CODEC",
                           help="encode every page with this Python codec (utf-16 writes a byte "
                                "order mark; utf-16-le does not)")
    misbehave.add_argument("--charset", default="utf-8", metavar="NAME",
                           help="the charset the Content-Type header names (default utf-8; "
                                "none: no charset named)")
    how = misbehave.add_mutually_exclusive_group()
    how.add_argument("--no-answer", action="store_true",
                     help="accept connections and read requests, never answer")
    how.add_argument("--reset", action="store_true",
                     help="read each request, then reset the connection without answering")
    how.add_argument("--server-error", action="store_true", help="HTTP 500 for every page")
    how.add_argument("--redirect", action="store_true",
                     help="/status.html answers 302 to /status2.html, which is the status page")
    how.add_argument("--redirect-loop", action="store_true",
                     help="/status.html and /status2.html redirect to each other")
    how.add_argument("--redirect-to", metavar="HOST[:PORT]",
                     help="every page answers 302 to the same path on HOST[:PORT]")
    misbehave.add_argument("--reboot-seconds", type=float, default=0, metavar="N",
                           help="after /reboot.html refuse connections for N seconds "
                                "(HTTP and FTP), then serve again")
    misbehave.add_argument("--poweroff-stops", action="store_true",
                           help="after /poweroff.html refuse connections until the simulator ends")

    life = parser.add_argument_group("lifetime")
    life.add_argument("--parent-pid", type=int, default=os.getppid(), metavar="PID",
                      help="end when this process ends (default: the parent; 0: never)")
    life.add_argument("--max-seconds", type=float, default=3600, metavar="S",
                      help="end after S seconds at the latest (default 3600; 0: no limit)")

    if ftp_side is not None:
        ftp_side.add_arguments(parser.add_argument_group("FTP side"))
    return parser


def own_network_namespace():
    """True when this process is in another network namespace than PID 1; None when unknown."""
    try:
        return os.readlink("/proc/self/ns/net") != os.readlink("/proc/1/ns/net")
    except OSError:
        return None


def check_address(args):
    try:
        address = ipaddress.IPv4Address(args.address)
    except ValueError:
        fail(f"--address must be an IPv4 address, not {args.address!r}")
    if address in LOOPBACK:
        return
    if not args.allow_namespace:
        fail(f"refusing {address}: only addresses in 127.0.0.0/8 are served "
             f"(--allow-namespace inside a private network namespace)")
    if own_network_namespace() is False:
        fail(f"refusing {address}: --allow-namespace given, but this is not a private network "
             f"namespace")


def parent_alive(pid, was_parent):
    if was_parent and os.getppid() != pid:
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return True


class Console:
    """The simulated console as a whole: its HTTP side, its FTP side and its power state."""

    def __init__(self, args, log, ftp_side):
        self.args = args
        self.log = log
        self.stopping = threading.Event()
        self._ftp_side = ftp_side
        self._ftp = None
        self._ftp_port = args.ftp_port
        self._power_lock = threading.Lock()
        self.http = HttpSide(args.address, args.http_port, args, log, self._command_done)

    def start(self):
        try:
            self.http.start()
        except OSError as error:
            fail(f"cannot serve HTTP on {self.args.address}:{self.args.http_port}: "
                 f"{error.strerror or error}")
        if self._ftp_side is not None:
            try:
                self._start_ftp()
            except Exception as error:
                self.http.close()
                fail(f"cannot serve FTP on {self.args.address}:{self.args.ftp_port}: "
                     f"{getattr(error, 'strerror', None) or error}")
        ftp = f"{self.args.address}:{self._ftp_port}" if self._ftp_side is not None else "-"
        say(f"ready http={self.args.address}:{self.http.port} ftp={ftp}")

    def _start_ftp(self):
        self._ftp = self._ftp_side.start(self.args.address, self._ftp_port, self.args, self.log)
        # A port of 0 lets the FTP side pick one; later restarts keep it.
        self._ftp_port = getattr(self._ftp, "port", None) or self._ftp_port

    def _stop_ftp(self):
        ftp, self._ftp = self._ftp, None
        if ftp is not None:
            ftp.close()

    def _command_done(self, path):
        if path == "/reboot.html" and self.args.reboot_seconds > 0:
            self._power_change(self.args.reboot_seconds)
        elif path == "/poweroff.html" and self.args.poweroff_stops:
            self._power_change(None)

    def _power_change(self, seconds):
        if not self._power_lock.acquire(blocking=False):
            return  # already going down
        threading.Thread(target=self._power_cycle, args=(seconds,), name="power",
                         daemon=True).start()

    def _power_cycle(self, seconds):
        try:
            say("down")
            self.http.stop_listening()
            self._stop_ftp()
            if seconds is None or self.stopping.wait(seconds):
                return
            self._listen_again()
            say("up")
        finally:
            self._power_lock.release()

    def _listen_again(self):
        while not self.stopping.is_set():
            try:
                self.http.start()
                break
            except OSError as error:
                say(f"console_sim: HTTP cannot listen again yet: {error}", sys.stderr)
                self.stopping.wait(0.2)
        if self._ftp_side is not None and not self.stopping.is_set():
            try:
                self._start_ftp()
            except Exception as error:
                say(f"console_sim: FTP cannot listen again: {error}", sys.stderr)

    def close(self):
        self.stopping.set()
        self.http.close()
        self._stop_ftp()


def main(argv):
    wants_ftp = "--ftp" in argv
    wants_help = "-h" in argv or "--help" in argv
    ftp_side = load_ftp_side(required=wants_ftp) if (wants_ftp or wants_help) else None
    args = build_parser(ftp_side).parse_args(argv)
    if not args.ftp:
        ftp_side = None
    check_address(args)
    if (args.slow < 0 or args.huge_page < 0 or args.reboot_seconds < 0 or args.max_seconds < 0
            or args.trickle < 0 or args.gzip_bomb < 0):
        fail("--slow, --huge-page, --gzip-bomb, --trickle, --reboot-seconds and --max-seconds "
             "cannot be negative")
    try:
        "".encode(args.encoding)
    except LookupError:
        fail(f"--encoding: no codec named {args.encoding!r}")

    try:
        log = RequestLog(args.request_log)
    except OSError as error:
        fail(f"cannot open the request log {args.request_log}: {error.strerror or error}")

    stop = threading.Event()
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda *_: stop.set())

    console = Console(args, log, ftp_side)
    console.start()
    watched = args.parent_pid
    was_parent = watched != 0 and watched == os.getppid()
    deadline = time.monotonic() + args.max_seconds if args.max_seconds else None
    try:
        while not stop.wait(0.2):
            if watched and not parent_alive(watched, was_parent):
                break
            if deadline is not None and time.monotonic() >= deadline:
                say("console_sim: --max-seconds reached, stopping", sys.stderr)
                break
    finally:
        console.close()
        log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
