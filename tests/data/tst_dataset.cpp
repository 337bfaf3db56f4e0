// The snapshot datasets: cursor, fields, edit states, posting, refresh, master–detail.
#include <QSignalSpy>
#include <QTest>

#include "DataFixture.h"

// Checks how Table and Query behave as snapshots: rows are read on Open, the cursor moves within
// that copy, and edits reach the database on a post. Leaving a changed row posts it through
// BeforePost, and an Abort thrown there keeps the cursor and the typed values in place. The tests
// therefore compare two views, the dataset's fields and what a separate SELECT returns.
// Transactions, master–detail links and the signals for bound controls are covered on the same
// fixture. Each test builds its own fixture, so none relies on rows left by another.
class TestDataset : public QObject {
    Q_OBJECT

    // A table over accounts holding three learners, in this order.
    struct Accounts {
        // Must stay declared before the table, which keeps a pointer to its database. Members are
        // destroyed in reverse order, so the table goes first.
        DataFixture fx;
        Table t{&fx.db, "accounts", "accounts"};
        // Row keys in snapshot order: id[0] belongs to the row at RecNo 0, and so on. Tests use
        // these keys because row numbers shift when rows are inserted or deleted.
        qint64 id[3];
        Accounts() {
            id[0] = fx.addAccount("anna", "Анна");
            id[1] = fx.addAccount("boris", "Борис");
            id[2] = fx.addAccount("vera", "Вера");
            // Opened only after the three inserts, since rows added later would not show until a
            // refresh.
            t.Open();
        }
        // Asks the database and not the snapshot, which shows whether a change was really written.
        QString nameInDb(qint64 key) {
            return fx.scalar("SELECT Name FROM accounts WHERE ID = :id", {{"id", key}}).toString();
        }
    };

private Q_SLOTS:
    void cursor_data() {
        QTest::addColumn<int>("rows");
        // Moves separated by spaces: F first, N next, P prior, L last, and M with a row number
        // counted from 0.
        QTest::addColumn<QString>("ops");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<bool>("eof");
        QTest::addColumn<bool>("bof");
        // With no rows there is no current one: RecNo is -1 and both end flags are set, whatever
        // move is tried.
        QTest::newRow("empty, opened") << 0 << "" << -1 << true << true;
        QTest::newRow("empty, every move") << 0 << "N P L F M1" << -1 << true << true;
        QTest::newRow("opened") << 3 << "" << 0 << false << true;
        QTest::newRow("next") << 3 << "N" << 1 << false << false;
        // The first two moves reach rows 1 and 2 with Eof still false. The third finds no further
        // row, stays on 2 and sets Eof.
        QTest::newRow("walk past the end") << 3 << "N N N" << 2 << true << false;
        QTest::newRow("last") << 3 << "L" << 2 << true << false;
        QTest::newRow("last, prior") << 3 << "L P" << 1 << false << false;
        QTest::newRow("prior at the start") << 3 << "P" << 0 << false << true;
        QTest::newRow("last, first") << 3 << "L F" << 0 << false << true;
        // Standing on the last row does not set Eof by itself. Last sets it, and so does a move
        // that runs past the end, but MoveTo(2) does not.
        QTest::newRow("move to a row") << 3 << "M2" << 2 << false << false;
        // Targets out of range are pulled back to the nearest row and set the flag of the end they
        // overran: 9 becomes 2 with Eof, -1 becomes 0 with Bof.
        QTest::newRow("move past the end") << 3 << "M9" << 2 << true << false;
        QTest::newRow("move before the start") << 3 << "M-1" << 0 << false << true;
        QTest::newRow("one row, next") << 1 << "N" << 0 << true << false;
    }
    void cursor() {
        QFETCH(int, rows);
        QFETCH(QString, ops);
        DataFixture fx;
        Query q(&fx.db, "q");
        q.SetSQL("SELECT id, command FROM commands WHERE id <= :n ORDER BY id");
        // The ids in commands run from 1 without gaps, so this limit is also the number of rows.
        // The parameter name is accepted with its colon here and without it in queryIsReadOnly.
        q.SetParam(":n", rows);
        q.Open();
        QCOMPARE(q.RecordCount(), rows);
        for (const QString& op : ops.split(' ', Qt::SkipEmptyParts)) {
            switch (op[0].toLatin1()) {
                case 'F':
                    q.First();
                    break;
                case 'N':
                    q.Next();
                    break;
                case 'P':
                    q.Prior();
                    break;
                case 'L':
                    q.Last();
                    break;
                case 'M':
                    q.MoveTo(op.mid(1).toInt());
                    break;
            }
        }
        QTEST(q.RecNo(), "recNo");
        QTEST(q.Eof(), "eof");
        QTEST(q.Bof(), "bof");
        // The field shows the row the cursor stands on, or nothing at all.
        QFETCH(int, recNo);
        // The ids start at 1 and row numbers at 0, so row 2 must show id 3. On an empty result
        // RecNo is -1, and the expected value becomes 0, which is what a field without a row reads
        // as.
        QCOMPARE(q.FieldByName("id").AsInteger(), qint64(recNo + 1));
    }

    void fieldReads() {
        DataFixture fx;
        qint64 id = fx.addAccount("anna");
        // Done before the table is opened, so that the snapshot already contains these values.
        fx.raw.exec("UPDATE accounts SET g1 = 70, Password = '12abc' WHERE ID = :id", {{"id", id}});
        Table t(&fx.db, "accounts", "accounts");
        t.Open();
        // Names match whatever the letter case; integers read as decimal text.
        QCOMPARE(t.FieldByName("id").AsInteger(), id);
        QCOMPARE(t.FieldByName("ID").AsString(), QString::number(id));
        QCOMPARE(t.FieldByName("group").AsString(), QString("ИТ-11"));
        QCOMPARE(t.FieldByName("G1").AsString(), QString("70"));
        // A column never written reads as "" and 0.
        QVERIFY(t.FieldByName("g2").IsNull());
        QCOMPARE(t.FieldByName("g2").AsString(), QString());
        QCOMPARE(t.FieldByName("g2").AsInteger(), qint64(0));
        QCOMPARE(t.FieldByName("commands_record").AsString(), QString());
        // Text that starts with digits is not read up to the first letter: '12abc' gives 0, not
        // 12.
        QCOMPARE(t.FieldByName("Password").AsInteger(), qint64(0));  // no number at all
        QVERIFY_THROWS_EXCEPTION(DbError, t.FieldByName("nosuch"));
        // The hidden row key is no field: the same columns as the table's own.
        QCOMPARE(t.FieldNames().size(), fx.raw.select("SELECT * FROM accounts").columns.size());
        QVERIFY(!t.FieldNames().contains("rowid", Qt::CaseInsensitive));

        // A query's columns are named as the database reports them.
        Query q(&fx.db, "q");
        q.SetSQL("SELECT max(ID) AS Num, count(*) FROM accounts");
        q.Open();
        // (A server folds unquoted names to lower case and names count(*) "count".)
        QCOMPARE(q.FieldNames(), fx.serverDb.isEmpty() ? QStringList({"Num", "count(*)"})
                                                       : QStringList({"num", "count"}));
        // The only account has the highest ID. The lookup in lower case works for either spelling
        // of the column.
        QCOMPARE(q.FieldByName("num").AsInteger(), id);
    }

    void appendReadsDefaults() {
        DataFixture fx;
        Table t(&fx.db, "accounts", "accounts");
        t.Open();
        QCOMPARE(t.RecordCount(), 0);
        // Edit on an empty table starts a new row.
        t.Edit();
        QCOMPARE(t.State(), DsState::Insert);
        // The pending row counts as a record even before it is saved.
        QCOMPARE(t.RecordCount(), 1);
        t.FieldByName("Name").SetAsString("Анна");
        t.FieldByName("Login").SetAsString("anna");
        t.Post();
        QCOMPARE(t.State(), DsState::Browse);
        // The key is assigned by the database, so the post has to read the saved row back. The
        // same reading brings in the default for progress, which was never set here.
        qint64 id = t.FieldByName("ID").AsInteger();
        QVERIFY(id > 0);
        QCOMPARE(t.FieldByName("progress").AsString(), QString("0"));
        QCOMPARE(t.FieldByName("g3").AsString(), QString());
        QCOMPARE(fx.scalar("SELECT Login FROM accounts WHERE ID = :id", {{"id", id}}).toString(),
                 QString("anna"));

        t.Append();
        t.FieldByName("Name").SetAsString("Борис");
        t.Post();
        QCOMPARE(t.RecordCount(), 2);
        QCOMPARE(t.RecNo(), 1);
        // Keys only have to grow; the test does not assume that they are consecutive.
        QVERIFY(t.FieldByName("ID").AsInteger() > id);
        QCOMPARE(fx.count("accounts"), qint64(2));
    }

    void updateWritesOnlyChangedColumns() {
        Accounts a;
        // Another statement changes a column after the snapshot was taken...
        a.fx.raw.exec("UPDATE accounts SET progress = 5 WHERE ID = :id", {{"id", a.id[0]}});
        // Opening leaves the cursor on the first row, the account changed above, whose snapshot is
        // out of date by now.
        a.t.Edit();
        a.t.FieldByName("Name").SetAsString("Аня");
        a.t.Post();
        // ...and the post neither overwrites it nor hides it.
        QCOMPARE(a.fx.scalar("SELECT progress FROM accounts WHERE ID = :id", {{"id", a.id[0]}})
                     .toLongLong(),
                 5);
        // The 5 was written behind the table's back and no Refresh was called, so it can only come
        // from the post reading its row again.
        QCOMPARE(a.t.FieldByName("progress").AsInteger(), qint64(5));
        QCOMPARE(a.nameInDb(a.id[0]), QString("Аня"));
    }

    // A statement refused inside a transaction undoes itself alone: what came before and
    // after it in the same transaction lands, and a failed commit leaves nothing.
    void refusedStatementInsideTransaction() {
        Accounts a;
        Database& db = a.fx.db;
        {
            Transaction tr(db);
            db.exec("UPDATE accounts SET Name = 'Аня' WHERE ID = :id", {{"id", a.id[0]}});
            bool refused = false;
            try {
                // Text that is not a number is refused for the integer column progress, which
                // makes the statement fail at run time.
                db.exec("UPDATE accounts SET progress = :p WHERE ID = :id",
                        {{"p", "много"}, {"id", a.id[1]}});
            } catch (const DbError&) {
                refused = true;
            }
            QVERIFY(refused);
            // A server such as PostgreSQL rejects further statements after an error unless the
            // failed one has been undone by itself. This SELECT shows that the transaction is
            // still usable.
            QCOMPARE(db.select("SELECT Name FROM accounts WHERE ID = :id", {{"id", a.id[1]}})
                         .rows[0][0]
                         .toString(),
                     QString("Борис"));
            db.exec("UPDATE accounts SET Name = 'Вера В.' WHERE ID = :id", {{"id", a.id[2]}});
            tr.commit();
        }
        QCOMPARE(a.nameInDb(a.id[0]), QString("Аня"));
        QCOMPARE(a.nameInDb(a.id[2]), QString("Вера В."));
        {
            // No commit follows, so the change is rolled back when the object goes out of scope.
            Transaction tr(db);
            db.exec("UPDATE accounts SET Name = 'никто' WHERE ID = :id", {{"id", a.id[1]}});
        }
        QCOMPARE(a.nameInDb(a.id[1]), QString("Борис"));
    }

    // The transaction's start goes to the server with its first statement: whatever that
    // first thing is, it belongs to the transaction, and one that runs nothing leaves none
    // open behind it.
    void transactionStartsWithItsFirstStatement() {
        Accounts a;
        Database& db = a.fx.db;
        {
            Transaction tr(db);
            bool refused = false;
            try {
                // The refused statement is deliberately the first one, the moment at which the
                // start of the transaction is still outstanding.
                db.exec("UPDATE accounts SET progress = :p WHERE ID = :id",
                        {{"p", "много"}, {"id", a.id[0]}});
            } catch (const DbError&) {
                refused = true;
            }
            QVERIFY(refused);
            db.exec("UPDATE accounts SET Name = 'Аня' WHERE ID = :id", {{"id", a.id[0]}});
            tr.commit();
        }
        QCOMPARE(a.nameInDb(a.id[0]), QString("Аня"));
        {
            Transaction outer(db);
            {
                // The inner transaction begins before the outer one has run anything. It ends
                // without a commit and must take back its own change alone, leaving the outer one
                // able to continue and commit.
                Transaction inner(db);
                db.exec("UPDATE accounts SET Name = 'никто' WHERE ID = :id", {{"id", a.id[1]}});
            }
            db.exec("UPDATE accounts SET Name = 'Вера В.' WHERE ID = :id", {{"id", a.id[2]}});
            outer.commit();
        }
        QCOMPARE(a.nameInDb(a.id[1]), QString("Борис"));
        QCOMPARE(a.nameInDb(a.id[2]), QString("Вера В."));
        {
            // Empty transactions, one committed and one simply dropped. Neither may send an end
            // for something that never started.
            Transaction none(db);
            none.commit();
        }
        { Transaction none(db); }
        {
            // Had one of the empty transactions above stayed open, this one would not be the
            // outermost. The check that follows expects its change to be rolled back in full.
            Transaction tr(db);
            db.exec("UPDATE accounts SET Name = 'никто' WHERE ID = :id", {{"id", a.id[2]}});
        }
        QCOMPARE(a.nameInDb(a.id[2]), QString("Вера В."));
    }

    void integerFieldsFromText() {
        DataFixture fx;
        Table t(&fx.db, "test", "test");
        t.Open();
        t.Edit();
        // The spaces are ignored and the text becomes an integer as soon as it is set, which the
        // type check below sees before any post.
        t.FieldByName("glava").SetAsString(" 4 ");
        t.FieldByName("pravilno").SetAsString("4");  // a text column keeps text
        QCOMPARE(t.FieldByName("glava").Value().typeId(), int(QMetaType::LongLong));
        t.Post();
        QCOMPARE(fx.scalar("SELECT glava FROM test WHERE id_test = 1").toLongLong(), 4);
        // The digit alone does not decide the type; the column does. Read back from the database,
        // the value for pravilno is still text.
        QCOMPARE(fx.scalar(fx.typeOf("pravilno") + " FROM test WHERE id_test = 1").toString(),
                 QString("text"));
        // Clearing an integer field stores no value.
        t.Edit();
        // Empty text in an integer column is stored as NULL, not as 0 or an empty string.
        t.FieldByName("glava").SetAsString("");
        t.Post();
        QVERIFY(fx.scalar("SELECT glava FROM test WHERE id_test = 1").isNull());
    }

    // Crosses both edit states with both ways of saving, an explicit Post and a move that posts
    // first. A veto must have the same effect in all four.
    void abortKeepsRow_data() {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<bool>("byMove");
        QTest::newRow("edit, post") << false << false;
        QTest::newRow("edit, move") << false << true;
        QTest::newRow("insert, post") << true << false;
        QTest::newRow("insert, move") << true << true;
    }
    void abortKeepsRow() {
        QFETCH(bool, insert);
        QFETCH(bool, byMove);
        Accounts a;
        a.t.MoveTo(1);
        int calls = 0;
        a.t.BeforePost = [&](Dataset&) {
            ++calls;
            // Abort has to reach the caller, and throwing it before anything is written is what
            // leaves the database unchanged.
            throw Abort();
        };
        if (insert)
            a.t.Insert();
        else
            a.t.Edit();
        a.t.FieldByName("Name").SetAsString("Ошибка");
        a.t.FieldByName("Login").SetAsString("x");
        if (byMove)
            QVERIFY_THROWS_EXCEPTION(Abort, a.t.Next());
        else
            QVERIFY_THROWS_EXCEPTION(Abort, a.t.Post());
        QCOMPARE(calls, 1);
        QCOMPARE(a.t.State(), insert ? DsState::Insert : DsState::Edit);
        QCOMPARE(a.t.RecNo(), 1);  // the move did not take place
        QCOMPARE(a.t.FieldByName("Name").AsString(), QString("Ошибка"));
        QCOMPARE(a.t.FieldByName("Login").AsString(), QString("x"));
        QCOMPARE(a.fx.count("accounts"), qint64(3));
        QCOMPARE(a.nameInDb(a.id[1]), QString("Борис"));
        // Once the check lets it through, the same row is saved.
        a.t.BeforePost = nullptr;
        // Nothing is typed again: the values kept through the veto are the ones that get saved.
        a.t.Post();
        QCOMPARE(a.fx.scalar("SELECT count(*) FROM accounts WHERE Name = 'Ошибка'").toLongLong(),
                 1);
        // An insert adds a fourth account, while an edit leaves the three.
        QCOMPARE(a.fx.count("accounts"), qint64(insert ? 4 : 3));
    }

    void moveFromChangedRowPosts_data() {
        QTest::addColumn<QString>("op");
        // Each move starts at row 1, so next ends on 2 and prior on 0. Refresh stays on the same
        // account, and append opens a new row behind the three, at index 3.
        QTest::addColumn<int>("recNo");
        QTest::newRow("next") << "next" << 2;
        QTest::newRow("prior") << "prior" << 0;
        QTest::newRow("first") << "first" << 0;
        QTest::newRow("last") << "last" << 2;
        QTest::newRow("move to") << "moveto" << 0;
        QTest::newRow("refresh") << "refresh" << 1;
        QTest::newRow("append") << "append" << 3;
    }
    void moveFromChangedRowPosts() {
        QFETCH(QString, op);
        Accounts a;
        a.t.MoveTo(1);
        int checks = 0;
        a.t.BeforePost = [&](Dataset&) { ++checks; };
        a.t.Edit();
        a.t.FieldByName("Name").SetAsString("Борис Н.");
        if (op == "next") a.t.Next();
        if (op == "prior") a.t.Prior();
        if (op == "first") a.t.First();
        if (op == "last") a.t.Last();
        if (op == "moveto") a.t.MoveTo(0);
        if (op == "refresh") a.t.Refresh();
        if (op == "append") a.t.Append();
        // One save means one check. For append only the edited row is posted; the new row is still
        // pending and must not be counted.
        QCOMPARE(checks, 1);
        QCOMPARE(a.nameInDb(a.id[1]), QString("Борис Н."));
        QTEST(a.t.RecNo(), "recNo");
        QCOMPARE(a.t.State(), op == "append" ? DsState::Insert : DsState::Browse);
    }

    void unchangedRowsAreDropped() {
        Accounts a;
        int checks = 0;
        a.t.BeforePost = [&](Dataset&) { ++checks; };
        // An inserted row never typed into vanishes on a move, without a save.
        a.t.MoveTo(1);
        // The order is now anna, the new row, boris, vera.
        a.t.Insert();
        QCOMPARE(a.t.RecordCount(), 4);
        a.t.Next();
        QCOMPARE(a.t.RecordCount(), 3);
        // Dropping the new row puts the cursor on boris at 1, and the move then goes on to vera at
        // 2.
        QCOMPARE(a.t.RecNo(), 2);
        QCOMPARE(a.t.FieldByName("Login").AsString(), QString("vera"));
        // An Edit that changed nothing is dropped when Append follows it.
        a.t.Edit();
        a.t.Append();
        // The appended row was not typed into either, so this move drops it too. The check
        // therefore never runs in the whole test.
        a.t.First();
        QCOMPARE(checks, 0);
        QCOMPARE(a.fx.count("accounts"), qint64(3));
        QCOMPARE(a.t.State(), DsState::Browse);
    }

    void cancel() {
        Accounts a;
        a.t.Edit();
        a.t.FieldByName("Name").SetAsString("Другое");
        // The old values return from the snapshot, and the check on nameInDb below confirms that
        // nothing was written.
        a.t.Cancel();
        QCOMPARE(a.t.State(), DsState::Browse);
        QCOMPARE(a.t.FieldByName("Name").AsString(), QString("Анна"));
        a.t.Last();
        a.t.Append();
        a.t.FieldByName("Name").SetAsString("Новый");
        a.t.Cancel();
        QCOMPARE(a.t.RecordCount(), 3);
        // Cancelling a new row returns the cursor to the row it stood on before the append, here
        // the last one.
        QCOMPARE(a.t.RecNo(), 2);
        QCOMPARE(a.fx.count("accounts"), qint64(3));
        QCOMPARE(a.nameInDb(a.id[0]), QString("Анна"));
    }

    void deleteRows() {
        Accounts a;
        a.t.MoveTo(1);
        a.t.Delete();
        QCOMPARE(a.t.RecordCount(), 2);
        // The cursor keeps its index, and vera moves up from 2 into the place of the deleted row.
        QCOMPARE(a.t.RecNo(), 1);
        QCOMPARE(a.t.FieldByName("Login").AsString(), QString("vera"));
        QCOMPARE(a.fx.scalar("SELECT count(*) FROM accounts WHERE ID = :id", {{"id", a.id[1]}})
                     .toLongLong(),
                 0);
        // Deleting the last row leaves the cursor on the new last one.
        a.t.Delete();
        QCOMPARE(a.t.FieldByName("Login").AsString(), QString("anna"));
        // A row being inserted is only dropped.
        a.t.Append();
        a.t.FieldByName("Name").SetAsString("Новый");
        // The row has typed text, but Delete discards it without saving, unlike a move. The one
        // stored account stays.
        a.t.Delete();
        QCOMPARE(a.fx.count("accounts"), qint64(1));
        a.t.Delete();
        QCOMPARE(a.t.RecordCount(), 0);
        QVERIFY(a.t.Eof() && a.t.Bof());
        // With no row to delete this is an error, not a silent no-op.
        QVERIFY_THROWS_EXCEPTION(DbError, a.t.Delete());
    }

    void refreshKeepsRow() {
        Accounts a;
        a.t.MoveTo(1);
        // Changes made by other statements show only after a refresh.
        a.fx.raw.exec("DELETE FROM accounts WHERE ID = :id", {{"id", a.id[0]}});
        a.fx.raw.exec("UPDATE accounts SET exam = 38 WHERE ID = :id", {{"id", a.id[1]}});
        // Still three rows and an empty exam: both statements went past the table, which goes on
        // showing its copy.
        QCOMPARE(a.t.RecordCount(), 3);
        QCOMPARE(a.t.FieldByName("exam").AsString(), QString());
        // The cursor follows the key of its row, not its number. With anna gone, boris moves from
        // 1 to 0 and stays current.
        a.t.Refresh();
        QCOMPARE(a.t.RecordCount(), 2);
        QCOMPARE(a.t.RecNo(), 0);  // still on the same account, now the first
        QCOMPARE(a.t.FieldByName("Login").AsString(), QString("boris"));
        QCOMPARE(a.t.FieldByName("exam").AsInteger(), qint64(38));
        // When the current row itself has gone, the cursor stays where it was.
        a.t.Last();
        a.fx.raw.exec("DELETE FROM accounts WHERE ID = :id", {{"id", a.id[2]}});
        // The cursor stood on index 1, but a single row remains, so it ends on that last valid
        // row, index 0.
        a.t.Refresh();
        QCOMPARE(a.t.RecordCount(), 1);
        QCOMPARE(a.t.FieldByName("Login").AsString(), QString("boris"));
    }

    void masterDetail() {
        Accounts a;
        DataSource src(&a.t, "src");
        Table marks(&a.fx.db, "marks", "accounts");
        // The link pairs a field of the master with a column of the detail and is set before Open,
        // so the first read is already limited to the current master row.
        marks.SetMaster(&src, "id", "id");
        marks.Open();
        // True if the detail holds exactly the one row with the given key. Table and detail lie
        // over the same accounts, so a key matches one row at most.
        auto shows = [&](qint64 id) {
            return marks.RecordCount() == 1 && marks.FieldByName("ID").AsInteger() == id;
        };
        QVERIFY(shows(a.id[0]));
        a.t.Next();
        QVERIFY(shows(a.id[1]));
        a.t.Last();
        QVERIFY(shows(a.id[2]));
        // A mark written elsewhere shows when the master is refreshed.
        a.fx.raw.exec("UPDATE accounts SET g1 = 90 WHERE ID = :id", {{"id", a.id[2]}});
        // The detail is never refreshed itself; reading the master again has to pass on to it.
        a.t.Refresh();
        QVERIFY(shows(a.id[2]));
        QCOMPARE(marks.FieldByName("g1").AsInteger(), qint64(90));
        // A new master row without a key yet has no detail rows; after its post it has its own.
        a.t.Append();
        // The new master's key is still NULL. The detail must come out empty here and not keep the
        // rows of the previous master.
        QCOMPARE(marks.RecordCount(), 0);
        a.t.FieldByName("Login").SetAsString("gleb");
        a.t.Post();
        QVERIFY(shows(a.t.FieldByName("ID").AsInteger()));
        // An emptied master leaves the detail empty.
        while (a.t.RecordCount() > 0) a.t.Delete();
        QCOMPARE(marks.RecordCount(), 0);
        QVERIFY(marks.Eof());
    }

    // The names are handed to the test as text, and each row runs the one operation it names on a
    // table that was never opened.
    void closedDatasetRefuses_data() {
        QTest::addColumn<QString>("op");
        for (const char* op :
             {"field", "first", "next", "last", "edit", "append", "post", "delete", "refresh"})
            QTest::newRow(op) << op;
    }
    void closedDatasetRefuses() {
        QFETCH(QString, op);
        DataFixture fx;
        Table t(&fx.db, "accounts", "accounts");
        try {
            if (op == "field") t.FieldByName("Name").AsString();
            if (op == "first") t.First();
            if (op == "next") t.Next();
            if (op == "last") t.Last();
            if (op == "edit") t.Edit();
            if (op == "append") t.Append();
            if (op == "post") t.Post();
            if (op == "delete") t.Delete();
            if (op == "refresh") t.Refresh();
            QFAIL("no error");
        } catch (const DbError& e) {
            // The message carries the name of the dataset, so an error from a module with many of
            // them shows which one was closed.
            QCOMPARE(e.text(), QString("Набор данных accounts закрыт"));
        }
        // Reading the count or a cell does not throw, even when closed. Bound grids can ask for
        // both at any time and simply get nothing.
        QCOMPARE(t.RecordCount(), 0);
        QVERIFY(t.CellValue(0, 0).isNull());
    }

    void queryIsReadOnly() {
        DataFixture fx;
        Query q(&fx.db, "seach");
        q.SetSQL("SELECT * FROM commands");
        q.Open();
        // Refused at Edit already, before a value could be typed. The direct write to a field is
        // refused as well, and the state stays Browse.
        QVERIFY_THROWS_EXCEPTION(DbError, q.Edit());
        QVERIFY_THROWS_EXCEPTION(DbError, q.FieldByName("command").SetAsString("x"));
        QCOMPARE(q.State(), DsState::Browse);
        // A statement without rows runs through ExecSQL.
        Query del(&fx.db, "del");
        del.SetSQL("DELETE FROM commands WHERE id > :n");
        del.SetParam("n", 10);
        del.ExecSQL();
        QCOMPARE(fx.count("commands"), qint64(10));
        // ExecSQL runs the statement without opening a row set, so the query does not become
        // active.
        QVERIFY(!del.Active());
    }

    void signalsForBoundControls() {
        Accounts a;
        DataSource src(&a.t, "src");
        // recordChanged reports a change in the current row, dataChanged a change in the set of
        // rows, and stateChanged a switch between browsing, editing and closed. The counts below
        // add up over the whole test, so adding a step in the middle shifts all later ones.
        QSignalSpy data(&src, &DataSource::dataChanged), record(&src, &DataSource::recordChanged),
            state(&src, &DataSource::stateChanged);
        a.t.Next();
        QCOMPARE(record.count(), 1);
        QCOMPARE(data.count(), 0);
        a.t.Edit();
        QCOMPARE(state.count(), 1);
        a.t.FieldByName("Name").SetAsString("Б");
        // Typing into a field changes only the current row: one more record signal and no data
        // signal.
        QCOMPARE(record.count(), 2);
        a.t.Post();
        QCOMPARE(state.count(), 2);
        // A post ends the edit and also announces the rows as changed, so grids can show what was
        // read back from the database.
        QCOMPARE(data.count(), 1);
        a.t.Delete();
        QCOMPARE(data.count(), 2);
        a.t.Refresh();
        QCOMPARE(data.count(), 3);
        a.t.Close();
        QCOMPARE(data.count(), 4);
        // Edit, Post and Close changed the state once each. Delete and Refresh left it in Browse
        // and added nothing.
        QCOMPARE(state.count(), 3);
        a.t.Open();
        QCOMPARE(data.count(), 5);
        // A lower bound on purpose. Two came from Next and the typing, so at least four of the
        // five later steps, from Post to the second Open, must have signalled the current row too.
        QVERIFY(record.count() >= 6);
    }

    void cellsForGrids() {
        Accounts a;
        // The column is looked up once without regard to letter case, then used as the index for
        // the cells.
        int name = a.t.FieldIndex("name");
        QCOMPARE(a.t.CellText(2, name), QString("Вера"));
        a.t.MoveTo(1);
        a.t.Insert();
        a.t.FieldByName("Name").SetAsString("Новый");
        // The pending row shows at its place, the others shift below it.
        QCOMPARE(a.t.RecordCount(), 4);
        QCOMPARE(a.t.CellText(1, name), QString("Новый"));
        QCOMPARE(a.t.CellText(2, name), QString("Борис"));
        // A NULL reads as empty text in a grid.
        QCOMPARE(a.t.CellText(0, a.t.FieldIndex("g1")), QString());
        // A row number beyond the end gives a null value instead of an error.
        QVERIFY(a.t.CellValue(9, name).isNull());
        a.t.Post();
        // After the post the row keeps the place where it was inserted, although a fresh read
        // would put it elsewhere.
        QCOMPARE(a.t.RecNo(), 1);
        QCOMPARE(a.t.CellText(1, name), QString("Новый"));
        a.t.Refresh();  // the order of the table after a re-read: the new row last
        QCOMPARE(a.t.CellText(3, name), QString("Новый"));
        // The row went from index 1 to 3, and the cursor went with it, because a refresh finds the
        // current row by its key.
        QCOMPARE(a.t.RecNo(), 3);
    }
};

// Generates a main() of its own, so this file has to be built as a separate test program. No GUI
// is needed, since the bound controls are represented by signal spies.
QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
