<?php
$rows = [];
for ($r = 0; $r < 100; $r++) {
  $row = [];
  for ($c = 0; $c < 50; $c++) { $row[] = $r * $c % 17; }
  $rows[] = $row;
}
$s = 0;
for ($k = 0; $k < 200; $k++) {
  for ($r = 0; $r < 100; $r++) { $s = $s + $rows[$r][$k % 50]; }
}
echo $s, "\n";
