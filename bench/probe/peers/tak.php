<?php
$calls = 0;
function tak($x, $y, $z) {
  global $calls;
  $calls++;
  if ($y >= $x) { return $z; }
  return tak(tak($x - 1, $y, $z), tak($y - 1, $z, $x), tak($z - 1, $x, $y));
}
$r = 0;
for ($k = 0; $k < 100; $k++) { $r = $r + tak(10, 6, 2); }
echo $r, " ", $calls, "\n";
