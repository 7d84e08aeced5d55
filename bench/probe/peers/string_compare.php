<?php
$a = "apple"; $b = "banana"; $c = "cherry";
$hits = 0; $less = 0; $w = "";
for ($i = 0; $i < 1000000; $i++) {
  if ($i % 3 == 0) { $w = $a; } else if ($i % 3 == 1) { $w = $b; } else { $w = $c; }
  if ($w == "banana") { $hits++; }
  if (strcmp($w, "blueberry") < 0) { $less++; }
  if ($w != $c) { $hits = $hits + 2; }
}
echo $hits, " ", $less, "\n";
