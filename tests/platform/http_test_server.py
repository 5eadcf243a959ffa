#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the download tests.

Prints the port it listens on, then serves until stdin closes or 120 seconds pass:
  /ok          200, 100000 bytes of a fixed pattern, Content-Type image/png
  /missing     404 with a body
  /error       500 with a body
  /redirect    302 to /ok
  /loop        302 to itself
  /stall       200 with headers and a few bytes, then nothing for 60 seconds
  /stall-head  accepts the request and says nothing for 60 seconds
  /short       200 declaring 1000 bytes, sending 10, then closing
  /type?t=X    200, a small body, Content-Type X
  /file?p=PATH&t=X  200, the bytes of the file at PATH, Content-Type X (default
               application/octet-stream)
  /slow        200 without a length, one byte every 50 ms for 60 seconds
  /huge        200 declaring 200 MiB of image/png, sending a few bytes, then closing
"""
import http.server
import socketserver
import sys
import threading
import time
import urllib.parse

PATTERN = bytes((i * 7 + 3) % 251 for i in range(100000))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path == "/ok":
            self.send_body(200, PATTERN, "image/png")
        elif url.path == "/missing":
            self.send_body(404, b"not here", "text/html")
        elif url.path == "/error":
            self.send_body(500, b"server error page", "text/html")
        elif url.path in ("/redirect", "/loop"):
            self.send_response(302)
            self.send_header("Location", "/ok" if url.path == "/redirect" else "/loop")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif url.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"abc")
            self.wfile.flush()
            time.sleep(60)
        elif url.path == "/stall-head":
            time.sleep(60)
        elif url.path == "/short":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        elif url.path == "/huge":
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(200 << 20))
            self.end_headers()
            self.wfile.write(b"\x89PNG")
            self.wfile.flush()
            self.close_connection = True
        elif url.path == "/type":
            query = urllib.parse.parse_qs(url.query)
            self.send_body(200, b"typed body", query.get("t", ["text/plain"])[0])
        elif url.path == "/file":
            query = urllib.parse.parse_qs(url.query)
            try:
                with open(query.get("p", [""])[0], "rb") as f:
                    body = f.read()
            except OSError:
                self.send_body(404, b"no such file")
                return
            self.send_body(200, body, query.get("t", ["application/octet-stream"])[0])
        elif url.path == "/slow":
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
        else:
            self.send_body(404, b"unknown")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    deadline = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), deadline.set()), daemon=True).start()
    deadline.wait(120)
    server.shutdown()


if __name__ == "__main__":
    main()
