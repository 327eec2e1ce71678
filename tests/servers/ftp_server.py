#!/usr/bin/python3
"""Local FTP server for the transfer tests (Debian's python3-pyftpdlib).

Usage: ftp_server.py ROOT
Listens on 127.0.0.1 on a free port and prints that port on its first line.
Anonymous logins read ROOT; the login user / secret reads it too.
"""

import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root)
    authorizer.add_user("user", "secret", root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", 0), handler)
    server.max_cons = 256
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
