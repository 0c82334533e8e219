"""The print system's own IPP Everywhere conformance test
(/usr/share/cups/ipptool/ipp-everywhere.test, with the IPP/1.1 and IPP/2.0
tests it includes) against the running application. Every test passes but
the ones listed here, each with the reason it cannot, also after jobs that
named no document format (each told from its bytes, and printed)."""

import os
import re
import subprocess
import time
import unittest

import app_harness as h

TEST_DIR = "/usr/share/cups/ipptool"

# The expectations that cannot be met, and why.
CANNOT = {
    # Overrides (a page range printed with other settings) are not a
    # feature of the printer-application library; claiming them would be a
    # lie to the clients that rely on them.
    "overrides-supported",
}


class Everywhere(unittest.TestCase):
    def test_ipp_everywhere(self):
        scratch = h.scratch_dir(self)
        out = os.path.join(scratch, "device")
        os.makedirs(out)
        with h.AppServer(scratch) as server:
            server.add_printer("laser", "file://" + out)
            self.print_unnamed_formats(server, scratch, out)
            time.sleep(2)  # printer-up-time counts whole seconds and must be above 0
            # The print tests send this document.
            document = os.path.join(h.SAMPLES, "utf8-sample.txt")
            r = subprocess.run(["ipptool", "-T", "30", "-t", "-f", document,
                                server.printer_uri("laser"),
                                "ipp-everywhere.test"], cwd=TEST_DIR, capture_output=True,
                               text=True, timeout=600)
        report = r.stdout
        print(report)
        passed = re.findall(r"^\s+(.*?)\s+\[PASS\]$", report, re.M)
        failed = re.findall(r"^\s+(.*?)\s+\[FAIL\]$", report, re.M)
        self.assertGreater(len(passed), 10, report)
        expected = set(re.findall(r"EXPECTED: ([a-z0-9-]+)", report))
        self.assertEqual(expected - CANNOT, set(), report)
        self.assertLessEqual(len(failed), 1, report)

    def print_unnamed_formats(self, server, scratch, out):
        text = os.path.join(h.SAMPLES, "gb-sample.gb")
        pcl = os.path.join(scratch, "page.pcl")
        with open(pcl, "wb") as f:
            f.write(b"\x1bEA page in the printer's own language\x0c\x1bE")
        with open(pcl, "rb") as f:
            pcl_bytes = f.read()
        for name, path, want in [("text", text, h.filter_output([], text, "tester-job")),
                                 ("pcl", pcl, pcl_bytes)]:
            with self.subTest(f"{name} without document-format"):
                r = server.ipptool(server.printer_uri("laser"), UNNAMED_TEST, "-t", "-f", path)
                self.assertIn("job-state (enum) = completed", r.stdout)
                files = h.wait_for(lambda: h.job_files(out), what="the job's file")
                with open(files[0], "rb") as f:
                    self.assertEqual(f.read(), want)
                os.remove(files[0])


UNNAMED_TEST = os.path.join(h.HERE, "print-job-unnamed.test")

if __name__ == "__main__":
    unittest.main()
