<?php
$s = ""; $total = 0;
for ($i = 0; $i < 100000; $i++) {
  $s = "row" . $i . ":" . ($i % 10);
  if ($i % 2 == 0) { $s = $s . "!"; }
  $total = $total + strlen($s);
}
echo $total, " ", $s, "\n";
