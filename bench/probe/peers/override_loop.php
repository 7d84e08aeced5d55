<?php
class Shape {
  public $size = 1;
  function Area() { return $this->size * $this->size; }
  function Weight() { return $this->Area() + $this->size; }
}
class Triangle extends Shape {
  function Area() { return intdiv($this->size * $this->size, 2); }
}
class Circle extends Shape {
  function Area() { return $this->size * $this->size * 3; }
}
$shapes = [];
for ($i = 0; $i < 30; $i++) {
  if ($i % 3 == 0) $s = new Shape();
  else if ($i % 3 == 1) $s = new Triangle(); else $s = new Circle();
  $s->size = $i % 7 + 1;
  $shapes[] = $s;
}
$total = 0; $heavy = 0;
for ($r = 0; $r < 10000; $r++) {
  foreach ($shapes as $one) {
    $total = $total + $one->Area() % 11;
  }
  if ($shapes[$r % 30]->Weight() > 20) $heavy++;
}
echo $total, " ", $heavy, "\n";
