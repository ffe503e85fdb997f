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
import zlib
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
        if args.redirect_to:
            self._redirect_to(f"http://{args.redirect_to}{self.path}", with_body)
        elif args.server_error:
            self._send(500, pages.error_page(500, "Internal Server Error"), with_body)
        elif path == "/status.html" and (args.redirect or args.redirect_loop):
            self._redirect("/status2.html", with_body)
        elif path == "/status2.html" and args.redirect_loop:
            self._redirect("/status.html", with_body)
        elif path == "/status.html" or (path == "/status2.html" and args.redirect):
            if args.gzip_bomb:
                self._send_gzip_bomb(with_body)
            elif args.huge_page:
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
        """The status line and headers; `length` is the body's size, None when it is not known."""
        framing = self.server.side.args.framing
        if framing == "chunked":
            # Chunked framing is HTTP/1.1's; the dashboard's own answers are HTTP/1.0.
            self.protocol_version = "HTTP/1.1"
        self.send_response(code)
        self.send_header("Content-Type", self.server.side.content_type())
        if framing == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif framing == "length" and length is not None:
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def _write(self, piece):
        """One piece of the body, framed as the answer's headers said."""
        if not piece:
            return
        if self.server.side.args.framing == "chunked":
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        else:
            self.wfile.write(piece)

    def _end_body(self):
        if self.server.side.args.framing == "chunked":
            self.wfile.write(b"0\r\n\r\n")

    def _send(self, code, body, with_body, extra=()):
        side = self.server.side
        args = side.args
        body = side.encode_page(body)
        self._headers(code, len(body), extra)
        if not with_body:
            return
        if args.stall:
            # Half the page, then silence with the connection open.
            self._write(body[:len(body) // 2])
            self.wfile.flush()
            self._hold()
            return
        if args.trickle:
            # The page in ten pieces, one every `trickle` milliseconds: a slow link.
            step = max(1, -(-len(body) // 10))
            for at in range(0, len(body), step):
                if at and side.stopping.wait(args.trickle / 1000.0):
                    return
                self._write(body[at:at + step])
                self.wfile.flush()
        else:
            self._write(body)
        self._end_body()

    def _redirect(self, target, with_body):
        side = self.server.side
        host = side.address if side.port == 80 else f"{side.address}:{side.port}"
        self._redirect_to(f"http://{host}{target}", with_body)

    def _redirect_to(self, location, with_body):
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
        self._write(head)
        left = total - len(head) - len(tail)
        while left > 0:
            if side.stopping.is_set():
                return
            piece = chunk if left >= len(chunk) else b" " * left
            self._write(piece)
            left -= len(piece)
        self._write(tail)
        self._end_body()

    def _send_gzip_bomb(self, with_body):
        """The status page gzip-compressed, followed by so many spaces that it unpacks to the size
        asked for while only a thousandth of that crosses the network."""
        side = self.server.side
        self._headers(200, None, extra=[("Content-Encoding", "gzip")])
        if not with_body:
            return
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        self._write(packer.compress(pages.status_head(side.status_title)))
        spaces = b" " * (1024 * 1024)
        for _ in range(int(side.args.gzip_bomb)):
            if side.stopping.is_set():
                return
            self._write(packer.compress(spaces))
        self._write(packer.compress(b"</body>\n</html>\n") + packer.flush())
        self._end_body()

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

    def content_type(self):
        charset = self.args.charset
        return "text/html" if charset == "none" else f"text/html; charset={charset}"

    def encode_page(self, body):
        """A page (built as UTF-8) in the encoding asked for; its UTF-8 meta tag goes with it."""
        codec = self.args.encoding
        if codec.replace("-", "").replace("_", "").lower() == "utf8":
            return body
        text = body.decode("utf-8").replace('<meta charset="utf-8">\n', "")
        return text.encode(codec)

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
