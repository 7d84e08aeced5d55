<?php
function blend($a, $x) {
  $y = $x * 0.75 + $a;
  if ($y > 50.0) { $y = $y - 50.0; }
  return $y * 0.5 + $a % 3;
}
$d = 1.5; $n = 0;
for ($i = 0; $i < 300000; $i++) {
  $d = blend($i % 17, $d);
  if ($d > 10) { $n++; }
}
echo $n, " ", (int)($d * 1000), "\n";
