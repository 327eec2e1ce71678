#!/usr/bin/python3
"""Local HTTP server for the transfer tests.

Usage: http_server.py ROOT [--tls FOLDER]
Listens on 127.0.0.1 on a free port and prints that port on its first line.
With --tls it speaks HTTPS with a self-signed certificate for 127.0.0.1,
FOLDER/cert.pem with its key FOLDER/key.pem, made first unless FOLDER holds
them already (servers sharing a folder share one certificate): a client
trusts the servers by trusting that file.
Files come from ROOT; every case has a route of its own:

  /files/NAME             the file, with ranges, Last-Modified and If-Modified-Since
  /norange/NAME           the file, ranges ignored and not announced
  /redirect/N/NAME        N redirects, then /files/NAME
  /loop                   redirects to itself for ever
  /redirect-to?url=U      one redirect to U (any scheme)
  /setcookie/NAME         the file, with two cookies set
  /cookies/N              redirects to /files/a.bin setting N cookies c0=v...
                          and one of 5,000 bytes
  /needcookie/NAME        the file when the request carries session=abc123, else 403
  /auth/NAME              the file behind basic authentication (user / secret)
  /gzip/NAME              the file gzip-compressed, Content-Encoding: gzip
  /slow/NAME              the file in 4 KiB pieces, 20 ms apart (ranges honoured)
  /short/NAME             announces the whole length, sends half, closes
  /badrange/NAME          answers a range request with a different range
  /reset/NAME             sends a little, then resets the connection
  /status/CODE            an empty answer with that status
  /robots.txt             ROOT/robots.txt; when ROOT/robots.status exists, an
                          empty answer with the status it holds
  /hostile/CASE           a broken or hostile answer, written byte by byte as
                          the case says (see HOSTILE below); ranged requests
                          of the resume cases get the same hostile answer
  /names/PATH             a page whose links carry hostile names (bytes that
                          are not UTF-8, control characters, "..", reserved
                          and overlong names); every other PATH is a small page
  /farm/N                 a page linking to the 300 pages /farm/N-0 ... /farm/N-299,
                          which do the same: a site without end
  /log                    the requests seen so far, one JSON object a line
                          (with "time", in seconds on a steady clock)
"""

import email.utils
import gzip
import json
import os
import socket
import ssl
import subprocess
import struct
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
LOG = []
LOG_LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def setup(self):
        super().setup()
        # Headers and body leave in separate writes: without this, each small
        # answer waits for the client's delayed acknowledgement.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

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
            LOG.append({"method": self.command, "path": parsed.path, "time": time.monotonic(),
                        "range": self.headers.get("Range", ""),
                        "host": self.headers.get("Host", ""),
                        "cookie": self.headers.get("Cookie", ""),
                        "referer": self.headers.get("Referer", ""),
                        "agent": self.headers.get("User-Agent", ""),
                        "since": self.headers.get("If-Modified-Since", ""),
                        "headers": list(self.headers.keys())})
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
        status = self.file_path("robots.status")
        if status is not None:
            with open(status) as f:
                return self.plain(int(f.read().strip()), b"")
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

    def route_cookies(self, rest, query):
        self.send_response(302)
        for i in range(int(rest)):
            self.send_header("Set-Cookie", "c%d=v; Path=/" % i)
        self.send_header("Set-Cookie", "big=" + "x" * 5000)
        self.send_header("Location", "/files/a.bin")
        self.send_header("Content-Length", "0")
        self.end_headers()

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

    def route_hostile(self, rest, query):
        case, _, tail = rest.partition("/")
        handler = HOSTILE.get(case)
        if handler is None:
            return self.plain(404, b"no such case")
        self.close_connection = True
        handler(self, tail)
        self.wfile.flush()

    def raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def route_names(self, rest, query):
        if rest in ("", "index.html"):
            return self.plain(200, NAMES_PAGE, {"Content-Type": "text/html"})
        self.plain(200, b"<html>a page</html>", {"Content-Type": "text/html"})

    def route_farm(self, rest, query):
        links = "".join('<a href="/farm/%s-%d">%d</a>\n' % (rest, i, i) for i in range(300))
        self.plain(200, ("<html>%s</html>" % links).encode(), {"Content-Type": "text/html"})

    def route_log(self, rest, query):
        with LOG_LOCK:
            body = "".join(json.dumps(entry) + "\n" for entry in LOG).encode()
        self.plain(200, body, {"Content-Type": "text/plain"})


# --- hostile answers ----------------------------------------------------
# Every case writes its own status line, headers and body, then the
# connection is closed. Bodies of the good cases are BODY.

BODY = bytes(range(256)) * 40


def answer(head, body=b""):
    """A raw answer: head lines (without the final blank line), then body."""
    def send(handler, tail):
        handler.raw(head.encode("latin-1") + b"\r\n\r\n" + body)
    return send


def chunked(*chunks, end=b"0\r\n\r\n"):
    out = b""
    for chunk in chunks:
        out += b"%x\r\n" % len(chunk) + chunk + b"\r\n"
    return out + end


def hops(handler, tail):
    # Every hop adds 64 KB of headers; the chain never ends.
    count = int(tail or "0")
    filler = "".join("X-Filler-%d: %s\r\n" % (i, "f" * 8000) for i in range(8))
    handler.raw(("HTTP/1.1 302 Found\r\nLocation: /hostile/hops/%d\r\n%s"
                 "Content-Length: 0\r\n\r\n" % (count + 1, filler)).encode())


def stall(handler, tail):
    # Accepts, reads the request and never answers.
    time.sleep(float(tail or "30"))


def trickle(handler, tail):
    # One byte every GAP seconds, COUNT bytes: "GAP,COUNT".
    gap, _, count = (tail or "1,5").partition(",")
    count = int(count)
    handler.raw(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % count)
    for _ in range(count):
        time.sleep(float(gap))
        handler.raw(b"t")


def gzip_bomb(handler, tail):
    # 256 MiB of zeros, about 256 KB on the wire.
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    zeros = bytes(1 << 20)
    handler.raw(b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n"
                b"Transfer-Encoding: chunked\r\n\r\n")
    for _ in range(256):
        piece = packer.compress(zeros)
        if piece:
            handler.raw(b"%x\r\n" % len(piece) + piece + b"\r\n")
    piece = packer.flush()
    handler.raw(b"%x\r\n" % len(piece) + piece + b"\r\n0\r\n\r\n")


def gzip_broken(handler, tail):
    packed = gzip.compress(BODY)
    body = packed[:20] + b"\xff" * 64 + packed[84:]
    answer("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: %d" % len(body), body)(handler, tail)


def resume_answer(head, body=b""):
    """A resume case: the head may name the asked start as {start}."""
    def send(handler, tail):
        value = handler.headers.get("Range", "bytes=0-")
        start = int(value[6:].partition("-")[0] or "0")
        handler.raw(head.format(start=start, before=max(0, start - 100),
                                last=start + len(body) - 1).encode()
                    + b"\r\n\r\n" + body)
    return send


def endless_headers(handler, tail):
    # Header lines as fast as the client takes them, never a blank line.
    handler.raw(b"HTTP/1.1 200 OK\r\n")
    line = b"X-Endless: " + b"e" * 100 + b"\r\n"
    for _ in range(2000000):
        handler.raw(line * 10)


def slow_headers(handler, tail):
    # A header line every half second: always a little, never the end.
    handler.raw(b"HTTP/1.1 200 OK\r\n")
    for i in range(240):
        time.sleep(0.5)
        handler.raw(b"X-Slow-%d: s\r\n" % i)


def endless_body(handler, tail):
    # No length, no end: a page of links for ever, at full speed.
    handler.raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<html>")
    piece = b"<a href=\"p.html\">p</a>" * 4000
    for _ in range(100000):
        handler.raw(piece)


def huge_page(handler, tail):
    # A page of 96 MiB announced whole: links from one end to the other.
    piece = b"<a href=\"same.html\">s</a>\n" * 2048
    count = (96 << 20) // len(piece)
    handler.raw(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n"
                % (len(piece) * count))
    for _ in range(count):
        handler.raw(piece)


def disposition(value):
    return answer("HTTP/1.1 200 OK\r\nContent-Disposition: %s\r\nContent-Length: %d" % (value, len(BODY)), BODY)


# Links a hostile page may hold: raw bytes that are not UTF-8, escapes of
# such bytes, control characters, climbs, reserved and overlong names.
NAMES_PAGE = (b"<html>"
              b"<a href=\"bad\xff\xfe\xc0\xafraw.html\">raw bytes</a>"
              b"<a href=\"%FF%FE/%C0%AF%2E%2E%2Fescaped.html\">escaped bytes</a>"
              b"<a href=\"ctl%0D%0Ab%01%1B[2Jc.html\">controls</a>"
              b"<a href=\"tab\tbell\x07.html\">raw controls</a>"
              b"<a href=\"%2e%2e/%2e%2e/%2e%2e/%2e%2e/climb.html\">climb</a>"
              b"<a href=\"..%2F..%2F..%2F..%2Fslash.html\">slash</a>"
              b"<a href=\"..\\..\\..\\back.html\">backslashes</a>"
              b"<a href=\"%2e%2e\">dots</a> <a href=\"./.\">dot</a> <a href=\"...\">three</a>"
              b"<a href=\"con\">con</a> <a href=\"NUL.txt\">nul</a> <a href=\"~\">tilde</a>"
              b"<a href=\"" + b"L" * 400 + b".html\">long</a>"
              b"<a href=\"" + b"d" * 300 + b"/deep.html\">long folder</a>"
              b"</html>")

LONG_LOCATION = "/files/" + "a" * (1 << 20)
HOSTILE = {
    # redirects
    "self": answer("HTTP/1.1 302 Found\r\nLocation: /hostile/self\r\nContent-Length: 0"),
    "ping": answer("HTTP/1.1 302 Found\r\nLocation: /hostile/pong\r\nContent-Length: 0"),
    "pong": answer("HTTP/1.1 302 Found\r\nLocation: /hostile/ping\r\nContent-Length: 0"),
    "hops": hops,
    "long-location": answer("HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0" % LONG_LOCATION),
    "fragment": answer("HTTP/1.1 302 Found\r\nLocation: /hostile/good#part\r\nContent-Length: 0"),
    "dotdot": answer("HTTP/1.1 302 Found\r\nLocation: /x/y/../../../hostile/good\r\nContent-Length: 0"),
    "blanks": answer("HTTP/1.1 302 Found\r\nLocation:   /hostile/good  \r\nContent-Length: 0"),
    "to-file": answer("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0"),
    "good": answer("HTTP/1.1 200 OK\r\nContent-Length: %d" % len(BODY), BODY),
    # framing
    "bad-chunk": answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", b"zz\r\nabc\r\n0\r\n\r\n"),
    "chunk-overflow": answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked",
                             b"1" + b"0" * 20 + b"\r\nabc\r\n0\r\n\r\n"),
    "chunk-cut": answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", chunked(BODY, end=b"")),
    "chunk-trailers": answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked",
                             chunked(BODY, end=b"0\r\n" + b"".join(
                                 b"X-Trailer-%d: %s\r\n" % (i, b"t" * 8000) for i in range(32)) + b"\r\n")),
    "body-short": answer("HTTP/1.1 200 OK\r\nContent-Length: %d" % (len(BODY) * 2), BODY),
    "body-long": answer("HTTP/1.1 200 OK\r\nContent-Length: %d" % len(BODY), BODY + b"extra bytes" * 100),
    "length-negative": answer("HTTP/1.1 200 OK\r\nContent-Length: -5", BODY),
    "length-doubled": answer("HTTP/1.1 200 OK\r\nContent-Length: %d\r\nContent-Length: 7" % len(BODY), BODY),
    "length-chunked": answer("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nTransfer-Encoding: chunked", chunked(BODY)),
    "huge-header": answer("HTTP/1.1 200 OK\r\nX-Huge: %s\r\nContent-Length: %d" % ("h" * 102400, len(BODY)), BODY),
    "garbage-status": answer("GARBAGE \x01\x02 NOT HTTP\r\nContent-Length: 3", b"abc"),
    "no-content-body": answer("HTTP/1.1 204 No Content", BODY),
    "not-modified-body": answer("HTTP/1.1 304 Not Modified", BODY),
    "gzip-broken": gzip_broken,
    "encoding-unknown": answer("HTTP/1.1 200 OK\r\nContent-Encoding: x-nonsense\r\nContent-Length: %d" % len(BODY), BODY),
    "gzip-bomb": gzip_bomb,
    "endless-headers": endless_headers,
    "slow-headers": slow_headers,
    "endless-body": endless_body,
    "huge-page": huge_page,
    # names the server proposes
    "disposition-path": disposition('attachment; filename="../../../../evil.sh"'),
    "disposition-absolute": disposition('attachment; filename="/tmp/evil.sh"; filename*=UTF-8\'\'%2Ftmp%2Fevil2.sh'),
    "disposition-bytes": disposition('attachment; filename="\xff\xfe\x01..\x2fevil.bin"'),
    # resume: the answers to a ranged request
    "resume-empty": resume_answer("HTTP/1.1 200 OK\r\nContent-Length: 0"),
    "resume-shorter": resume_answer("HTTP/1.1 200 OK\r\nContent-Length: 100", b"s" * 100),
    "resume-before": resume_answer("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes {before}-{last}/10240"
                                   "\r\nContent-Length: 100", b"b" * 100),
    "resume-huge": resume_answer("HTTP/1.1 206 Partial Content\r\n"
                                 "Content-Range: bytes {start}-9223372036854775806/9223372036854775807\r\n"
                                 "Content-Length: 100", b"h" * 100),
    "resume-416": resume_answer("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */10240\r\n"
                                "Content-Length: 0"),
    # stalls
    "stall": stall,
    "trickle": trickle,
}


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # Many transfers at once must not be refused at the door.
    request_queue_size = 2048


def make_certificate(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    if os.path.exists(cert) and os.path.exists(key):
        return cert, key
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if "--tls" in sys.argv:
        cert, key = make_certificate(sys.argv[sys.argv.index("--tls") + 1])
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
