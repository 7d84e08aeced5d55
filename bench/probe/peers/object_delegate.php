<?php
class Ledger {
  private $total = 0; private $entries = 0;
  function Record($amount) { $this->total = $this->total + $amount; $this->entries++; return $this->total; }
  function Entries() { return $this->entries; }
}
class Account {
  private $ledger = null; private $balance = 0;
  function __construct($l) { $this->ledger = $l; }
  function Deposit($amount) { $this->balance = $this->balance + $amount; return $this->ledger->Record($amount); }
  function Balance() { return $this->balance; }
}
$book = new Ledger();
$a = new Account($book);
$b = new Account($book);
$last = 0;
for ($i = 0; $i < 200000; $i++) {
  if ($i % 3 == 0) {
    $last = $b->Deposit($i % 7);
  } else {
    $last = $a->Deposit($i % 5);
  }
}
echo $a->Balance(), " ", $b->Balance(), " ", $book->Entries(), " ", $last, "\n";
