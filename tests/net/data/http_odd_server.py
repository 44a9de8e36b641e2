# A small HTTP server with odd replies, chosen by the request path. Prints its port
# first. Used by the download tests; listens on 127.0.0.1 only.
import socket
import threading
import time

BIG = bytes((i * 7 + 3) % 251 for i in range(300000))


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


OK = b"HTTP/1.0 200 OK\r\n\r\n"

# Each reply: the pieces sent one after another, a number being a pause in seconds.
REPLIES = {
    "/noend": [b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n"],
    "/redirect": [b"HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\n\r\nmoved"],
    "/moved": [b"HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere\r\n\r\nmoved"],
    "/missing": [b"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>404</h1>"],
    "/error": [b"HTTP/1.0 500 Internal Server Error\r\n\r\nbroken"],
    "/short": [b"HTTP/1.0 200 OK\r\nContent-Length: 1000000000\r\n\r\n0123456789"],
    "/sized": [b"HTTP/1.1 200 OK\r\ncontent-length:  10 \r\n\r\n0123456789"],
    "/longer": [b"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nmore than promised"],
    "/nocontent": [b"HTTP/1.0 204 No Content\r\n\r\n"],
    "/lf": [b"HTTP/1.0 200 OK\nX-Lines: lf\n\nLF body\r\n"],
    "/split": [b"HTTP/1.0 200 OK\r\nX-Split: yes\r\n", 0.2, b"\r\nsplit body"],
    "/exact": [OK, 0.2, b"\r\n\r\nexact body"],
    "/big": [OK + BIG],
    "/stall": [OK + b"partial", 30],
    "/trickle": [OK] + [0.1, b"t"] * 100,
}


def serve(conn):
    try:
        request = read_request(conn)
        path = request.split(b" ")[1].decode() if request.count(b" ") >= 2 else ""
        if path == "/echo":
            conn.sendall(OK + request)
        elif path == "/reset":
            conn.sendall(OK + b"half")
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        for piece in REPLIES.get(path, []):
            if isinstance(piece, bytes):
                conn.sendall(piece)
            else:
                time.sleep(piece)
    except OSError:
        pass  # the download gave up: nothing more to send
    finally:
        conn.close()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
