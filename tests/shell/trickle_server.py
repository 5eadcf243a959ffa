#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 whose every answer is a picture that never ends: one byte a second.

usage: trickle_server.py LOG

Prints the port it listens on, then serves each connection on a thread of its own: it reads the
request, sends the headers of a 200 answer without a length, then a byte a second until the
client closes the connection, which it writes to LOG as "closed N" (N: the bytes it sent), after
"request" for each request. The server ends after 150 seconds.
"""
import select
import socket
import sys
import threading
import time

LIFETIME_S = 150


def log(path, line):
    with open(path, 'a') as f:
        f.write(line + '\n')


def serve(connection, log_path):
    with connection:
        request = b''
        while b'\r\n\r\n' not in request:
            chunk = connection.recv(4096)
            if not chunk:
                return
            request += chunk
        log(log_path, 'request')
        connection.sendall(b'HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n')
        sent = 0
        while True:
            # The client's end of the connection shows as readable with nothing to read.
            readable, _, _ = select.select([connection], [], [], 1.0)
            if readable:
                try:
                    if not connection.recv(4096):
                        break
                except OSError:
                    break
                continue
            try:
                connection.sendall(b'\x89')
            except OSError:
                break
            sent += 1
        log(log_path, 'closed %d' % sent)


def main():
    log_path = sys.argv[1]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(('127.0.0.1', 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    listener.settimeout(1.0)
    deadline = time.monotonic() + LIFETIME_S
    while time.monotonic() < deadline:
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(connection, log_path), daemon=True).start()


if __name__ == '__main__':
    main()
