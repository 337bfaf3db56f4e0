// The administration window: the question bank editor on the left; the learners, their
// marks, the export of all marks and the way out on the right.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

#include "widgets/DBControls.h"
#include "widgets/Form.h"

class Dataset;
class TBankImport;
class TClassWindow;
class TBankExport;
class TDBGrid;
class TStatistics;

class Ttestredaktor : public TForm {
    Q_OBJECT
public:
    explicit Ttestredaktor(QWidget* parent = nullptr);
    ~Ttestredaktor() override;

    // "Редактирование тестов"
    QGroupBox* sGroupBox1;
    TDBGrid* DBGrid1;
    TDBNavigator* sDBNavigator1;
    TDBMemo* sDBMemo1;
    TDBMemo* sDBMemo2;
    TDBMemo* sDBMemo3;
    TDBMemo* sDBMemo4;
    TDBMemo* sDBMemo5;
    TDBMemo* sDBMemo6;
    QLabel* sLabel4;   // "А)"
    QLabel* sLabel5;   // "B)"
    QLabel* sLabel6;   // "C)"
    QLabel* sLabel7;   // "D)"
    QLabel* sLabel8;   // "E)"
    QLabel* sLabel9;   // "Правильный ответ"
    QLabel* sLabel10;  // "Глава"
    TDBComboBox* sDBComboBox1;
    TDBComboBox* sDBComboBox2;
    TDBLookupComboBox* sDBComboBox3;  // the page that teaches the question
    TDBEdit* anchorEdit;              // the passage on that page: an element's id
    QLabel* anchorLabel;

    // "Пользователи"
    QGroupBox* sGroupBox2;
    TDBGrid* sDBGrid1;
    TDBNavigator* sDBNavigator2;
    QLabel* sLabel2;
    TDBEdit* sDBEdit1;
    TDBEdit* sDBEdit2;
    TDBEdit* sDBEdit3;
    TDBEdit* sDBEdit4;
    QLabel* sStickyLabel1;
    QLabel* sStickyLabel2;
    QLabel* sStickyLabel3;
    QLabel* sStickyLabel4;
    QLabel* sLabel1;
    TDBGrid* sDBGrid2;
    QLabel* sLabel3;
    QPushButton* sButton1;
    QPushButton* sButton3;
    QPushButton* sButton2;
    // The bank's files: import (Ctrl+I) and export (Ctrl+E), and their dialogs.
    QPushButton* sButton4;
    QPushButton* sButton5;
    TBankImport* BankImport;
    TBankExport* BankExport;

    void sButton1Click();  // "Вывод данных в MS Exel"
    // "Сохранить…" (save as): the same workbook, or the marks alone as CSV, into a chosen file.
    QPushButton* sButton11;
    void sButton11Click();
    // Asks where to save (the file chosen, "" for none; `filter` the type chosen); tests
    // answer it, otherwise the file dialog does.
    std::function<QString(QString& filter)> askSaveFile;
    void sButton2Click();  // "Выход"
    void sButton3Click();  // "Главное меню"
    void sButton4Click();  // "Импорт вопросов"
    void sButton5Click();  // "Экспорт вопросов"

    // Finding and sorting: a filter above each grid (the bank's with a chapter), and a
    // click on a column title sorts by it (a second click the other way).
    QLineEdit* sEdit1;      // learners: surname, name, login or group
    QLineEdit* sEdit2;      // the bank: question text
    QComboBox* sComboBox1;  // the bank: chapter
    void sEdit1Change();
    void sEdit2Change();  // the text or the chapter of the bank's filter changed
    // The teacher's tools: statistics (Ctrl+T), the learner's password and progress reset,
    // the administrator's own password.
    QPushButton* sButton6;  // "Статистика"
    QPushButton* sButton7;  // "Сбросить пароль"
    QPushButton* sButton8;  // "Сбросить прогресс"
    QPushButton* sButton9;  // "Сменить пароль администратора"
    // The exam's pass mark, kept in the database: "Зачёт экзамена от … верных".
    QLabel* sLabel11;
    QSpinBox* sSpinEdit1;
    QLabel* sLabel12;
    void sSpinEdit1Change();
    TStatistics* StatisticsWindow = nullptr;  // made on first use
    // "Класс" (Ctrl+K): every learner against every test.
    QPushButton* sButton10;
    TClassWindow* ClassWindow = nullptr;  // made on first use
    void sButton10Click();
    void sButton6Click();
    void sButton7Click();
    void sButton8Click();
    void sButton9Click();
    // The bank editor on question `id` (its filters cleared if they hide it), in front.
    void openQuestion(qint64 id);

    // Runs before every save of a question: refuses it, silently after its message, while
    // a field is empty.
    void checkQuestion(Dataset& ds);
    // After a question's right letter is saved: the attempts that recorded another one may
    // be graded again ("Пересчитать попытки"), after a preview of what changes.
    void offerRegrade();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBankEditor();
    void buildUsers();
    void buildTeacherTools();
    void buildBankFiles();  // after the learners: its buttons stand in their group
    void setKeyboard();     // the whole window's tab order and the filters' shortcuts
    void sortable(TDBGrid* grid);
    struct PendingRegrade {
        qint64 question = 0;
        QString key;
    } pendingRegrade_;
};

extern Instance<Ttestredaktor, Win::testredaktor> testredaktor;
