<?php
class Counter { public $n = 0; function Add($k) { $t = $this->n + $k; $this->n = $t; return $this->n; } }
$c = new Counter();
for ($i = 0; $i < 1000000; $i++) { $c->Add(1); }
echo $c->n, "\n";
