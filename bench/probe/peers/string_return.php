<?php
function label($n) {
  if ($n % 2 == 0) { return "even"; }
  if ($n % 3 == 0) { return "three"; }
  return "odd";
}
$e = 0; $t = 0; $w = "";
for ($i = 0; $i < 300000; $i++) {
  $w = label($i);
  if ($w == "even") { $e++; } else if ($w == "three") { $t++; }
}
echo $e, " ", $t, " ", $w, "\n";
