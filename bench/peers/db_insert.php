<?php
// The same work as db_insert.vyh; the settings come from the environment.
mysqli_report(MYSQLI_REPORT_ERROR | MYSQLI_REPORT_STRICT);
$c = new mysqli(getenv('VYDB_TEST_HOST'), getenv('VYDB_TEST_USER'), getenv('VYDB_TEST_PASSWORD'),
                getenv('VYDB_TEST_DATABASE'), (int)getenv('VYDB_TEST_PORT'));
$c->set_charset('gbk');
$c->query('DROP TABLE IF EXISTS bench_rows');
$c->query('CREATE TABLE bench_rows (id INT PRIMARY KEY AUTO_INCREMENT, name VARCHAR(40), qty INT, price DOUBLE)');
$c->begin_transaction();
// Prepared once per row, as a Vyrkel statement is prepared once per execution with parameters.
for ($i = 0; $i < 10000; $i++) {
  $s = $c->prepare('INSERT INTO bench_rows (name, qty, price) VALUES (?, ?, ?)');
  $name = 'item ' . $i;
  $price = $i * 0.5;
  $s->bind_param('sid', $name, $i, $price);
  $s->execute();
  $s->close();
}
$c->commit();
$s = $c->prepare('SELECT id, name, qty, price FROM bench_rows WHERE qty >= ?');
$zero = 0;
$s->bind_param('i', $zero);
$s->execute();
$s->bind_result($id, $name, $qty, $price);
$rows = 0;
while ($s->fetch()) $rows++;
echo $rows, "\n";
