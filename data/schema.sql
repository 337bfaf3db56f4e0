-- The database of Тривеста: learners' accounts, the question bank, the test in progress,
-- the trainer's commands, and the verifier of the database password.
-- Login and command compare under NOCASE, which the program replaces on every connection
-- with a Unicode-aware collation; so no index or UNIQUE constraint may use them.

CREATE TABLE meta (
    key TEXT PRIMARY KEY,
    value TEXT
) STRICT;

CREATE TABLE accounts (
    ID INTEGER PRIMARY KEY,
    Name TEXT CHECK (length(Name) <= 100),
    Surname TEXT CHECK (length(Surname) <= 100),
    "Group" TEXT CHECK (length("Group") <= 100),
    Login TEXT COLLATE NOCASE CHECK (length(Login) <= 100),
    Password TEXT CHECK (length(Password) <= 255),
    progress INTEGER NOT NULL DEFAULT 0,
    g1 INTEGER,
    g2 INTEGER,
    g3 INTEGER,
    g4 INTEGER,
    g5 INTEGER,
    g6 INTEGER,
    g7 INTEGER,
    g8 INTEGER,
    exam INTEGER,
    commands_record INTEGER
) STRICT;

CREATE TABLE test (
    id_test INTEGER PRIMARY KEY,
    vopros_test TEXT CHECK (length(vopros_test) <= 2000),
    a TEXT CHECK (length(a) <= 2000),
    b TEXT CHECK (length(b) <= 2000),
    c TEXT CHECK (length(c) <= 2000),
    d TEXT CHECK (length(d) <= 2000),
    e TEXT CHECK (length(e) <= 2000),
    pravilno TEXT CHECK (length(pravilno) <= 5),
    glava INTEGER,
    page INTEGER
) STRICT;

CREATE TABLE temp_test (
    nomervopros INTEGER,
    vopros_test TEXT CHECK (length(vopros_test) <= 2000),
    a TEXT CHECK (length(a) <= 2000),
    b TEXT CHECK (length(b) <= 2000),
    c TEXT CHECK (length(c) <= 2000),
    d TEXT CHECK (length(d) <= 2000),
    e TEXT CHECK (length(e) <= 2000),
    pravilno TEXT CHECK (length(pravilno) <= 5),
    vashotvet TEXT CHECK (length(vashotvet) <= 5)
) STRICT;

CREATE TABLE commands (
    id INTEGER PRIMARY KEY,
    command TEXT COLLATE NOCASE CHECK (length(command) <= 200),
    discription TEXT CHECK (length(discription) <= 1000),
    accept TEXT CHECK (length(accept) <= 1000)
) STRICT;
