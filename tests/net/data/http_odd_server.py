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


def serve(conn):
    try:
        request = read_request(conn)
        path = request.split(b" ")[1].decode() if request.count(b" ") >= 2 else ""
        if path == "/noend":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n")
        elif path == "/redirect":
            conn.sendall(b"HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\n\r\nmoved")
        elif path == "/moved":
            conn.sendall(b"HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere\r\n\r\nmoved")
        elif path == "/error":
            conn.sendall(b"HTTP/1.0 500 Internal Server Error\r\n\r\nbroken")
        elif path == "/short":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 1000000000\r\n\r\n0123456789")
        elif path == "/sized":
            conn.sendall(b"HTTP/1.1 200 OK\r\ncontent-length:  10 \r\n\r\n0123456789")
        elif path == "/longer":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nmore than promised")
        elif path == "/nocontent":
            conn.sendall(b"HTTP/1.0 204 No Content\r\n\r\n")
        elif path == "/trickle":
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
            for _ in range(100):
                time.sleep(0.1)
                conn.sendall(b"t")
        elif path == "/missing":
            conn.sendall(b"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>404</h1>")
        elif path == "/lf":
            conn.sendall(b"HTTP/1.0 200 OK\nX-Lines: lf\n\nLF body\r\n")
        elif path == "/split":
            conn.sendall(b"HTTP/1.0 200 OK\r\nX-Split: yes\r\n")
            time.sleep(0.2)
            conn.sendall(b"\r\nsplit body")
        elif path == "/exact":
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
            time.sleep(0.2)
            conn.sendall(b"\r\n\r\nexact body")
        elif path == "/echo":
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + request)
        elif path == "/big":
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + BIG)
        elif path == "/stall":
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\npartial")
            time.sleep(30)
        elif path == "/reset":
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\nhalf")
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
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
