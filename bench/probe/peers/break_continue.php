<?php
$found = 0; $skipped = 0;
for ($i = 0; $i < 100000; $i++) {
  if ($i % 5 == 1) { $skipped++; continue; }
  $j = 0;
  while (true) {
    $j++;
    if ($j > 6) { break; }
    if (($i + $j) % 4 == 0) { continue; }
    $found = $found + $j;
  }
}
echo $found, " ", $skipped, "\n";
