"""The dashboard's pages as the simulated console serves them.

Every page is small, complete HTML with its own title, so a client that reads page titles sees
the same texts a real console would give. The log page carries entities (&amp; &lt; &quot; ...)
in its title and body, and the status page a non-ASCII character, so decoding gets exercised.
"""

import html

STATUS_TITLE = "Vimbra dashboard - Status"
LOG_TITLE_HTML = "Vimbra dashboard - Log &amp; Events"

# Command pages: path -> title. Requesting one is what makes a real console act.
COMMAND_PAGES = {
    "/trayeject.html": ("Vimbra dashboard - Tray", "Opening the DVD tray."),
    "/trayclose.html": ("Vimbra dashboard - Tray", "Closing the DVD tray."),
    "/reboot.html": ("Vimbra dashboard - Reboot", "The console is rebooting."),
    "/poweroff.html": ("Vimbra dashboard - Power", "The console is switching off."),
}


def _page(title_html, body_html):
    return (
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        f"<title>{title_html}</title>\n</head>\n<body>\n{body_html}\n</body>\n</html>\n"
    ).encode("utf-8")


def status_head(title):
    """The start of the status page, up to and including its title: used for the huge page."""
    return (
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        f"<title>{html.escape(title, quote=False)}</title>\n</head>\n<body>\n"
    ).encode("utf-8")


def status_page(title, address):
    body = f"""<h1>Console status</h1>
<table>
<tr><td>Dashboard</td><td>Vimbra 2.0 (build 1142)</td></tr>
<tr><td>Address</td><td>{html.escape(address)}</td></tr>
<tr><td>Uptime</td><td>0 days, 02:17:45</td></tr>
<tr><td>CPU temperature</td><td>47 \u00b0C</td></tr>
<tr><td>Board temperature</td><td>38 \u00b0C</td></tr>
<tr><td>Fan speed</td><td>40 %</td></tr>
<tr><td>DVD tray</td><td>closed, no disc</td></tr>
<tr><td>Drive C:</td><td>412 MB free</td></tr>
<tr><td>Drive E:</td><td>3 208 MB free</td></tr>
<tr><td>Drive F:</td><td>61 544 MB free</td></tr>
</table>
<p><a href="/log.html">Log</a> | <a href="/trayeject.html">Eject</a> |
<a href="/trayclose.html">Close tray</a> | <a href="/reboot.html">Reboot</a> |
<a href="/poweroff.html">Power off</a></p>"""
    return _page(html.escape(title, quote=False), body)


_LOG_EVENTS = [
    "Dashboard started, version 2.0 build 1142",
    "Network: link up, 100 Mbit/s full duplex",
    "Network: address {address} (static)",
    "HTTP server listening on port 80",
    "FTP server listening on port 21",
    "Skin &quot;Default&quot; loaded",
    "Drive C: mounted, 412 MB free",
    "Drive E: mounted, 3 208 MB free",
    "Drive F: mounted, 61 544 MB free",
    "Temperature check: CPU 47 &deg;C &lt; limit 70 &deg;C",
    "Fan speed set to 40 %",
    "DVD tray: closed &amp; empty",
    "FTP: login from 127.0.0.1 &amp; session opened",
    "FTP: CWD /E/Apps",
    "FTP: LIST /E/Apps (14 entries)",
    "FTP: RETR default.xbe (1 245 184 bytes)",
    "FTP: session closed",
    "HTTP: GET /status.html",
    "HTTP: GET /log.html",
    "DVD tray: open request",
    "DVD tray: opened",
    "DVD tray: close request",
    "DVD tray: closed, disc &lt;none&gt;",
    "Launcher: &quot;Media Player&quot; &amp; &quot;Emulators&quot; scanned",
    "Launcher: 23 titles found",
    "Clock synchronised: 2004-03-14 12:00:00",
    "Temperature check: CPU 49 &deg;C &lt; limit 70 &deg;C",
    "Network: DHCP not used",
    "Settings saved to E:\\Dashboard\\config.xml",
    "HTTP: GET /status.html",
    "FTP: login from 127.0.0.1 &amp; session opened",
    "FTP: MKD /F/Backup",
    "FTP: STOR save&#95;game.dat (65 536 bytes)",
    "FTP: session closed",
    "Screen saver started after 10 min idle",
    "Screen saver stopped",
    "Temperature check: CPU 48 &deg;C &lt; limit 70 &deg;C",
    "HTTP: GET /log.html",
]


def log_page(address):
    lines = []
    for i, event in enumerate(_LOG_EVENTS):
        seconds = 3 + i * 97
        stamp = f"2004-03-14 {10 + seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"
        lines.append(f"[{stamp}] {event.format(address=html.escape(address))}")
    body = "<h1>Dashboard log</h1>\n<pre>\n" + "\n".join(lines) + "\n</pre>"
    return _page(LOG_TITLE_HTML, body)


def command_page(path):
    title, text = COMMAND_PAGES[path]
    return _page(html.escape(title), f"<h1>{html.escape(title)}</h1>\n<p>{text}</p>")


def error_page(code, reason):
    return _page(f"{code} {html.escape(reason)}", f"<h1>{code} {html.escape(reason)}</h1>")
