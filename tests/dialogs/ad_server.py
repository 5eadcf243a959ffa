#!/usr/bin/env python3
"""Serves the files of a folder on 127.0.0.1 for the ad tests, logging each requested path.

usage: ad_server.py ROOT LOG
Prints the port it listens on, then serves until stdin closes or 120 seconds pass. A path
that names no file of ROOT gets 404; every request's path is appended to LOG, one a line. A
path ending in "slow.png" answers with a picture's headers, then one byte every 50 ms for a minute.
"""
import http.server
import os
import socketserver
import sys
import threading
import time

ROOT = os.path.realpath(sys.argv[1])
LOG = sys.argv[2]
lock = threading.Lock()

TYPES = {".png": "image/png", ".gif": "image/gif", ".jpg": "image/jpeg", ".aspx": "text/xml"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with lock, open(LOG, "a") as log:
            log.write(self.path + "\n")
        if self.path.endswith("slow.png"):
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.end_headers()
            self.close_connection = True
            try:
                for _ in range(1200):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
            return
        path = os.path.realpath(os.path.join(ROOT, self.path.split("?")[0].lstrip("/")))
        body, status = b"unknown", 404
        if path.startswith(ROOT + "/") and os.path.isfile(path):
            with open(path, "rb") as f:
                body, status = f.read(), 200
        self.send_response(status)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait(120)
    server.shutdown()


if __name__ == "__main__":
    main()
