<?php
class Node {
  public $next = null; public $weight = 1;
  function __construct($w) { $this->weight = $w; }
}
class Item extends Node {
  public $price = 0; private $tag = "item";
  function __construct($w) { parent::__construct($w); $this->price = $w * 3 % 17; }
  function Total() { return $this->price + $this->weight; }
}
class Special extends Item {
  public $bonus = 2;
}
$kept = [];
$head = null;
$total = 0;
$o = null;
for ($i = 0; $i < 100000; $i++) {
  if ($i % 3 == 0) {
    $o = new Special($i % 11);
    $total = $total + $o->bonus;
  } else {
    $o = new Item($i % 7);
  }
  $o->next = $head;
  $head = $o;
  if ($i % 50 == 49) $head = null;
  if ($i % 10 == 0) $kept[] = $o;
  $total = $total + $o->Total();
}
echo $total, " ", $kept[3]->price, "\n";
