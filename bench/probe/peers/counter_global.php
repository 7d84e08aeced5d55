<?php
class Counter {
  public $hits = 0; public $misses = 0;
  function Hit($n) { $this->hits = $this->hits + $n; }
}
$stats = new Counter();
function record($v) {
  global $stats;
  if ($v % 3 == 0) {
    $stats->misses++;
  } else {
    $stats->Hit($v % 4);
  }
}
function score() {
  global $stats;
  return $stats->hits - $stats->misses;
}
$s = 0;
for ($i = 0; $i < 300000; $i++) {
  record($i);
  if ($i % 100 == 0) $s = $s + score() % 1000;
}
echo $s, " ", $stats->hits, " ", $stats->misses, "\n";
