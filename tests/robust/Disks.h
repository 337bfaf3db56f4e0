// Files that cannot be written, for the robustness tests: a read-only file or folder, and
// a small file system filled to the last byte.
#pragma once

#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray digest(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool writable(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadWrite);
}

// The file made read-only for as long as this lives. Root ignores permission bits, so
// there the file is made immutable instead.
class ReadOnly {
public:
    explicit ReadOnly(const QString& file) : file_(file) {
        if (geteuid() == 0)
            immutable_ = run("chattr", {"+i", file});
        else
            QFile(file).setPermissions(QFile::ReadOwner);
    }
    ~ReadOnly() {
        if (immutable_) run("chattr", {"-i", file_});
        QFile(file_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    bool ok() const { return !writable(file_); }

private:
    QString file_;
    bool immutable_ = false;
};

// A small file system of its own, filled to the last byte but for what is in it.
class FullDisk {
public:
    // Room for a copy of `source` and `extra` bytes more, which the filler then takes.
    explicit FullDisk(const QString& source = TRIVESTA_FIXTURE_DB,
                      qint64 extra = qint64(256) * 1024) {
        const qint64 size = QFileInfo(source).size() + extra;
        mounted_ =
            dir_.isValid() &&
            run("mount", {"-t", "tmpfs", "-o", QString("size=%1").arg(size), "tmpfs", dir_.path()});
        if (!mounted_) return;
        ok_ = QFile::copy(source, file());
        QFile(file()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        fill();
    }
    ~FullDisk() {
        if (mounted_) run("umount", {dir_.path()});
    }
    bool ok() const { return mounted_ && ok_; }
    QString folder() const { return dir_.path(); }
    QString file() const { return dir_.filePath("base.MDB"); }
    void fill() {
        QFile f(dir_.filePath("filler"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
        const QByteArray byte(1, 'x');  // the last partial block
        while (f.write(byte) == 1 && f.flush()) {
        }
    }
    void makeRoom() { QFile::remove(dir_.filePath("filler")); }
    // Frees about `bytes` of the filler again (whole pages of the file system).
    void leave(qint64 bytes) {
        QFile f(dir_.filePath("filler"));
        f.resize(qMax<qint64>(0, f.size() - bytes));
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    bool ok_ = false;
};

}  // namespace

namespace {
// A folder in which nothing can be created for as long as this lives (immutable for root).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& dir) : dir_(dir) {
        if (geteuid() == 0)
            immutable_ = run("chattr", {"+i", dir});
        else
            QFile(dir).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder() {
        if (immutable_) run("chattr", {"-i", dir_});
        QFile(dir_).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool ok() const {
        QFile probe(dir_ + "/probe");
        if (!probe.open(QIODevice::WriteOnly)) return true;
        probe.remove();
        return false;
    }

private:
    QString dir_;
    bool immutable_ = false;
};
}  // namespace
