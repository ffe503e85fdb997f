"""The simulated console's HTTP side: the dashboard pages and the ways a real console misbehaves.

The server answers each request on its own thread and closes the connection after each answer
(HTTP/1.0), like the small web server of the dashboard. It can stop listening and listen again
on the same address and port, which is how a rebooting console looks from the network.
"""

import html
import select
import socket
import struct
import sys
import threading
import traceback
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from socketserver import TCPServer
from urllib.parse import urlsplit

import pages

_CHUNK = 64 * 1024


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, handler, side):
        self.side = side
        super().__init__(address, handler)

    def server_bind(self):
        # HTTPServer.server_bind asks the resolver for the host's full name, which may send a
        # DNS query off this machine. The simulator never talks to anything but its client.
        TCPServer.server_bind(self)
        host, port = self.server_address[:2]
        self.server_name = host
        self.server_port = port

    def handle_error(self, request, client_address):
        if isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            return
        traceback.print_exc(file=sys.stderr)


class _Handler(BaseHTTPRequestHandler):
    server_version = "VimbraDashboard/2.0"
    protocol_version = "HTTP/1.0"

    # --- request bookkeeping ---------------------------------------------------------------

    def setup(self):
        super().setup()
        self.server.side.track(self.connection, True)

    def finish(self):
        try:
            super().finish()
        finally:
            self.server.side.track(self.connection, False)

    def parse_request(self):
        ok = super().parse_request()
        if ok:
            side = self.server.side
            side.log(f"{self.command} {self.path}")
            if side.args.log_headers:
                for name, value in self.headers.items():
                    side.log(f"  {name}: {value}")
        return ok

    def version_string(self):
        return self.server_version

    def log_message(self, format, *args):
        if self.server.side.args.verbose:
            sys.stderr.write("http %s - %s\n" % (self.address_string(), format % args))

    # --- answers ---------------------------------------------------------------------------

    def do_GET(self):
        self._answer(with_body=True)

    def do_HEAD(self):
        self._answer(with_body=False)

    def _answer(self, with_body):
        side = self.server.side
        args = side.args
        if args.no_answer:
            self._hold()
            return
        if args.reset:
            self._reset()
            return
        if args.slow and side.stopping.wait(args.slow / 1000.0):
            return

        path = urlsplit(self.path).path
        if args.server_error:
            self._send(500, pages.error_page(500, "Internal Server Error"), with_body)
        elif path == "/status.html" and (args.redirect or args.redirect_loop):
            self._redirect("/status2.html", with_body)
        elif path == "/status2.html" and args.redirect_loop:
            self._redirect("/status.html", with_body)
        elif path == "/status.html" or (path == "/status2.html" and args.redirect):
            if args.huge_page:
                self._send_huge_status(with_body)
            else:
                self._send(200, pages.status_page(side.status_title, side.address), with_body)
        elif path == "/log.html":
            self._send(200, pages.log_page(side.address), with_body)
        elif path in pages.COMMAND_PAGES:
            self._send(200, pages.command_page(path), with_body)
            if self.command == "GET":
                side.command_done(path)
        else:
            self._send(404, pages.error_page(404, "Not Found"), with_body)

    def _headers(self, code, length, extra=()):
        self.send_response(code)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def _send(self, code, body, with_body, extra=()):
        self._headers(code, len(body), extra)
        if with_body:
            self.wfile.write(body)

    def _redirect(self, target, with_body):
        side = self.server.side
        host = side.address if side.port == 80 else f"{side.address}:{side.port}"
        location = f"http://{host}{target}"
        body = pages.error_page(302, "Found").replace(
            b"</h1>", f"</h1>\n<p><a href=\"{html.escape(location)}\">here</a></p>".encode(), 1)
        self._send(302, body, with_body, extra=[("Location", location)])

    def _send_huge_status(self, with_body):
        side = self.server.side
        head = pages.status_head(side.status_title)
        tail = b"</body>\n</html>\n"
        total = max(int(side.args.huge_page * 1024 * 1024), len(head) + len(tail))
        self._headers(200, total)
        if not with_body:
            return
        # Streamed in chunks so that a page of hundreds of MiB costs the simulator nothing.
        line = b"<p>" + b"status " * 8 + b"</p>\n"
        chunk = line * (_CHUNK // len(line))
        self.wfile.write(head)
        left = total - len(head) - len(tail)
        while left > 0:
            if side.stopping.is_set():
                return
            piece = chunk if left >= len(chunk) else b" " * left
            self.wfile.write(piece)
            left -= len(piece)
        self.wfile.write(tail)

    def _hold(self):
        """Keeps the connection open without answering until the client or the simulator ends it."""
        side = self.server.side
        sock = self.connection
        while not side.stopping.is_set() and side.is_tracked(sock):
            try:
                readable, _, _ = select.select([sock], [], [], 0.2)
                if readable and not sock.recv(4096):
                    return
            except (OSError, ValueError):
                return

    def _reset(self):
        """Aborts the connection: the client sees a reset instead of an answer."""
        try:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        except OSError:
            pass


class HttpSide:
    """Serves the dashboard pages on one address and port; can go quiet and come back.

    `log` receives one line per request; `command_done(path)` is called after a command page
    has been answered in full, so the caller can act on it (reboot, power off)."""

    def __init__(self, address, port, args, log, on_command=None):
        self.address = address
        self.port = port
        self.args = args
        self.log = log
        self.status_title = args.status_title
        self.stopping = threading.Event()
        self._on_command = on_command
        self._server = None
        self._thread = None
        self._lock = threading.Lock()
        self._connections = set()

    def start(self):
        """Binds and serves; raises OSError when the address or port cannot be had."""
        server = _Server((self.address, self.port), _Handler, self)
        self.port = server.server_address[1]
        self._server = server
        self._thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                                        name="http", daemon=True)
        self._thread.start()

    def stop_listening(self):
        """Closes the listening socket (new connections are refused) and drops open ones."""
        server, self._server = self._server, None
        if server is not None:
            server.shutdown()
            server.server_close()
        with self._lock:
            open_connections = list(self._connections)
            self._connections.clear()
        for sock in open_connections:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.stopping.set()
        self.stop_listening()

    def command_done(self, path):
        if self._on_command is not None:
            self._on_command(path)

    def track(self, sock, is_open):
        with self._lock:
            if is_open:
                self._connections.add(sock)
            else:
                self._connections.discard(sock)

    def is_tracked(self, sock):
        with self._lock:
            return sock in self._connections
