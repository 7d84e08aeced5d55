<?php
function fib($n) { if ($n < 2) { return $n; } $r = fib($n - 1) + fib($n - 2); return $r; }
echo fib(30), "\n";
