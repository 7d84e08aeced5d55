<?php
function parse($text) {
  $m = [];
  $n = strlen($text);
  $start = 0;
  while ($start < $n) {
    $amp = strpos($text, "&", $start);
    if ($amp === false) $amp = $n;
    $eq = strpos($text, "=", $start);
    if ($eq === false || $eq > $amp) {
      $m[substr($text, $start, $amp - $start)] = "";
    } else {
      $m[substr($text, $start, $eq - $start)] = substr($text, $eq + 1, $amp - $eq - 1);
    }
    $start = $amp + 1;
  }
  return $m;
}
$queries = ["id=42&name=widget&color=blue&page=7", "page=3&sort=price&flag&name=bolt", "name=nut&id=9&size=large&page=12&q=x"];
$total = 0; $pages = 0; $q = null;
for ($k = 0; $k < 20000; $k++) {
  $q = parse($queries[$k % 3]);
  $total = $total + count($q) + strlen($q["name"]);
  $pages = $pages + (int)$q["page"];
}
echo $total, " ", $pages, " ", count($q), "\n";
