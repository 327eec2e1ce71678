#!/usr/bin/python3
"""A small news server for the tests of the NNTP plug-in.

Listens on 127.0.0.1 on a free port and prints "PORT <n>" as its first line.
Everything it serves is generated from fixed seeds, and the original bytes of
every encoded post are written to --data-dir so that a test can compare the
decoded files byte for byte.

Options:
  --data-dir DIR     where the original files of the binary posts are written
  --auth USER:PASS   require AUTHINFO USER/PASS before any group command
  --log FILE         append every command received to FILE, one per line
  --slow SECONDS     each article of alt.binaries.slow takes about this long
                     to send, so that a client can be stopped in the middle
"""

import argparse
import binascii
import random
import socket
import socketserver
import sys
import threading
import time
from pathlib import Path

OLD_GROUP_TIME = 1000000000          # 2001: every ordinary group exists since then
ANNOUNCED_GROUP_TIME = 4102444800    # 2100: shown by NEWGROUPS only, never by LIST
DATE = "Mon, 14 Dec 2026 10:00:00 +0000"


def known_bytes(seed, size):
    rnd = random.Random(seed)
    # Every critical yEnc byte occurs: NUL, LF, CR, '=', TAB, space and '.'.
    head = bytes([0, 10, 13, 61, 9, 32, 46, 0xD6, 0xE0, 0xE3, 0x13, 0xC9])
    return (head + bytes(rnd.getrandbits(8) for _ in range(size)))[:size]


def yenc_encode(data, line_length=128):
    """yEnc lines for data, escaping what the format and the transport need."""
    lines = []
    line = bytearray()
    for byte in data:
        out = (byte + 42) & 0xFF
        escape = out in (0x00, 0x0A, 0x0D, 0x3D)
        if not line and out in (0x09, 0x20, 0x2E):
            escape = True
        if escape:
            line += b"=" + bytes([(out + 64) & 0xFF])
        else:
            line.append(out)
        if len(line) >= line_length:
            if line[-1] in (0x09, 0x20):
                last = line.pop()
                line += b"=" + bytes([(last + 64) & 0xFF])
            lines.append(bytes(line))
            line = bytearray()
    if line:
        if line[-1] in (0x09, 0x20):
            last = line.pop()
            line += b"=" + bytes([(last + 64) & 0xFF])
        lines.append(bytes(line))
    return lines


def yenc_post(name, data, parts, bad_crc_part=0, file_crc=None):
    """Bodies of a multi-part yEnc post, one per part (part numbers from 1).

    file_crc: None writes no CRC of the whole file; "good" writes it on the
    last part; "bad" writes a wrong one there."""
    chunk = (len(data) + parts - 1) // parts
    bodies = []
    for number in range(1, parts + 1):
        begin = (number - 1) * chunk
        piece = data[begin:begin + chunk]
        crc = binascii.crc32(piece)
        if number == bad_crc_part:
            crc ^= 0x5A5A5A5A
        lines = [b"=ybegin part=%d total=%d line=128 size=%d name=%s"
                 % (number, parts, len(data), name.encode()),
                 b"=ypart begin=%d end=%d" % (begin + 1, begin + len(piece))]
        lines += yenc_encode(piece)
        end = b"=yend size=%d part=%d pcrc32=%08x" % (len(piece), number, crc)
        if file_crc and number == parts:
            whole = binascii.crc32(data) ^ (0x0F0F0F0F if file_crc == "bad" else 0)
            end += b" crc32=%08x" % whole
        lines.append(end)
        bodies.append([b"Posted by the test server.", b""] + lines)
    return bodies


def uu_post(name, data, parts):
    """Bodies of a uuencoded post, its encoded lines split over the parts."""
    encoded = [b"begin 644 " + name.encode()]
    for i in range(0, len(data), 45):
        encoded.append(binascii.b2a_uu(data[i:i + 45]).rstrip(b"\n"))
    encoded += [b"`", b"end"]
    per_part = (len(encoded) + parts - 1) // parts
    return [encoded[i * per_part:(i + 1) * per_part] for i in range(parts)]


class Article:
    def __init__(self, subject, body, author="Tester <tester@example.com>",
                 references="", drop=False):
        self.subject = subject
        self.body = body
        self.author = author
        self.references = references
        self.drop = drop
        self.message_id = ""

    def size(self):
        return sum(len(line) + 2 for line in self.body)


class Group:
    def __init__(self, name, created=OLD_GROUP_TIME, first=1):
        self.name = name
        self.created = created
        self.first = first
        self.articles = {}

    def add(self, article, number=None):
        if number is None:
            number = max(self.articles, default=self.first - 1) + 1
        article.message_id = "<%d.%s@test.invalid>" % (number, self.name)
        self.articles[number] = article
        return number

    def low_high(self):
        if not self.articles:
            return self.first, self.first - 1
        return min(self.articles), max(self.articles)


def build_groups(data_dir):
    groups = {}

    def group(name, **kwargs):
        groups[name] = Group(name, **kwargs)
        return groups[name]

    text = group("alt.test", first=100)
    for i in range(100, 150):
        references = ""
        if i % 10 == 1:
            references = "<%d.alt.test@test.invalid>" % (i - 1)
        text.add(Article("Message number %d" % i,
                         [b"Line one of %d." % i, b".A line that starts with a dot", b"Last line."],
                         references=references), i)

    binaries = group("alt.binaries.test")
    files = {}

    def remember(name, data):
        files[name] = data
        if data_dir:
            (Path(data_dir) / name).write_bytes(data)

    data = known_bytes(1, 10000)
    remember("three.bin", data)
    for number, body in enumerate(yenc_post("three.bin", data, 3), 1):
        binaries.add(Article('three "three.bin" yEnc (%d/3)' % number, body))

    data = known_bytes(2, 3000)
    remember("uu.bin", data)
    for number, body in enumerate(uu_post("uu.bin", data, 2), 1):
        binaries.add(Article("uu post uu.bin (%d/2)" % number, body))

    data = known_bytes(3, 6000)
    remember("gap.bin", data)
    gap = yenc_post("gap.bin", data, 3)
    binaries.add(Article('gap "gap.bin" yEnc (1/3)', gap[0]))
    binaries.articles[binaries.add(Article("placeholder", []))] = None
    binaries.add(Article('gap "gap.bin" yEnc (3/3)', gap[2]))

    data = known_bytes(4, 4000)
    remember("crc.bin", data)
    for number, body in enumerate(yenc_post("crc.bin", data, 2, bad_crc_part=2), 1):
        binaries.add(Article('crc "crc.bin" yEnc (%d/2)' % number, body))

    data = known_bytes(5, 500)
    remember("hostile.bin", data)
    hostile = yenc_post("../../hostile/../x.sh", data, 1)
    binaries.add(Article('../../../etc/"passwd"\t/dev/null yEnc (1/1)', hostile[0]))

    data = known_bytes(6, 20000)
    remember("dropped.bin", data)
    dropped = yenc_post("dropped.bin", data, 1)
    binaries.add(Article('dropped "dropped.bin" yEnc (1/1)', dropped[0], drop=True))

    # Gaps left by the placeholder are real holes in the numbering.
    binaries.articles = {k: v for k, v in binaries.articles.items() if v is not None}

    group("alt.empty")
    group("comp.lang.test", first=5).add(Article("Hello", [b"Hello world"]))
    group("alt.announced", created=ANNOUNCED_GROUP_TIME)
    shaky = group("alt.shaky")
    for i in range(30):
        shaky.add(Article("Shaky %d" % i, [b"x"]))
    flood = group("alt.flood")
    for i in range(20):
        flood.add(Article("Flood %d" % i, [b"x"]))
    broken = group("alt.broken")
    broken.add(Article("Fine", [b"fine"]))

    # What a news project fetches: a two-part post, a message with web
    # addresses (one of them ending the body) and one from another author.
    project = group("alt.project.test")
    data = known_bytes(7, 5000)
    remember("two.bin", data)
    for number, body in enumerate(yenc_post("two.bin", data, 2), 1):
        project.add(Article('two "two.bin" yEnc (%d/2)' % number, body))
    project.add(Article("Links", [b"See http://www.example.org/page.html for more,",
                                  b"or <https://secure.example.net/files/a.zip>.",
                                  b"Mirror: https://mirror.example.com/last"]))
    project.add(Article("Hello", [b"Hi all."], author="Ann Poster <ann.poster@news.example.org>"))

    # What a news project must not take for whole: a part never posted, a
    # part whose CRC fails, a file whose CRC fails; beside a good post, and
    # a message bigger than the project's size limit.
    faults = group("alt.project.faults")

    def post(label, seed, size, parts, unposted=(), **kwargs):
        name = label + ".bin"
        data = known_bytes(seed, size)
        remember(name, data)
        for number, body in enumerate(yenc_post(name, data, parts, **kwargs), 1):
            if number not in unposted:
                faults.add(Article('%s "%s" yEnc (%d/%d)' % (label, name, number, parts), body))

    post("good", 8, 4000, 2, file_crc="good")
    post("holey", 9, 6000, 3, unposted=(2,))
    post("badcrc", 10, 4000, 2, bad_crc_part=2)
    post("filecrc", 11, 4000, 2, file_crc="bad")
    faults.add(Article("Big message", [b"x" * 900] * 40))

    # A post of many parts served slowly (see --slow), for the tests that
    # stop the program while it fetches them; no group list names it.
    slow = group("alt.binaries.slow")
    data = known_bytes(12, SLOW_POST_PARTS * 3000)
    remember("slow.bin", data)
    for number, body in enumerate(yenc_post("slow.bin", data, SLOW_POST_PARTS, file_crc="good"), 1):
        slow.add(Article('slow "slow.bin" yEnc (%d/%d)' % (number, SLOW_POST_PARTS), body))

    # Servers that never stop talking (see ENDLESS_GROUPS).
    for name in ENDLESS_GROUPS:
        endless = group(name)
        for i in range(3):
            endless.add(Article("Endless %d" % i, [b"x"]))
    return groups, files


# alt.hostile.overview: the overview of three messages never ends;
# alt.hostile.body: every message body never ends;
# alt.hostile.line: the answer to GROUP is one line without an end.
# No group list names them, so the lists stay as the other tests know them.
ENDLESS_GROUPS = ["alt.hostile.overview", "alt.hostile.body", "alt.hostile.line"]
SLOW_GROUP = "alt.binaries.slow"
SLOW_POST_PARTS = 20
# The groups that no list names.
UNLISTED_GROUPS = ENDLESS_GROUPS + [SLOW_GROUP]


def send_for_ever(handler, first, line):
    """first, then line over and over until the client hangs up."""
    try:
        handler.wfile.write(first)
        for _ in range(10000000):
            handler.wfile.write(line)
    except OSError:
        pass
    return "drop"


class Handler(socketserver.StreamRequestHandler):
    def send(self, line):
        if isinstance(line, str):
            line = line.encode("utf-8", "replace")
        self.wfile.write(line + b"\r\n")

    def send_lines(self, lines):
        for line in lines:
            if line.startswith(b"."):
                line = b"." + line
            self.send(line)

    def send_block(self, lines):
        self.send_lines(lines)
        self.send(b".")

    def handle(self):
        server = self.server
        self.group = None
        self.user = None
        self.authorised = server.auth is None
        self.send("200 Sivano test news server ready")
        while True:
            try:
                raw = self.rfile.readline(4096)
            except OSError:
                return
            if not raw:
                return
            line = raw.decode("utf-8", "replace").strip()
            if not line:
                continue
            server.record(line)
            words = line.split()
            command = words[0].upper()
            args = words[1:]
            if command == "QUIT":
                self.send("205 Bye")
                return
            if command == "AUTHINFO":
                self.authinfo(args)
                continue
            if command in ("MODE", "CAPABILITIES"):
                self.send("200 Reader mode" if command == "MODE" else "500 Not here")
                continue
            if not self.authorised:
                self.send("480 Authentication required")
                continue
            method = getattr(self, "cmd_" + command.lower(), None)
            if method is None:
                self.send("500 Unknown command")
                continue
            if method(args) == "drop":
                return

    def authinfo(self, args):
        if len(args) < 2:
            self.send("501 Syntax error")
        elif args[0].upper() == "USER":
            self.user = args[1]
            self.send("381 Password required")
        elif args[0].upper() == "PASS":
            if server_auth_ok(self.server.auth, self.user, args[1]):
                self.authorised = True
                self.send("281 Authentication accepted")
            else:
                self.send("481 Authentication failed")
        else:
            self.send("501 Syntax error")

    def cmd_list(self, args):
        if args and args[0].upper() != "ACTIVE":
            self.send("503 Not supported")
            return
        self.send("215 Newsgroups follow")
        lines = []
        for g in self.server.groups.values():
            if g.created > time.time() or g.name in UNLISTED_GROUPS:
                continue
            low, high = g.low_high()
            lines.append(("%s %d %d y" % (g.name, high, low)).encode())
        self.send_block(lines)

    def cmd_newgroups(self, args):
        if len(args) < 2:
            self.send("501 Syntax error")
            return
        try:
            stamp = args[0] + args[1]
            fmt = "%Y%m%d%H%M%S" if len(args[0]) == 8 else "%y%m%d%H%M%S"
            since = time.mktime(time.strptime(stamp, fmt)) - time.timezone
        except ValueError:
            self.send("501 Bad date")
            return
        self.send("231 New newsgroups follow")
        lines = []
        for g in self.server.groups.values():
            if g.created > since and g.name not in UNLISTED_GROUPS:
                low, high = g.low_high()
                lines.append(("%s %d %d y" % (g.name, high, low)).encode())
        self.send_block(lines)

    def cmd_group(self, args):
        if not args or args[0] not in self.server.groups:
            self.send("411 No such group")
            return
        g = self.server.groups[args[0]]
        if g.name == "alt.broken":
            self.send("2x1 this is not a status line")
            return
        if g.name == "alt.hostile.line":
            return send_for_ever(self, b"211 3 1 3 ", b"l" * 4096)
        self.group = g
        low, high = g.low_high()
        self.send("211 %d %d %d %s" % (len(g.articles), low, high, g.name))

    def article_range(self, args):
        text = args[0] if args else ""
        try:
            if "-" in text:
                low, _, high = text.partition("-")
                return int(low), int(high) if high else 1 << 62
            return int(text), int(text)
        except ValueError:
            return None

    def cmd_xover(self, args):
        if self.group is None:
            self.send("412 No group selected")
            return
        span = self.article_range(args)
        if span is None:
            self.send("501 Bad range")
            return
        if self.group.name == "alt.hostile.overview":
            return send_for_ever(self, b"224 Overview follows\r\n",
                                 ("1\tEndless\ta@b\t%s\t<e@x>\t\t1\t1\r\n" % DATE).encode())
        self.send("224 Overview follows")
        lines = []
        # alt.flood answers every range with all it has.
        flood = self.group.name == "alt.flood"
        for number in sorted(self.group.articles):
            if flood or span[0] <= number <= span[1]:
                a = self.group.articles[number]
                fields = [str(number), a.subject.replace("\t", " "), a.author, DATE,
                          a.message_id, a.references, str(a.size()), str(len(a.body))]
                lines.append("\t".join(fields).encode())
        # alt.shaky drops the first overview it sends after ten lines.
        if self.group.name == "alt.shaky" and not self.server.shaky_dropped:
            self.server.shaky_dropped = True
            for line in lines[:10]:
                self.send(line)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            return "drop"
        self.send_block(lines)

    cmd_over = cmd_xover

    def find(self, args):
        if self.group is None:
            self.send("412 No group selected")
            return None
        try:
            number = int(args[0])
        except (ValueError, IndexError):
            self.send("501 Bad article number")
            return None
        article = self.group.articles.get(number)
        if article is None:
            self.send("423 No article with that number")
        return article

    def cmd_article(self, args, with_head=True):
        article = self.find(args)
        if article is None:
            return None
        code = 220 if with_head else 222
        if self.group.name == "alt.hostile.body":
            return send_for_ever(self, b"%d %s %s\r\n" % (code, args[0].encode(), article.message_id.encode()),
                                 b"body line " * 50 + b"\r\n")
        self.send("%d %s %s" % (code, args[0], article.message_id))
        lines = []
        if with_head:
            lines += [("From: " + article.author).encode(),
                      ("Subject: " + article.subject.replace("\t", " ")).encode(),
                      ("Date: " + DATE).encode(),
                      ("Message-ID: " + article.message_id).encode(), b""]
        lines += article.body
        if article.drop:
            for line in lines[:len(lines) // 2]:
                self.send(line)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            return "drop"
        if self.group.name == SLOW_GROUP and self.server.slow > 0:
            # In four pieces spread over the time asked for.
            step = (len(lines) + 3) // 4
            try:
                for begin in range(0, len(lines), step):
                    time.sleep(self.server.slow / 4)
                    self.send_lines(lines[begin:begin + step])
                    self.wfile.flush()
                self.send(b".")
            except OSError:
                # The client went away in the middle.
                return "drop"
            return None
        self.send_block(lines)
        return None

    def cmd_body(self, args):
        return self.cmd_article(args, with_head=False)


def server_auth_ok(auth, user, password):
    return auth is not None and auth == (user, password)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    log_path = None
    log_lock = threading.Lock()

    def record(self, line):
        if not self.log_path:
            return
        # Passwords stay out of the log.
        if line.upper().startswith("AUTHINFO PASS"):
            line = "AUTHINFO PASS ****"
        with self.log_lock, open(self.log_path, "a", encoding="utf-8") as log:
            log.write(line + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data-dir")
    parser.add_argument("--auth")
    parser.add_argument("--log")
    parser.add_argument("--slow", type=float, default=0)
    options = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.groups, server.files = build_groups(options.data_dir)
    server.shaky_dropped = False
    server.log_path = options.log
    server.slow = options.slow
    server.auth = tuple(options.auth.split(":", 1)) if options.auth else None
    print("PORT %d" % server.server_address[1], flush=True)
    # The test that started us ends us by closing our stdin (or killing us).
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
