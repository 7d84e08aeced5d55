<?php
$names = ["red", "green", "blue", "cyan", "black"];
$r = 0; $g = 0; $b = 0; $other = 0; $w = "";
for ($i = 0; $i < 300000; $i++) {
  $w = $names[$i % 5];
  switch ($w) {
    case "red": $r++; break;
    case "green": $g = $g + 2; break;
    case "blue": $b = $b + 3; break;
    default: $other++;
  }
}
echo $r, " ", $g, " ", $b, " ", $other, "\n";
