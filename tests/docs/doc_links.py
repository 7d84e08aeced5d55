"""Every relative link in README.md and docs/*.md must name a file or folder that exists.
Links inside code (fenced or indented blocks and `spans`) are text, not links, and are not checked."""
import pathlib
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)|^\s*\[[^\]]+\]:\s*(\S+)", re.M)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose(text):
    """The text without fenced code blocks and inline code spans."""
    text = re.sub(r"^(```|~~~).*?^\1[^\n]*$", "", text, flags=re.M | re.S)
    text = re.sub(r"^(?: {4}|\t).*$", "", text, flags=re.M)
    return re.sub(r"(`+)(?:(?!\1).)+?\1", "", text, flags=re.S)


def broken_links(path):
    for match in LINK.finditer(prose(path.read_text(encoding="utf-8"))):
        target = match.group(1) or match.group(2)
        if SCHEME.match(target) or target.startswith("#"):
            continue
        file_part = target.split("#", 1)[0].split("?", 1)[0]
        if not (path.parent / file_part).exists():
            yield target


def main(root):
    root = pathlib.Path(root)
    pages = [root / "README.md"] + sorted((root / "docs").glob("**/*.md"))
    failures = [f"{page.relative_to(root)}: {target}"
                for page in pages if page.exists() for target in broken_links(page)]
    for failure in failures:
        print("broken link:", failure)
    print(f"{len(pages)} pages checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
