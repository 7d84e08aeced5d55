<?php
$a = 0; $b = 0; $c = 0;
for ($i = 0; $i < 1000000; $i++) {
  switch ($i % 6) {
    case 0: $a++; break;
    case 1: $b = $b + 2; break;
    case 2: $c = $c + 3; break;
    case 3: $a = $a + $b % 7; break;
    default: $c--;
  }
}
echo $a, " ", $b, " ", $c, "\n";
