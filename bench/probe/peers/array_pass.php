<?php
function sumRange(&$a, $lo, $hi) {
  $s = 0;
  for ($i = $lo; $i < $hi; $i++) {
    $s = $s + $a[$i];
  }
  return $s;
}
function shift(&$a, $k) {
  $n = count($a);
  for ($i = 0; $i < $n; $i++) {
    $a[$i] = ($a[$i] + $k) % 10;
  }
}
function rowTotal(&$rows, $r, $k) {
  $row = &$rows[$r];
  if ($r % 4 == $k % 4) shift($row, $k);
  return sumRange($row, 0, count($row));
}
function gridTotal(&$rows, $k) {
  $t = 0;
  $n = count($rows);
  for ($r = 0; $r < $n; $r++) {
    $t = $t + rowTotal($rows, $r, $k);
  }
  return $t;
}
$rows = [];
for ($r = 0; $r < 10; $r++) {
  $row = [];
  for ($c = 0; $c < 8; $c++) $row[] = ($r + $c) % 10;
  $rows[] = $row;
}
$s = 0;
for ($k = 0; $k < 5000; $k++) {
  $s = $s + gridTotal($rows, $k) % 97;
}
echo $s, " ", $rows[3][5], "\n";
