<?php
function before($a, $b) {
  if (strlen($a) != strlen($b)) return strlen($a) < strlen($b);
  return strcmp($a, $b) < 0;
}
function sortWords(&$words) {
  $n = count($words);
  for ($i = 1; $i < $n; $i++) {
    $w = $words[$i];
    $j = $i - 1;
    while ($j >= 0 && before($w, $words[$j])) {
      $words[$j + 1] = $words[$j];
      $j--;
    }
    $words[$j + 1] = $w;
  }
}
$parts = ["ka", "lo", "mi", "nu", "pe", "ra", "so", "ti", "vu", "x"];
$words = null; $checks = 0;
for ($r = 0; $r < 300; $r++) {
  $words = [];
  for ($k = 0; $k < 30; $k++) {
    $words[] = $parts[($k * 7 + $r) % 10] . $parts[($k * 3 + $r * 5) % 10];
  }
  sortWords($words);
  $checks = $checks + strlen($words[0]) + strlen($words[29]);
}
echo $checks, " ", $words[0], " ", $words[15], " ", $words[29], "\n";
