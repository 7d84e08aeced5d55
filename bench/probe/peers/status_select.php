<?php
function reason($code) {
  switch ($code) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 304: return "Not Modified";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default:
      if ($code >= 500) return "Server Error";
  }
  return "Other";
}
$codes = [200, 200, 404, 301, 200, 503, 304, 302, 200, 500];
$total = 0; $misses = 0;
for ($i = 0; $i < 300000; $i++) {
  $code = $codes[$i % 10];
  $total = $total + strlen(reason($code));
  if ($code != 200) $misses++;
}
echo $total, " ", $misses, "\n";
