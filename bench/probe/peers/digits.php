<?php
$total = 0;
for ($i = 0; $i < 200000; $i++) {
  $n = $i * 7 + 3;
  while ($n > 0) { $total = $total + $n % 10; $n = intdiv($n, 10); }
}
echo $total, "\n";
