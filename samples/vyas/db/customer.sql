-- A customer database: the same tables in each, one database per customer.
CREATE TABLE customer_info (
  Name VARCHAR(128) NOT NULL
);
