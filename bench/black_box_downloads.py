#!/usr/bin/env python3
"""What a job's character downloads would take if each bitmap held only
its black box (a figure, not a test; bench/pcl_bytes.py splits a job's
bytes by kind).

    bench/black_box_downloads.py JOB.PCL [PAGES]

Each character download (the character-code command, the data command, the
descriptor and the dots) is counted as sent and as it would be sent with
the bitmap cut to its black box (the descriptor's offsets and size moved to
it, the rows of white above and below and the columns beside it left out),
as the smaller of compressed rows and the bitmap. With PAGES, also the
bytes a page.
"""

import re
import sys

ESCAPE = re.compile(rb"\x1b([!-/])([`-~])")
PARAMETER = re.compile(rb"([-+]?[0-9]*\.?[0-9]*)([@-~])")


def expand(data, width, height):
    """Compressed rows (class 2) as lists of 0/1 dots."""
    rows, i = [], 0
    while i < len(data):
        repeat, row, white = data[i], [], True
        i += 1
        while len(row) < width:
            row += [0 if white else 1] * data[i]
            i += 1
            white = not white
        rows += [row] * (repeat + 1)
    if len(rows) != height:
        raise ValueError("compressed rows that are not the character's height")
    return rows


def bitmap(data, width, height):
    """Class 1 rows as lists of 0/1 dots."""
    row_bytes = (width + 7) // 8
    return [[(data[y * row_bytes + x // 8] >> (7 - x % 8)) & 1 for x in range(width)]
            for y in range(height)]


def compressed_size(rows):
    """Bytes of the rows compressed (class 2)."""
    size, i = 0, 0
    while i < len(rows):
        j = i
        while j + 1 < len(rows) and rows[j + 1] == rows[i] and j - i < 255:
            j += 1
        row, runs, x, colour = rows[i], 0, 0, 0
        while x < len(row):
            n = 0
            while x < len(row) and row[x] == colour:
                n, x = n + 1, x + 1
            runs += 1 + 2 * max(0, (n - 1) // 255)
            colour = 1 - colour
        size += 1 + runs
        i = j + 1
    return size


def main():
    job = open(sys.argv[1], "rb").read()
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    downloads = download_bytes = dot_bytes = headers = 0
    cropped = 0
    code_command = 0  # "\e*c#d#E" before a download
    i = 0
    pending_code = 0
    while i < len(job):
        m = ESCAPE.match(job, i) if job[i] == 0x1B else None
        if not m:
            i += 1
            continue
        start, j = i, m.end()
        letter = b""
        while j < len(job):
            p = PARAMETER.match(job, j)
            if not p:
                break
            value, letter = p.group(1), p.group(2)
            j = p.end()
            if letter.isupper():
                break
        if m.group(1) == b"*" and m.group(2) == b"c" and letter == b"E":
            pending_code = j - start
        if letter == b"W":
            n = int(value)
            payload = job[j:j + n]
            if m.group(1) == b"(":
                downloads += 1
                download_bytes += pending_code + (j - start) + n
                descriptor, dots = payload[:16], payload[16:]
                dot_bytes += len(dots)
                width = descriptor[10] << 8 | descriptor[11]
                height = descriptor[12] << 8 | descriptor[13]
                rows = (expand if descriptor[3] == 2 else bitmap)(dots, width, height)
                ink = [y for y in range(height) if any(rows[y])]
                if ink:
                    xs = [x for y in ink for x in range(width) if rows[y][x]]
                    box = [r[min(xs):max(xs) + 1] for r in rows[ink[0]:ink[-1] + 1]]
                    cropped += min(compressed_size(box), (len(box[0]) + 7) // 8 * len(box))
                cropped += pending_code + (j - start) + 16
            else:
                headers += (j - start) + n
            pending_code = 0
            i = j + n
            continue
        i = j
    rest = len(job) - download_bytes - headers
    print(f"bytes            {len(job):>10,}" + (f"  ({len(job) / pages:,.0f} a page)" if pages else ""))
    print(f"downloads        {download_bytes:>10,}  {downloads:,} characters, "
          f"{download_bytes / max(1, downloads):,.0f} bytes each ({dot_bytes / max(1, downloads):,.0f} of dots)")
    print(f"soft-font heads  {headers:>10,}")
    print(f"the rest         {rest:>10,}  (text, moves, selections, set-up)")
    if downloads:
        print(f"black box only   {cropped:>10,}  downloads, {100 * (1 - cropped / download_bytes):.1f} % fewer")


if __name__ == "__main__":
    main()
