<?php
$factor = 3; $offset = 11; $limit = 1000;
function scale($v) { global $factor, $offset; return clip($v * $factor + $offset); }
function clip($v) { global $limit; if ($v > $limit) { return $v % $limit; } return $v; }
$s = 0;
for ($i = 0; $i < 300000; $i++) { $s = $s + scale($i % 500); }
echo $s, "\n";
