#!/usr/bin/python3
"""Local HTTP server for the transfer tests.

Usage: http_server.py ROOT
Listens on 127.0.0.1 on a free port and prints that port on its first line.
Files come from ROOT; every case has a route of its own:

  /files/NAME             the file, with ranges, Last-Modified and If-Modified-Since
  /norange/NAME           the file, ranges ignored and not announced
  /redirect/N/NAME        N redirects, then /files/NAME
  /loop                   redirects to itself for ever
  /redirect-to?url=U      one redirect to U (any scheme)
  /setcookie/NAME         the file, with two cookies set
  /needcookie/NAME        the file when the request carries session=abc123, else 403
  /auth/NAME              the file behind basic authentication (user / secret)
  /gzip/NAME              the file gzip-compressed, Content-Encoding: gzip
  /slow/NAME              the file in 4 KiB pieces, 20 ms apart (ranges honoured)
  /short/NAME             announces the whole length, sends half, closes
  /badrange/NAME          answers a range request with a different range
  /reset/NAME             sends a little, then resets the connection
  /status/CODE            an empty answer with that status
  /robots.txt             ROOT/robots.txt
  /log                    the requests seen so far, one JSON object a line
"""

import email.utils
import gzip
import json
import os
import socket
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
LOG = []
LOG_LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    # --- helpers -------------------------------------------------------

    def file_path(self, name):
        name = urllib.parse.unquote(name)
        path = os.path.abspath(os.path.join(ROOT, name))
        if not path.startswith(ROOT + os.sep) or not os.path.isfile(path):
            return None
        return path

    def plain(self, code, body=b"", headers=None):
        self.send_response(code)
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def parse_range(self, size):
        value = self.headers.get("Range")
        if not value or not value.startswith("bytes="):
            return None
        first, _, last = value[6:].split(",")[0].partition("-")
        if first == "":
            start = max(0, size - int(last))
            end = size - 1
        else:
            start = int(first)
            end = int(last) if last else size - 1
        return start, min(end, size - 1)

    def serve_file(self, name, ranges=True, extra=None, piece=0, delay=0.0,
                   fake_range=False):
        path = self.file_path(name)
        if path is None:
            return self.plain(404, b"not found")
        stat = os.stat(path)
        size = stat.st_size
        modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                stamp = email.utils.parsedate_to_datetime(since).timestamp()
                if int(stat.st_mtime) <= int(stamp):
                    return self.plain(304, b"", {"Last-Modified": modified})
            except (TypeError, ValueError):
                pass
        with open(path, "rb") as f:
            data = f.read()
        wanted = self.parse_range(size) if ranges else None
        headers = dict(extra or {})
        headers["Last-Modified"] = modified
        if ranges:
            headers["Accept-Ranges"] = "bytes"
        if wanted is not None:
            start, end = wanted
            if start >= size:
                return self.plain(416, b"", {"Content-Range": "bytes */%d" % size})
            if fake_range and start > 0:
                start = max(0, start - 100)
            body = data[start:end + 1]
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, start + len(body) - 1, size)
            code = 206
        else:
            body = data
            code = 200
        self.send_response(code)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command == "HEAD":
            return
        if piece <= 0:
            self.wfile.write(body)
            return
        for offset in range(0, len(body), piece):
            self.wfile.write(body[offset:offset + piece])
            self.wfile.flush()
            time.sleep(delay)

    # --- routes --------------------------------------------------------

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        parts = parsed.path.lstrip("/").split("/", 1)
        route = parts[0]
        rest = parts[1] if len(parts) > 1 else ""
        with LOG_LOCK:
            LOG.append({"method": self.command, "path": parsed.path,
                        "range": self.headers.get("Range", ""),
                        "host": self.headers.get("Host", ""),
                        "cookie": self.headers.get("Cookie", ""),
                        "referer": self.headers.get("Referer", ""),
                        "agent": self.headers.get("User-Agent", ""),
                        "since": self.headers.get("If-Modified-Since", "")})
        try:
            handler = getattr(self, "route_" + route.replace("-", "_").replace(".", "_"), None)
            if handler is None:
                return self.plain(404, b"no such route")
            handler(rest, urllib.parse.parse_qs(parsed.query))
        except (BrokenPipeError, ConnectionResetError):
            pass

    def route_files(self, rest, query):
        self.serve_file(rest)

    def route_robots_txt(self, rest, query):
        self.serve_file("robots.txt")

    def route_norange(self, rest, query):
        self.serve_file(rest, ranges=False)

    def route_redirect(self, rest, query):
        count, _, name = rest.partition("/")
        count = int(count)
        target = "/files/" + name if count <= 1 else "/redirect/%d/%s" % (count - 1, name)
        self.plain(302, b"", {"Location": target})

    def route_loop(self, rest, query):
        self.plain(302, b"", {"Location": "/loop"})

    def route_redirect_to(self, rest, query):
        self.plain(302, b"", {"Location": query.get("url", ["/"])[0]})

    def route_setcookie(self, rest, query):
        self.send_response(200)
        self.send_header("Set-Cookie", "session=abc123; Path=/")
        self.send_header("Set-Cookie", "theme=dark; Path=/; HttpOnly")
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    def route_needcookie(self, rest, query):
        if "session=abc123" not in self.headers.get("Cookie", ""):
            return self.plain(403, b"no cookie")
        self.serve_file(rest)

    def route_auth(self, rest, query):
        import base64
        expected = "Basic " + base64.b64encode(b"user:secret").decode()
        if self.headers.get("Authorization") != expected:
            return self.plain(401, b"login", {"WWW-Authenticate": 'Basic realm="test"'})
        self.serve_file(rest)

    def route_gzip(self, rest, query):
        path = self.file_path(rest)
        if path is None:
            return self.plain(404, b"not found")
        with open(path, "rb") as f:
            body = gzip.compress(f.read())
        self.plain(200, body, {"Content-Encoding": "gzip"})

    def route_slow(self, rest, query):
        self.serve_file(rest, piece=4096, delay=0.02)

    def route_short(self, rest, query):
        path = self.file_path(rest)
        if path is None:
            return self.plain(404, b"not found")
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data[:len(data) // 2])
        self.wfile.flush()
        self.close_connection = True

    def route_badrange(self, rest, query):
        self.serve_file(rest, fake_range=True)

    def route_reset(self, rest, query):
        self.send_response(200)
        self.send_header("Content-Length", "100000")
        self.end_headers()
        self.wfile.write(b"x" * 1000)
        self.wfile.flush()
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                   struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    def route_status(self, rest, query):
        self.plain(int(rest or "500"), b"status")

    def route_log(self, rest, query):
        with LOG_LOCK:
            body = "".join(json.dumps(entry) + "\n" for entry in LOG).encode()
        self.plain(200, body, {"Content-Type": "text/plain"})


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
