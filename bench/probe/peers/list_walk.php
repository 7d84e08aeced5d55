<?php
class Cell { public $value = 0; public $next = null; }
function build($n) {
  $head = null;
  for ($k = 0; $k < $n; $k++) { $c = new Cell(); $c->value = $k % 9; $c->next = $head; $head = $c; }
  return $head;
}
function total($cell, $acc) {
  if ($cell == null) { return $acc; }
  return total($cell->next, $acc + $cell->value);
}
$list = build(100);
$s = 0;
for ($i = 0; $i < 3000; $i++) { $s = $s + total($list, $i % 2); }
echo $s, "\n";
