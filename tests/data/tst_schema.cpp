// The schema as the program meets it: kinds of value, length limits, defaults, the
// case-insensitive comparisons, and hostile text passed as parameters.
#include <QTest>

#include "DataFixture.h"
#include "data/FieldNames.h"

// Checks which values the database takes, how it compares them, and what the user reads when it
// refuses one. Values go in through a Table, with SetAsString and then Post, or as statements with
// bound parameters, and are read back by separate queries. A refusal arrives as a DbError, which
// errorOf turns into text so that wording and stored rows can be checked together. After a refused
// Post the typed row stays pending, so several tests correct that same row and post it again.
// Other tests run statements repeatedly to show that one run leaves nothing behind for the next.
class TestSchema : public QObject {
    Q_OBJECT

    static QString errorOf(const std::function<void()>& f) {
        // An empty result means that nothing was refused, so a test expecting a refusal must check
        // the text or that it is not empty. Exceptions of other types pass through and fail the
        // test.
        try {
            f();
        } catch (const DbError& e) {
            return e.text();
        }
        return QString();
    }

private Q_SLOTS:
    // The values are near misses as well as plain words: "1a" must not be cut to 1, nor "2.5" to
    // 2. Each message names the field by its caption, not by its column.
    void wrongKindRefused_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("glava") << "test"
                               << "glava"
                               << "три"
                               << "Поле «Глава»: нужно целое число";
        QTest::newRow("progress") << "accounts"
                                  << "progress"
                                  << "1a"
                                  << "Поле «Прогресс»: нужно целое число";
        QTest::newRow("mark") << "accounts"
                              << "g3"
                              << "отлично"
                              << "Поле «Глава 3»: нужно целое число";
        QTest::newRow("nomervopros") << "temp_test"
                                     << "nomervopros"
                                     << "2.5"
                                     << "Поле «Номер вопроса»: нужно целое число";
    }
    void wrongKindRefused() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, value);
        DataFixture fx;
        fx.addAccount("anna");
        // Each table needs a row before it is opened: Edit on an empty one would start an insert,
        // and the check for the Edit state below would fail.
        fx.db.exec("INSERT INTO temp_test (nomervopros) VALUES (1)");
        Table t(&fx.db, table, table);
        t.Open();
        t.Edit();
        // Setting the text does not throw even though it is no number; the field holds it as
        // typed, and the refusal comes from Post.
        t.FieldByName(column).SetAsString(value);
        QString err = errorOf([&] { t.Post(); });
        QFETCH(QString, message);
        QCOMPARE(err, message);  // the field's caption, and no statement beside it
        // The row stays as typed and the dataset goes on working.
        QCOMPARE(t.State(), DsState::Edit);
        QCOMPARE(t.FieldByName(column).AsString(), value);
        // The correction goes into the same pending row, without a Cancel or a new Edit in
        // between.
        t.FieldByName(column).SetAsInteger(3);
        t.Post();
        QCOMPARE(fx.scalar(QString("SELECT %1 FROM %2 LIMIT 1").arg(column, table)).toLongLong(),
                 3);
    }

    // Limits are counted in characters. The caption is what the message must show in place of the
    // column name, and nulRefused uses this same list.
    void overLongRefused_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Name") << "accounts"
                              << "Name" << 100 << "Имя";
        QTest::newRow("Surname") << "accounts"
                                 << "Surname" << 100 << "Фамилия";
        QTest::newRow("Group") << "accounts"
                               << "Group" << 100 << "Группа";
        QTest::newRow("Login") << "accounts"
                               << "Login" << 100 << "Логин";
        QTest::newRow("Password") << "accounts"
                                  << "Password" << 255 << "Пароль";
        QTest::newRow("question") << "test"
                                  << "vopros_test" << 2000 << "Текст вопроса";
        QTest::newRow("answer e") << "test"
                                  << "e" << 2000 << "Ответ E";
        QTest::newRow("pravilno") << "test"
                                  << "pravilno" << 5 << "Правильный ответ";
        QTest::newRow("vashotvet") << "temp_test"
                                   << "vashotvet" << 5 << "Ваш ответ";
        QTest::newRow("temp question") << "temp_test"
                                       << "vopros_test" << 2000 << "Текст вопроса";
        QTest::newRow("command") << "commands"
                                 << "command" << 200 << "Команда";
        QTest::newRow("discription") << "commands"
                                     << "discription" << 1000 << "Описание";
    }
    void overLongRefused() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, limit);
        QFETCH(QString, caption);
        DataFixture fx;
        Table t(&fx.db, table, table);
        t.Open();
        // Some of the tables already have rows in the fixture, so the checks count from here and
        // not from 0.
        const qint64 before = fx.count(table);
        // A text of exactly the limit (in characters, Cyrillic ones too) is kept whole.
        t.Append();
        // Commands rows are given their ids by hand, 100 here and 101 for the second row, so that
        // the two cannot clash.
        if (table == "commands") t.FieldByName("id").SetAsInteger(100);
        // This letter takes two bytes in UTF-8, so a limit counted in bytes would refuse a text
        // that fits: 100 letters are 200 bytes.
        const QString full(limit, QChar(u'ж'));
        t.FieldByName(column).SetAsString(full);
        t.Post();
        QCOMPARE(t.FieldByName(column).AsString(), full);
        // One character more is refused, saying which column and how long it may be.
        t.Append();
        if (table == "commands") t.FieldByName("id").SetAsInteger(101);
        t.FieldByName(column).SetAsString(full + "ж");
        QString err = errorOf([&] { t.Post(); });
        // Said in plain words, with no statement or column name beside it.
        QCOMPARE(err, QString("Поле «%1» длиннее %2 знаков").arg(caption).arg(limit));
        QCOMPARE(t.State(), DsState::Insert);
        // The refused text is kept whole, one character over, so the user can shorten it instead
        // of typing it again.
        QCOMPARE(t.FieldByName(column).AsString().size(), limit + 1);
        // What was written before stays; the dataset is still usable.
        QCOMPARE(fx.count(table), before + 1);
        t.FieldByName(column).SetAsString("ok");
        t.Post();
        // The shortened text saves the row that was pending, which makes two new rows in all.
        QCOMPARE(fx.count(table), before + 2);
    }

    // A NUL ends the text for length(), so it is refused apart: the limit counts the whole
    // value and nothing past a NUL is ever stored.
    void nulRefused_data() { overLongRefused_data(); }
    // Runs over the same columns as overLongRefused but fetches neither limit nor caption, as the
    // refusal does not depend on the length.
    void nulRefused() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        DataFixture fx;
        Table t(&fx.db, table, table);
        t.Open();
        const qint64 before = fx.count(table);
        t.Append();
        if (table == "commands") t.FieldByName("id").SetAsInteger(100);
        // That is 10000 characters, over each limit in the list, while a count that stops at the
        // NUL would see 1. The message must name the NUL and not the length, which shows that this
        // check comes first.
        t.FieldByName(column).SetAsString(QString("x") + QChar(0) + QString(9998, u'ж'));
        const QString err = errorOf([&] { t.Post(); });
        QVERIFY2(
            err.startsWith("Недопустимый знак (NUL) в поле «" + FieldNames::caption(column) + "»"),
            qPrintable(err));
        // Nothing is stored, not even the "x" in front of the NUL.
        QCOMPARE(fx.count(table), before);
    }

    // Every write of Login through a table dataset keeps its case-folded copy, on which
    // the file refuses a second account with the same login.
    void loginKeyKept() {
        DataFixture fx;
        Table t(&fx.db, "accounts", "accounts");
        t.Open();
        t.Append();
        // Only Login is set; login_key is filled in along with it, so callers need not know about
        // the second column.
        t.FieldByName("Login").SetAsString("ИВАНОВ");
        t.Post();
        QCOMPARE(fx.scalar("SELECT login_key FROM accounts").toString(), QString("иванов"));
        // The cursor is still on the row just posted, so this changes the same account, and its
        // key has to follow the new login.
        t.Edit();
        // A decomposed "й" folds to the composed one.
        t.FieldByName("Login").SetAsString(QString("Андре") + QChar(0x0438) + QChar(0x0306));
        t.Post();
        QCOMPARE(fx.scalar("SELECT login_key FROM accounts").toString(), QString("андрей"));
        t.Append();
        t.FieldByName("Login").SetAsString("АНДРЕЙ");
        const QString err = errorOf([&] { t.Post(); });
        // The stored login is decomposed and in mixed case, this one is composed and in capitals;
        // both fold to "андрей", so the second account is refused.
        QVERIFY2(err.startsWith("Такой логин уже занят"), qPrintable(err));
        QCOMPARE(fx.count("accounts"), 1);
        // The refused row is still pending, and another login is enough to save it.
        t.FieldByName("Login").SetAsString("andrey");
        t.Post();
        QCOMPARE(fx.count("accounts"), 2);
    }

    void defaultsOfNewAccount() {
        DataFixture fx;
        // Inserted by a plain statement that names one column, so the values below come from the
        // schema itself and not from anything a dataset adds.
        fx.raw.exec("INSERT INTO accounts (Name) VALUES ('Анна')");
        ResultSet rs =
            fx.raw.select("SELECT progress, g1, g8, exam, commands_record FROM accounts");
        QCOMPARE(rs.rows.first().value(0).toLongLong(), 0);
        // Columns 1 to 4 are the marks, the exam and commands_record: a new account has no value
        // there, which differs from a mark of 0.
        for (int c = 1; c < 5; ++c) QVERIFY(rs.rows.first().value(c).isNull());
        // progress = progress + 1 works from the start.
        fx.raw.exec("UPDATE accounts SET progress = progress + 1");
        // In SQL null + 1 is null, so without the default of 0 the counter would never start.
        QCOMPARE(fx.scalar("SELECT progress FROM accounts").toLongLong(), 1);
        // A missing progress is refused rather than left empty.
        QCOMPARE(errorOf([&] { fx.raw.exec("UPDATE accounts SET progress = NULL"); }),
                 QString("Поле «Прогресс» не может быть пустым"));
    }

    // The stored text is written first and the typed one is then looked up with "="; the equal
    // column says whether the row must be found.
    void caseInsensitiveEquality_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("equal");
        QTest::newRow("Cyrillic capitals") << "accounts"
                                           << "Login"
                                           << "иванов"
                                           << "ИВАНОВ" << true;
        QTest::newRow("Cyrillic mixed") << "accounts"
                                        << "Login"
                                        << "Пётр"
                                        << "пЁТР" << true;
        QTest::newRow("Latin") << "accounts"
                               << "Login"
                               << "Anna"
                               << "aNNA" << true;
        QTest::newRow("longer is not equal") << "accounts"
                                             << "Login"
                                             << "иванов"
                                             << "иванова" << false;
        // Ignoring case does not merge letters: е and ё remain two different ones.
        QTest::newRow("е is not ё") << "accounts"
                                    << "Login"
                                    << "пётр"
                                    << "петр" << false;
        // Login and Password are in the same table but follow different rules: a password has to
        // match in case as well.
        QTest::newRow("password is exact") << "accounts"
                                           << "Password"
                                           << "Secret"
                                           << "secret" << false;
        QTest::newRow("command") << "commands"
                                 << "command"
                                 << "ls"
                                 << "Ls" << true;
        // The two texts look alike, but the stored one starts with a Latin c and the typed one
        // with a Cyrillic с, so they differ.
        QTest::newRow("command Cyrillic c") << "commands"
                                            << "command"
                                            << "cd .."
                                            << "сd .." << false;
    }
    void caseInsensitiveEquality() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        DataFixture fx;
        // Leaves the inserted row as the only one in its table, so a count of 1 can come from no
        // other row.
        fx.raw.exec("DELETE FROM commands");
        // Names of tables and columns cannot be bound as parameters, so they are put into the
        // text; the value itself is bound.
        fx.raw.exec(QString("INSERT INTO %1 (%2) VALUES (:v)").arg(table, column), {{"v", stored}});
        Query q(&fx.db, "q");
        // The statement is a plain comparison with no folding of its own, so the rule on case has
        // to come from beneath it.
        q.SetSQL(QString("SELECT * FROM %1 WHERE %2 = :typed").arg(table, column));
        q.SetParam("typed", typed);
        q.Open();
        QTEST(q.RecordCount() == 1, "equal");
    }

    // The fits column tells whether the text keeps within the 100 characters of Login and Name; of
    // these texts just the last does not.
    void hostileText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("quotes") << R"(O'Brien "the" `x`)" << true;
        QTest::newRow("semicolons") << "a; b;; c;" << true;
        QTest::newRow("injection") << "'; DROP TABLE accounts; --" << true;
        // These look like parameter names but are part of a value, so they must not be taken for
        // parameters that have yet to be set.
        QTest::newRow("parameter marks") << ":login ?1 @x $y" << true;
        QTest::newRow("Cyrillic") << "Съешь же ещё этих мягких французских булок" << true;
        QTest::newRow("emoji") << "🐧 Тукс 👍🏽" << true;
        QTest::newRow("line breaks") << "a\r\nb\nc\td" << true;
        QTest::newRow("10 000 characters") << QString(10000, QChar('x')) << false;
    }
    void hostileText() {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        DataFixture fx;
        // A second account that the look-up below must not return: a text that changed the
        // condition would bring back more than one row.
        fx.addAccount("other");
        Table t(&fx.db, "accounts", "accounts");
        t.Open();
        t.Append();
        t.FieldByName("Login").SetAsString(text);
        t.FieldByName("Name").SetAsString(text);
        if (!fits) {
            // Login holds the same text and is over its limit too, but the message speaks of the
            // name; a change in which column is reported first would show here.
            QVERIFY(errorOf([&] { t.Post(); }).startsWith("Поле «Имя» длиннее"));
            t.Cancel();
        } else {
            t.Post();
            QCOMPARE(t.FieldByName("Name").AsString(), text);
        }
        // The account added at the start, plus the new one if it was accepted.
        QCOMPARE(fx.count("accounts"), qint64(fits ? 2 : 1));
        // The same text as a look-up parameter finds exactly what it names, nothing more.
        Query q(&fx.db, "seach");
        q.SetSQL("SELECT * FROM accounts WHERE Login = :login");
        q.SetParam("login", text);
        q.Open();
        QCOMPARE(q.RecordCount(), fits ? 1 : 0);
        // Goes through a second dataset and a new read, so the text has made the whole way to
        // storage and back unchanged.
        if (fits) QCOMPARE(q.FieldByName("Login").AsString(), text);
        // The long text fits where the column allows it: a question's text holds 2000.
        Table bank(&fx.db, "test", "test");
        bank.Open();
        bank.Append();
        // Cuts the 10000 characters to 2000, exactly the column's limit; the shorter texts pass as
        // they are.
        bank.FieldByName("vopros_test").SetAsString(text.left(2000));
        bank.Post();
        // The appended question has the highest id_test, so the descending order puts it first.
        QCOMPARE(fx.scalar("SELECT vopros_test FROM test ORDER BY id_test DESC LIMIT 1").toString(),
                 text.left(2000));
        // The fixture holds 102 questions, and this run adds one whether or not the account was
        // accepted.
        QCOMPARE(fx.count("test"), qint64(103));
    }

    void statementsRefusedPlainly() {
        DataFixture fx;
        QString err = errorOf([&] { fx.db.select("SELECT * FROM nosuch"); });
        QVERIFY2(err.startsWith("В базе данных нет таблицы nosuch"), qPrintable(err));
        // A statement passed straight to the database is quoted in its error, unlike a refused
        // Post, which speaks of the field alone.
        QVERIFY2(err.contains("SELECT * FROM nosuch"), qPrintable(err));
        // Two statements in one text are refused whole: the second never runs.
        err =
            errorOf([&] { fx.db.exec("DELETE FROM commands WHERE id = 1; DELETE FROM commands"); });
        QVERIFY2(err.startsWith("В запросе больше одной команды"), qPrintable(err));
        // All 19 commands are still there, so the first statement of the refused pair did not run
        // either.
        QCOMPARE(fx.count("commands"), qint64(19));
        // A semicolon followed by nothing but a comment does not make a second command; exec
        // returns the number of rows changed.
        QCOMPARE(fx.db.exec("DELETE FROM commands WHERE id = 1; -- the first only\n"), 1);
        err = errorOf([&] { fx.db.select("SELECT * FROM accounts WHERE Login = :login"); });
        QVERIFY2(err.startsWith("Не задан параметр :login"), qPrintable(err));
        // A refused value never appears in the text.
        err = errorOf([&] {
            fx.db.exec("UPDATE test SET glava = :g WHERE id_test = 1", {{"g", "секрет-42"}});
        });
        // Needed before the next check, as an empty text would also pass for one that does not
        // show the value.
        QVERIFY(!err.isEmpty());
        QVERIFY2(!err.contains("секрет"), qPrintable(err));
    }

    // The same text run again (its prepared statement is kept): the values bound are each
    // run's own, a refused run leaves the next whole, a table made again is seen with its
    // new columns, and a connection opened again starts afresh.
    void statementsRunAgain() {
        DataFixture fx;
        // Puts the bound value and the row count into one text, so the result shows both which
        // value this run used and that it read the table.
        const QString count = "SELECT :v || '-' || count(*) FROM commands";
        QCOMPARE(fx.db.select(count, {{"v", "a"}}).rows[0][0].toString(), QString("a-19"));
        QCOMPARE(fx.db.select(count, {{"v", "b"}}).rows[0][0].toString(), QString("b-19"));
        // Run without a value, the statement must not fall back on the "b" left from the run
        // before.
        QVERIFY(errorOf([&] { fx.db.select(count); }).startsWith("Не задан параметр :v"));
        const QString set = "UPDATE test SET pravilno = :p WHERE id_test = 1";
        // Six characters in a column that takes five; the run after it uses the same text and must
        // start clean.
        QVERIFY(!errorOf([&] { fx.db.exec(set, {{"p", "ABCDEF"}}); }).isEmpty());
        QCOMPARE(fx.db.exec(set, {{"p", "C"}}), 1);
        QCOMPARE(fx.scalar("SELECT pravilno FROM test WHERE id_test = 1").toString(), QString("C"));

        const QString all = "SELECT * FROM extra WHERE a > :min";
        fx.db.exec("CREATE TABLE extra (a INTEGER)");
        fx.db.exec("INSERT INTO extra VALUES (1)");
        QCOMPARE(fx.db.select(all, {{"min", 0}}).columns, QStringList{"a"});
        fx.db.exec("DROP TABLE extra");  // a kept statement holds no table
        fx.db.exec("CREATE TABLE extra (a INTEGER, b TEXT)");
        ResultSet rs = fx.db.select(all, {{"min", 0}});
        // The same text ran when the table had one column. The columns must be those of the new
        // table, not those remembered from the first run.
        QCOMPARE(rs.columns, (QStringList{"a", "b"}));
        QVERIFY(rs.rows.isEmpty());
        fx.db.exec("INSERT INTO extra VALUES (2, 'два')");
        rs = fx.db.select(all, {{"min", 0}});
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0].size(), 2);
        QCOMPARE(rs.rows[0][1].toString(), QString("два"));

        const QString two = "DELETE FROM commands WHERE id = 1; DELETE FROM commands";
        // Run twice, since the refusal must also hold for a text that has been met before.
        for (int i = 0; i < 2; ++i)
            QVERIFY(errorOf([&] { fx.db.exec(two); }).startsWith("В запросе больше одной команды"));
        QCOMPARE(fx.count("commands"), qint64(19));
        // Prepared statements belong to the connection that made them, so after closing and
        // opening the same text has to be prepared again.
        fx.db.close();
        fx.db.open(fx.file, Settings::kDefaultPassword);
        QCOMPARE(fx.db.select(count, {{"v", "c"}}).rows[0][0].toString(), QString("c-19"));
    }

    void failedWriteLeavesNothingHalfDone() {
        DataFixture fx;
        Table t(&fx.db, "test", "test");
        t.Open();
        // One good column and one refused in the same row: neither is written.
        t.Edit();
        // Would be accepted on its own; what keeps it out of the database is the second column,
        // set below to one character over its limit of five.
        t.FieldByName("vopros_test").SetAsString("Новый текст");
        t.FieldByName("pravilno").SetAsString("ABCDEF");
        QVERIFY(!errorOf([&] { t.Post(); }).isEmpty());
        QCOMPARE(fx.scalar("SELECT vopros_test FROM test WHERE id_test = 1").toString(),
                 QString("Вопрос 1.01"));
        // The dataset still shows what was typed although the stored row is unchanged; Cancel then
        // brings the stored text back.
        QCOMPARE(t.FieldByName("vopros_test").AsString(), QString("Новый текст"));
        t.Cancel();
        QCOMPARE(t.FieldByName("vopros_test").AsString(), QString("Вопрос 1.01"));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
