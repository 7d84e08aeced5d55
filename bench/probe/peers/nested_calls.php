<?php
function add($a, $b) { return $a + $b; }
function mul($a, $b) { return $a * $b; }
function low($a) { return $a % 1000; }
$s = 0;
for ($i = 0; $i < 200000; $i++) { $s = low(add($s, mul(low($i), add($i % 3, 1)))); }
echo $s, "\n";
