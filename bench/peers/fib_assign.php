<?php
function fib($n) { $r = $n; if ($n >= 2) { $r = fib($n - 1) + fib($n - 2); } return $r; }
echo fib(30), "\n";
