<?php
class Node { public $value = 0; public $left = null; public $right = null; }
function build($lo, $hi) {
  if ($lo > $hi) { return null; }
  $mid = intdiv($lo + $hi, 2);
  $n = new Node();
  $n->value = $mid;
  $n->left = build($lo, $mid - 1);
  $n->right = build($mid + 1, $hi);
  return $n;
}
function show($n) {
  if ($n == null) { return "."; }
  return "(" . show($n->left) . $n->value . show($n->right) . ")";
}
$root = build(1, 31);
$total = 0; $t = "";
for ($k = 0; $k < 2000; $k++) {
  $t = show($root);
  $total = $total + strlen($t);
}
echo $total, " ", substr($t, 0, 24), "\n";
