<?php
$count = 0; $total = 0;
function bump($k) {
  global $count, $total;
  $count = $count + 1;
  if ($k % 4 == 0) { $total = $total + $k % 1000; }
}
for ($i = 0; $i < 300000; $i++) { bump($i); }
echo $count, " ", $total, "\n";
