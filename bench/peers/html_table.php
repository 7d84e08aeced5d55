<?php
$rows = 1000;
$out = "<table>\n<tr><th>row</th><th>name</th></tr>\n";
for ($i = 0; $i < $rows; $i++) {
  $out .= "<tr><td>" . $i . "</td><td>" . htmlspecialchars("<item&\"" . $i . "\">") . "</td></tr>\n";
}
$out .= "</table>\n";
echo $out;
