<?php
$m = [];
for ($i = 0; $i < 200; $i++) { $m["k" . $i] = $i % 13; }
$s = 0; $hits = 0;
for ($k = 0; $k < 300; $k++) {
  foreach ($m as $v) {
    $s = $s + $v;
    if ($v == $k % 13) { $hits++; }
  }
  if (array_key_exists("k" . $k, $m)) { $hits = $hits + 2; }
}
echo $s, " ", $hits, " ", count($m), "\n";
