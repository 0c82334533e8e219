"""Jobs at a network printer (a stand-in listening in the test): twenty
text jobs sent at once each arrive once and whole."""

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
        self.server.add_printer("laser", printer.uri)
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


if __name__ == "__main__":
    unittest.main()
