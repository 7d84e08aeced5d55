"""The code blocks of a guide that tests run as written. A fenced block names itself after its
language: ```sh install-node or ```vyrun negative-values. Readers see a plain block.

  guide_block.py GUIDE NAME [--language]
      prints the block named NAME, or with --language the language its tag names (sh, ini,
      ...); an error when there is none, or two
"""
import pathlib
import re
import sys

# A block inside a list item is indented with it.
FENCE = re.compile(r"^([ \t]*)```(\w+)[ \t]+([\w-]+)[^\n]*\n(.*?)^\1```[ \t]*$", re.M | re.S)


def named_blocks(path):
    """(language, name, text) of each named block, in the guide's order, without its indent."""
    text = pathlib.Path(path).read_text(encoding="utf-8")
    blocks = []
    for m in FENCE.finditer(text):
        indent = len(m.group(1))
        lines = m.group(4).splitlines(keepends=True)
        blocks.append((m.group(2), m.group(3), "".join(line[indent:] for line in lines)))
    return blocks


def main(guide, name, what="--text"):
    found = [(language, text) for language, block, text in named_blocks(guide) if block == name]
    if len(found) != 1:
        print(f"{guide}: {len(found)} blocks named {name}", file=sys.stderr)
        return 1
    language, text = found[0]
    sys.stdout.write(language + "\n" if what == "--language" else text)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
