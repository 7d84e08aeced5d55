-- The business table of an application's own database ("bustable" of its "vd" body): each
-- customer code names the database of that customer. Pages pick one with "__cc__".
CREATE TABLE business (
  CustomCode VARCHAR(64) NOT NULL PRIMARY KEY,
  DBServer VARCHAR(255) NOT NULL,
  `Database` VARCHAR(64) NOT NULL,
  DBUser VARCHAR(64) NOT NULL,
  DBPassword VARCHAR(128) NOT NULL
);
