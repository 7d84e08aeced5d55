<?php
class Meter {
  private $sum = 0; private $peak = 0;
  function Add($v) { $this->sum = $this->sum + $v; $this->Track($v); }
  private function Track($v) { if ($v > $this->peak) { $this->peak = $v; } }
  function Report() { return $this->Total() + $this->peak; }
  private function Total() { return $this->sum; }
}
$m = new Meter();
for ($i = 0; $i < 200000; $i++) { $m->Add($i % 101); }
echo $m->Report(), "\n";
