<?php
$pieces = 10000;
$text = "";
for ($i = 0; $i < $pieces; $i++) { $text .= "p" . $i . ","; }
$parts = explode(",", $text);
echo count($parts), " ", $parts[$pieces - 1], "\n";
