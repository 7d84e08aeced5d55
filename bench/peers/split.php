<?php
$text = "";
for ($i = 0; $i < 100000; $i++) { $text .= "piece" . $i . ","; }
$pieces = explode(",", $text);
echo count($pieces), "\n";
