"""Runs the printer application for a test: a private server on a free port
with its spool, state, log and local socket in a scratch directory, printers
on file devices or on printer stand-ins that listen in the test, and jobs
submitted with ipptool. Every wait is bounded."""

import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time

APP = os.environ.get("TV_APP", "")
FILTER = os.environ.get("TV_FILTER", "")
FONT_DIR = os.environ.get("TV_FONT_DIR", "")
SAMPLES = os.environ.get("TV_SAMPLES", "")


def find_gpcl6():
    """The independent PCL interpreter, found as the render checks find it:
    the one TV_GPCL6 names, else gpcl6 on PATH, else the one in
    ../shared/tools beside the checkout. A test that needs it and finds none
    fails: it does not pass unseen."""
    named = os.environ.get("TV_GPCL6")
    if named:
        return named
    on_path = shutil.which("gpcl6")
    if on_path:
        return on_path
    beside = os.path.join(os.environ.get("TV_SOURCE_DIR", "."), "..", "shared", "tools", "gpcl6")
    return beside if os.access(beside, os.X_OK) else ""


GPCL6 = find_gpcl6()
TIMEOUT = 60  # seconds any one program may take


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.1)
    return False


class AppServer:
    """The application's `server`, started and stopped by the test."""

    def __init__(self, scratch, port=None, font_dir=None):
        self.scratch = scratch
        self.font_dir = font_dir or FONT_DIR
        self.port = port or free_port()
        self.state_file = os.path.join(scratch, "app.state")
        self.log_file = os.path.join(scratch, "app.log")
        self.process = None

    @property
    def system_uri(self):
        return f"ipp://localhost:{self.port}/ipp/system"

    def printer_uri(self, name):
        return f"ipp://localhost:{self.port}/ipp/print/{name}"

    def web_url(self, path="/"):
        return f"http://localhost:{self.port}{path}"

    def env(self):
        env = dict(os.environ)
        env["HOME"] = self.scratch  # the library's certificates
        env["TMPDIR"] = self.scratch
        return env

    def start(self):
        os.makedirs(os.path.join(self.scratch, "spool"), exist_ok=True)
        with open(os.path.join(self.scratch, "app.stderr"), "ab") as stderr:
            self.process = self._spawn(stderr)
        if not wait_for_port(self.port):
            self.stop()
            raise RuntimeError("the server did not listen: " + self.log_tail())
        return self

    def _spawn(self, stderr):
        return subprocess.Popen(
            [APP, "server",
             "-o", f"server-port={self.port}",
             "-o", "listen-hostname=localhost",
             "-o", f"spool-directory={os.path.join(self.scratch, 'spool')}",
             "-o", f"state-file={self.state_file}",
             "-o", f"log-file={self.log_file}",
             "-o", f"font-directory={self.font_dir}",
             "-o", "log-level=debug"],
            env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)

    def stop(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=15)
        self.process = None

    def log_tail(self, lines=40):
        try:
            with open(self.log_file, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return "(no log)"

    def app(self, *args, check=True):
        """Runs a client sub-command of the application against this server."""
        r = subprocess.run([APP, *args], env=self.env(), capture_output=True, text=True,
                           timeout=TIMEOUT)
        if check and r.returncode != 0:
            raise AssertionError(f"{args}: {r.returncode} {r.stdout} {r.stderr}\n"
                                 + self.log_tail())
        return r

    def add_printer(self, name, device_uri, *options):
        extra = []
        for o in options:
            extra += ["-o", o]
        return self.app("add", "-u", self.system_uri, "-d", name, "-m", "tolvane_pcl",
                        "-v", device_uri, *extra)

    def ipptool(self, uri, test_file, *args, check=True):
        r = subprocess.run(["ipptool", "-T", "30", *args, uri, test_file],
                           capture_output=True, text=True, timeout=TIMEOUT * 5)
        if check and r.returncode != 0:
            raise AssertionError(f"ipptool {test_file}: {r.stdout}\n{r.stderr}\n"
                                 + self.log_tail())
        return r

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


HERE = os.path.dirname(os.path.abspath(__file__))
PRINT_JOB_TEST = os.path.join(HERE, "print-job.test")


def submit(server, printer, path, document_format, *attributes, job_attributes=()):
    """Print-Job with ipptool, waiting until the job has ended; the job's
    final state attributes as ipptool printed them. `job_attributes` are
    (IPP type, name, value) of the job's own settings."""
    args = ["-d", f"format={document_format}", "-f", path]
    for a in attributes:
        args += ["-d", a]
    test_file = PRINT_JOB_TEST
    if job_attributes:
        with open(PRINT_JOB_TEST) as f:
            text = f.read()
        lines = "".join(f'  ATTR {t} {name} "{value}"\n' for t, name, value in job_attributes)
        anchor = "  ATTR mimeMediaType document-format $format\n"
        test_file = os.path.join(server.scratch, "print-job-attributes.test")
        with open(test_file, "w") as f:
            f.write(text.replace(anchor, anchor + "  GROUP job-attributes-tag\n" + lines))
    r = server.ipptool(server.printer_uri(printer), test_file, "-t", *args)
    return r.stdout


def wait_for(predicate, seconds=TIMEOUT, what="the condition"):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        v = predicate()
        if v:
            return v
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


class PrinterStandIn:
    """A network printer (AppSocket) in the test: every connection's bytes
    kept in order of arrival. `drop_after` resets the first `drops`
    connections after that many bytes, as a printer that fails mid-job: it
    stops reading, lets the sender fill the connection's small buffers,
    then resets, so that the bytes still on their way are lost and the
    sender's next write fails. `drop_after="end"` reads the whole job and
    resets at its end in place of closing, as a printer that failed before
    printing what it had read; `drop_after="stall"` takes nothing, as a
    printer out of paper."""

    def __init__(self, drop_after=None, drops=0):
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if drop_after is not None:
            self.server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(64)
        self.server.settimeout(0.2)
        self.port = self.server.getsockname()[1]
        self.connections = []
        self.lock = threading.Lock()
        self.drop_after = drop_after
        self.drops_left = drops
        self.running = True
        self.threads = []
        self.acceptor = threading.Thread(target=self._accept, daemon=True)
        self.acceptor.start()

    @property
    def uri(self):
        """The printer as the library's own network device reaches it."""
        return f"socket://127.0.0.1:{self.port}"

    @property
    def app_uri(self):
        """The printer on the application's own network device."""
        return f"tolvane-socket://127.0.0.1:{self.port}"

    def _accept(self):
        while self.running:
            try:
                conn, _ = self.server.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with self.lock:
                record = bytearray()
                self.connections.append(record)
                drop = None
                if self.drop_after is not None and self.drops_left > 0:
                    self.drops_left -= 1
                    drop = self.drop_after
            t = threading.Thread(target=self._read, args=(conn, record, drop), daemon=True)
            t.start()
            self.threads.append(t)

    def _read(self, conn, record, drop):
        conn.settimeout(TIMEOUT)
        at_end = drop == "end"
        if drop is not None and not at_end:
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        with conn:
            while drop == "stall" and self.running:
                time.sleep(0.1)  # takes nothing, and keeps the connection
            while True:
                try:
                    data = conn.recv(65536)
                except OSError:
                    return
                if not data:
                    if at_end:
                        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                        b"\x01\x00\x00\x00\x00\x00\x00\x00")
                    return
                if at_end:
                    with self.lock:
                        record.extend(data)
                    continue
                with self.lock:
                    dropping = drop is not None and len(record) + len(data) >= drop
                    if dropping:
                        record.extend(data[:drop - len(record)])
                    else:
                        record.extend(data)
                if dropping:
                    time.sleep(1)
                    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                    b"\x01\x00\x00\x00\x00\x00\x00\x00")
                    return

    def received(self):
        with self.lock:
            return [bytes(c) for c in self.connections]

    def close(self):
        self.running = False
        self.server.close()
        self.acceptor.join(timeout=5)


def scratch_dir(test):
    d = tempfile.mkdtemp(prefix="tv_app_")
    test.addCleanup(shutil.rmtree, d, True)
    return d


def job_files(directory):
    return sorted(os.path.join(directory, f) for f in os.listdir(directory))


def render(pcl_path, dpi, paper, out_dir):
    """The pages gpcl6 draws from the PCL, as 1-bit images."""
    if not GPCL6:
        raise AssertionError("no gpcl6: not on PATH, not in ../shared/tools beside the checkout,"
                             " and TV_GPCL6 names none")
    pattern = os.path.join(out_dir, "page-%03d.pbm")
    subprocess.run([GPCL6, "-dNOPAUSE", "-dBATCH", "-dQUIET", "-sDEVICE=pbmraw", f"-r{dpi}",
                    f"-sPAPERSIZE={paper}", f"-sOutputFile={pattern}", pcl_path],
                   check=True, timeout=TIMEOUT, capture_output=True)
    return sorted(os.path.join(out_dir, f) for f in os.listdir(out_dir)
                  if f.startswith("page-"))


class Bitmap:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        tokens, i = [], 0
        token = re.compile(rb"\s*(?:#[^\n]*\n\s*)*([^\s#]+)")
        while len(tokens) < 3:
            m = token.match(data, i)
            tokens.append(m.group(1))
            i = m.end()
        i += 1
        self.width, self.height = int(tokens[1]), int(tokens[2])
        bpl = (self.width + 7) // 8
        self.rows = [data[i + y * bpl:i + (y + 1) * bpl] for y in range(self.height)]

    def black(self):
        return sum(bin(b).count("1") for r in self.rows for b in r)

    def box(self):
        """(left, top, right, bottom) of the black dots, or None."""
        ys = [y for y, r in enumerate(self.rows) if any(r)]
        if not ys:
            return None
        left, right = self.width, 0
        for r in self.rows:
            for i, c in enumerate(r):
                if c:
                    left = min(left, i * 8 + 8 - c.bit_length())
                    break
            for i in range(len(r) - 1, -1, -1):
                if r[i]:
                    c = r[i]
                    right = max(right, i * 8 + 7 - ((c & -c).bit_length() - 1))
                    break
        return (left, ys[0], right, ys[-1])


def set_printer_defaults(server, printer, attributes, expect="successful-ok"):
    """Set-Printer-Attributes with ipptool: `attributes` is a list of
    (IPP type, name, value) for the printer's "-default" attributes."""
    lines = ["{", '  NAME "Set-Printer-Attributes"', "  OPERATION Set-Printer-Attributes",
             "  GROUP operation-attributes-tag",
             "  ATTR charset attributes-charset utf-8",
             "  ATTR naturalLanguage attributes-natural-language en",
             "  ATTR uri printer-uri $uri", "  ATTR name requesting-user-name tester",
             "  GROUP printer-attributes-tag"]
    for ipp_type, name, value in attributes:
        lines.append(f'  ATTR {ipp_type} {name} "{value}"')
    lines += [f"  STATUS {expect}", "}"]
    path = os.path.join(server.scratch, "set-defaults.test")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return server.ipptool(server.printer_uri(printer), path, "-t")


# The paper a printer of the application has loaded, which its text jobs
# always name.
PRINTER_MEDIA = "media=iso_a4_210x297mm"


def filter_output(options, path, title, copies=1):
    """What the print server's filter writes for the document with these
    job options (name=value pairs); with the application's loaded paper
    when they name none."""
    if not any(o.startswith("media=") for o in options):
        options = [PRINTER_MEDIA, *options]
    env = dict(os.environ)
    env["TOLVANE_FONT_DIR"] = FONT_DIR
    env.pop("PPD", None)
    r = subprocess.run([FILTER, "0", "tester", title, str(copies), " ".join(options), path],
                       env=env, capture_output=True, timeout=TIMEOUT)
    if r.returncode != 0:
        raise AssertionError(f"the filter failed: {r.stderr.decode(errors='replace')}")
    return r.stdout
