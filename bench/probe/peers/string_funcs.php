<?php
$lines = ["  alpha beta  ", "gamma-delta", " epsilon ", "zeta eta theta", "iota"];
$total = 0; $found = 0; $t = "";
for ($i = 0; $i < 100000; $i++) {
  $t = trim($lines[$i % 5]);
  $t = str_replace("a", "A", $t);
  if (strpos($t, "etA") !== false) { $found++; }
  $t = strtoupper($t);
  $at = strpos($t, "T");
  $total = $total + strlen($t) + ($at === false ? -1 : $at);
}
echo $total, " ", $found, " ", $t, " ", strtolower($t), "\n";
