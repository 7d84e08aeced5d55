<?php
class Tally { public $total = 0; public $count = 0; public $last = 0; }
$t = new Tally(); $u = new Tally();
for ($i = 0; $i < 300000; $i++) {
  $t->total = $t->total + $i % 7;
  $t->count++;
  if ($t->last < $u->last + 3) { $u->last = $u->last + 1; }
  $t->last = $i % 11;
}
echo $t->total, " ", $t->count, " ", $t->last, " ", $u->last, "\n";
