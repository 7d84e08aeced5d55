<?php
$names = [];
for ($i = 0; $i < 1000; $i++) { $names[] = "customer-" . ($i * 7919 % 1000); }
$seen = [];
for ($i = 0; $i < 1000; $i += 2) { $seen[$names[$i]] = $i; }
$n = 200000;
$found = 0; $sum = 0; $key = "";
for ($i = 0; $i < $n; $i++) {
  $key = $names[$i % 1000];
  if (array_key_exists($key, $seen)) {
    $found++;
    $sum = $sum + $seen[$key];
  }
}
echo $found, " ", $sum, " ", count($seen), "\n";
