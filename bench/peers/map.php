<?php
$keys = 10000;
$m = [];
for ($i = 0; $i < $keys; $i++) { $m["key" . $i] = $i; }
$s = 0;
for ($i = 0; $i < $keys; $i++) { $s = $s + $m["key" . $i]; }
echo count($m), " ", $s, "\n";
