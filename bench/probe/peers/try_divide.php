<?php
function share($total, $parts) {
  try {
    return intdiv($total, $parts);
  } catch (DivisionByZeroError $e) {
    return -1;
  }
}
$s = 0; $failed = 0;
for ($i = 0; $i < 200000; $i++) {
  $q = share($i % 1000, $i % 5);
  if ($q < 0) $failed++; else $s = $s + $q;
}
echo $s, " ", $failed, "\n";
