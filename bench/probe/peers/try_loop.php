<?php
class Thrown extends Exception { public $v; function __construct($v) { $this->v = $v; } }
function check($v) {
  if ($v % 10 == 0) { throw new Thrown($v); }
  return $v % 7;
}
$s = 0; $caught = 0;
for ($i = 0; $i < 200000; $i++) {
  try { $s = $s + check($i); }
  catch (Thrown $e) { $caught++; $s = $s + $e->v % 3; }
}
echo $s, " ", $caught, "\n";
