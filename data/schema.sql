-- The database of Тривеста: learners' accounts, the question bank, the trainer's commands,
-- the learning record (attempts, their answers, trainer games), and in meta the schema
-- version, the verifier of the database password and the administrator password's hash.
-- Login and command compare under NOCASE, which the program replaces on every connection
-- with a Unicode-aware collation; so no index or UNIQUE constraint may use them. Uniqueness
-- of logins lives on login_key instead: the program's case fold of Login, binary collation.
-- Text limits count the whole value: length() stops at a NUL, so a NUL is refused apart.
-- The test in progress (temp_test) is not here: each connection makes it as a temporary
-- table of its own.

CREATE TABLE meta (
    key TEXT PRIMARY KEY,
    value TEXT
) STRICT;

INSERT INTO meta (key, value) VALUES ('schema_version', '6');

CREATE TABLE accounts (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT CHECK (length(Name) <= 100) CHECK (instr(CAST(Name AS BLOB), x'00') = 0),
    Surname TEXT CHECK (length(Surname) <= 100) CHECK (instr(CAST(Surname AS BLOB), x'00') = 0),
    "Group" TEXT CHECK (length("Group") <= 100) CHECK (instr(CAST("Group" AS BLOB), x'00') = 0),
    Login TEXT COLLATE NOCASE CHECK (length(Login) <= 100) CHECK (instr(CAST(Login AS BLOB), x'00') = 0),
    Password TEXT CHECK (length(Password) <= 255) CHECK (instr(CAST(Password AS BLOB), x'00') = 0),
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
    commands_record INTEGER,
    login_key TEXT
) STRICT;

CREATE UNIQUE INDEX accounts_login_key ON accounts (login_key);

-- The question bank. page is the textbook page that teaches a question, anchor the id of
-- the element on it that the review links to, '' for the top of the page.
CREATE TABLE test (
    id_test INTEGER PRIMARY KEY AUTOINCREMENT,
    vopros_test TEXT CHECK (length(vopros_test) <= 2000) CHECK (instr(CAST(vopros_test AS BLOB), x'00') = 0),
    a TEXT CHECK (length(a) <= 2000) CHECK (instr(CAST(a AS BLOB), x'00') = 0),
    b TEXT CHECK (length(b) <= 2000) CHECK (instr(CAST(b AS BLOB), x'00') = 0),
    c TEXT CHECK (length(c) <= 2000) CHECK (instr(CAST(c AS BLOB), x'00') = 0),
    d TEXT CHECK (length(d) <= 2000) CHECK (instr(CAST(d AS BLOB), x'00') = 0),
    e TEXT CHECK (length(e) <= 2000) CHECK (instr(CAST(e AS BLOB), x'00') = 0),
    pravilno TEXT CHECK (length(pravilno) <= 5) CHECK (instr(CAST(pravilno AS BLOB), x'00') = 0),
    glava INTEGER,
    page INTEGER,
    anchor TEXT NOT NULL DEFAULT '' CHECK (length(anchor) <= 100) CHECK (instr(CAST(anchor AS BLOB), x'00') = 0)
) STRICT;

CREATE TABLE commands (
    id INTEGER PRIMARY KEY,
    command TEXT COLLATE NOCASE CHECK (length(command) <= 200) CHECK (instr(CAST(command AS BLOB), x'00') = 0),
    discription TEXT CHECK (length(discription) <= 1000) CHECK (instr(CAST(discription AS BLOB), x'00') = 0),
    accept TEXT CHECK (length(accept) <= 1000) CHECK (instr(CAST(accept AS BLOB), x'00') = 0)
) STRICT;

-- One finished test of one learner: test 1-8 a chapter test, 9 the exam; times in UTC,
-- ISO 8601; mark is the stored mark, NULL when the attempt failed. No AUTOINCREMENT:
-- its sequence would be one more page for every graded test to write, and an id given
-- again after the newest attempt went with its learner refers to nothing else.
CREATE TABLE attempts (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts (ID) ON DELETE CASCADE,
    test INTEGER NOT NULL CHECK (test BETWEEN 1 AND 9),
    started_at TEXT CHECK (length(started_at) <= 40) CHECK (instr(CAST(started_at AS BLOB), x'00') = 0),
    finished_at TEXT CHECK (length(finished_at) <= 40) CHECK (instr(CAST(finished_at AS BLOB), x'00') = 0),
    right_count INTEGER NOT NULL,
    total INTEGER NOT NULL,
    mark INTEGER
) STRICT;

CREATE INDEX attempts_account ON attempts (account_id, finished_at);

-- Each question of an attempt as it was shown, so that a question deleted from the bank
-- later still shows in the review. No index on question_id: the statistics read
-- answer_counts, and every index is more pages to write when a test is graded.
CREATE TABLE attempt_answers (
    attempt_id INTEGER NOT NULL REFERENCES attempts (id) ON DELETE CASCADE,
    position INTEGER NOT NULL CHECK (position BETWEEN 1 AND 40),
    question_id INTEGER,
    vopros_test TEXT CHECK (length(vopros_test) <= 2000) CHECK (instr(CAST(vopros_test AS BLOB), x'00') = 0),
    a TEXT CHECK (length(a) <= 2000) CHECK (instr(CAST(a AS BLOB), x'00') = 0),
    b TEXT CHECK (length(b) <= 2000) CHECK (instr(CAST(b AS BLOB), x'00') = 0),
    c TEXT CHECK (length(c) <= 2000) CHECK (instr(CAST(c AS BLOB), x'00') = 0),
    d TEXT CHECK (length(d) <= 2000) CHECK (instr(CAST(d AS BLOB), x'00') = 0),
    e TEXT CHECK (length(e) <= 2000) CHECK (instr(CAST(e AS BLOB), x'00') = 0),
    chosen TEXT CHECK (length(chosen) <= 5) CHECK (instr(CAST(chosen AS BLOB), x'00') = 0),
    correct TEXT CHECK (length(correct) <= 5) CHECK (instr(CAST(correct AS BLOB), x'00') = 0),
    PRIMARY KEY (attempt_id, position)
) STRICT;

-- How often each question was answered with each letter, so that the statistics read a
-- few rows per question instead of every answer; chosen and correct are '' where the
-- answer has none. rc_sum and rc_squares add up the right counts of those answers'
-- attempts and their squares: with n they give the question's discrimination. Grading
-- only adds answers: those of attempts newer than meta's answers_counted_through are
-- counted later, in batches and when the statistics are read (AnswerCounts), so that a
-- graded test writes no count pages. The triggers keep the counted part right when a
-- counted answer is added, changed or deleted, or its attempt's right count changes.
-- Without a rowid the counts are one b-tree instead of a table and its key's index.
CREATE TABLE answer_counts (
    question_id INTEGER NOT NULL,
    chosen TEXT NOT NULL,
    correct TEXT NOT NULL,
    n INTEGER NOT NULL,
    rc_sum INTEGER NOT NULL,
    rc_squares INTEGER NOT NULL,
    PRIMARY KEY (question_id, chosen, correct)
) STRICT, WITHOUT ROWID;

INSERT INTO meta (key, value) VALUES ('answers_counted_through', '0');

CREATE TRIGGER answer_counted AFTER INSERT ON attempt_answers
WHEN NEW.question_id IS NOT NULL AND NEW.attempt_id <= (SELECT CAST(value AS INTEGER) FROM
    meta WHERE key = 'answers_counted_through')
BEGIN
    INSERT INTO answer_counts (question_id, chosen, correct, n, rc_sum, rc_squares)
    SELECT NEW.question_id, coalesce(NEW.chosen, ''), coalesce(NEW.correct, ''), 1, rc, rc * rc
    FROM (SELECT coalesce((SELECT right_count FROM attempts WHERE id = NEW.attempt_id), 0)
          AS rc) WHERE true
    ON CONFLICT (question_id, chosen, correct) DO UPDATE SET n = n + 1,
        rc_sum = rc_sum + excluded.rc_sum, rc_squares = rc_squares + excluded.rc_squares;
END;

-- The attempt is still there when its answers go (see attempt_uncounted), so the right
-- count they were counted with is known.
CREATE TRIGGER answer_uncounted AFTER DELETE ON attempt_answers
WHEN OLD.question_id IS NOT NULL AND OLD.attempt_id <= (SELECT CAST(value AS INTEGER) FROM
    meta WHERE key = 'answers_counted_through')
BEGIN
    UPDATE answer_counts SET n = n - 1,
        rc_sum = rc_sum - coalesce((SELECT right_count FROM attempts WHERE id = OLD.attempt_id), 0),
        rc_squares = rc_squares - coalesce((SELECT right_count * right_count FROM attempts
                                            WHERE id = OLD.attempt_id), 0)
    WHERE question_id = OLD.question_id AND chosen = coalesce(OLD.chosen, '')
      AND correct = coalesce(OLD.correct, '');
    DELETE FROM answer_counts
    WHERE question_id = OLD.question_id AND chosen = coalesce(OLD.chosen, '')
      AND correct = coalesce(OLD.correct, '') AND n <= 0;
END;

CREATE TRIGGER answer_recounted
AFTER UPDATE OF attempt_id, question_id, chosen, correct ON attempt_answers
BEGIN
    UPDATE answer_counts SET n = n - 1,
        rc_sum = rc_sum - coalesce((SELECT right_count FROM attempts WHERE id = OLD.attempt_id), 0),
        rc_squares = rc_squares - coalesce((SELECT right_count * right_count FROM attempts
                                            WHERE id = OLD.attempt_id), 0)
    WHERE OLD.question_id IS NOT NULL AND OLD.attempt_id <= (SELECT CAST(value AS INTEGER)
          FROM meta WHERE key = 'answers_counted_through')
      AND question_id = OLD.question_id AND chosen = coalesce(OLD.chosen, '')
      AND correct = coalesce(OLD.correct, '');
    DELETE FROM answer_counts
    WHERE question_id = OLD.question_id AND chosen = coalesce(OLD.chosen, '')
      AND correct = coalesce(OLD.correct, '') AND n <= 0;
    INSERT INTO answer_counts (question_id, chosen, correct, n, rc_sum, rc_squares)
    SELECT NEW.question_id, coalesce(NEW.chosen, ''), coalesce(NEW.correct, ''), 1, rc, rc * rc
    FROM (SELECT coalesce((SELECT right_count FROM attempts WHERE id = NEW.attempt_id), 0)
          AS rc)
    WHERE NEW.question_id IS NOT NULL AND NEW.attempt_id <= (SELECT CAST(value AS INTEGER)
          FROM meta WHERE key = 'answers_counted_through')
    ON CONFLICT (question_id, chosen, correct) DO UPDATE SET n = n + 1,
        rc_sum = rc_sum + excluded.rc_sum, rc_squares = rc_squares + excluded.rc_squares;
END;

-- A counted attempt's answers go before it does (its learner deleted), while its right
-- count can still be read.
CREATE TRIGGER attempt_uncounted BEFORE DELETE ON attempts
WHEN OLD.id <= (SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'answers_counted_through')
BEGIN
    DELETE FROM attempt_answers WHERE attempt_id = OLD.id;
END;

-- A regraded attempt: its counted answers now count with its new right count.
CREATE TRIGGER attempt_recounted AFTER UPDATE OF right_count ON attempts
WHEN NEW.right_count IS NOT OLD.right_count AND OLD.id <= (SELECT CAST(value AS INTEGER)
    FROM meta WHERE key = 'answers_counted_through')
BEGIN
    UPDATE answer_counts SET
        rc_sum = rc_sum + (NEW.right_count - OLD.right_count) * (SELECT count(*)
            FROM attempt_answers x WHERE x.attempt_id = NEW.id
            AND x.question_id = answer_counts.question_id
            AND coalesce(x.chosen, '') = answer_counts.chosen
            AND coalesce(x.correct, '') = answer_counts.correct),
        rc_squares = rc_squares + (NEW.right_count * NEW.right_count
            - OLD.right_count * OLD.right_count) * (SELECT count(*)
            FROM attempt_answers x WHERE x.attempt_id = NEW.id
            AND x.question_id = answer_counts.question_id
            AND coalesce(x.chosen, '') = answer_counts.chosen
            AND coalesce(x.correct, '') = answer_counts.correct)
    WHERE question_id IN (SELECT question_id FROM attempt_answers WHERE attempt_id = NEW.id);
END;

-- Where each learner left the textbook and how they read it (the page's zoom in per cent,
-- the dark theme); one row a learner, made at their first page.
CREATE TABLE learner_prefs (
    account_id INTEGER PRIMARY KEY REFERENCES accounts (ID) ON DELETE CASCADE,
    last_page INTEGER NOT NULL DEFAULT 0 CHECK (last_page BETWEEN 0 AND 100),
    zoom INTEGER NOT NULL DEFAULT 100 CHECK (zoom BETWEEN 25 AND 500),
    dark INTEGER NOT NULL DEFAULT 0 CHECK (dark IN (0, 1))
) STRICT;

-- Accounts whose password the teacher set as a temporary one: the learner sets their own at
-- the next sign-in, so that afterwards only they know it.
CREATE TABLE temporary_passwords (
    account_id INTEGER PRIMARY KEY REFERENCES accounts (ID) ON DELETE CASCADE
) STRICT;

CREATE TABLE trainer_games (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts (ID) ON DELETE CASCADE,
    played_at TEXT CHECK (length(played_at) <= 40) CHECK (instr(CAST(played_at AS BLOB), x'00') = 0),
    right INTEGER NOT NULL,
    wrong INTEGER NOT NULL,
    score INTEGER NOT NULL
) STRICT;

CREATE INDEX trainer_games_account ON trainer_games (account_id, played_at);

-- The spaced review: each bank question (question_id) or trainer task (command_id) a learner
-- got wrong, with its memory state (stability in days, difficulty 1-10), when it was last
-- rated and when it is due, in UTC, ISO 8601. Neither refers to the bank or the trainer's
-- tasks: a question deleted there leaves its item unasked, not a dangling reference.
CREATE TABLE review_items (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts (ID) ON DELETE CASCADE,
    question_id INTEGER,
    command_id INTEGER,
    stability REAL NOT NULL CHECK (stability > 0),
    difficulty REAL NOT NULL CHECK (difficulty BETWEEN 1 AND 10),
    reps INTEGER NOT NULL DEFAULT 0,
    lapses INTEGER NOT NULL DEFAULT 0,
    last_review TEXT CHECK (length(last_review) <= 40),
    due_at TEXT NOT NULL CHECK (length(due_at) <= 40),
    CHECK ((question_id IS NULL) <> (command_id IS NULL)),
    UNIQUE (account_id, question_id),
    UNIQUE (account_id, command_id)
) STRICT;

CREATE INDEX review_items_due ON review_items (account_id, due_at);

-- Every rating of an item: 1 again, 2 hard, 3 good, 4 easy; origin 1 a test, 2 a trainer
-- game, 3 a repetition; the state and due time it left.
CREATE TABLE review_log (
    id INTEGER PRIMARY KEY,
    review_item INTEGER NOT NULL REFERENCES review_items (id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts (ID) ON DELETE CASCADE,
    reviewed_at TEXT NOT NULL CHECK (length(reviewed_at) <= 40),
    origin INTEGER NOT NULL CHECK (origin IN (1, 2, 3)),
    rating INTEGER NOT NULL CHECK (rating BETWEEN 1 AND 4),
    elapsed_days INTEGER NOT NULL,
    stability REAL NOT NULL,
    difficulty REAL NOT NULL,
    due_at TEXT NOT NULL CHECK (length(due_at) <= 40)
) STRICT;

CREATE INDEX review_log_account ON review_log (account_id, reviewed_at);
