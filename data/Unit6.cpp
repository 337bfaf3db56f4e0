// The data module: the connection (base.MDB or the classroom server) and every named dataset
// and data source.
#include "data/Unit6.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "data/Accounts.h"
#include "data/Settings.h"
#include "data/TypedText.h"

TDM* DM = nullptr;

namespace {
QString g_folderForTests;
}

TDM::TDM(QObject* parent) : QObject(parent) {
    setObjectName("DM");
    Database* c = &ADOConnection_base;
    accounts = new Table(c, "accounts", "accounts", this);
    // Names and logins are typed by people: no control character gets stored.
    accounts->BeforePost = [](Dataset& ds) { TypedText::checkRow(ds, "accounts"); };
    DSaccounts = new DataSource(accounts, "DSaccounts", this);
    ADOTable1 = new Table(c, "ADOTable1", "accounts", this);
    ADOTable1->SetMaster(DSaccounts, "id", "id");
    ADOTable1->BeforePost = accounts->BeforePost;
    DataSource1 = new DataSource(ADOTable1, "DataSource1", this);
    seach = new Query(c, "seach", this);
    seach->SetSQL("SELECT * FROM ACCOUNTS");
    DataSource2 = new DataSource(seach, "DataSource2", this);
    ADOtest = new Table(c, "ADOtest", "test", this);
    ADOtest->BeforePost = [this](Dataset& ds) { ADOtestBeforePost(ds); };
    DStest = new DataSource(ADOtest, "DStest", this);
    ADOTtemp_test = new Table(c, "ADOTtemp_test", "temp_test", this);
    DStemp_test = new DataSource(ADOTtemp_test, "DStemp_test", this);
    ADOQtest = new Query(c, "ADOQtest", this);
    ADOQuery1 = new Query(c, "ADOQuery1", this);
    ADOQuery2 = new Query(c, "ADOQuery2", this);
    ADOQuery3 = new Query(c, "ADOQuery3", this);
    ADOQuery3->SetSQL("SELECT * FROM commands");
    DataSource3 = new DataSource(ADOQuery3, "DataSource3", this);
    ADOQexport = new Query(c, "ADOQexport", this);
    DSexport = new DataSource(ADOQexport, "DSexport", this);
    answerFold = new AnswerCounts::IdleFold(*c, this);
    if (!DM) DM = this;
}

TDM::~TDM() {
    // Datasets first, then the connection they read through.
    // A detail re-reads when its master closes; at exit nothing may throw out of here.
    for (Dataset* ds : findChildren<Dataset*>(Qt::FindDirectChildrenOnly)) ds->blockSignals(true);
    for (Dataset* ds : findChildren<Dataset*>(Qt::FindDirectChildrenOnly)) {
        try {
            ds->Close();
        } catch (...) {
        }
    }
    delete answerFold;  // before the connection it writes through
    answerFold = nullptr;
    ADOConnection_base.close();
    if (DM == this) DM = nullptr;
}

void TDM::DataModuleCreate() {
    ADOConnection_base.close();
    // Nothing here ever asks the user for a name or a password.
    // The first open connects; a failure at any step leaves the later datasets closed.
    if (Settings::databaseBackend() == Settings::Backend::Postgres) {
        openServer();
    } else {
        const QString file = databaseFolder() + "/base.MDB";
        ADOConnection_base.open(file, Settings::databasePassword());
    }
    openReadable();
}

void TDM::openServer() {
    Database& db = ADOConnection_base;
    try {
        db.openServer(Settings::serverConnInfo(), Settings::serverPassword());
    } catch (const DbError& e) {
        // The shared role may have changed its own password; the teacher can put it back.
        static const QRegularExpression refused(
            "password authentication failed|проверку подлинности \\(по паролю\\)");
        if (!refused.match(e.text()).hasMatch()) throw;
        throw DbError(e.text() +
                      "\n\nЕсли так на всех компьютерах учеников, пароль общей роли учеников "
                      "сменили: учитель восстанавливает его, открыв программу или её "
                      "администрирование на своём компьютере.");
    }
    mendSharedRoles();
}

void TDM::mendSharedRoles() {
    Database& db = ADOConnection_base;
    if (!db.isServer() || db.learnersComputer()) return;
    // Should a learner have changed them. A server that will not (a role this one may not
    // alter) must not keep the teacher out: trivesta-migrate --learner-role says why.
    try {
        Accounts::mendSharedRoles(db);
    } catch (const DbError&) {
    }
}

void TDM::openReadable() {
    // The learners' computers' shared role reads nothing before a sign-in.
    if (ADOConnection_base.registrarOnly()) return;
    // Read again after a sign-in: another learner's login sees other rows.
    for (Dataset* ds : {static_cast<Dataset*>(ADOTable1), static_cast<Dataset*>(accounts),
                        static_cast<Dataset*>(ADOtest)})
        ds->Close();
    // The whole bank, right answers too, is the teacher's; a learner's login reads no more
    // than the questions a test hands out.
    if (!ADOConnection_base.serverGrades()) ADOtest->Open();
    accounts->Open();
    ADOTable1->Open();
}

void TDM::ADOtestBeforePost(Dataset& ds) {
    if (testBankCheck) testBankCheck(ds);
    TypedText::checkRow(ds, "test");
}

QString TDM::databaseFolder() {
    return g_folderForTests.isEmpty() ? QCoreApplication::applicationDirPath() : g_folderForTests;
}

void TDM::setDatabaseFolderForTests(const QString& folder) {
    g_folderForTests = folder;
}
