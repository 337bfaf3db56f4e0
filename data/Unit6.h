// The data module: the one connection and every dataset of the program under its name.
#pragma once

#include <QObject>
#include <functional>

#include "data/AnswerCounts.h"
#include "data/Database.h"
#include "data/Dataset.h"

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // Runs the create handler; errors propagate to the caller (the start-up shows them).
    void DataModuleCreate();
    // Opens the bank and the accounts once the connection may read them: at once, or on a
    // classroom server after the learner signed in with their own login.
    void openReadable();
    // Before-post handler of ADOtest; the administration window supplies the check.
    void ADOtestBeforePost(Dataset& ds);
    std::function<void(Dataset&)> testBankCheck;

    Database ADOConnection_base;

    Table* accounts;
    DataSource* DSaccounts;
    Table* ADOTable1;
    DataSource* DataSource1;
    Query* seach;
    DataSource* DataSource2;
    Table* ADOtest;
    DataSource* DStest;
    Table* ADOTtemp_test;
    DataSource* DStemp_test;
    Query* ADOQtest;
    Query* ADOQuery1;
    Query* ADOQuery2;
    Query* ADOQuery3;
    DataSource* DataSource3;
    Query* ADOQexport;
    DataSource* DSexport;

    // The teacher's answer counts, brought up to date while the program is idle.
    AnswerCounts::IdleFold* answerFold;

    // The folder that holds base.MDB: the executable's, unless a test points elsewhere.
    static QString databaseFolder();
    static void setDatabaseFolderForTests(const QString& folder);

    // On the classroom server's teacher's role: puts the learners' computers' shared role
    // back as the teacher set it (its password and settings); elsewhere nothing.
    void mendSharedRoles();

private:
    // The classroom server's connection; on the teacher's role the shared role is mended.
    void openServer();
};

extern TDM* DM;
