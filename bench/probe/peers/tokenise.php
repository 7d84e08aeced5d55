<?php
function tokens($s) {
  $n = strlen($s);
  $i = 0; $words = 0; $value = 0; $marks = 0;
  while ($i < $n) {
    $ch = substr($s, $i, 1);
    if ($ch >= "0" && $ch <= "9") {
      $v = 0;
      while ($i < $n && $ch >= "0" && $ch <= "9") {
        $v = $v * 10 + (int)$ch;
        $i++;
        if ($i < $n) $ch = substr($s, $i, 1);
      }
      $value = $value + $v;
    } else if ($ch >= "a" && $ch <= "z") {
      while ($i < $n && (($ch >= "a" && $ch <= "z") || ($ch >= "0" && $ch <= "9"))) {
        $i++;
        if ($i < $n) $ch = substr($s, $i, 1);
      }
      $words++;
    } else {
      if ($ch != " ") $marks++;
      $i++;
    }
  }
  return $words * 10000 + $marks * 100 + $value % 100;
}
$lines = ["let x1 = 42 + y * 7 - (z2 / 3);", "if (count > 100) total = total + 15;", "x = 8 * (y2 + 64) / 12;"];
$s = 0;
for ($k = 0; $k < 3000; $k++) {
  $s = $s + tokens($lines[$k % 3]) % 9973;
}
echo $s, "\n";
