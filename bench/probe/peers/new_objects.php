<?php
class Point {
  public $x = 0; public $y = 0;
  function __construct($a, $b) { $this->x = $a; $this->y = $b; }
}
$total = 0; $p = null;
for ($i = 0; $i < 100000; $i++) {
  $p = new Point($i, $i % 13);
  $total = $total + $p->x % 7 + $p->y;
}
echo $total, "\n";
