-- The visit log: one row per request a file handler answered, when "logvisit" is 1. The
-- server cuts each text to its column's width; gbk is the server's own text, so Chinese text is kept.
CREATE TABLE tvisit (
  ID BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  IP VARCHAR(64) NOT NULL DEFAULT '',
  Method VARCHAR(16) NOT NULL DEFAULT '',
  Url VARCHAR(2048) NOT NULL DEFAULT '',
  FromUrl VARCHAR(2048) NOT NULL DEFAULT '',
  Agent VARCHAR(512) NOT NULL DEFAULT '',
  VisitTime DATETIME NOT NULL,
  ResponseCode INT NOT NULL DEFAULT 0,
  Description VARCHAR(255) NOT NULL DEFAULT ''
) DEFAULT CHARSET=gbk;
