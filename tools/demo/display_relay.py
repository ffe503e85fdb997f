"""Carries the X display into the demo's network namespace.

    display_relay.py DISPLAY SOCKET_FOLDER PARENT_PID

A network namespace has its own loopback and its own abstract unix sockets, so from inside it
neither an X server's abstract socket nor a display over TCP (SSH's X forwarding) can be
reached, and the socket file /tmp/.X11-unix/X<n> may belong to another X server than the one
DISPLAY names outside. This relay runs outside: it listens on SOCKET_FOLDER/X<n>, which the
demo mounts over /tmp/.X11-unix inside its namespaces, and joins each client to the X server
exactly as DISPLAY reaches it here. File descriptors that a client passes (shared-memory
images) go along where the server is reached over a unix socket.

Prints "ready X<n>" once listening; ends when PARENT_PID ends or on SIGTERM.
"""

import array
import os
import re
import select
import signal
import socket
import sys
import threading

CHUNK = 65536
MAX_FDS = 16


def parse_display(display):
    """(family, addresses to try, display number) for DISPLAY as X clients read it."""
    match = re.fullmatch(r"(.*):(\d+)(?:\.\d+)?", display)
    if not match:
        raise ValueError(f"DISPLAY={display!r} is not of the form [host]:number[.screen]")
    host, number = match.group(1), int(match.group(2))
    if host in ("", "unix"):
        path = f"/tmp/.X11-unix/X{number}"
        return socket.AF_UNIX, ["\0" + path, path], number
    if host.startswith("/"):
        return socket.AF_UNIX, [host], number
    host = host.strip("[]")
    return socket.AF_INET6 if ":" in host else socket.AF_INET, [(host, 6000 + number)], number


def connect(family, addresses):
    error = None
    for address in addresses:
        upstream = socket.socket(family, socket.SOCK_STREAM)
        try:
            upstream.connect(address)
            return upstream
        except OSError as failure:
            error = failure
            upstream.close()
    raise error


def pump(source, target, passes_fds):
    """Copies bytes (and passed descriptors) one way until either side ends."""
    try:
        while True:
            if passes_fds:
                data, ancillary, _, _ = source.recvmsg(
                    CHUNK, socket.CMSG_SPACE(MAX_FDS * array.array("i").itemsize))
                fds = array.array("i")
                for level, kind, payload in ancillary:
                    if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                        fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
            else:
                data, fds = source.recv(CHUNK), array.array("i")
            if not data:
                break
            try:
                if fds:
                    sent = target.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, fds)])
                    target.sendall(data[sent:])
                else:
                    target.sendall(data)
            finally:
                for fd in fds:
                    os.close(fd)
    except OSError:
        pass
    finally:
        for end in (source, target):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve_client(client, family, addresses):
    try:
        upstream = connect(family, addresses)
    except OSError:
        client.close()
        return
    passes_fds = family == socket.AF_UNIX
    back = threading.Thread(target=pump, args=(upstream, client, passes_fds), daemon=True)
    back.start()
    pump(client, upstream, passes_fds)
    back.join()
    client.close()
    upstream.close()


def main(argv):
    display, folder, parent = argv[0], argv[1], int(argv[2])
    try:
        family, addresses, number = parse_display(display)
        connect(family, addresses).close()
    except (ValueError, OSError) as problem:
        print(f"the X display {display} cannot be reached: {problem}", file=sys.stderr)
        return 2
    path = os.path.join(folder, f"X{number}")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    os.chmod(path, 0o777)
    listener.listen(16)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(f"ready X{number}", flush=True)
    while True:
        readable, _, _ = select.select([listener], [], [], 0.5)
        if os.getppid() != parent:
            return 0
        if readable:
            client, _ = listener.accept()
            threading.Thread(target=serve_client, args=(client, family, addresses),
                             daemon=True).start()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
