-- The six pairing tables: two source tables per side and one mapping table per workspace.
-- Loaded by tools/pg-server.sh as the application role, which therefore owns them.

CREATE TABLE partner_3 (
    kod integer PRIMARY KEY,
    nev varchar(120) NOT NULL
);

CREATE TABLE partner_4 (
    kod integer PRIMARY KEY,
    nev varchar(120) NOT NULL
);

CREATE TABLE partner_kodok (
    partner_kod_3 integer,
    nev_3 varchar(500),
    partner_kod_4 integer,
    nev_4 varchar(500)
);

CREATE TABLE tetel_3 (
    kod integer,
    lang_0000040e text,
    sor2 text
);

CREATE TABLE tetel_4 (
    kod integer,
    lang_0000040e text,
    sor2 text
);

CREATE TABLE tetel_kodok (
    kod_3 integer,
    nev_3 text,
    tipus_3 text,
    kod_4 integer,
    nev_4 text,
    tipus_4 text
);
