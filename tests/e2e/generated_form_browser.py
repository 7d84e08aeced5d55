"""Reads a generated form in headless Chromium: prints the page's title and the text each
control shows (a label's text, an input's value), one "id text" a line."""
import argparse
import sys

from site_browser import with_browser

READ = """
const lines = ["title " + document.title];
for (const element of document.querySelectorAll("[id]")) {
  lines.push(element.id + " " + (element.tagName === "INPUT" ? element.value : element.textContent));
}
return lines;
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--profile", required=True)
    arguments = parser.parse_args()

    def read(driver):
        driver.go(arguments.url)
        for line in driver.script(READ):
            print(line)

    return with_browser(arguments.profile, read)


if __name__ == "__main__":
    sys.exit(main())
