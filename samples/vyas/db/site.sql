-- The sample site's tables: its users, with salted password hashes, and the notes its list
-- page shows. A hash is SHA2(CONCAT(salt, password), 256), computed by the database so the
-- password only ever travels as a bound value.
CREATE TABLE users (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(64) NOT NULL UNIQUE,
  salt CHAR(32) NOT NULL,
  hash CHAR(64) NOT NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE notes (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  title VARCHAR(200) NOT NULL,
  author VARCHAR(64) NOT NULL,
  created TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP
) DEFAULT CHARSET=utf8mb4;
