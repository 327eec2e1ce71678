#!/usr/bin/python3
"""Local FTP server for the transfer tests (Debian's python3-pyftpdlib).

Usage: ftp_server.py ROOT
Listens on 127.0.0.1 on a free port and prints that port on its first line.
Anonymous logins read ROOT; the login user / secret reads it too.

Hostile cases: logging in as one of these users (any password) reads ROOT
through a server that misbehaves in that one way:

  pasv-address    PASV names an address that is not the server's
  pasv-port       PASV names a port past 65535
  lying-list      LIST gives sizes and dates that are not the files'
  huge-reply      every reply to PWD and TYPE is one line of 200 KB
  control-names   LIST names hold control bytes, CR, "../" and "/", absolute
                  names, folders named ".." and "/", and bytes that are not UTF-8
  lying-size      SIZE and LIST give every file as 100 bytes long
  cut-transfer    RETR sends a file up to its byte 1000, then the transfer
                  breaks off with an error reply and no 226
"""

import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

HOSTILE_USERS = ["pasv-address", "pasv-port", "lying-list", "huge-reply", "control-names",
                 "lying-size", "cut-transfer"]

# What cut-transfer sends of a file before it breaks off.
CUT_AFTER = 1000


def case_of(handler):
    return handler.username if handler.authenticated else ""


class HostileFS(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        case = case_of(self.cmd_channel)
        if case == "lying-list":
            for name in sorted(listing):
                yield ("-rw-r--r-- 1 owner group 99999999999999999999 Feb 30 99:99 %s\r\n"
                       % name).encode()
            yield b"-rw-r--r-- 1 owner group -42 Jan 01 2020 negative.bin\r\n"
            return
        if case == "control-names":
            for name in ["bell\x07name", "cr\rname", "../escape", "a/b", "~", "tab\tname",
                         "long" + "n" * 5000, "/tmp/absolute.bin", "../../../../climb.bin"]:
                yield ("-rw-r--r-- 1 owner group 10 Jan 01 2020 %s\r\n" % name).encode()
            yield b"-rw-r--r-- 1 owner group 10 Jan 01 2020 latin\xe9\xff\xfe.bin\r\n"
            for name in ["..", ".", "/", "../..", "/etc"]:
                yield ("drwxr-xr-x 2 owner group 4096 Jan 01 2020 %s\r\n" % name).encode()
            yield b"lrwxrwxrwx 1 owner group 4 Jan 01 2020 up -> ../../..\r\n"
            return
        if case == "lying-size":
            for name in sorted(listing):
                yield ("-rw-r--r-- 1 owner group 100 Jan 01 2020 %s\r\n" % name).encode()
            return
        yield from super().format_list(basedir, listing, ignore_err)

    def open(self, filename, mode):
        opened = super().open(filename, mode)
        if case_of(self.cmd_channel) == "cut-transfer" and "r" in mode:
            return CutFile(opened)
        return opened


class CutFile:
    """A file that breaks down at byte CUT_AFTER, however far a resumed
    transfer starts: the server aborts the transfer with an error reply in
    place of its 226."""

    def __init__(self, wrapped):
        self.wrapped = wrapped
        self.name = wrapped.name
        self.closed = False

    def read(self, size=-1):
        left = CUT_AFTER - self.wrapped.tell()
        if left <= 0:
            raise OSError("the disk went away")
        return self.wrapped.read(min(size if size >= 0 else left, left))

    def seek(self, *args):
        return self.wrapped.seek(*args)

    def close(self):
        self.closed = True
        self.wrapped.close()


class HostileHandler(FTPHandler):
    abstracted_fs = HostileFS

    def ftp_EPSV(self, line):
        if case_of(self).startswith("pasv-"):
            # Make the client fall back to PASV.
            return self.respond("500 EPSV not understood.")
        return super().ftp_EPSV(line)

    def ftp_PASV(self, line):
        case = case_of(self)
        if case == "pasv-address":
            return self.respond("227 Entering passive mode (10,255,255,1,4,1).")
        if case == "pasv-port":
            return self.respond("227 Entering passive mode (127,0,0,1,999,999).")
        return super().ftp_PASV(line)

    def ftp_SIZE(self, path):
        if case_of(self) == "lying-size":
            return self.respond("213 100")
        return super().ftp_SIZE(path)

    def ftp_PWD(self, line):
        if case_of(self) == "huge-reply":
            return self.respond('257 "/' + "p" * 200000 + '" is the current directory.')
        return super().ftp_PWD(line)

    def ftp_TYPE(self, line):
        if case_of(self) == "huge-reply":
            return self.respond("200 " + "t" * 200000)
        return super().ftp_TYPE(line)


class Authorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if username in HOSTILE_USERS:
            return
        super().validate_authentication(username, password, handler)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = Authorizer()
    authorizer.add_anonymous(root)
    authorizer.add_user("user", "secret", root, perm="elr")
    for name in HOSTILE_USERS:
        authorizer.add_user(name, "any", root, perm="elr")
    handler = HostileHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", 0), handler)
    server.max_cons = 256
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
