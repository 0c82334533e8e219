"""Jobs at a network printer (a stand-in listening in the test): twenty
text jobs sent at once each arrive once and whole; a job the printer drops
on the way ends aborted with the reason, never as printed, and the next job
prints whole."""

import os
import threading
import unittest

import app_harness as h


def gb_text(n):
    """A short GB2312 document of its own for job `n`."""
    line = "\u6d4b\u8bd5\u6587\u4ef6 {0} \u4e2d\u6587\u6253\u5370 {0}\r\n".format(n)
    return (line * (20 + n)).encode("gb2312")


class NetworkPrinter(unittest.TestCase):
    def setUp(self):
        self.scratch = h.scratch_dir(self)
        self.server = h.AppServer(self.scratch).start()
        self.addCleanup(lambda: self.server.stop())

    def document(self, n):
        path = os.path.join(self.scratch, f"job{n}.txt")
        with open(path, "wb") as f:
            f.write(gb_text(n))
        return path

    def test_twenty_jobs_at_once_each_arrive_once_whole(self):
        printer = h.PrinterStandIn()
        self.addCleanup(printer.close)
        self.server.add_printer("laser", printer.app_uri)
        paths = [self.document(n) for n in range(20)]
        results = [None] * len(paths)

        def send(i):
            results[i] = h.submit(self.server, "laser", paths[i], "text/plain",
                                  f"job_name=job{i}")

        threads = [threading.Thread(target=send, args=(i,)) for i in range(len(paths))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=h.TIMEOUT * 5)
        for r in results:
            self.assertIn("job-state (enum) = completed", r or "")
        received = b"".join(printer.received())
        wanted = [h.filter_output([], p, f"job{i}") for i, p in enumerate(paths)]
        self.assertEqual(len(received), sum(len(w) for w in wanted))
        for i, w in enumerate(wanted):
            self.assertEqual(received.count(w), 1, f"job {i}")

    def test_a_dropped_connection_aborts_the_job(self):
        text = self.document(30)
        text_size = len(h.filter_output([], text, "memo"))
        pcl = os.path.join(self.scratch, "job.pcl")
        with open(pcl, "wb") as f:  # a page in the printer's own language
            f.write(b"\x1bE" + b"PCL line\r\n" * 30000 + b"\x0c\x1bE")
        cases = [
            # (name, document, format, bytes the printer reads before it drops)
            ("text at once", text, "text/plain", 0),
            ("text mid-way", text, "text/plain", text_size // 2),
            ("text after its last byte", text, "text/plain", "end"),
            ("pcl mid-way", pcl, "application/vnd.hp-pcl", 100000),
            ("pcl after its last byte", pcl, "application/vnd.hp-pcl", "end"),
        ]
        for i, (name, path, document_format, drop_after) in enumerate(cases):
            with self.subTest(name):
                printer = h.PrinterStandIn(drop_after=drop_after, drops=1)
                self.addCleanup(printer.close)
                queue = f"laser{i}"
                self.server.add_printer(queue, printer.app_uri)
                result = h.submit(self.server, queue, path, document_format, "job_name=memo")
                self.assertIn("job-state (enum) = aborted", result)
                self.assertIn("dropped the connection", result)
                self.assertNotIn("job-impressions-completed (integer) = 1", result)
                self.assertIn("dropped the connection", self.server.log_tail(400))
                # The printer is back: the next job has a connection of its
                # own and arrives whole.
                result = h.submit(self.server, queue, path, document_format, "job_name=memo")
                self.assertIn("job-state (enum) = completed", result)
                with open(path, "rb") as f:
                    want = (h.filter_output([], path, "memo") if document_format == "text/plain"
                            else f.read())
                self.assertEqual(printer.received()[-1], want)

    def test_a_printer_that_takes_nothing_is_waited_for_until_the_job_is_cancelled(self):
        printer = h.PrinterStandIn(drop_after="stall", drops=1)
        self.addCleanup(printer.close)
        self.server.add_printer("laser", printer.app_uri)
        pcl = os.path.join(self.scratch, "job.pcl")
        with open(pcl, "wb") as f:  # more than the connection's buffers hold
            f.write(b"\x1bE" + b"PCL line\r\n" * 300000 + b"\x0c\x1bE")
        r = self.server.ipptool(self.server.printer_uri("laser"), CANCEL_TEST, "-t",
                                "-d", "format=application/vnd.hp-pcl", "-f", pcl)
        self.assertIn("job-state (enum) = canceled", r.stdout)
        self.assertNotIn("job-impressions-completed (integer) = 1", r.stdout)


CANCEL_TEST = os.path.join(h.HERE, "print-cancel.test")

if __name__ == "__main__":
    unittest.main()
