<?php
class Thrown extends Exception { public $v; function __construct($v) { $this->v = $v; } }
function inner($v) {
  if ($v % 10 == 0) { throw new Thrown($v); }
  return $v % 7;
}
class Checker {
  public $seen = 0;
  function Check($v) { $this->seen++; return inner($v) + 1; }
}
$c = new Checker();
$s = 0; $caught = 0;
for ($i = 0; $i < 200000; $i++) {
  try { $s = $s + $c->Check($i); }
  catch (Thrown $e) { $caught++; $s = $s + $e->v % 3; }
}
echo $s, " ", $caught, " ", $c->seen, "\n";
