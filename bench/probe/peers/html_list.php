<?php
class Product { public $name = ""; public $price = 0; public $stock = 0; }
$items = [];
for ($i = 0; $i < 20; $i++) {
  $p = new Product();
  $p->name = "item" . $i;
  $p->price = $i * 3 + 1;
  $p->stock = $i % 4;
  $items[] = $p;
}
$total = 0; $out = "";
for ($r = 0; $r < 5000; $r++) {
  $out = "<ul>";
  foreach ($items as $item) {
    if ($item->stock > 0) {
      $out .= "<li>" . $item->name . ": " . $item->price . "</li>";
    } else {
      $out .= "<li class=\"out\">" . $item->name . "</li>";
    }
  }
  $out .= "</ul>";
  $total = $total + strlen($out);
}
echo $total, " ", substr($out, 0, 48), "\n";
