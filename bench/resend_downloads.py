#!/usr/bin/env python3
"""Glyph downloads per page after a network printer drops the connection.

    bench/resend_downloads.py TOLVANE FONT [DROP_AFTER]

Prints a four-page GB2312 job at HPSOFT 1 with TOLVANE (the built binary)
and the font file FONT to a network printer on 127.0.0.1 that resets its
first connection after DROP_AFTER bytes (5000 by default; within page 2)
and reads the second one whole. The operator's key at the printing-error
prompt comes from a pseudo-terminal. Prints the glyphs downloaded on each
page of each connection, e.g.

    connection 1: 10 20
    connection 2: 20 84 0

Page 1 has 10 characters, page 2 20 of which its last ten come again on
page 4, page 3 84 new ones: on a printer of 94 slots page 3 must evict ten,
and page 4 downloads nothing when those are the ten page 2 used for the
last time.
"""
import os
import pty
import select
import socket
import struct
import sys
import tempfile
import threading
import time

PROMPT = b"Press any key to retry"


def job_text():
    pages = [(0xB0, range(0xA1, 0xA1 + 10)), (0xB1, range(0xA1, 0xA1 + 20)),
             (0xB2, range(0xA1, 0xA1 + 84)), (0xB1, range(0xA1 + 10, 0xA1 + 20))]
    out = bytearray()
    for row, cells in pages:
        for i, cell in enumerate(cells):
            out += bytes([row, cell])
            if i % 10 == 9:
                out += b"\r\n"
        out += b"\f"
    return bytes(out[:-1])


def downloads_per_page(pcl):
    """Character-data commands (ESC ( s # W) between form feeds."""
    pages, count, i, n = [], 0, 0, len(pcl)
    while i < n:
        b = pcl[i]
        if b == 0x0C:
            pages.append(count)
            count = 0
            i += 1
            continue
        if b != 0x1B or i + 1 >= n:
            i += 1
            continue
        c1 = pcl[i + 1]
        if not 0x21 <= c1 <= 0x2F:
            i += 2
            continue
        group = pcl[i + 2:i + 3]
        i += 3
        while i < n:
            j = i
            while j < n and pcl[j] in b"+-.0123456789":
                j += 1
            value = pcl[i:j]
            letter = pcl[j:j + 1]
            i = j + 1
            if letter.upper() == b"W":
                if c1 == ord("(") and group == b"s":
                    count += 1
                i += int(value or b"0")
            if not letter or letter.isupper():
                break
    return pages


def serve(listener, drop_after, connections):
    for n in range(2):
        conn, _ = listener.accept()
        data = bytearray()
        while True:
            want = drop_after - len(data) if n == 0 else 65536
            chunk = conn.recv(max(1, min(1024, want)))
            time.sleep(0.001)
            if not chunk:
                break
            data += chunk
            if n == 0 and len(data) >= drop_after:
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                break
        conn.close()
        connections.append(bytes(data))


def main():
    tolvane, font = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    drop_after = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    listener = socket.socket()
    # A small receive window, as a printer on a real network has: the
    # kernel acknowledges little ahead of what the printer reads.
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
    listener.bind(("127.0.0.1", 0))
    listener.listen(2)
    port = listener.getsockname()[1]
    connections = []
    server = threading.Thread(target=serve, args=(listener, drop_after, connections), daemon=True)
    server.start()
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "JOB.GB"), "wb") as f:
            f.write(job_text())
        with open(os.path.join(work, "TOLVANE.CFG"), "w") as f:
            f.write(f"OUTPUT=socket://127.0.0.1:{port}\nGLIMRA={font}\nHPSOFT=1\n")
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(work)
            os.environ["TERM"] = "xterm"
            os.execv(tolvane, [tolvane, "JOB"])
        seen, answered, deadline = b"", False, time.time() + 60
        while time.time() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                seen += chunk
            if not answered and PROMPT in seen:
                os.write(fd, b" ")
                answered = True
        _, status = os.waitpid(pid, 0)
    server.join(10)
    print(f"tolvane exit {status >> 8}; prompt {'answered' if answered else 'not seen'}")
    for n, data in enumerate(connections, 1):
        print(f"connection {n}: " + " ".join(str(c) for c in downloads_per_page(data)))


if __name__ == "__main__":
    main()
