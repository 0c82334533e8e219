"""The printer application's web pages in a real browser (headless
chromium driven by chromedriver): the printer's page and its settings form
load, a setting changed through the form is kept across a restart of the
application; each setting shows under its English label. With TV_SCREENSHOT
set, the settings page is saved there."""

import os
import shutil
import unittest

import app_harness as h

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
except ImportError:  # the test says so instead of passing unseen
    webdriver = None

CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"


def browser(scratch):
    options = Options()
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                f"--user-data-dir={os.path.join(scratch, 'chromium')}", "--window-size=1000,1400"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(h.TIMEOUT)
    driver.implicitly_wait(5)
    return driver


@unittest.skipIf(webdriver is None and os.environ.get("CI") != "true",
                 "python3-selenium is not installed")
class WebInterface(unittest.TestCase):
    def setUp(self):
        self.assertIsNotNone(webdriver, "python3-selenium is not installed")
        self.scratch = h.scratch_dir(self)
        out = os.path.join(self.scratch, "device")
        os.makedirs(out)
        self.server = h.AppServer(self.scratch).start()
        self.addCleanup(lambda: self.server.stop())
        self.server.add_printer("laser", "file://" + out)
        self.driver = browser(self.scratch)
        self.addCleanup(self.driver.quit)

    def form_field(self, name):
        return self.driver.find_element(By.NAME, name)

    def test_settings_form_changes_are_kept_across_a_restart(self):
        d = self.driver
        d.get(self.server.web_url("/laser"))
        self.assertIn("laser", d.title)
        d.get(self.server.web_url("/laser/printing"))
        self.assertEqual(self.form_field("tolvane-soft-fonts").get_attribute("value"), "8")
        # Each setting under its English label, its keywords in words, the
        # font files by their names.
        for name, label in [("tolvane-soft-fonts", "Soft fonts the printer holds (1-87):"),
                            ("tolvane-eviction", "Glyph replaced when the printer is full:"),
                            ("tolvane-title", "Job title beside the page number:"),
                            ("number-up", "Text pages per sheet:")]:
            heading = self.form_field(name).find_element(By.XPATH, "./ancestor::tr/th")
            self.assertEqual(heading.text, label)
        self.assertNotIn("<th>tolvane-", d.page_source)
        options = {o.get_attribute("value"): o.text
                   for o in Select(self.form_field("tolvane-font-file")).options}
        self.assertEqual(options["cclibu.24"], "CCLIBU.24")
        options = {o.get_attribute("value"): o.text
                   for o in Select(self.form_field("tolvane-page-numbers")).options}
        self.assertEqual(options["bottom-center"], "Bottom centre")
        soft_fonts = self.form_field("tolvane-soft-fonts")
        soft_fonts.clear()
        soft_fonts.send_keys("24")
        Select(self.form_field("tolvane-eviction")).select_by_value("farthest")
        Select(self.form_field("tolvane-font-file")).select_by_value("cclibu.24")
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        h.wait_for(lambda: "Changes saved" in d.page_source, 30, "the saved form")

        port = self.server.port
        self.server.stop()
        self.server = h.AppServer(self.scratch, port=port).start()
        d.get(self.server.web_url("/laser/printing"))
        self.assertEqual(self.form_field("tolvane-soft-fonts").get_attribute("value"), "24")
        self.assertEqual(Select(self.form_field("tolvane-eviction")).first_selected_option
                         .get_attribute("value"), "farthest")
        self.assertEqual(Select(self.form_field("tolvane-font-file")).first_selected_option
                         .get_attribute("value"), "cclibu.24")
        if os.environ.get("TV_SCREENSHOT"):
            d.save_screenshot(os.environ["TV_SCREENSHOT"])


if __name__ == "__main__":
    unittest.main()
