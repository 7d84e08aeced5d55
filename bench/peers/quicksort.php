<?php
function quicksort(&$a, $lo, $hi) {
  $p = $a[intdiv($lo + $hi, 2)];
  $i = $lo;
  $j = $hi;
  while ($i <= $j) {
    while ($a[$i] < $p) $i++;
    while ($a[$j] > $p) $j--;
    if ($i <= $j) {
      $t = $a[$i];
      $a[$i] = $a[$j];
      $a[$j] = $t;
      $i++;
      $j--;
    }
  }
  if ($lo < $j) quicksort($a, $lo, $j);
  if ($i < $hi) quicksort($a, $i, $hi);
}
$count = 10000;
$a = [];
$x = 1;
for ($k = 0; $k < $count; $k++) {
  $x = ($x * 75 + 74) % 65537;
  $a[] = $x;
}
quicksort($a, 0, $count - 1);
$disorder = 0;
for ($k = 1; $k < $count; $k++) { if ($a[$k - 1] > $a[$k]) $disorder++; }
echo $a[0], " ", $a[intdiv($count, 2)], " ", $a[$count - 1], " ", $disorder, "\n";
