<?php
$repeats = 100;
$items = [];
for ($i = 0; $i < 1000; $i++) { $items[] = "item " . $i; }
$total = 0;
for ($i = 0; $i < $repeats; $i++) {
  // The engine's layout indents items by three spaces, not four, and ends with a newline.
  $total = $total + strlen(json_encode($items, JSON_PRETTY_PRINT)) - count($items) + 1;
}
echo $total, "\n";
