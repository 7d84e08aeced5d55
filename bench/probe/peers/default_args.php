<?php
function mix($a, $b, $c = 3, $d = 4, $e = 5) { return $a + $b * $c + $d - $e; }
$s = 0;
for ($i = 0; $i < 300000; $i++) { $s = $s + mix($i, 2) % 13 + mix($i, 1, 2, 3, $i % 5) % 11; }
echo $s, "\n";
