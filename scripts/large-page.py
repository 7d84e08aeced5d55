#!/usr/bin/env python3
"""Writes a Vyrkel page of about the given size in megabytes to stdout: blocks of HTML text,
functions, classes (with parents) and page code that uses them, so that compiling, saving,
loading and running it goes through every kind of node a large real page has.
    scripts/large-page.py MEGABYTES
"""
import sys

BLOCK = """<div class="item" id="item{i}">
<h2>Item {i}</h2>
<p>Text of item {i}: a paragraph of plain HTML that the page writes as it is, long enough
to weigh as much in the page as its code does, with <b>markup</b> &amp; entities.</p>
@{{
function price{i}(var qty, var rate = {r})
  var total = qty * rate + {i} % 13;
  if (total > 100) total = total - 7; else total = total + 3; end
  return total;
end
class Item{i}{parent}
  public var count = {i};
  private var label = "item {i}";
  public function Add(var k)
    var before = count;
    count = before + k;
    return count;
  end
  public function Label()
    return label + " #" + count;
  end
end
var item{i} = new("Item{i}");
item{i}.Add({r});
total = total + price{i}({r}) + item{i}.count;
}}<p>@{{ echo(item{i}.Label(), " ", price{i}(2)); }}</p>
</div>
"""


def main():
    megabytes = float(sys.argv[1])
    limit = int(megabytes * 1024 * 1024)
    out = sys.stdout
    out.write("<html>\n<body>\n@{ var total = 0; }\n")
    written = 0
    i = 0
    while written < limit:
        # Every tenth class derives from the one before it.
        parent = " : Item%d" % (i - 1) if i % 10 == 9 else ""
        block = BLOCK.format(i=i, r=i % 17 + 1, parent=parent)
        out.write(block)
        written += len(block)
        i += 1
    out.write("<p>total @{ echo(total); }</p>\n</body>\n</html>\n")


if __name__ == "__main__":
    main()
