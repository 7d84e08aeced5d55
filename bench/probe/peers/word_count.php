<?php
$text = "the cat sat on the mat and the dog sat on the log while a cat ran";
$counts = []; $words = null;
for ($r = 0; $r < 3000; $r++) {
  $words = explode(" ", $text);
  foreach ($words as $w) {
    if (isset($counts[$w])) {
      $counts[$w] = $counts[$w] + 1;
    } else {
      $counts[$w] = 1;
    }
  }
}
echo count($counts), " ", $counts["the"], " ", $counts["cat"], " ", $counts["ran"], "\n";
