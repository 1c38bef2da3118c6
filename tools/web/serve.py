#!/usr/bin/env python3
"""Serves a static folder over HTTP or HTTPS (scripts/serve-web): the standard library's file
server with the WebAssembly type set and, for HTTPS, a certificate (key and certificate in
one PEM file)."""

import argparse
import functools
import http.server
import ssl


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".js": "text/javascript"}

    def end_headers(self):
        # A new build must reach the phone at once, not after its cache expires.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--directory", required=True)
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="0.0.0.0")
    parser.add_argument("--certificate", help="PEM file with the key and the certificate: serve HTTPS")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.directory)
    if args.quiet:
        Handler.log_message = lambda self, *a: None
    server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    if args.certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.certificate)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
