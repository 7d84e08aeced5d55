<?php
$n = 100000;
$counts = [];
for ($k = 0; $k < 16; $k++) { $counts[] = 0; }
$words = ["red", "green", "blue", "grey"];
$tally = [];
for ($k = 0; $k < 4; $k++) { $tally[$words[$k]] = 0; }
for ($i = 0; $i < $n; $i++) {
  $k = $i * 7 % 16;
  $counts[$k] = $counts[$k] + 1;
  $counts[$i % 16] += 2;
  $w = $words[$i % 4];
  $tally[$w] = $tally[$w] + 1;
}
echo $counts[0], " ", $counts[5], " ", $counts[15], " ", $tally["red"], " ", $tally["grey"], "\n";
