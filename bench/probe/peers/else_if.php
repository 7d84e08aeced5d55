<?php
function grade($n) {
  if ($n >= 90) { return 4; }
  else if ($n >= 80) { return 3; }
  else if ($n >= 65) { return 2; }
  else if ($n >= 50) { return 1; }
  return 0;
}
$sum = 0;
for ($i = 0; $i < 300000; $i++) { $sum = $sum + grade($i % 101); }
echo $sum, "\n";
