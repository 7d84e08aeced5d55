<?php
class Pair { public $low = 0; public $high = 0; }
function squares($n, $base) {
  $a = [];
  for ($i = 0; $i < $n; $i++) { $a[] = ($base + $i) * ($base + $i) % 97; }
  return $a;
}
function bounds($a) {
  $p = new Pair();
  $p->low = $a[0]; $p->high = $a[0];
  foreach ($a as $v) {
    if ($v < $p->low) { $p->low = $v; }
    if ($v > $p->high) { $p->high = $v; }
  }
  return $p;
}
$s = 0;
for ($k = 0; $k < 30000; $k++) {
  $a = squares(8, $k % 50);
  $p = bounds($a);
  $s = $s + $p->high - $p->low + count($a);
}
echo $s, "\n";
