#!/usr/bin/env python3
"""Writes a Vyrkel page of about the given size in megabytes to stdout: blocks of HTML text,
functions, classes (with parents) and page code that uses them, so that compiling, saving,
loading and running it goes through every kind of node a large real page has; or, with
--chain, a page of the same size made of long chains of one operator.
    scripts/large-page.py MEGABYTES
    scripts/large-page.py MEGABYTES --chain OPERATOR TERMS     (OPERATOR: or, and, text, int)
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


# Each chain stands in a function as a condition and as a value. Its terms never fold
# into constants, and the calls with the count of terms run every term ("||" and "&&" decide only at the
# last), the others stop part of the way.
CHAIN = """@{{
function chain{i}(var n)
  var hits = 0;
  if ({chain}) hits = hits + 1; end
  var value = {chain};
  echo(hits, value, " ");
  return hits;
end
total = total + chain{i}({terms}) + chain{i}({stop});
}}
"""


def chain_terms(operator, terms):
    if operator == "or":
        return " || ".join("n == %d" % k for k in range(terms))
    if operator == "and":
        return " && ".join("n <> %d" % k for k in range(terms))
    if operator == "text":
        return '"t"' + "".join(" + n" if k % 2 == 0 else ' + ","' for k in range(terms - 1))
    if operator == "int":
        return "n" + "".join(" %s %d" % ("+-"[k % 2], k % 90 + 1) for k in range(terms - 1))
    raise SystemExit("large-page.py: no chain operator %s (or, and, text, int)" % operator)


def write_chains(out, limit, operator, terms):
    chain = chain_terms(operator, terms)
    out.write("@{ var total = 0; }\n")
    written = 0
    i = 0
    while written < limit:
        block = CHAIN.format(i=i, chain=chain, terms=terms, stop=i % terms)
        out.write(block)
        written += len(block)
        i += 1
    out.write("@{ echo(total); }\n")


def main():
    megabytes = float(sys.argv[1])
    limit = int(megabytes * 1024 * 1024)
    out = sys.stdout
    if len(sys.argv) == 5 and sys.argv[2] == "--chain":
        write_chains(out, limit, sys.argv[3], int(sys.argv[4]))
        return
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
