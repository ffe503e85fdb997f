"""The simulator's FTP side: the console's disks over FTP (pyftpdlib), with switches for the ways a
real console's server misbehaves.

It serves one user (--ftp-user/--ftp-password, default "xbox"/"xbox") a root folder laid out like
the console's disks, on the simulator's loopback address. Every command it receives goes to the
request log as the client sent it, except that the argument of PASS is always masked ("PASS ****")
and bytes that cannot be shown are escaped ("\\r", "\\x00", "\\xe9").

The layout it builds (in a temporary folder, or in --ftp-root when that folder is empty; below
--ftp-login-folder when one is given):

    C/xboxdash.xbe                   65539 bytes
    C/Audio/boot.wav                 4000 bytes
    E/Apps/Games/Demo/default.xbe    300000 bytes   (four levels down from the root)
    E/Apps/Games/Demo/readme.txt     LF text
    E/Apps/Latest -> Games           a symbolic link to a folder
    E/Apps/Notes -> Games/Demo/readme.txt   a symbolic link to a file
    E/Data/zero.bin one.bin small.bin medium.bin large.bin
                                     0, 1, 1000, 1 MiB + 13 and 8 MiB, random bytes
    E/Empty/                         an empty folder
    E/Music Videos/Intro Clip.wmv    names with spaces, 2048 bytes
    E/ReadOnly/locked.txt            folder and file without write permission; STOR refused
    E/Text/crlf.txt                  text with CRLF line ends
    F/                               an empty drive, unless --ftp-big-file puts big.bin there
                                     or --ftp-tree the folder "Game Tree" (GAME_TREE lists it)

With --ftp-sample-disk it builds instead a small disk for trying the program by hand (about
400 KB; build_sample_disk lists it): a few folders and files on C, E and F, one game's folder
with a readme in CRLF line ends, and names with spaces.

File contents come from a fixed seed, so two runs build the same bytes. The extras
(--ftp-many, --ftp-big-file, --ftp-unsafe-names, --ftp-cp1252-folder, --ftp-tree) are added to
whichever root is served.

Every command the client sends is in the request log, so a test sees the resumes (REST, APPE,
SIZE), the folders made and removed (MKD, RMD), the files deleted (DELE) and renamed (RNFR,
RNTO). The server's own doings that are not answers to a command go there too, in brackets:
"(refused: 421 too many connections)", "(cut: RETR big.bin after 1048576 bytes)".

Like the console's own server it takes "\\" for "/" in the argument of CWD, so "CWD \\" goes to the
root; everywhere else a backslash is an ordinary character of a name.
"""

import logging
import os
import random
import shutil
import stat
import tempfile
import threading
import time

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import BufferedIteratorProducer, DTPHandler, FTPHandler, ThrottledDTPHandler, proto_cmds
from pyftpdlib.handlers import asynchat as _asynchat

_async_chat = _asynchat.async_chat  # what FTPHandler.push hands its encoded reply to
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

# pyftpdlib reports to the logging module; the request log is this side's only record.
_library_log = logging.getLogger("pyftpdlib")
_library_log.addHandler(logging.NullHandler())
_library_log.propagate = False
_library_log.setLevel(logging.CRITICAL)

MIB = 1024 * 1024
SEED = 20240601
FULL_PERMS = "elradfmwMT"
READ_ONLY_PERMS = "elr"

# Entries of the unsafe-names folder: (name as bytes, content). Names holding bytes that no
# filesystem stores (NUL) appear only in its listing, see UNSAFE_LISTED_ONLY.
UNSAFE_FILES = [
    (b"back\\slash.txt", b"backslash\n"),
    (b"dots..name.txt", b"dots\n"),
    (b"..leading-dots", b"leading dots\n"),
    (b"caf\xe9.txt", b"latin-1 name\n"),        # not UTF-8
    (b"l\xe4tin1-\xe9.txt", b"windows-1252 name\n"),  # not UTF-8 either: the console's own encoding
    (b"cr\rname.txt", b"carriage return\n"),
    (b"lf\nname.txt", b"line feed\n"),           # breaks its listing line in two
    (b"tab\tname.txt", b"tab\n"),
    (b"plain.txt", b"plain\n"),
]
UNSAFE_LISTED_ONLY = [b"nul\x00name.txt"]

# --ftp-tree: a game's folder as a console holds one, three folder levels deep, with an empty
# folder, names with spaces and with letters beyond ASCII (UTF-8), an empty file and one of a
# few MiB. (path below F/, size in bytes; a path ending in "/" is a folder)
GAME_TREE = [
    ("Game Tree/default.xbe", 200000),
    ("Game Tree/empty.txt", 0),
    ("Game Tree/Read Me.txt", 300),
    ("Game Tree/Media/Intro Clip.wmv", 30000),
    ("Game Tree/Media/M\u00fasica/Canci\u00f3n 01.wma", 40000),
    ("Game Tree/Media/M\u00fasica/\u00dcber Stra\u00dfe.dat", 1234),
    ("Game Tree/Media/Empty Folder/", 0),
    ("Game Tree/Data/big.bin", 3 * 1024 * 1024 + 5),
    ("Game Tree/Data/Levels/level 1.dat", 5000),
    ("Game Tree/Data/Levels/Level 2/boss.dat", 7000),
]


# --ftp-fault actions: what the server does instead of answering a step normally.
#   close       close the control connection without a word
#   garbage     send a line that is no FTP reply (no code, a NUL, odd bytes) before the answer
#   stall       answer nothing and keep the connection open
#   close-data  (a command with a data connection) close the data connection before any byte
#               and answer 426
#   stall-data  (a command with a data connection) answer 150, then send and read nothing
FAULT_ACTIONS = ("close", "garbage", "stall", "close-data", "stall-data")


def _fault(text):
    step, _, action = text.partition(":")
    if not step or action not in FAULT_ACTIONS:
        raise ValueError("expected STEP:ACTION with ACTION one of " + ", ".join(FAULT_ACTIONS))
    return step.upper(), action


def add_arguments(parser):
    """Adds the FTP side's switches (--ftp and --ftp-port belong to the simulator itself)."""
    parser.add_argument("--ftp-user", default="xbox", metavar="NAME",
                        help="user name the server accepts (default xbox)")
    parser.add_argument("--ftp-password", default="xbox", metavar="TEXT",
                        help="password the server accepts (default xbox)")
    parser.add_argument("--ftp-root", metavar="DIR",
                        help="serve DIR; an empty or missing DIR gets the console layout first")
    parser.add_argument("--ftp-sample-disk", action="store_true",
                        help="lay out a small sample disk for trying the program by hand "
                             "instead of the test layout")
    parser.add_argument("--ftp-refuse-login", action="store_true",
                        help="answer every login with 530")
    parser.add_argument("--ftp-refuse-first-login", action="store_true",
                        help="refuse the first login with 530, accept later ones")
    parser.add_argument("--ftp-empty-root", action="store_true",
                        help="the folder the server starts in is empty (no layout)")
    parser.add_argument("--ftp-dos-listing", action="store_true",
                        help="LIST answers in the DOS/Windows format")
    parser.add_argument("--ftp-no-mlsd", action="store_true",
                        help="no MLSD/MLST (and FEAT does not offer them)")
    parser.add_argument("--ftp-drop-data-after", type=int, default=None, metavar="BYTES",
                        help="close the data connection of RETR and STOR after BYTES bytes "
                             "and answer 426")
    parser.add_argument("--ftp-refuse-stor", action="store_true",
                        help="answer every STOR with 550")
    parser.add_argument("--ftp-many", type=int, default=0, metavar="N",
                        help="add a folder /Many with N entries (every tenth a folder)")
    parser.add_argument("--ftp-unsafe-names", action="store_true",
                        help="add a folder /Unsafe whose names hold CR, LF, NUL, \"\\\", \"..\" "
                             "and bytes that are not UTF-8")
    parser.add_argument("--ftp-big-file", type=int, default=0, metavar="MIB",
                        help="add /F/big.bin of MIB MiB (sparse: zeros, no memory used)")
    parser.add_argument("--ftp-auth-delay", type=float, default=0.05, metavar="S",
                        help="delay before answering a refused login (default 0.05)")
    parser.add_argument("--ftp-login-folder", default="", metavar="PATH",
                        help="the server is not chrooted: it serves the whole root but starts a "
                             "login in /PATH (PWD says so), where the console layout is built")
    parser.add_argument("--ftp-idle-timeout", type=float, default=0, metavar="S",
                        help="drop a control connection that sent no command for S seconds "
                             "(421 first), as servers do after their idle limit")
    parser.add_argument("--ftp-stall-data-after", type=int, default=None, metavar="BYTES",
                        help="RETR and STOR: after BYTES bytes the data connection goes silent "
                             "(nothing sent or read) and stays open")
    parser.add_argument("--ftp-refuse-rename", action="store_true",
                        help="answer every RNFR with 550 (a server that cannot rename)")
    parser.add_argument("--ftp-plain-cwd-reply", action="store_true",
                        help="answer a CWD with \"250 Directory successfully changed.\" instead "
                             "of naming the new folder, as many servers do")
    parser.add_argument("--ftp-cp1252-folder", action="store_true",
                        help="add a folder /D\\xe9mos (a Windows-1252 name, not UTF-8) holding "
                             "the file f\\xfcr.txt")
    parser.add_argument("--ftp-tree", action="store_true",
                        help="add the folder /F/Game Tree (three levels, an empty folder, names "
                             "with spaces and non-ASCII letters, a 0-byte file, a 3 MiB file)")
    parser.add_argument("--ftp-list-delay", type=float, default=0, metavar="S",
                        help="answer each MLSD and LIST S seconds late (a console that is slow to "
                             "read its folders); other connections are served meanwhile")
    parser.add_argument("--ftp-max-connections", type=int, default=0, metavar="N",
                        help="answer a control connection beyond N at once with 421 and close it")
    parser.add_argument("--ftp-refuse-every-second-login", action="store_true",
                        help="refuse the second, fourth, sixth... login with 530, accept the others")
    parser.add_argument("--ftp-refuse-extra-logins", action="store_true",
                        help="refuse a login with 530 while another session is logged in")
    parser.add_argument("--ftp-cut-once-after", type=int, default=None, metavar="BYTES",
                        help="the first RETR, STOR or APPE to pass BYTES bytes loses its data and "
                             "control connections without a word (once per run)")
    parser.add_argument("--ftp-refuse-resume", action="store_true",
                        help="answer REST and APPE with 502 (a server that cannot resume)")
    parser.add_argument("--ftp-ignore-rest", action="store_true",
                        help="answer REST with 350 and then send the whole file from its start "
                             "all the same (a server that only pretends to resume)")
    parser.add_argument("--ftp-size-reply", default=None, metavar="TEXT",
                        help="answer every SIZE of a file with \"213 TEXT\" whatever the file holds "
                             "(a number that is wrong, or no number at all)")
    parser.add_argument("--ftp-rate", type=int, default=0, metavar="BYTES",
                        help="RETR and STOR move at most BYTES bytes a second, as over a slow link "
                             "(a copy of a few MiB then lasts long enough to be watched)")
    parser.add_argument("--ftp-refuse-retr", action="append", default=[], metavar="NAME",
                        help="answer RETR of a file named NAME (in any folder) with 550 (repeatable)")
    parser.add_argument("--ftp-fault", action="append", default=[], metavar="STEP:ACTION",
                        type=_fault,
                        help="misbehave at one step (repeatable): STEP is GREETING or a command "
                             "(USER, PASS, PWD, FEAT, CWD, EPSV, PASV, TYPE, MLSD, LIST, RETR, STOR, "
                             "...), ACTION one of " + ", ".join(FAULT_ACTIONS)
                             + " (ftp_side.py says what each does)")


# --- the served folder ---------------------------------------------------------------------

def _write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def build_layout(root):
    """Fills `root` with the console-like layout described at the top of this module."""
    rng = random.Random(SEED)
    j = os.path.join
    _write(j(root, "C", "xboxdash.xbe"), rng.randbytes(65539))
    _write(j(root, "C", "Audio", "boot.wav"), rng.randbytes(4000))
    demo = j(root, "E", "Apps", "Games", "Demo")
    _write(j(demo, "default.xbe"), rng.randbytes(300000))
    _write(j(demo, "readme.txt"), b"Demo\nPress START\n\nEnd\n")
    os.symlink("Games", j(root, "E", "Apps", "Latest"))
    os.symlink(os.path.join("Games", "Demo", "readme.txt"), j(root, "E", "Apps", "Notes"))
    data = j(root, "E", "Data")
    for name, size in (("zero.bin", 0), ("one.bin", 1), ("small.bin", 1000),
                       ("medium.bin", MIB + 13), ("large.bin", 8 * MIB)):
        _write(j(data, name), rng.randbytes(size))
    os.makedirs(j(root, "E", "Empty"))
    _write(j(root, "E", "Music Videos", "Intro Clip.wmv"), rng.randbytes(2048))
    locked = j(root, "E", "ReadOnly")
    _write(j(locked, "locked.txt"), b"read only\n")
    os.chmod(j(locked, "locked.txt"), 0o444)
    os.chmod(locked, 0o555)
    _write(j(root, "E", "Text", "crlf.txt"),
           b"first line\r\nsecond line\r\n\r\nlast line without end")
    os.makedirs(j(root, "F"))


def build_sample_disk(root):
    """Fills `root` with a small disk such as a newcomer expects on a console: the dashboard on
    C, a game, an application, music and a readme on E, saves and videos on F."""
    rng = random.Random(SEED + 1)
    j = os.path.join
    _write(j(root, "C", "xboxdash.xbe"), rng.randbytes(40000))
    _write(j(root, "C", "Audio", "startup.wav"), rng.randbytes(8000))
    game = j(root, "E", "Games", "Star Runner")
    _write(j(game, "default.xbe"), rng.randbytes(200000))
    _write(j(game, "readme.txt"),
           b"Star Runner\r\n===========\r\n\r\nPress START to begin.\r\n"
           b"Saved games go to F:\\Saves.\r\n")
    _write(j(game, "media", "intro.wmv"), rng.randbytes(16000))
    _write(j(root, "E", "Apps", "File Viewer", "default.xbe"), rng.randbytes(60000))
    _write(j(root, "E", "Music", "Track 01.wma"), rng.randbytes(12000))
    _write(j(root, "E", "Music", "Track 02.wma"), rng.randbytes(9000))
    _write(j(root, "F", "Saves", "Star Runner", "slot1.sav"), rng.randbytes(512))
    _write(j(root, "F", "Videos", "Holiday.wmv"), rng.randbytes(24000))


def add_extras(root, args):
    if args.ftp_many > 0:
        many = os.path.join(root, "Many")
        os.makedirs(many, exist_ok=True)
        for i in range(args.ftp_many):
            path = os.path.join(many, "entry%06d%s" % (i, "" if i % 10 == 0 else ".dat"))
            if i % 10 == 0:
                os.makedirs(path, exist_ok=True)
            elif not os.path.exists(path):
                open(path, "wb").close()
    if args.ftp_big_file > 0:
        os.makedirs(os.path.join(root, "F"), exist_ok=True)
        with open(os.path.join(root, "F", "big.bin"), "wb") as big:
            big.truncate(args.ftp_big_file * MIB)
    if args.ftp_cp1252_folder:
        demos = os.path.join(os.fsencode(root), b"D\xe9mos")
        os.makedirs(demos, exist_ok=True)
        with open(os.path.join(demos, b"f\xfcr.txt"), "wb") as out:
            out.write(b"windows-1252 folder\n")
    if args.ftp_tree:
        rng = random.Random(SEED + 2)
        for path, size in GAME_TREE:
            full = os.path.join(root, "F", path)
            if path.endswith("/"):
                os.makedirs(full, exist_ok=True)
            elif not os.path.exists(full):
                _write(full, rng.randbytes(size))
    if args.ftp_unsafe_names:
        unsafe = os.path.join(os.fsencode(root), b"Unsafe")
        os.makedirs(unsafe, exist_ok=True)
        for name, content in UNSAFE_FILES:
            with open(os.path.join(unsafe, name), "wb") as out:
                out.write(content)


def _make_writable_and_retry(function, path, _error):
    os.chmod(os.path.dirname(path), 0o755)
    if os.path.isdir(path) and not os.path.islink(path):
        os.chmod(path, 0o755)
    function(path)


# --- pyftpdlib customisation --------------------------------------------------------------

# pyftpdlib sends LIST and MLSD 20 lines per turn of its event loop, so a folder of 10,000
# entries took 500 turns (about 150 ms) however fast the client read. A turn now carries up to
# 1,000 lines (about 70 KiB, one loopback segment).
BufferedIteratorProducer.loops = 1000

def _printable(text):
    """The command as a log line: undecodable bytes and control characters escaped."""
    raw = text.encode("utf-8", "surrogateescape")
    shown = raw.decode("utf-8", "backslashreplace")
    out = []
    for ch in shown:
        if ch == "\r":
            out.append("\\r")
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def _dos_line(name, st):
    when = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(st.st_mtime))
    size = "<DIR>         " if stat.S_ISDIR(st.st_mode) else "%14d" % st.st_size
    return ("%s      %s %s\r\n" % (when, size, name)).encode("utf-8", "surrogateescape")


class ConsoleFS(AbstractedFS):
    """The console's file system: read-only entries show as such in every listing format, the
    unsafe-names folder carries its listed-only entries, and LIST may answer in DOS format."""

    def _is_unsafe_folder(self, basedir):
        return self.cmd_channel.options.ftp_unsafe_names and \
            os.path.normpath(basedir) == os.path.join(os.path.normpath(self.root), "Unsafe")

    def format_list(self, basedir, listing, ignore_err=True):
        if self.cmd_channel.options.ftp_dos_listing:
            for name in listing:
                try:
                    st = self.stat(os.path.join(basedir, name))
                except OSError:
                    if ignore_err:
                        continue
                    raise
                yield _dos_line(name, st)
            if self._is_unsafe_folder(basedir):
                for name in UNSAFE_LISTED_ONLY:
                    yield b"01-01-20  12:00AM                  5 " + name + b"\r\n"
            return
        yield from super().format_list(basedir, listing, ignore_err)
        if self._is_unsafe_folder(basedir):
            for name in UNSAFE_LISTED_ONLY:
                yield b"-rw-r--r--   1 xbox     xbox            5 Jan 01  2020 " + name + b"\r\n"

    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        # The facts pyftpdlib gives, in its order (sorted by name), from one stat() of each
        # entry; it derives the perm fact from the user's rights alone, and the console's
        # entries without write permission must say so. Written out here because a folder of
        # thousands of entries took twice as long through pyftpdlib's own routine.
        timefunc = time.gmtime if self.cmd_channel.use_gmt_times else time.localtime
        permdir = "".join(x for x in perms if x not in "arw")
        permfile = "".join(x for x in perms if x not in "celmp")
        if "w" in perms or "a" in perms or "f" in perms:
            permdir += "c"
        if "d" in perms:
            permdir += "p"
        show = {fact: fact in facts for fact in
                ("create", "modify", "perm", "size", "type", "unique", "unix.gid", "unix.mode", "unix.uid")}
        errors = self.cmd_channel.unicode_errors
        try:
            # Each entry looked up in its folder rather than by its whole path: the lookups
            # are most of a long listing's time.
            folder = os.open(basedir, os.O_RDONLY | os.O_DIRECTORY)
        except OSError:
            folder = None
        try:
            for name in listing:
                try:
                    if folder is not None:
                        st = os.stat(name, dir_fd=folder)
                    else:
                        st = self.stat(os.path.join(basedir, name))
                except OSError:
                    if ignore_err:
                        continue
                    raise
                entry_perms = permdir if stat.S_ISDIR(st.st_mode) else permfile
                if not st.st_mode & stat.S_IWUSR:
                    entry_perms = "".join(p for p in entry_perms if p not in "adfmwMTcp")
                yield _mlsx_line(name, st, entry_perms, show, timefunc).encode("utf8", errors)
        finally:
            if folder is not None:
                os.close(folder)
        # MLST describes one entry (and asks for errors); only MLSD lists the folder.
        if self._is_unsafe_folder(basedir) and ignore_err:
            for name in UNSAFE_LISTED_ONLY:
                yield b"type=file;size=5;perm=radfw; " + name + b"\r\n"


def _mlsx_line(name, st, perms, show, timefunc):
    """One MLSD/MLST line: the facts `show` asks for, sorted by name as pyftpdlib sorts them."""
    isdir = stat.S_ISDIR(st.st_mode)
    parts = []
    if show["create"]:
        parts.append(_mlsx_time("create", timefunc, st.st_ctime))
    if show["modify"]:
        parts.append(_mlsx_time("modify", timefunc, st.st_mtime))
    if show["perm"]:
        parts.append("perm=%s;" % perms)
    if show["size"]:
        parts.append("size=%d;" % st.st_size)
    if show["type"]:
        parts.append("type=%s;" % (("cdir" if name == "." else "pdir" if name == ".." else "dir")
                                   if isdir else "file"))
    if show["unique"]:
        parts.append("unique=%xg%x;" % (st.st_dev, st.st_ino))
    if show["unix.gid"]:
        parts.append("unix.gid=%d;" % st.st_gid)
    if show["unix.mode"]:
        parts.append("unix.mode=%s;" % oct(st.st_mode & 511))
    if show["unix.uid"]:
        parts.append("unix.uid=%d;" % st.st_uid)
    return "%s %s\r\n" % ("".join(parts), name)


def _mlsx_time(fact, timefunc, seconds):
    """One time fact as pyftpdlib writes it; none for a time the clock cannot express."""
    try:
        t = timefunc(seconds)
    except (ValueError, OverflowError, OSError):
        return ""
    return "%s=%04d%02d%02d%02d%02d%02d;" % (fact, t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)


class DroppingDTPHandler(DTPHandler):
    """Closes the data connection of a file transfer after a set number of bytes, answering 426
    on the control connection, as when the console's network goes away mid-copy."""

    def _drop(self):
        self.transfer_finished = False
        self._resp = ("426 Connection closed; transfer aborted.", _library_log.debug)
        self.close()

    def send(self, data):
        limit = self.cmd_channel.options.ftp_drop_data_after
        if self.file_obj is not None and not self.receive:  # RETR, not a listing
            room = limit - self.tot_bytes_sent
            if room <= 0:
                self._drop()
                return 0
            data = data[:room]
        return DTPHandler.send(self, data)

    def handle_read(self):
        DTPHandler.handle_read(self)
        if self.receive and self.tot_bytes_received >= self.cmd_channel.options.ftp_drop_data_after:
            self._drop()

    handle_read_event = handle_read


class StallingDTPHandler(DTPHandler):
    """Goes silent on the data connection of a file transfer after a set number of bytes: sends
    nothing more (RETR) or reads nothing more (STOR), and keeps the connection open, as a
    console whose disk or network hangs mid-copy."""

    def _stall(self):
        # Out of the event loop: no more reads or writes, and no idle limit of its own.
        if self._idler is not None and not self._idler.cancelled:
            self._idler.cancel()
        self.del_channel()

    def send(self, data):
        limit = self.cmd_channel.options.ftp_stall_data_after
        if self.file_obj is not None and not self.receive:  # RETR, not a listing
            room = limit - self.tot_bytes_sent
            if room <= 0:
                self._stall()
                return 0
            data = data[:room]
        return DTPHandler.send(self, data)

    def handle_read(self):
        DTPHandler.handle_read(self)
        if self.receive and self.tot_bytes_received >= self.cmd_channel.options.ftp_stall_data_after:
            self._stall()

    handle_read_event = handle_read


class CuttingDTPHandler(DTPHandler):
    """Drops the whole session once, in the middle of the first file transfer that passes a set
    number of bytes: the data connection and the control connection close without a reply, as
    when the console's network goes away mid-copy. Later transfers run normally, so a client
    that logs in again can resume."""

    _lock = threading.Lock()

    def _cut_now(self):
        options = self.cmd_channel.options
        with CuttingDTPHandler._lock:
            if getattr(options, "ftp_cut_done", False):
                return False
            options.ftp_cut_done = True
        moved = self.tot_bytes_received if self.receive else self.tot_bytes_sent
        name = os.path.basename(getattr(self.file_obj, "name", "") or "")
        self.cmd_channel.request_log("(cut: %s %s after %d bytes)"
                                     % ("STOR" if self.receive else "RETR", name, moved))
        self.transfer_finished = False
        control = self.cmd_channel
        self.close()
        control.close()
        return True

    def _past_limit(self, moved):
        options = self.cmd_channel.options
        return not getattr(options, "ftp_cut_done", False) and moved >= options.ftp_cut_once_after

    def send(self, data):
        if self.file_obj is not None and not self.receive:  # RETR, not a listing
            if not getattr(self.cmd_channel.options, "ftp_cut_done", False):
                room = self.cmd_channel.options.ftp_cut_once_after - self.tot_bytes_sent
                if room <= 0 and self._cut_now():
                    return 0
                if room > 0:
                    data = data[:room]
        return DTPHandler.send(self, data)

    def handle_read(self):
        DTPHandler.handle_read(self)
        if self.receive and self.connected and self._past_limit(self.tot_bytes_received):
            self._cut_now()

    handle_read_event = handle_read


class ConsoleAuthorizer(DummyAuthorizer):
    """The single user, with the refusal switches."""

    def __init__(self, options):
        super().__init__()
        self.options = options
        self._logins = 0
        self._lock = threading.Lock()

    def validate_authentication(self, username, password, handler):
        with self._lock:
            self._logins += 1
            first = self._logins == 1
        if self.options.ftp_refuse_login:
            raise AuthenticationFailed("Login refused.")
        if self.options.ftp_refuse_first_login and first:
            raise AuthenticationFailed("Login refused, try again.")
        if self.options.ftp_refuse_every_second_login and self._logins % 2 == 0:
            raise AuthenticationFailed("Too busy, try again.")
        if self.options.ftp_refuse_extra_logins and ConsoleHandler.logged_in_sessions(handler) > 0:
            raise AuthenticationFailed("Only one session at a time.")
        super().validate_authentication(username, password, handler)


class ConsoleHandler(FTPHandler):
    """The control connection: logs every command and applies the console's quirks."""

    abstracted_fs = ConsoleFS
    unicode_errors = "surrogateescape"  # names that are not UTF-8 travel as their bytes
    banner = "Vimbra console FTP ready."
    options = None        # set per server
    request_log = None    # set per server

    def _fault_for(self, step):
        for fault_step, action in self.options.ftp_fault:
            if fault_step == step:
                return action
        return None

    def _misbehave(self, action):
        """Applies a --ftp-fault action; True when the step is then done with, False when it
        is still answered as usual."""
        if action == "close":
            self.close()
        elif action == "garbage":
            self.push("Garbage \x00 \u00ff\u00fe no reply at all\r\n")
            return False
        elif action == "stall":
            pass
        elif action == "close-data":
            if self._dtp_acceptor is not None:
                self._dtp_acceptor.close()
                self._dtp_acceptor = None
            if self.data_channel is not None:
                self.data_channel.close()
            self.respond("426 Connection closed; transfer aborted.")
        elif action == "stall-data":
            self.respond("150 Opening data connection.")
        return True

    def handle(self):
        action = self._fault_for("GREETING")
        if action is None:
            return super().handle()
        self.request_log("(greeting: %s)" % action)
        if not self._misbehave(action):
            super().handle()

    def pre_process_command(self, line, cmd, arg):
        if cmd == "PASS":
            self.request_log("PASS ****")
        else:
            self.request_log(_printable(line))
        action = self._fault_for(cmd)
        if action is not None and self._misbehave(action):
            return None
        if cmd in ("CWD", "XCWD"):
            arg = arg.replace("\\", "/")
        return super().pre_process_command(line, cmd, arg)

    def push(self, s):
        # A reply naming a folder that is not UTF-8 (250 and 257 after CWD and PWD) carries the
        # folder's own bytes, as the names in a listing do.
        _async_chat.push(self, s.encode("utf8", self.unicode_errors) if isinstance(s, str) else s)

    @staticmethod
    def logged_in_sessions(handler):
        """The sessions of this server that are logged in, `handler` itself not counted."""
        return sum(1 for channel in list(handler.ioloop.socket_map.values())
                   if isinstance(channel, ConsoleHandler) and channel is not handler
                   and channel.authenticated and channel.connected)

    def handle_max_cons_per_ip(self):
        self.request_log("(refused: 421 too many connections)")
        super().handle_max_cons_per_ip()

    def on_login(self, username):
        # A server that is not chrooted: the whole root is served, the login starts in its
        # own folder, and PWD says which.
        if self.options.ftp_login_folder:
            self.fs.cwd = "/" + self.options.ftp_login_folder.strip("/")

    def ftp_CWD(self, path):
        if not self.options.ftp_plain_cwd_reply:
            return super().ftp_CWD(path)
        respond = self.respond

        def plain(text, *args, **kwargs):
            if text.startswith("250 "):
                text = "250 Directory successfully changed."
            respond(text, *args, **kwargs)

        self.respond = plain
        try:
            return super().ftp_CWD(path)
        finally:
            del self.respond

    def ftp_REST(self, line):
        if self.options.ftp_refuse_resume:
            self.respond("502 Resuming is not supported.")
            return None
        if self.options.ftp_ignore_rest:
            self.respond("350 Restarting at position %s." % line.strip())
            return None
        return super().ftp_REST(line)

    def ftp_SIZE(self, path):
        if self.options.ftp_size_reply is not None and self.fs.isfile(self.fs.realpath(path)):
            self.respond("213 %s" % self.options.ftp_size_reply)
            return None
        return super().ftp_SIZE(path)

    def ftp_APPE(self, file):
        if self.options.ftp_refuse_resume:
            self.respond("502 Appending is not supported.")
            return None
        return super().ftp_APPE(file)

    def ftp_MLSD(self, path):
        return self._listed_late(super().ftp_MLSD, path)

    def ftp_LIST(self, path):
        return self._listed_late(super().ftp_LIST, path)

    def _listed_late(self, listing, path):
        delay = self.options.ftp_list_delay
        if not delay:
            return listing(path)

        def answer():
            if not self._closed:
                listing(path)

        # Through the event loop: the other connections go on meanwhile.
        self.ioloop.call_later(delay, answer, _errback=self.handle_error)
        return None

    def ftp_RETR(self, file):
        if os.path.basename(file) in self.options.ftp_refuse_retr:
            self.respond("550 Cannot read this file.")
            return None
        return super().ftp_RETR(file)

    def ftp_RNFR(self, path):
        if self.options.ftp_refuse_rename:
            self.respond("550 Not allowed to rename files here.")
            return None
        return super().ftp_RNFR(path)

    def ftp_STOR(self, file, mode="w"):
        if self.options.ftp_refuse_stor:
            self.respond("550 Not allowed to store files here.")
            return None
        return super().ftp_STOR(file, mode)


class FtpSide:
    """A running FTP server in a background thread; close() stops it and drops its sessions."""

    def __init__(self, address, port, args, log):
        root = _served_root(args)
        authorizer = ConsoleAuthorizer(args)
        authorizer.add_user(args.ftp_user, args.ftp_password, root, perm=FULL_PERMS,
                            msg_login="Login successful.", msg_quit="Goodbye.")
        locked = os.path.join(_login_folder(root, args), "E", "ReadOnly")
        if os.path.isdir(locked):
            authorizer.override_perm(args.ftp_user, locked, READ_ONLY_PERMS, recursive=True)

        commands = dict(proto_cmds)
        if args.ftp_no_mlsd:
            commands.pop("MLSD", None)
            commands.pop("MLST", None)
        attributes = dict(authorizer=authorizer, options=args, request_log=staticmethod(log),
                          proto_cmds=commands, auth_failed_timeout=args.ftp_auth_delay,
                          max_login_attempts=100, passive_ports=None)
        if args.ftp_drop_data_after is not None:
            attributes.update(dtp_handler=DroppingDTPHandler, use_sendfile=False)
        elif args.ftp_stall_data_after is not None:
            attributes.update(dtp_handler=StallingDTPHandler, use_sendfile=False)
        elif args.ftp_cut_once_after is not None:
            attributes.update(dtp_handler=CuttingDTPHandler, use_sendfile=False)
        elif args.ftp_rate > 0:
            throttled = type("RateDTPHandler", (ThrottledDTPHandler,),
                             dict(read_limit=args.ftp_rate, write_limit=args.ftp_rate))
            attributes.update(dtp_handler=throttled, use_sendfile=False)
        if args.ftp_idle_timeout > 0:
            attributes.update(timeout=args.ftp_idle_timeout)
        handler = type("ServedConsoleHandler", (ConsoleHandler,), attributes)

        self._ioloop = IOLoop()
        self._server = FTPServer((address, port), handler, ioloop=self._ioloop)
        if args.ftp_max_connections > 0:
            self._server.max_cons_per_ip = args.ftp_max_connections
        self.port = self._server.address[1]
        self._stopping = threading.Event()
        self._thread = threading.Thread(target=self._serve, name="ftp", daemon=True)
        self._thread.start()

    def _serve(self):
        try:
            while not self._stopping.is_set():
                self._server.serve_forever(timeout=0.1, blocking=False, handle_exit=False)
        finally:
            self._server.close_all()

    def close(self):
        self._stopping.set()
        self._thread.join(5)


_roots = {}
_roots_lock = threading.Lock()


def _login_folder(root, args):
    """Where a login starts on disk: the root, or --ftp-login-folder below it."""
    return os.path.join(root, args.ftp_login_folder.strip("/")) if args.ftp_login_folder else root


def _served_root(args):
    """The root folder, built once per simulator run so a restart (reboot) keeps its files."""
    key = id(args)
    with _roots_lock:
        if key in _roots:
            return _roots[key]
        if args.ftp_root:
            root = os.path.abspath(args.ftp_root)
            os.makedirs(root, exist_ok=True)
        else:
            root = tempfile.mkdtemp(prefix="console-sim-ftp-")
            import atexit
            atexit.register(shutil.rmtree, root, onerror=_make_writable_and_retry)
        if not args.ftp_empty_root:
            home = _login_folder(root, args)
            os.makedirs(home, exist_ok=True)
            if not os.listdir(home):
                (build_sample_disk if args.ftp_sample_disk else build_layout)(home)
            add_extras(home, args)
        _roots[key] = root
        return root


def start(address, port, args, log):
    """Starts serving FTP on address:port (0: any free port, see .port) in a background thread."""
    if args.ftp_drop_data_after is not None and args.ftp_drop_data_after < 0:
        raise ValueError("--ftp-drop-data-after cannot be negative")
    if args.ftp_cut_once_after is not None and args.ftp_cut_once_after < 0:
        raise ValueError("--ftp-cut-once-after cannot be negative")
    return FtpSide(address, port, args, log)
