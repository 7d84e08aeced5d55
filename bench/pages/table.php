<?php
$rows = 100;
?><!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>VYAS script page</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<h1>A script page</h1>
<table>
<tr><th>row</th><th>square</th></tr>
<?php for ($i = 0; $i < $rows; $i++) { ?><tr><td><?php echo $i; ?></td><td><?php echo $i * $i; ?></td></tr>
<?php } ?></table>
</body>
</html>
