<?php
$s = 0;
$a = 7;
for ($i = 0; $i < 10000000; $i++) { if ($a > 0) { $s = $s + $i % $a; } }
echo $s, "\n";
