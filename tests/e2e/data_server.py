#!/usr/bin/env python3
"""The local data server for tests and for scripts/run.

Serves the package directory and package archives over HTTP, and over HTTPS
with a certificate made at start by the openssl command. Listens on the
loopback interface only, on free ports chosen at start; prints "port N"
(and "tls-port N") and then "ready" on standard output.

Every request needs basic authentication with the user name and password of
the credentials file (one line "user:password"), when one is given; with
--public-files only the directory does, as when the archives lie on a public
file server.

Paths:
  /app_server            the directory: ROOT/app_server.json (the query is ignored)
  /status/CODE           answers with that HTTP status
  /cut/NAME?keep=N       announces the whole file, sends N bytes (default half), closes
  /slow/NAME?chunk=N&delay=MS   sends the file in chunks of N bytes, MS apart
  /stall                 announces 1 GiB and sends one byte every 50 ms
  /redirect?to=TARGET&code=C    redirect (302 by default) to TARGET
  /loop                  redirects to itself for ever
  /padded?size=N         a JSON object padded with N spaces, made on the fly
  /gzip/NAME             the file gzip-compressed, Content-Encoding: gzip
  /NAME                  the file ROOT/NAME (package archives, other documents)

With --page FILE it also serves a web application, without authentication
(a page cannot hold the data server's password):
  /wa/note/NAME          answers 204; the page marks a moment that tests wait for
  /wa/wait?seen=PREFIX&timeout=S   answers "seen" once a request whose path
                         starts with PREFIX has been received (before or while
                         waiting), 504 after S seconds (default 30, at most 120)
  /wa/...                any other path: FILE, as HTML

Each request line is appended to the request log when one is given. The server
ends when its standard input closes (with --watch-stdin) or on SIGTERM.
"""

import argparse
import base64
import gzip
import hmac
import http.server
import os
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

LOOPBACK = "127.0.0.1"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrvanelTestData/1"

    def log_message(self, format, *args):  # noqa: A002 - quiet by default
        if self.server.config.verbose:
            super().log_message(format, *args)

    # --- helpers -------------------------------------------------------------

    def authorised(self):
        expected = self.server.config.credentials
        if expected is None:
            return True
        header = self.headers.get("Authorization", "")
        if not header.startswith("Basic "):
            return False
        try:
            given = base64.b64decode(header[6:], validate=True)
        except ValueError:
            return False
        return hmac.compare_digest(given, expected)

    def send_body(self, status, body, content_type="application/octet-stream", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def file_bytes(self, name):
        """The content of ROOT/name, or None when it is not a file inside ROOT."""
        root = self.server.config.root
        if root is None:
            return None
        parts = [p for p in name.split("/") if p]
        if not parts or any(p in (".", "..") or "\\" in p or "\0" in p for p in parts):
            return None
        path = os.path.join(root, *parts)
        real_root = os.path.realpath(root)
        if not os.path.realpath(path).startswith(real_root + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    @staticmethod
    def content_type(name):
        if name.endswith(".json"):
            return "application/json"
        if name.endswith(".zip"):
            return "application/zip"
        return "application/octet-stream"

    def not_found(self):
        self.send_body(404, b"not found\n", "text/plain")

    # --- requests ------------------------------------------------------------

    def do_GET(self):  # noqa: N802 - the standard library's name
        self.server.config.record(self.path)
        if self.server.config.page is not None and self.path.startswith("/wa/"):
            try:
                return self.web_application()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True
                return
        # The directory stays behind the password under every path that serves it.
        requested = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        public = self.server.config.public_files and not (
            requested == "/app_server" or "app_server.json" in requested)
        if not public and not self.authorised():
            self.send_body(401, b"authentication required\n", "text/plain",
                           [("WWW-Authenticate", 'Basic realm="data"')])
            return
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = urllib.parse.unquote(url.path)
        try:
            self.route(path, query)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def web_application(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path.startswith("/wa/note/"):
            self.send_response(204)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if url.path == "/wa/wait":
            prefix = query.get("seen", [""])[0]
            try:
                timeout = min(120.0, max(0.0, float(query.get("timeout", ["30"])[0])))
            except ValueError:
                timeout = 30.0
            if not prefix or not self.server.config.wait_for(prefix, timeout):
                return self.send_body(504, b"not seen\n", "text/plain")
            return self.send_body(200, b"seen\n", "text/plain", [("Cache-Control", "no-store")])
        self.send_body(200, self.server.config.page, "text/html; charset=utf-8", [("Cache-Control", "no-store")])

    def route(self, path, query):
        def number(key, default):
            try:
                return int(query.get(key, [default])[0])
            except ValueError:
                return default

        if path == "/app_server":
            body = self.file_bytes("app_server.json")
            if body is None:
                return self.not_found()
            return self.send_body(200, body, "application/json")
        if path.startswith("/status/"):
            try:
                code = int(path[len("/status/"):])
            except ValueError:
                return self.not_found()
            return self.send_body(code, ("status %d\n" % code).encode(), "text/plain")
        if path.startswith("/cut/"):
            body = self.file_bytes(path[len("/cut/"):])
            if body is None:
                return self.not_found()
            keep = max(0, min(len(body), number("keep", len(body) // 2)))
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:keep])
            self.wfile.flush()
            self.close_connection = True
            return
        if path.startswith("/slow/"):
            body = self.file_bytes(path[len("/slow/"):])
            if body is None:
                return self.not_found()
            chunk = max(1, number("chunk", 1024))
            delay = max(0, number("delay", 20)) / 1000.0
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for start in range(0, len(body), chunk):
                self.wfile.write(body[start:start + chunk])
                self.wfile.flush()
                time.sleep(delay)
            return
        if path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 30))
            self.end_headers()
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline:
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(0.05)
            self.close_connection = True
            return
        if path == "/redirect":
            target = query.get("to", ["/"])[0]
            code = number("code", 302)
            return self.send_body(code, b"", "text/plain", [("Location", target)])
        if path == "/padded":
            size = max(0, number("size", 0))
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(size + 2))
            self.end_headers()
            self.wfile.write(b"{")
            block = b" " * 65536
            left = size
            while left > 0:
                self.wfile.write(block[:min(left, len(block))])
                left -= min(left, len(block))
            self.wfile.write(b"}")
            return
        if path == "/loop":
            return self.send_body(302, b"", "text/plain", [("Location", "/loop")])
        if path.startswith("/gzip/"):
            body = self.file_bytes(path[len("/gzip/"):])
            if body is None:
                return self.not_found()
            return self.send_body(200, gzip.compress(body), self.content_type(path),
                                  [("Content-Encoding", "gzip")])
        body = self.file_bytes(path)
        if body is None:
            return self.not_found()
        return self.send_body(200, body, self.content_type(path))


class Config:
    def __init__(self, args):
        self.root = args.root
        self.verbose = args.verbose
        self.credentials = None
        if args.credentials_file:
            with open(args.credentials_file, "rb") as f:
                self.credentials = f.read().strip(b"\r\n")
        self.request_log = args.request_log
        self.public_files = getattr(args, "public_files", False)
        self.page = None
        if getattr(args, "page", None):
            with open(args.page, "rb") as f:
                self.page = f.read()
        self.lock = threading.Lock()
        self.seen = []
        self.changed = threading.Condition(self.lock)

    def record(self, line):
        with self.lock:
            self.seen.append(line)
            self.changed.notify_all()
            if self.request_log:
                with open(self.request_log, "a", encoding="utf-8") as f:
                    f.write(line + "\n")

    def wait_for(self, prefix, timeout):
        """True once a request line starting with prefix was received, within timeout seconds."""
        with self.lock:
            return self.changed.wait_for(lambda: any(l.startswith(prefix) for l in self.seen), timeout)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, config, tls_context=None):
        super().__init__((LOOPBACK, 0), Handler)
        self.config = config
        self.tls_context = tls_context

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so that a client
        # that never completes it blocks nobody else.
        if self.tls_context is not None:
            request.settimeout(30)
            request = self.tls_context.wrap_socket(request, server_side=True)
            request.settimeout(None)
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        if self.config.verbose:
            super().handle_error(request, client_address)


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1 and localhost; returns (cert, key)."""
    os.makedirs(folder, exist_ok=True)
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256",
         "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-keyout", key, "-out", cert],
        check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.chmod(key, 0o600)
    return cert, key


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", help="folder of the served files")
    parser.add_argument("--credentials-file", help="file with one line user:password")
    parser.add_argument("--tls-dir", help="make a certificate here and also serve HTTPS")
    parser.add_argument("--port-file", help="also write the port lines to this file")
    parser.add_argument("--request-log", help="append every request line to this file")
    parser.add_argument("--public-files", action="store_true",
                        help="serve everything but the directory without authentication")
    parser.add_argument("--page", help="serve this HTML file as the web application under /wa/")
    parser.add_argument("--watch-stdin", action="store_true", help="end when standard input closes")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    config = Config(args)
    servers = [Server(config)]
    lines = ["port %d" % servers[0].server_address[1]]
    if args.tls_dir:
        cert, key = make_certificate(args.tls_dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        servers.append(Server(config, context))
        lines.append("tls-port %d" % servers[1].server_address[1])

    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()

    if args.port_file:
        temporary = args.port_file + ".new"
        with open(temporary, "w", encoding="ascii") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(temporary, args.port_file)
    sys.stdout.write("\n".join(lines) + "\nready\n")
    sys.stdout.flush()

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    if args.watch_stdin:
        def watch():
            while sys.stdin.buffer.read(4096):
                pass
            done.set()
        threading.Thread(target=watch, daemon=True).start()
    while not done.wait(1.0):
        pass
    for server in servers:
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    main()
