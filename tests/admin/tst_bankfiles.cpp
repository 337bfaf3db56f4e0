// The bank's files in the administration window: the two buttons and their shortcuts, the
// import preview (questions, problems by line, duplicates unticked), storing, and export.
#include <unistd.h>

#include <QStringEncoder>
#include <QTreeWidget>

#include "AdminTest.h"
#include "admin/BankExport.h"
#include "admin/BankImport.h"
#include "data/Unit6.h"
#include "exchange/Exchange.h"

namespace {

// QVERIFY returns only from the function it stands in, so a failed open marks the test failed but
// the caller runs on. The file is opened without the Text flag, so CP1251 and NUL bytes reach the
// disk unchanged. The QFile destructor flushes and closes the file before the dialog reads it.
void writeFile(const QString& file, const QByteArray& data) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// "line|checked|chapter|text|answer|note" per row of the preview; "-" for no check box.
QStringList previewRows() {
    // Reads the live preview through the global window, so the administration window has to be
    // open and a file already set. Column 0 holds the check box; the text starts at column 1.
    QStringList out;
    QTreeWidget* list = testredaktor->BankImport->previewList;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = list->topLevelItem(i);
        // The flag is tested before the state because a row without a check box also reports
        // Qt::Unchecked, and would pass for an unticked question.
        const QString check = !(it->flags() & Qt::ItemIsUserCheckable) ? "-"
                              : it->checkState(0) == Qt::Checked       ? "x"
                                                                       : " ";
        out << QStringList{it->text(1), check, it->text(2), it->text(3), it->text(4), it->text(5)}
                   .join('|');
    }
    return out;
}

const QByteArray kMixed =
    "// Три вопроса и одна ошибка.\n"
    "$CATEGORY: Глава 3\n"
    "\n"
    "// [tag:page-33]\n"
    "Какая команда создаёт каталог? {=mkdir ~rmdir ~touch}\n"
    "\n"
    "Вопрос 3.07 {=a ~b}\n"
    "\n"
    "Верно ли? {TRUE}\n"
    "\n"
    "$CATEGORY: Экзамен\n"
    "\n"
    "Что выводит pwd? {~дату =текущий каталог ~список файлов ~имя пользователя ~ничего}\n";

}  // namespace

// The tests follow one pattern: start a TestEnv, open the administration window, click the import
// or export button, then compare what the dialog shows with what the database holds. The
// environment must start before openAdministration(), and the dialog pointers are taken from
// testredaktor after that. Every test has its own environment, so questions stored by one are not
// counted on by another.
class TestBankFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonsInFreeSpace() {
        TestEnv env;
        env.start();
        openAdministration();
        QPushButton* in = testredaktor->sButton4;
        QPushButton* out = testredaktor->sButton5;
        QCOMPARE(in->text(), QString("Импорт вопросов"));
        QCOMPARE(out->text(), QString("Экспорт вопросов"));
        QCOMPARE(in->shortcut(), QKeySequence("Ctrl+I"));
        QCOMPARE(out->shortcut(), QKeySequence("Ctrl+E"));
        // Neither covers a control of the window, and both stay inside their group box.
        for (QPushButton* b : {in, out}) {
            QVERIFY(b->isVisible());
            // geometry() is in the parent's coordinates, so this comparison holds as long as the
            // buttons are direct children of the group box.
            QVERIFY(testredaktor->sGroupBox2->rect().contains(b->geometry()));
            // Deeper descendants are left out because their geometry is relative to another
            // parent, and comparing it with the button's would mean nothing.
            for (QWidget* w :
                 testredaktor->sGroupBox2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != b && w->isVisible())
                    QVERIFY2(!w->geometry().intersects(b->geometry()),
                             qPrintable(b->objectName() + " / " + w->objectName()));
            // The size hint covers the caption and its margins, so a longer caption that would be
            // cut off at the present width fails here.
            QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
        }
        QTest::keyClick(testredaktor->windowHandle(), Qt::Key_I, Qt::ControlModifier);
        QTRY_VERIFY(testredaktor->BankImport->isVisible());  // a shortcut clicks after a flash
        testredaktor->BankImport->reject();
        // A window shortcut fires only in the active window, so Ctrl+E has to wait until closing
        // the dialog has given the activation back.
        testredaktor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(testredaktor));
        QTest::keyClick(testredaktor->windowHandle(), Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(testredaktor->BankExport->isVisible());
        testredaktor->BankExport->reject();
    }

    // Categories that name no chapter: the preview says the chapter chosen takes them, and a
    // chosen chapter takes every question; pictures left out are said per question.
    void categoriesAndPicturesSaid() {
        TestEnv env;
        env.start();
        openAdministration();
        const QString file = env.folder() + "/other.txt";
        writeFile(file,
                  "$CATEGORY: $course$/top/Разное\n\n"
                  "[html]<p>Что на <img src=\"a.png\"> схеме?</p> {=каталог ~файл}\n");
        click(testredaktor->sButton4);
        TBankImport* dlg = testredaktor->BankImport;
        dlg->setFile(file);
        QCOMPARE(dlg->formatBox->currentText(), QString("GIFT"));  // a .txt, read by its text
        QVERIFY2(
            dlg->summaryLabel->text().contains("добавятся в главу, выбранную в списке «Глава»"),
            qPrintable(dlg->summaryLabel->text()));
        // The category names no chapter, so until one is chosen the question has nowhere to be
        // stored.
        QVERIFY(!dlg->importButton->isEnabled());
        // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so the
        // signal is sent by hand. Index 4 gives chapter 4, as the row below shows.
        dlg->chapterBox->setCurrentIndex(4);
        Q_EMIT dlg->chapterBox->activated(4);  // as a pick in the list
        QVERIFY2(dlg->summaryLabel->text().contains("Все вопросы пойдут в главу 4"),
                 qPrintable(dlg->summaryLabel->text()));
        QVERIFY(dlg->summaryLabel->text().contains("Картинок в вопросах: 1"));
        QCOMPARE(previewRows(), QStringList{"3|x|4|Что на схеме?|A|без картинок: убрано 1"});
        QVERIFY(dlg->importButton->isEnabled());
        dlg->reject();
    }

    // Follows one file through two imports. The first adds the two new questions and leaves the
    // duplicate; the second finds all three in the bank and adds one only because it is ticked by
    // hand.
    void previewThenImport() {
        TestEnv env;
        env.start();
        openAdministration();
        // Two counts are taken before the import: the rows of the table, and the records in the
        // editor's dataset. The second would stay behind if the import stored the questions
        // without refreshing the editor.
        const int before = env.scalar("SELECT count(*) FROM test").toInt();
        const int shown = DM->ADOtest->RecordCount();
        const QString file = env.folder() + "/mixed.gift";
        writeFile(file, kMixed);

        click(testredaktor->sButton4);
        TBankImport* dlg = testredaktor->BankImport;
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->importButton->isEnabled());
        dlg->setFile(file);
        QCOMPARE(dlg->formatBox->currentText(), QString("GIFT"));
        // "Глава 3" becomes chapter 3 and "Экзамен" chapter 9. The answer letter is the place of
        // the right option: mkdir comes first, so A; the current folder comes second, so B. The
        // page-33 tag in the comment above the first question turns into its note.
        QCOMPARE(previewRows(),
                 (QStringList{
                     "5|x|3|Какая команда создаёт каталог?|A|страница 33",
                     "7| |3|Вопрос 3.07|A|Повтор: такой вопрос уже есть в главе 3",
                     "9|-||Пропущен: вопрос «верно/неверно»: в банке только выбор из "
                     "вариантов A–E||",
                     "13|x|9|Что выводит pwd?|B|",
                 }));
        QVERIFY2(dlg->summaryLabel->text().contains("вопросов 3, повторов 1, с ошибками 1"),
                 qPrintable(dlg->summaryLabel->text()));
        // The summary's 3 includes the duplicate, while the button counts ticked rows: 3 questions
        // less 1 unticked duplicate leaves 2.
        QCOMPARE(dlg->importButton->text(), QString("Добавить в банк (2)"));

        // Messages gathered so far are dropped, so that the single box expected below can only
        // come from this import.
        env.boxes.clear();
        click(dlg->importButton);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(env.scalar("SELECT count(*) FROM test").toInt(), before + 2);
        // The bank had this question before, so a count of 1 shows that the unticked row was not
        // stored a second time.
        QCOMPARE(env.scalar("SELECT count(*) FROM test WHERE vopros_test = 'Вопрос 3.07'").toInt(),
                 1);
        QCOMPARE(
            env.scalar("SELECT page FROM test WHERE vopros_test LIKE 'Какая команда соз%'").toInt(),
            33);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].text, QString("Добавлено в банк вопросов: 2."));
        QCOMPARE(DM->ADOtest->RecordCount(), shown + 2);  // the editor shows them at once

        // Again: now all three are duplicates; ticking one adds it anyway.
        click(testredaktor->sButton4);
        // The same dialog object serves the second opening, so the path left from the first must
        // have been cleared.
        QVERIFY(dlg->fileEdit->text().isEmpty());
        dlg->setFile(file);
        QVERIFY(!dlg->importButton->isEnabled());
        // Changing the state in code also emits itemChanged, so the button's count follows as it
        // would after a click. The final total is before + 3: two from the first import and this
        // one.
        dlg->previewList->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QCOMPARE(dlg->importButton->text(), QString("Добавить в банк (1)"));
        click(dlg->importButton);
        QCOMPARE(env.scalar("SELECT count(*) FROM test").toInt(), before + 3);
    }

    // A refused file: its message in the preview, nothing to confirm, nothing stored.
    void refusedFile_data() {
        // An empty name means that no file is written, and the test then asks for a path that does
        // not exist.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("xml bomb") << QByteArray(
                                         "<?xml version=\"1.0\"?>\n<!DOCTYPE q [<!ENTITY a "
                                         "\"a\">]>\n<quiz>&a;</quiz>")
                                  << "bomb.xml"
                                  << "DTD";
        // The literal is split after \x7f because a hex escape takes every hex digit that follows,
        // and the E would become part of it. The length of 10 is given because the data ends in
        // NUL bytes, where a plain C string would stop.
        QTest::newRow("binary") << QByteArray(
                                       "\x7f"
                                       "ELF\x02\x01\x01\0\0\0",
                                       10)
                                << "a.gift"
                                << "двоичные данные";
        QTest::newRow("missing") << QByteArray() << ""
                                 << "не найден";
        // The content is the valid mixed file, so the refusal can come only from the permissions.
        QTest::newRow("unreadable") << kMixed << "locked.gift"
                                    << "Нет доступа к файлу";
    }
    void refusedFile() {
        QFETCH(QByteArray, data);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestEnv env;
        env.start();
        openAdministration();
        const int before = env.scalar("SELECT count(*) FROM test").toInt();
        QString file = env.folder() + "/" + (name.isEmpty() ? "nothing.gift" : name);
        if (!name.isEmpty()) writeFile(file, data);
        const bool locked = name == "locked.gift";
        if (locked) QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
        click(testredaktor->sButton4);
        TBankImport* dlg = testredaktor->BankImport;
        // Root reads every file: the locked one is read as nobody.
        const bool asNobody = locked && geteuid() == 0;
        if (asNobody) {
            // Opening a file needs search permission on its folder. Without it the other user
            // would fail on the path, and the file's own permissions would not be tested.
            QVERIFY(QFile::setPermissions(env.folder(),
                                          QFile::permissions(env.folder()) | QFile::ExeOther));
            QVERIFY(seteuid(65534) == 0);
        }
        dlg->setFile(file);
        // The effective user is restored before any check on the result: a failing QVERIFY leaves
        // the function at once, and the rest of the run would go on without root's rights.
        if (asNobody) QVERIFY(seteuid(0) == 0);
        QVERIFY2(dlg->summaryLabel->text().contains(message),
                 qPrintable(dlg->summaryLabel->text()));
        QVERIFY(dlg->summaryLabel->text().contains("Ничего не будет добавлено"));
        QCOMPARE(dlg->previewList->topLevelItemCount(), 0);
        QVERIFY(!dlg->importButton->isEnabled());
        // The button is disabled, and the click is made all the same: the row count must not move.
        click(dlg->importButton);
        QCOMPARE(env.scalar("SELECT count(*) FROM test").toInt(), before);
        dlg->reject();
    }

    // A CP1251 Aiken file: detected, and read with the chapter chosen in the dialog.
    void encodingAndChapterChosen() {
        TestEnv env;
        env.start();
        openAdministration();
        const QString file = env.folder() + "/old.txt";
        QStringEncoder cp1251("windows-1251");
        writeFile(file,
                  cp1251(QString("Что делает ls?\nA. Список файлов\nB. Удаляет\nANSWER: A\n")));
        click(testredaktor->sButton4);
        TBankImport* dlg = testredaktor->BankImport;
        dlg->setFile(file);
        QCOMPARE(dlg->formatBox->currentText(), QString("Aiken"));
        // Aiken has no categories, so the chapter has to come from the dialog; index 9 below is
        // stored as glava 9.
        QVERIFY(dlg->summaryLabel->text().contains("выберите одну главу"));
        dlg->chapterBox->setCurrentIndex(9);
        Q_EMIT dlg->chapterBox->activated(9);
        QCOMPARE(previewRows(), QStringList{"1|x|9|Что делает ls?|A|"});
        QVERIFY(dlg->summaryLabel->text().contains("CP1251"));
        // UTF-8 chosen by hand is refused with a hint; CP1251 chosen reads it again.
        dlg->encodingBox->setCurrentIndex(1);
        Q_EMIT dlg->encodingBox->activated(1);
        QVERIFY2(dlg->summaryLabel->text().contains("не в кодировке UTF-8"),
                 qPrintable(dlg->summaryLabel->text()));
        QVERIFY(!dlg->importButton->isEnabled());
        // Rereading in another encoding must keep the chapter chosen before, so the row shows 9
        // again without a new pick.
        dlg->encodingBox->setCurrentIndex(2);
        Q_EMIT dlg->encodingBox->activated(2);
        QCOMPARE(previewRows(), QStringList{"1|x|9|Что делает ls?|A|"});
        click(dlg->importButton);
        QCOMPARE(env.scalar("SELECT glava FROM test WHERE vopros_test = 'Что делает ls?'").toInt(),
                 9);
    }

    // A question half typed in the editor goes through its check before the import opens.
    void pendingEditFirst() {
        TestEnv env;
        env.start();
        openAdministration();
        // Insert puts the dataset into its insert state, and the text typed makes the row a
        // pending edit. The import button has to settle that edit first; with no answer given, the
        // check shows its one box and the dialog stays shut.
        click(testredaktor->sDBNavigator1->button(TDBNavigator::Insert));
        typeInto(testredaktor->sDBMemo1, "Недописанный вопрос");
        env.boxes.clear();
        click(testredaktor->sButton4);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].text, QString("Укажите ОТВЕТ (A)"));
        QVERIFY(!testredaktor->BankImport->isVisible());
        QCOMPARE(DM->ADOtest->State(), DsState::Insert);  // the typing is kept
        // Nothing typed: the new row is dropped and the dialog opens.
        click(testredaktor->sDBNavigator1->button(TDBNavigator::Cancel));
        // Cancel has dropped the typed text, so this second Insert starts an untouched row, which
        // can be discarded without a question.
        click(testredaktor->sDBNavigator1->button(TDBNavigator::Insert));
        env.boxes.clear();
        click(testredaktor->sButton4);
        QVERIFY(env.boxes.isEmpty());
        QVERIFY(testredaktor->BankImport->isVisible());
        QCOMPARE(DM->ADOtest->State(), DsState::Browse);
        testredaktor->BankImport->reject();
    }

    // Exports one chapter to Moodle XML and reads the file back with the program's own reader, so
    // the number of questions and their chapters are checked from the file and not just from the
    // message.
    void exportChapter() {
        TestEnv env;
        env.start();
        openAdministration();
        click(testredaktor->sButton5);
        TBankExport* dlg = testredaktor->BankExport;
        QVERIFY(dlg->isVisible());
        dlg->scopeBox->setCurrentIndex(3);
        dlg->formatBox->setCurrentIndex(2);
        QVERIFY(dlg->fileEdit->text().endsWith(".xml"));
        const QString file = env.folder() + "/глава3.xml";
        // The path is set after the format, since choosing a format also changes the ending in
        // this field.
        dlg->fileEdit->setText(file);
        env.boxes.clear();
        click(dlg->exportButton);
        QVERIFY(!dlg->isVisible());
        // The expected number is taken from the table, so the test holds if the bank gains
        // questions in chapter 3.
        const int three = env.scalar("SELECT count(*) FROM test WHERE glava = 3").toInt();
        QCOMPARE(env.boxes.size(), 1);
        QVERIFY2(env.boxes[0].text.startsWith(QString("Выгружено вопросов: %1").arg(three)),
                 qPrintable(env.boxes[0].text));
        const Exchange::ReadResult r =
            Exchange::readFile(file, {Exchange::Format::MoodleXml, Exchange::Encoding::Auto, 0});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.questions.size(), three);
        for (const Exchange::Question& q : r.questions) QCOMPARE(q.chapter, 3);

        // A folder that cannot take the file: the error box, and the dialog stays open.
        click(testredaktor->sButton5);
        // The folders in this path do not exist, so the file cannot be created, whatever rights
        // the test runs with.
        dlg->fileEdit->setText(env.folder() + "/no/such/folder/x.gift");
        env.boxes.clear();
        click(dlg->exportButton);
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].kind, Msg::Kind::Error);
        QVERIFY(env.boxes[0].text.startsWith("Не удалось записать файл"));
        QVERIFY(dlg->isVisible());
        dlg->reject();
    }
};

// A Q_OBJECT class declared in a .cpp file needs its generated moc code included in that same
// file, after the class; without it the meta-object is undefined and the program does not link.
TRIVESTA_TEST_MAIN(TestBankFiles)
#include "tst_bankfiles.moc"
