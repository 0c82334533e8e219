"""The printer's settings through IPP: set with Set-Printer-Attributes,
refused outside their range, kept in the state file across a restart of
the application, used by the next text job; a job's own value wins over
the printer's for that job alone."""

import os
import unittest

import app_harness as h

GET_ATTRIBUTES = """{
  NAME "Get-Printer-Attributes"
  OPERATION Get-Printer-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword requested-attributes all
  STATUS successful-ok
  DISPLAY tolvane-soft-fonts-default
  DISPLAY tolvane-page-numbers-default
  DISPLAY tolvane-font-file-default
  DISPLAY printer-resolution-default
  DISPLAY media-default
}
"""


class PrinterSettings(unittest.TestCase):
    def setUp(self):
        self.scratch = h.scratch_dir(self)
        self.out = os.path.join(self.scratch, "device")
        os.makedirs(self.out)
        self.server = h.AppServer(self.scratch).start()
        self.addCleanup(lambda: self.server.stop())

    def attributes(self):
        path = os.path.join(self.scratch, "get.test")
        with open(path, "w") as f:
            f.write(GET_ATTRIBUTES)
        return self.server.ipptool(self.server.printer_uri("laser"), path, "-t").stdout

    def printed(self):
        files = h.wait_for(lambda: h.job_files(self.out), what="the job's file")
        with open(files[0], "rb") as f:
            data = f.read()
        os.remove(files[0])
        return data

    def test_settings_are_kept_across_a_restart(self):
        self.server.add_printer("laser", "file://" + self.out)
        h.set_printer_defaults(self.server, "laser", [
            ("integer", "tolvane-soft-fonts-default", "16"),
            ("keyword", "tolvane-page-numbers-default", "top-left"),
            ("keyword", "tolvane-font-file-default", "cclib.48"),
            ("resolution", "printer-resolution-default", "600dpi"),
        ])
        port = self.server.port
        self.server.stop()
        self.server = h.AppServer(self.scratch, port=port).start()
        shown = self.attributes()
        for want in ("tolvane-soft-fonts-default (integer) = 16",
                     "tolvane-page-numbers-default (keyword) = top-left",
                     "tolvane-font-file-default (keyword) = cclib.48",
                     "printer-resolution-default (resolution) = 600dpi"):
            self.assertIn(want, shown)
        sample = os.path.join(h.SAMPLES, "gb-sample.gb")
        result = h.submit(self.server, "laser", sample, "text/plain", "job_name=memo")
        self.assertIn("job-state (enum) = completed", result)
        want = h.filter_output(["TolvaneSoftFonts=16", "TolvanePageNumbers=TopLeft",
                                "TolvaneFont=CCLIB.48"], sample, "memo")
        self.assertTrue(self.printed() == want, "the filter's bytes for those settings")

    def test_a_value_outside_a_setting_aborts_the_job_with_the_reason(self):
        # The library stores any value of a printer's own attribute; the
        # web form and the "-supported" values keep to the range, and a
        # text job refuses what lies outside it, printing nothing.
        self.server.add_printer("laser", "file://" + self.out)
        sample = os.path.join(h.SAMPLES, "gb-sample.gb")
        for attribute, reason in (
                (("integer", "tolvane-soft-fonts-default", "88"), "1 to 87"),
                (("keyword", "tolvane-eviction-default", "random"), "Queue or Farthest"),
                (("keyword", "tolvane-font-file-default", "nofont.24"), "not found")):
            with self.subTest(attribute):
                h.set_printer_defaults(self.server, "laser", [attribute])
                try:
                    result = h.submit(self.server, "laser", sample, "text/plain")
                    self.assertIn("job-state (enum) = aborted", result)
                    self.assertIn(reason, result)
                    # The device was opened (an empty file) and got nothing.
                    for f in h.job_files(self.out):
                        self.assertEqual(os.path.getsize(f), 0)
                        os.remove(f)
                finally:
                    h.set_printer_defaults(self.server, "laser", [
                        ("integer", "tolvane-soft-fonts-default", "8"),
                        ("keyword", "tolvane-eviction-default", "queue"),
                        ("keyword", "tolvane-font-file-default", "cclib.24")])

    def test_a_jobs_own_value_wins_for_that_job(self):
        self.server.add_printer("laser", "file://" + self.out)
        sample = os.path.join(h.SAMPLES, "gb-sample.gb")
        result = h.submit(self.server, "laser", sample, "text/plain", "job_name=memo",
                          job_attributes=[("integer", "tolvane-soft-fonts", "3"),
                                          ("keyword", "tolvane-page-numbers", "none")])
        self.assertIn("job-state (enum) = completed", result)
        want = h.filter_output(["TolvaneSoftFonts=3", "TolvanePageNumbers=None"], sample, "memo")
        self.assertTrue(self.printed() == want, "the filter's bytes for the job's values")
        # The printer's own values are as they were.
        h.submit(self.server, "laser", sample, "text/plain", "job_name=memo")
        self.assertTrue(self.printed() == h.filter_output([], sample, "memo"))


if __name__ == "__main__":
    unittest.main()
