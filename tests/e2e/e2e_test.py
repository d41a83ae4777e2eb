#!/usr/bin/env python3
"""The application end to end: orvanel-kestra in a real WebKitGTK window on a
virtual X server, the local data server with the demo packages, and the test
page as the web application.

Usage: e2e_test.py PROGRAM DEMO_DATA PAGE ARTEFACTS

Each run starts the program on one scenario of the test page; the page hands
every window.foo message and every result back through bar({command: "echo"}),
which the program writes to its log, and closes the window at the end. The
runs share one data folder, in order: the first start, the package commands,
failed installs, the window closed during a download, a data server that is
down. A picture of the window after the first start and the program's log of
each run go to ARTEFACTS.
"""
import argparse
import base64
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import data_server  # noqa: E402

PROGRAM, DEMO_DATA, PAGE, ARTEFACTS = sys.argv[1:5]
LIMIT = 120  # seconds a run may take before it counts as hung
USER, PASSWORD = "orvapp", "e2e0password0x7"
SCREEN = (1280, 800)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


class virtual_display:
    """Xvfb on a display number it picks itself (no race with other X servers
    started at the same time); the screen is mapped to a file for pictures."""

    def __init__(self, folder):
        self.fbdir = os.path.join(folder, "fb")
        os.makedirs(self.fbdir)
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "%dx%dx24" % SCREEN, "-fbdir", self.fbdir],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as f:
            while not number.endswith(b"\n"):
                byte = f.read(1)  # Xvfb writes the number once it accepts clients
                if not byte:
                    raise RuntimeError("Xvfb did not start")
                number += byte
        self.display = ":" + number.decode().strip()

    def screen(self):
        with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as f:
            return f.read()

    def settled_screen(self, limit=10.0):
        """The screen once it stayed the same for half a second (the browser
        draws its last frames after the page saw them), or after limit seconds."""
        deadline = time.monotonic() + limit
        data, since = self.screen(), time.monotonic()
        while time.monotonic() < deadline and time.monotonic() - since < 0.5:
            time.sleep(0.05)
            now = self.screen()
            if now != data:
                data, since = now, time.monotonic()
        return data

    def picture(self, path):
        """The screen as a PNG file (from the XWD image Xvfb keeps in fbdir)."""
        data = self.settled_screen()
        fields = struct.unpack(">25I", data[:100])
        header_size, width, height = fields[0], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
        masks = fields[14:17]
        if bits_per_pixel != 32:
            raise RuntimeError("unexpected screen format: %d bits per pixel" % bits_per_pixel)
        start = header_size + 12 * ncolors
        order = "<" if byte_order == 0 else ">"
        shifts = [(m & -m).bit_length() - 1 for m in masks]
        rows = []
        for y in range(height):
            line = data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
            pixels = struct.unpack(order + "%dI" % width, line)
            row = bytearray(b"\0")
            for p in pixels:
                row += bytes(((p & m) >> s) & 0xFF for m, s in zip(masks, shifts))
            rows.append(bytes(row))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(png)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class local_server:
    """data_server.py in this process: the demo packages and the test page."""

    def __init__(self, folder):
        self.root = os.path.join(folder, "served")
        credentials = os.path.join(folder, "credentials")
        with open(credentials, "w") as f:
            f.write("%s:%s" % (USER, PASSWORD))
        args = argparse.Namespace(root=self.root, verbose=False, credentials_file=credentials,
                                  request_log=None, page=PAGE, public_files=True)
        self.config = data_server.Config(args)
        self.server = data_server.Server(self.config)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        # The archives lie open; only the directory needs the password.
        subprocess.run([DEMO_DATA, self.root, "http://127.0.0.1:%d" % self.port], check=True, timeout=LIMIT)
        self.directory_address = "http://%s:%s@127.0.0.1:%d/app_server" % (USER, PASSWORD, self.port)

    def page_address(self, query):
        # The program appends its version to the address: the last parameter takes it.
        return "http://127.0.0.1:%d/wa/?%s&v=" % (self.port, query)

    def md5(self, name):
        with open(os.path.join(self.root, name), "rb") as f:
            return base64.b64encode(hashlib.md5(f.read()).digest()).decode()

    def get(self, path):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, path), timeout=30) as r:
            return r.read()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class app_run:
    """One start of the program; the page's reports, read back from its log."""

    def __init__(self, display, folders, query, server_address, while_open=None):
        self.folders = folders
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display.display,
               "HOME": folders.home, "XDG_DATA_HOME": folders.common, "XDG_CONFIG_HOME": folders.user,
               "XDG_RUNTIME_DIR": folders.runtime,
               "ORVANEL_KESTRA_WEB_APP_ADDRESS": query,
               "ORVANEL_KESTRA_DATA_SERVER_ADDRESS": server_address,
               # GTK and WebKit keep allocations for the life of the process.
               "ASAN_OPTIONS": "detect_leaks=0", "UBSAN_OPTIONS": os.environ.get("UBSAN_OPTIONS", "")}
        process = subprocess.Popen([PROGRAM], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if while_open:
            threading.Thread(target=while_open, daemon=True).start()
        try:
            self.stdout, self.stderr = process.communicate(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            process.kill()
            self.stdout, self.stderr = process.communicate()
        self.returncode = process.returncode
        self.log = read(folders.log()) or ""
        self.reports = []
        prefix = 'Called bar with: [{"command":"echo","args":'
        for line in self.log.splitlines():
            if line.startswith(prefix):
                self.reports.append(json.loads(line[len('Called bar with: '):])[0]["args"])

    def messages(self):
        return [r["received"] for r in self.reports if "received" in r]

    def step(self, name):
        for r in self.reports:
            if r.get("step") == name:
                return r
        return None

    def kinds(self):
        """"ask_server" or the status id of each message, in order."""
        return [m["command"] if m["command"] != "message" else m["args"]["id"] for m in self.messages()]

    def check_ended(self, name):
        check(PASSWORD not in self.log, "%s: no password in the log" % name)
        check(self.returncode == 0, "%s: exit code 0, got %s; stderr:\n%s" % (name, self.returncode, self.stderr[-3000:]))
        check(self.step("done") is not None, "%s: the page finished its scenario: %r\nlog:\n%s"
              % (name, self.step("failed"), self.log[-3000:]))


class app_folders:
    def __init__(self, root):
        self.home = os.path.join(root, "home")
        self.common = os.path.join(root, "common")
        self.user = os.path.join(root, "user")
        self.runtime = os.path.join(root, "runtime")
        for folder in (self.home, self.runtime):
            os.makedirs(folder, mode=0o700)
        self.app = os.path.join(self.common, "orvanelsoft", "Orvanel-Kestra", "app")
        self.data = os.path.join(self.app, "Orvanel", "data")
        self.config_file = os.path.join(self.user, "OrvanelSoft", "Orvanel-Kestra", "app", "config.json")

    def log(self):
        return os.path.join(self.app, "tmp", "app.log")

    def installed(self):
        """Every file under the data folder with the digest of its content."""
        result = {}
        for top, _, files in os.walk(self.data):
            for name in files:
                path = os.path.join(top, name)
                with open(path, "rb") as f:
                    result[os.path.relpath(path, self.data)] = hashlib.sha256(f.read()).hexdigest()
        return result

    def packages(self, kind):
        folder = os.path.join(self.data, kind)
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


def ids(inventory, member):
    return [e["id"] for e in inventory[member]]


def first_start(display, server, folders):
    shot = os.path.join(ARTEFACTS, "first_start.png")

    def take_picture():
        if check(server.config.wait_for("/wa/note/shown", LIMIT), "first start: the page showed the list"):
            try:
                display.picture(shot)
            except (OSError, RuntimeError, struct.error) as e:
                check(False, "first start: picture: %s" % e)
        server.get("/wa/go")

    run = app_run(display, folders, server.page_address("scenario=first_start&report=1&wvlangs=ru-BY,en;q=0.5"),
                  server.directory_address, take_picture)
    run.check_ended("first start")
    check(run.kinds() == ["initial_setup", "ask_server"], "first start: messages %r" % run.kinds())
    report = run.messages()[-1]["args"] if run.messages() else {"il": [], "iv": []}
    # BY has no default voice of its own: the language's "*" voice.
    check(ids(report, "il") == ["russian"] and ids(report, "iv") == ["boris"], "first start: inventory %r" % report)
    check(report.get("nvda") == {"addon_version": "1.0.0", "nvda_installed": False, "addon_installed": False},
          "first start: add-on state %r" % report.get("nvda"))
    check(folders.packages("voices") == ["boris"] and folders.packages("languages") == ["russian"],
          "first start: installed folders %r %r" % (folders.packages("languages"), folders.packages("voices")))
    config = (run.step("config") or {}).get("reply", {})
    check(config.get("target") == "list", "get_config hands the target back: %r" % config.get("target"))
    check(sorted(config.get("voices", {})) == ["anna", "boris"] and list(config.get("languages", {})) == ["rus"],
          "get_config lists the directory: %r" % config)
    check(isinstance(config.get("config"), dict) and "boris" in config["config"].get("voices", {}),
          "get_config has the engine's settings of the installed voice: %r" % config.get("config"))
    check(os.path.getsize(shot) > 1000 if os.path.exists(shot) else False, "first start: picture taken")
    print("first start: picture of the window in", shot, flush=True)


def package_commands(display, server, folders):
    before = read(folders.config_file)
    run = app_run(display, folders, server.page_address("scenario=packages&report=1&voice=boris&other=anna"),
                  server.directory_address)
    run.check_ended("packages")
    check(run.kinds() == ["ask_server", "installing", "ask_server", "uninstalling", "ask_server"],
          "packages: messages %r" % run.kinds())
    messages = run.messages()
    if len(messages) == 5:
        check(ids(messages[0]["args"], "iv") == ["boris"], "packages: second start finds boris")
        check(messages[2]["args"].get("context") == "c-install" and ids(messages[2]["args"], "iv") == ["anna", "boris"],
              "packages: install reports anna with its context: %r" % messages[2]["args"])
        check(messages[4]["args"].get("context") == "c-uninstall" and ids(messages[4]["args"], "iv") == ["boris"]
              and ids(messages[4]["args"], "il") == ["russian"],
              "packages: uninstall reports boris alone: %r" % messages[4]["args"])
    saved = json.loads(read(folders.config_file) or "null")
    check(before != read(folders.config_file), "set_config: config.json changed")
    check(isinstance(saved, dict) and saved.get("default_rate") == 77, "set_config: the engine setting saved: %r" % saved)
    check(isinstance(saved, dict) and saved.get("voices", {}).get("boris", {}).get("default_volume") == 55,
          "set_config: the voice setting saved: %r" % (saved or {}).get("voices"))
    config = (run.step("config") or {}).get("reply", {})
    check((config.get("config") or {}).get("default_rate") == 77, "get_config after set_config: %r" % config.get("config"))
    eqs = (run.step("eqs") or {}).get("reply")
    check(eqs == {"options": {"bass": {"id": "b1", "name": "Bass", "gain": 2, "filters": [1, 0, 0, 0, 0]}},
                  "order": ["bass"]}, "wSetEqs then wGetEqs: %r" % eqs)
    check(os.path.isfile(os.path.join(folders.app, "var", "voices", "boris", "eqs")), "wSetEqs: the file is stored")
    check((run.step("test_voice") or {}).get("reply") is True, "test_voice answered: %r" % run.step("test_voice"))
    check(folders.packages("voices") == ["boris"], "packages: anna removed again: %r" % folders.packages("voices"))


def failed_installs(display, server, folders):
    before = folders.installed()
    query = "scenario=failures&report=1&voice=boris&broken_md5=%s&down_url=%s" % (
        urllib.parse.quote(server.md5("broken.zip")), urllib.parse.quote("http://127.0.0.1:1/boris.zip"))
    run = app_run(display, folders, server.page_address(query), server.directory_address)
    run.check_ended("failures")
    check(run.kinds() == ["ask_server"] + ["installing", "install_error"] * 3, "failures: messages %r" % run.kinds())
    for message in run.messages():
        if message["command"] == "message" and message["args"]["id"] == "install_error":
            response = message["args"]["response"]
            check(message["args"]["ok"] == "ok" and response["command"] == "ask_server"
                  and response["function"] == "foo" and ids(response["args"], "iv") == ["boris"],
                  "failures: the error status carries the inventory: %r" % message)
    contexts = [m["args"]["response"]["args"].get("context") for m in run.messages()
                if m["command"] == "message" and m["args"]["id"] == "install_error"]
    check(contexts == ["wrong-checksum", "corrupt-archive", "server-down"], "failures: contexts %r" % contexts)
    for text in ("Checksum verification failed", "Failed to open the zip file", "Error executing install task: "):
        check(text in run.log, "failures: the log names %r" % text)
    check(folders.installed() == before, "failures: the installed folders are unchanged")


def close_while_downloading(display, server, folders):
    before = folders.installed()
    run = app_run(display, folders, server.page_address("scenario=close_while_downloading&report=1&other=anna"),
                  server.directory_address)
    run.check_ended("close while downloading")
    check(any(line.startswith("/slow/anna.zip") for line in server.config.seen), "the slow download was asked for")
    check("A background task did not stop in time" not in run.log, "close: the task stopped in time")
    check("Error executing install task: " in run.log, "close: the download was stopped, not finished")
    check(folders.installed() == before, "close: the installed folders are intact")
    check(folders.packages("voices") == ["boris"], "close: no half-installed voice: %r" % folders.packages("voices"))


def data_server_down(display, server, folders):
    before = folders.installed()
    run = app_run(display, folders, server.page_address("scenario=ready_only&report=1"),
                  "http://%s:%s@127.0.0.1:1/app_server" % (USER, PASSWORD))
    run.check_ended("server down")
    check(run.kinds() == ["ask_server"], "server down: messages %r" % run.kinds())
    if run.messages():
        check(ids(run.messages()[0]["args"], "iv") == ["boris"], "server down: the inventory is still sent")
    check(folders.installed() == before, "server down: the installed folders are unchanged")


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    with tempfile.TemporaryDirectory() as root:
        display = virtual_display(root)
        server = local_server(root)
        folders = app_folders(root)
        try:
            for case in (first_start, package_commands, failed_installs, close_while_downloading, data_server_down):
                count = len(failures)
                case(display, server, folders)
                print("%s: %s" % (case.__name__, "ok" if len(failures) == count else "FAILED"), flush=True)
                if os.path.exists(folders.log()):
                    shutil.copy(folders.log(), os.path.join(ARTEFACTS, case.__name__ + ".log"))
        finally:
            server.close()
            display.close()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
