<?php
$total = 0; $s = ""; $t = "";
for ($i = 0; $i < 200000; $i++) {
  $s = "" . ($i * 13);
  $d = $i % 1000 + 0.25;
  $t = "" . $d;
  $total = $total + strlen($s) + strlen($t);
  if ($i % 8 == 0) $total = $total + strlen("" . (0 - $i)) + strlen("" . ($i % 50 * 0.5));
}
echo $total, " ", $s, " ", $t, "\n";
