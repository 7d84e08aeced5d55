<?php
$text = "the quick brown fox jumps over the lazy dog";
$n = strlen($text); $vowels = 0;
for ($k = 0; $k < 10000; $k++) {
  for ($i = 0; $i < $n; $i = $i + 4) {
    $ch = substr($text, $i, 1);
    if ($ch == "a" || $ch == "e" || $ch == "i" || $ch == "o" || $ch == "u") { $vowels++; }
  }
}
echo $vowels, "\n";
