"""The simulator's request log: one line per request, written and flushed at once.

Tests read this file while the simulator runs, so every line must be complete on disk by the
time the client sees the answer. Lines come from several threads (HTTP handlers, the FTP side).
"""

import threading


class RequestLog:
    """Appends lines to a file (or nowhere) from any thread; a line never carries a newline."""

    def __init__(self, path=None):
        self._lock = threading.Lock()
        # Append mode, so a test may truncate the file between steps and later lines land at
        # the new end instead of leaving a hole.
        self._file = open(path, "a", encoding="utf-8", buffering=1) if path else None

    def __call__(self, line):
        if self._file is None:
            return
        text = str(line).replace("\r", "\\r").replace("\n", "\\n")
        with self._lock:
            self._file.write(text + "\n")
            self._file.flush()

    def close(self):
        with self._lock:
            if self._file is not None:
                self._file.close()
                self._file = None
