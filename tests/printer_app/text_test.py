"""Plain text through the printer application: a job sent with ipptool
arrives at the printer as the very bytes the print server's filter writes
for the same settings and document; a job the printer cannot print as
asked ends as aborted, with nothing claimed as printed."""

import os
import shutil
import unittest

import app_harness as h


class TextJobs(unittest.TestCase):
    def setUp(self):
        self.scratch = h.scratch_dir(self)
        self.out = os.path.join(self.scratch, "device")
        os.makedirs(self.out)
        self.server = h.AppServer(self.scratch).start()
        self.addCleanup(lambda: self.server.stop())  # the server of the moment

    def printed(self):
        files = h.wait_for(lambda: h.job_files(self.out), what="the job's file")
        self.assertEqual(len(files), 1, files)
        with open(files[0], "rb") as f:
            data = f.read()
        os.remove(files[0])
        return data

    def test_same_bytes_as_the_filter(self):
        cases = [
            ("defaults", "gb-sample.gb", [], []),
            ("settings", "utf8-sample.txt",
             [("integer", "tolvane-soft-fonts-default", "2"),
              ("keyword", "tolvane-eviction-default", "farthest"),
              ("keyword", "tolvane-ascii-font-default", "letter-gothic"),
              ("keyword", "tolvane-page-numbers-default", "top-right"),
              ("boolean", "tolvane-glyph-compression-default", "true"),
              ("boolean", "tolvane-title-default", "true"),
              ("keyword", "tolvane-resolution-default", "300dpi"),
              ("keyword", "tolvane-font-file-default", "cclibu.24"),
              ("boolean", "tolvane-header-default", "true"),
              ("keyword", "tolvane-line-break-default", "rules")],
             ["TolvaneSoftFonts=2", "TolvaneEviction=Farthest", "TolvaneAsciiFont=LetterGothic",
              "TolvanePageNumbers=TopRight", "TolvaneCompress=True", "TolvaneTitle=True",
              "TolvaneResolution=300",
              "TolvaneFont=CCLIBU.24", "TolvaneHeader=True", "TolvaneLineBreak=Rules"]),
            ("big5", "big5-sample.b5",
             [("keyword", "tolvane-charset-default", "big5"),
              ("integer", "tolvane-soft-fonts-default", "87")],
             ["TolvaneCharset=Big5", "TolvaneSoftFonts=87"]),
        ]
        # The paper and orientation of text pages: the printer's default
        # paper, or the job's own paper and orientation. (The library keeps
        # no orientation-requested-default set over IPP or on its web page.)
        cases += [
            ("legal two up", "utf8-sample.txt",
             [("keyword", "media-default", "na_legal_8.5x14in"),
              ("integer", "number-up-default", "2")],
             ["media=na_legal_8.5x14in", "number-up=2"]),
        ]
        job_cases = [
            ("job's letter", "big5-sample.b5",
             [("keyword", "media", "na_letter_8.5x11in")], ["media=na_letter_8.5x11in"]),
            ("job's two up", "utf8-sample.txt", [("integer", "number-up", "2")],
             ["number-up=2"]),
            ("job's a5 landscape", "gb-sample.gb",
             [("keyword", "media", "iso_a5_148x210mm"), ("enum", "orientation-requested", "4")],
             ["media=iso_a5_148x210mm", "orientation-requested=4"]),
        ]
        for name, sample, attributes, job_options in cases + job_cases:
            with self.subTest(name):
                queue = name.replace(" ", "-").replace("'", "")
                self.server.add_printer(queue, "file://" + self.out)
                job_attributes = ()
                if (name, sample, attributes, job_options) in job_cases:
                    job_attributes = attributes
                elif attributes:
                    h.set_printer_defaults(self.server, queue, attributes)
                path = os.path.join(h.SAMPLES, sample)
                result = h.submit(self.server, queue, path, "text/plain", "job_name=memo",
                                  job_attributes=job_attributes)
                self.assertIn("job-state (enum) = completed", result)
                got = self.printed()
                want = h.filter_output(job_options, path, "memo")
                self.assertGreater(len(want), 1000)
                self.assertTrue(got == want, f"{len(got)} bytes, the filter {len(want)}")

    def test_a_job_that_cannot_print_is_aborted(self):
        # The printer's font file is removed after the printer chose it.
        fonts = os.path.join(self.scratch, "fonts")
        os.makedirs(fonts)
        shutil.copy(os.path.join(h.FONT_DIR, "CCLIB.24"), os.path.join(fonts, "GONE.24"))
        self.server.stop()
        self.server = h.AppServer(self.scratch, font_dir=fonts).start()
        self.server.add_printer("laser", "file://" + self.out)
        h.set_printer_defaults(self.server, "laser",
                               [("keyword", "tolvane-font-file-default", "gone.24")])
        os.remove(os.path.join(fonts, "GONE.24"))
        path = os.path.join(h.SAMPLES, "gb-sample.gb")
        result = h.submit(self.server, "laser", path, "text/plain")
        self.assertIn("job-state (enum) = aborted", result)
        self.assertNotIn("job-impressions-completed (integer) = 1", result)


if __name__ == "__main__":
    unittest.main()
