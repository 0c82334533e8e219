"""Pictures through the printer application: a page made into PWG raster
by the print system's own filters from a PDF, at 300 and 600 dpi, sent with
ipptool, arrives on the printer's device as PCL raster graphics that an
independent interpreter draws as that page; JPEG and PNG print too."""

import os
import subprocess
import unittest

import app_harness as h

PAGE_PS = b"""%!PS
/Helvetica findfont 40 scalefont setfont
72 760 moveto (Tolvane raster page) show
newpath 60 60 moveto 535 60 lineto 535 420 lineto 60 420 lineto closepath
6 setlinewidth stroke
0.5 setgray 100 100 200 200 rectfill
0 setgray 400 500 100 100 rectfill
showpage
"""


def make_pdf(directory):
    ps = os.path.join(directory, "page.ps")
    pdf = os.path.join(directory, "page.pdf")
    with open(ps, "wb") as f:
        f.write(PAGE_PS)
    subprocess.run(["ps2pdf", "-sPAPERSIZE=a4", ps, pdf], check=True, timeout=h.TIMEOUT)
    return pdf


def pwg_raster(pdf, dpi, out):
    with open(out, "wb") as f:
        subprocess.run(["cupsfilter", "-m", "image/pwg-raster", "-o", "PageSize=A4",
                        "-o", "ColorModel=Gray", "-o", f"Resolution={dpi}dpi", pdf],
                       stdout=f, stderr=subprocess.DEVNULL, check=True, timeout=h.TIMEOUT)
    return out


def urf_from_pwg(pwg, out):
    """The one-page PWG raster as Apple raster: both compress lines the same
    way, so only the file and page headers differ."""
    import struct
    with open(pwg, "rb") as f:
        data = f.read()
    header = data[4:4 + 1796]
    word = lambda offset: struct.unpack(">I", header[offset:offset + 4])[0]
    dpi, width, height, bpp, space = word(276), word(372), word(376), word(388), word(400)
    assert (bpp, space) == (8, 18), "an 8-bit sGray page"
    page = struct.pack(">BBBBIIIIII", 8, 0, 1, 4, 0, 0, width, height, dpi, 0)[:32]
    page = page.ljust(32, b"\0")
    with open(out, "wb") as f:
        f.write(b"UNIRAST\0" + struct.pack(">I", 1) + page + data[4 + 1796:])
    return out


def reference(pdf, dpi, directory):
    out = os.path.join(directory, f"ref-{dpi}.pbm")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pbmraw", f"-r{dpi}",
                    f"-sOutputFile={out}", pdf], check=True, timeout=h.TIMEOUT)
    return h.Bitmap(out)


class RasterJobs(unittest.TestCase):
    def setUp(self):
        self.scratch = h.scratch_dir(self)
        self.out = os.path.join(self.scratch, "device")
        os.makedirs(self.out)
        self.server = h.AppServer(self.scratch).start()
        self.addCleanup(self.server.stop)

    def printed(self, name):
        """The one job file the printer's device got."""
        files = h.wait_for(lambda: h.job_files(self.out), what="the job's file")
        self.assertEqual(len(files), 1, files)
        with open(files[0], "rb") as f:
            data = f.read()
        os.remove(files[0])
        return data

    def test_pwg_raster_prints_as_the_page(self):
        pdf = make_pdf(self.scratch)
        for dpi, compression, fmt in ((300, "delta-row", "image/pwg-raster"),
                                      (600, "run-length", "image/pwg-raster"),
                                      (300, "run-length", "image/urf")):
            with self.subTest(dpi=dpi, compression=compression, format=fmt):
                name = f"laser{dpi}{fmt[6:9]}"
                self.server.add_printer(name, "file://" + self.out)
                h.set_printer_defaults(self.server, name, [
                    ("keyword", "tolvane-raster-compression-default", compression)])
                pwg = pwg_raster(pdf, dpi, os.path.join(self.scratch, f"page-{dpi}.pwg"))
                if fmt == "image/urf":
                    pwg = urf_from_pwg(pwg, os.path.join(self.scratch, f"page-{dpi}.urf"))
                result = h.submit(self.server, name, pwg, fmt)
                self.assertIn("job-state (enum) = completed", result)
                pcl = self.printed(name)
                method = b"\x1b*b3M" if compression == "delta-row" else b"\x1b*b2M"
                self.assertTrue(method in pcl, "the compression method")
                self.assertTrue(b"\x1b*t%dR" % dpi in pcl, "the resolution")
                self.assertTrue(b"\x1b&l26A" in pcl, "A4")
                pcl_path = os.path.join(self.scratch, f"{name}.pcl")
                with open(pcl_path, "wb") as f:
                    f.write(pcl)
                pages_dir = os.path.join(self.scratch, f"pages-{name}")
                os.makedirs(pages_dir)
                pages = h.render(pcl_path, dpi, "a4", pages_dir)
                self.assertEqual(len(pages), 1)
                page, ref = h.Bitmap(pages[0]), reference(pdf, dpi, self.scratch)
                # Every edge of the drawing where the PDF has it, within a
                # dot or two of the rasterizers' rounding; as much ink.
                tolerance = 2 * dpi // 300
                for got, want in zip(page.box(), ref.box()):
                    self.assertLessEqual(abs(got - want), tolerance, (page.box(), ref.box()))
                self.assertLess(abs(page.black() - ref.black()), ref.black() * 0.15)
                # Compressed: far fewer bytes than the page's dots (the grey
                # square's halftone is most of them).
                self.assertLess(len(pcl), page.width * page.height / 8 / 4)

    def test_jpeg_and_png_print_through_the_library(self):
        self.server.add_printer("laser", "file://" + self.out)
        for fmt, ext in (("image/jpeg", "jpg"), ("image/png", "png")):
            with self.subTest(format=fmt):
                image = os.path.join(self.scratch, f"picture.{ext}")
                device = "jpeggray" if ext == "jpg" else "pnggray"
                ps = os.path.join(self.scratch, "picture.ps")
                with open(ps, "wb") as f:
                    f.write(b"%!PS\n<< /PageSize [200 100] >> setpagedevice\n"
                            b"0 setgray 20 20 100 60 rectfill showpage\n")
                subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", f"-sDEVICE={device}",
                                "-r72", f"-sOutputFile={image}", ps], check=True,
                               timeout=h.TIMEOUT)
                result = h.submit(self.server, "laser", image, fmt)
                self.assertIn("job-state (enum) = completed", result)
                pcl = self.printed("laser")
                self.assertTrue(b"\x1b*r1A" in pcl, "a raster picture")
                pcl_path = os.path.join(self.scratch, f"picture-{ext}.pcl")
                with open(pcl_path, "wb") as f:
                    f.write(pcl)
                pages_dir = os.path.join(self.scratch, f"pages-{ext}")
                os.makedirs(pages_dir)
                pages = h.render(pcl_path, 300, "a4", pages_dir)
                self.assertEqual(len(pages), 1)
                self.assertGreater(h.Bitmap(pages[0]).black(), 10000)


if __name__ == "__main__":
    unittest.main()
