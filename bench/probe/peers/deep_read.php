<?php
$scale = 3; $limit = 7;
function down($n) {
  global $scale, $limit;
  if ($n == 0) { return 0; }
  return down($n - 1) + $n * $scale % $limit;
}
$s = 0;
for ($k = 0; $k < 1000; $k++) { $s = $s + down(200); }
echo $s, "\n";
