<?php
function smallest_divisor($n) {
  $d = 2;
  while ($d * $d <= $n) { if ($n % $d == 0) { return $d; } $d++; }
  return $n;
}
$s = 0;
for ($i = 2; $i < 30000; $i++) { $s = $s + smallest_divisor($i); }
echo $s, "\n";
