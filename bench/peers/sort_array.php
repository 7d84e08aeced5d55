<?php
function qsort(&$a, $lo, $hi) {
  while ($lo < $hi) {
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
    if ($j - $lo < $hi - $i) {
      qsort($a, $lo, $j);
      $lo = $i;
    } else {
      qsort($a, $i, $hi);
      $hi = $j;
    }
  }
}
$n = 100000;
$a = [];
$x = 1;
for ($k = 0; $k < $n; $k++) {
  $x = ($x * 1229 + 1) % 1048576;
  $a[] = $x;
}
qsort($a, 0, $n - 1);
$ordered = 1;
for ($k = 1; $k < $n; $k++) {
  if ($a[$k - 1] > $a[$k]) $ordered = 0;
}
echo $ordered, " ", $a[0], " ", $a[intdiv($n, 2)], " ", $a[$n - 1], "\n";
