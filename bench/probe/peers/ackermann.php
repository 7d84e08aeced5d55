<?php
function ack($m, $n) {
  if ($m == 0) { return $n + 1; }
  if ($n == 0) { return ack($m - 1, 1); }
  return ack($m - 1, ack($m, $n - 1));
}
$r = 0;
for ($k = 0; $k < 100; $k++) { $r = $r + ack(2, 20); }
echo $r, "\n";
