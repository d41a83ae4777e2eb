#!/usr/bin/env python3
"""Runs orvanel-kestra as a process: start-up failures, and the real window
against a test page served on loopback. Usage: window_test.py PROGRAM PROBE PAGE.
The window cases need a display (run under xvfb-run -a)."""
import http.server
import os
import subprocess
import sys
import tempfile
import threading

PROGRAM, PROBE, PAGE = sys.argv[1:4]
LIMIT = 120  # seconds a run may take before it counts as hung
VERSION = "2.14.13-win"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


class page_server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        self.paths = []
        with open(PAGE, "rb") as f:
            self.page = f.read()
        super().__init__(("127.0.0.1", 0), page_handler)


class page_handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.paths.append(self.path)
        if self.path in ("/wa/" + VERSION, "/probe/" + VERSION):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(self.server.page)))
            self.end_headers()
            self.wfile.write(self.server.page)
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


def run(program, env):
    base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "DISPLAY", "XAUTHORITY"):
        if name in os.environ:
            base[name] = os.environ[name]
    base.update(env)
    base = {k: v for k, v in base.items() if v is not None}
    return subprocess.run([program], env=base, capture_output=True, text=True, timeout=LIMIT)


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


def app_log(common):
    return os.path.join(common, "orvanelsoft", "Orvanel-Kestra", "app", "tmp", "app.log")


def start_up_failures(root):
    # No HOME and no XDG variable: no folder at all, nothing written.
    r = run(PROGRAM, {"DISPLAY": None})
    check(r.returncode == 1, "no folders: exit code 1, got %d" % r.returncode)
    check("Failed to get common application data path\n" in r.stderr, "no folders: message on stderr: " + r.stderr)

    # The machine folder but no user folder: the common folders and the log are made first.
    common = os.path.join(root, "only-data")
    r = run(PROGRAM, {"XDG_DATA_HOME": common, "DISPLAY": None})
    check(r.returncode == 1, "no user folder: exit code 1")
    check("Failed to get user application data path\n" in r.stderr, "no user folder: stderr: " + r.stderr)
    check(read(app_log(common)) == "Error: Failed to get user application data path\n",
          "no user folder: log: %r" % read(app_log(common)))

    # A folder that cannot be made.
    blocked = os.path.join(root, "blocked")
    with open(blocked, "w") as f:
        f.write("a file where a folder belongs")
    r = run(PROGRAM, {"XDG_DATA_HOME": blocked, "XDG_CONFIG_HOME": os.path.join(root, "c"), "DISPLAY": None})
    check(r.returncode == 1 and "cannot create directories" in r.stderr, "blocked folder: " + r.stderr)

    # No display: the window cannot be made; the error reaches stderr and the log.
    home = os.path.join(root, "no-display")
    r = run(PROGRAM, {"HOME": home, "DISPLAY": None, "WAYLAND_DISPLAY": None,
                      "ASAN_OPTIONS": "detect_leaks=0"})
    check(r.returncode == 1, "no display: exit code 1")
    check("Unable to open the window: no display\n" in r.stderr, "no display: stderr: " + r.stderr)
    check(read(app_log(os.path.join(home, ".local", "share"))) == "Error: Unable to open the window: no display\n",
          "no display: log")


def window_runs(root, server):
    port = server.server_address[1]
    common, user = os.path.join(root, "data"), os.path.join(root, "config")
    env = {"XDG_DATA_HOME": common, "XDG_CONFIG_HOME": user, "HOME": os.path.join(root, "home"),
           "ORVANEL_KESTRA_WEB_APP_ADDRESS": "http://127.0.0.1:%d/wa/" % port,
           "ORVANEL_KESTRA_DATA_SERVER_ADDRESS": "http://127.0.0.1:1/app_server",
           "ASAN_OPTIONS": "detect_leaks=0"}
    r = run(PROGRAM, env)
    check(r.returncode == 0, "window: exit code 0, got %d; stderr: %s" % (r.returncode, r.stderr))
    check("/wa/" + VERSION in server.paths, "window: navigated to the address + version: %r" % server.paths)
    expected = "\n".join([
        'Called bar with: []',
        'Error: out of range',
        'Called bar with: ["text"]',
        'Error: value is not an object',
        'Called bar with: [{"command":"open"}]',
        'Error: out of range',
        'Called bar with: [{"command":"open","args":{"url":"file:///etc/passwd"}}]',
        'Error: Not a web address',
        'Called bar with: [{"command":"Ready","args":{}}]',
        'Called wSetEqs with: ["v",{}]',
        'Called bar with: [{"command":"ready","args":{"context":1}}]',
    ]) + "\n"
    # The ready task then runs on while the window closes; what it logs after
    # the call depends on when shut-down stops it.
    log = read(app_log(common))
    check(log.startswith(expected), "window: app.log:\n%s" % log)
    for folder in ("var", "tmp"):
        check(os.path.isdir(os.path.join(common, "orvanelsoft", "Orvanel-Kestra", "app", folder)), "folder " + folder)
    check(os.path.isdir(os.path.join(user, "OrvanelSoft", "Orvanel-Kestra", "app", "nvda-addon")), "add-on folder")

    # The probe: a message from another thread reaches window.foo, the page's
    # call is answered, and the window closes. The second start truncates the log.
    env["ORVANEL_KESTRA_WEB_APP_ADDRESS"] = "http://127.0.0.1:%d/probe/" % port
    r = run(PROBE, env)
    check(r.returncode == 0, "probe: exit code 0, got %d; stderr: %s" % (r.returncode, r.stderr))
    expected = "\n".join([
        'Called bar with: [{"command":"ready","args":{}}]',
        'Called bar with: [{"command":"echo","args":{"command":"message","args":{"id":"probe",'
        '"ok":"from a task \u00e9","response":{"x":1,"function":"foo"}}}}]',
        'Called bar with: [{"command":"eqs","args":{"options":{},"order":[]}}]',
    ]) + "\n"
    log = read(app_log(common))
    check(log == expected, "probe: app.log:\n%s" % log)


def main():
    with tempfile.TemporaryDirectory() as root:
        start_up_failures(root)
        server = page_server()
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            window_runs(root, server)
        finally:
            server.shutdown()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
