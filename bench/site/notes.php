<?php
// The sample site's list page (samples/vyas/site/notes.vyh) in PHP, for scripts/bench-site.sh:
// the same query on a new connection per request, the same markup.
// The engine's HtmlEncode: the same replacements, in the same order.
function html_encode($text) {
  return str_replace(['&', '"', '<', '>', ' ', "\n", "\t"],
                     ['&amp;', '&quot;', '&lt;', '&gt;', '&nbsp;', '<br>', '&nbsp;&nbsp;&nbsp;&nbsp;'], $text);
}
$user = '';
if (isset($_COOKIE[session_name()])) {
  session_start();
  $user = $_SESSION['user'] ?? '';
}
$db = new mysqli(getenv('SITE_DB_HOST'), getenv('SITE_DB_USER'), getenv('SITE_DB_PASSWORD'),
                 getenv('SITE_DB_NAME'), (int)getenv('SITE_DB_PORT'));
$db->set_charset('utf8mb4');
$query = $db->prepare('select id, title, author from notes order by id desc limit 20');
$query->execute();
$notes = $query->get_result();
?><!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>VYAS notes</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<nav><a href="notes.vyh">Notes</a><?php
if ($user == '') { ?><a href="login.vyh">Log in</a><?php
} else { ?><a href="add.vyh">Add a note</a><a href="logout.vyh">Log out</a> <span id="user"><?php echo html_encode($user); ?></span><?php
} ?></nav>

<h1>Notes</h1>
<table id="notes">
<tr><th>#</th><th>title</th><th>author</th></tr>
<?php while ($note = $notes->fetch_assoc()) { ?><tr><td><?php echo $note['id']; ?></td><td><?php echo html_encode($note['title']); ?></td><td><?php echo html_encode($note['author']); ?></td></tr>
<?php } ?></table>
</body>
</html>
