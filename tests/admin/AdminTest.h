// Helpers of the administration tests: opening the window as the administrator does,
// typing into its bound controls, and catching the workbook an export opens.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include "admin/Unit10.h"
#include "admin/Unit11.h"
#include "admin/Workbook.h"
#include "app/Unit1.h"
#include "support/Driving.h"
#include "support/TestEnv.h"

// Start window → "Администратор" → the password → the administration window.
inline void openAdministration() {
    Main->Show();
    click(Main->sButton4);
    Password->sEdit1->setText("tomatogreen");
    click(Password->sButton1);
    QVERIFY(testredaktor->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(testredaktor));
}

// Records the workbooks an export asks to open (nothing is launched) and removes them
// when the test ends.
struct OpenedWorkbooks {
    QStringList files;
    bool result = true;  // what the desktop answers
    OpenedWorkbooks() {
        Workbook::setOpener([this](const QString& f) {
            files << f;
            return result;
        });
    }
    ~OpenedWorkbooks() {
        Workbook::setOpener({});
        for (const QString& f : files) QFile::remove(f);
    }
};
