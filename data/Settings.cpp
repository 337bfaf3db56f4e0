// The settings file (database and administrator passwords) and Argon2id password hashes.
#include "data/Settings.h"

#include <sodium.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <mutex>

#include "data/Errors.h"
#include "data/PgConnection.h"

namespace {
QString g_fileForTests;

const char* kDbKey = "database/password";
const char* kAdminKey = "admin/password_hash";

QString readValue(const char* key) {
    const QString file = Settings::fileName();
    // A file that is there but cannot be read is an error, never a fall back to defaults:
    // the shared installation's file decides, or nothing starts.
    QFileInfo fi(file);
    if (fi.exists() && !fi.isReadable())
        throw AppError(QString("Файл настроек %1 недоступен: нет прав на чтение. Попросите "
                               "администратора компьютера открыть его для чтения.")
                           .arg(file));
    QSettings s(file, QSettings::IniFormat);
    QString v = s.value(key).toString();
    if (s.status() != QSettings::NoError)
        throw AppError(QString("Файл настроек %1 недоступен: %2")
                           .arg(file, s.status() == QSettings::AccessError ? "не удалось прочитать"
                                                                           : "файл повреждён"));
    return v;
}

void writeValue(const char* key, const QString& value) {
    QString file = Settings::fileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(key, value);
        s.sync();
        if (s.status() != QSettings::NoError)
            throw AppError("Не удалось записать файл настроек " + file);
    }
    // A user's own file holds the database password in clear: readable by its owner only.
    // The machine-wide file keeps the permissions its installer gave it.
    if (file != Settings::machineFileName())
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

void initSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) throw AppError("Не удалось подготовить библиотеку libsodium");
    });
}
}  // namespace

namespace Settings {

QString machineFileName() {
    return QCoreApplication::applicationDirPath() + "/trivesta.ini";
}

QString fileName() {
    if (!g_fileForTests.isEmpty()) return g_fileForTests;
    // An installation shared by several users keeps one file beside the program, writable
    // only by the machine's administrator; otherwise each user has a file of their own.
    QString machine = machineFileName();
    if (QFileInfo::exists(machine)) return machine;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Trivesta/trivesta.ini";
}

void setFileForTests(const QString& file) {
    g_fileForTests = file;
}

QString databasePassword() {
    QString v = readValue(kDbKey);
    return v.isEmpty() ? QString(kDefaultPassword) : v;
}

Backend databaseBackend() {
    const QString b = readValue("database/backend").trimmed().toLower();
    if (b.isEmpty() || b == "sqlite") return Backend::Sqlite;
    if (b == "postgresql") return Backend::Postgres;
    throw AppError(QString("В файле настроек %1 неизвестный database/backend «%2»: "
                           "допустимы sqlite и postgresql")
                       .arg(fileName(), b));
}

QString serverConnInfo() {
    QStringList parts;
    const struct {
        const char* key;
        const char* libpq;
    } map[] = {{"database/host", "host"},
               {"database/port", "port"},
               {"database/name", "dbname"},
               {"database/user", "user"}};
    for (const auto& m : map) {
        const QString v = readValue(m.key).trimmed();
        if (!v.isEmpty()) parts << QString("%1=%2").arg(m.libpq, PgConnection::quoteValue(v));
    }
    QString ssl = readValue("database/sslmode").trimmed().toLower();
    if (ssl.isEmpty()) ssl = "prefer";
    static const QStringList modes = {"disable", "allow",     "prefer",
                                      "require", "verify-ca", "verify-full"};
    if (!modes.contains(ssl))
        throw AppError(QString("В файле настроек %1 неизвестный database/sslmode «%2»: "
                               "допустимы prefer (по умолчанию), require и другие режимы libpq")
                           .arg(fileName(), ssl));
    parts << "sslmode=" + ssl;
    // The class's own certificate authority, so that verify-full works from a shared file
    // (libpq would look only in each user's ~/.postgresql).
    const QString root = readValue("database/sslrootcert").trimmed();
    if (!root.isEmpty()) {
        if (!QFileInfo(root).isFile())
            throw AppError(QString("В файле настроек %1 database/sslrootcert указывает на файл "
                                   "%2, которого нет")
                               .arg(fileName(), root));
        parts << "sslrootcert=" + PgConnection::quoteValue(root);
    }
    return parts.join(' ');
}

QString serverPassword() {
    return readValue(kDbKey);
}

void setDatabasePassword(const QString& password) {
    writeValue(kDbKey, password);
}

QString configuredAdminHash() {
    const QString stored = readValue(kAdminKey);
    return PasswordHash::looksLikeHash(stored) ? stored : QString();
}

}  // namespace Settings

namespace PasswordHash {

QString make(const QString& password) {
    initSodium();
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Argon2id, 2 passes over 19 MiB: the commonly recommended floor for stored passwords,
    // and about a quarter of libsodium's interactive cost, so that signing in (which also
    // opens the textbook) stays under the ~100 ms a person notices. Hashes made with other
    // costs still verify: the cost is read from the stored string.
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), 2, size_t(19) * 1024 * 1024) !=
        0)
        throw AppError("Не хватает памяти для вычисления хэша пароля");
    sodium_memzero(pw.data(), size_t(pw.size()));
    return QString::fromLatin1(out);
}

bool verify(const QString& hash, const QString& password) {
    initSodium();
    QByteArray h = hash.toUtf8();
    if (h.isEmpty() || h.size() >= int(crypto_pwhash_STRBYTES)) return false;
    QByteArray pw = password.toUtf8();
    bool ok = crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
    sodium_memzero(pw.data(), size_t(pw.size()));
    return ok;
}

bool looksLikeHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$"));
}

}  // namespace PasswordHash
