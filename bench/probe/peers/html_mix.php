<?php
$total = 0;
?><ul>
<?php for ($i = 0; $i < 20000; $i++) { $total = $total + $i % 9; ?><li class="row">item <?php echo $i; ?> of <b><?php echo $total; ?></b></li>
<?php } ?></ul>
