// What the program's writers do once the last byte is written: a close that reports an
// error after the sync and the rename is no failed write (the file stands whole in its
// place), and a copy that fails is removed while it still carries the writing mark, so
// that nothing another writer made under that name since is ever removed.

#include "files/FileFaults.h"
#include "tests/support/TestMain.h"

#include "files/CheckedFile.h"
#include "files/FileCopy.h"
#include "files/WritingMark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

/// The next close of a regular file open for writing: what it reports, and what
/// happens in the file's folder just after it (given the path the file had).
struct CloseFault
{
    bool armed = false;
    int err = 0;
    std::function<void(const QString&)> after;
};

CloseFault& closeFault()
{
    static CloseFault fault;
    return fault;
}

void armClose(int err, std::function<void(const QString&)> after = {})
{
    closeFault() = {true, err, std::move(after)};
}

bool writingFile(int fd)
{
    struct stat st = {};
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(fd, &st) == 0 &&
           S_ISREG(st.st_mode);
}

QByteArray fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// Every close of the test's process comes here: the system's own, but for the one a test
// armed, which a network file system may fail after the fact.
extern "C" int close(int fd)
{
    CloseFault& fault = closeFault();
    if (!fault.armed || !writingFile(fd))
        return int(::syscall(SYS_close, fd));
    fault.armed = false;
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
    const long closed = ::syscall(SYS_close, fd);
    if (fault.after)
        fault.after(path);
    if (closed != 0)
        return int(closed);
    if (fault.err != 0) {
        errno = fault.err;
        return -1;
    }
    return 0;
}

class TestFinishedFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        closeFault() = {};
        Files::Faults::beforeRename({});
    }

    // Every byte reached the disk with the sync: the file written is in place and whole,
    // and the write says so.
    void aCloseThatFailsAfterTheSyncIsNoFailedWrite_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("checked file") << u"checked"_s;
        QTest::newRow("checked file over the version read") << u"over"_s;
        QTest::newRow("copy") << u"copy"_s;
        QTest::newRow("copy under a name of its own") << u"own"_s;
    }

    void aCloseThatFailsAfterTheSyncIsNoFailedWrite()
    {
        QFETCH(QString, writer);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = QDir(dir.path()).filePath(u"Report.txt"_s);
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        const std::optional<Files::FileIdentity> read = Files::identityOf(path);
        QString error;
        bool written = false;
        QString made;
        if (writer == u"checked" || writer == u"over") {
            Files::Faults::beforeRename([](const QString&) { armClose(EIO); });
            Files::CheckedFile file(path, 0600);
            QVERIFY(file.write("Kupac\r\n"));
            written = writer == u"checked"
                          ? file.commit(error)
                          : file.commitOver(read, error) == Files::CheckedFile::Outcome::Done;
        } else {
            Files::FileFailure failure;
            written = Files::writeCopy(
                path, 0600,
                [](const auto& put) {
                    armClose(EIO);
                    return put("Kupac\r\n");
                },
                failure, nullptr, writer == u"own" ? &made : nullptr);
            error = failure.text;
        }
        QVERIFY(!closeFault().armed);
        QVERIFY2(written, qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString placed = made.isEmpty() ? path : made;
        QCOMPARE(fileText(placed), "Kupac\r\n"_ba);
        QStringList expected{u"Report.txt"_s};
        if (!made.isEmpty())
            expected << QFileInfo(made).fileName();
        expected.sort();
        QCOMPARE(namesIn(dir.path()), expected);
    }

    // A copy that fails midway goes while it still carries the mark. Were it closed
    // first, another workstation's start could take it for a leftover and another
    // writer make its own file under that name, which the removal would then take.
    void aFailedCopyGoesWhileMarked_data()
    {
        QTest::addColumn<bool>("ownName");
        QTest::newRow("under the name given") << false;
        QTest::newRow("under a name of its own") << true;
    }

    void aFailedCopyGoesWhileMarked()
    {
        QFETCH(bool, ownName);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = QDir(dir.path()).filePath(u"Vamoris.$$1"_s);
        QString another;
        const auto sweepAndWrite = [&](const QString& path) {
            if (Files::removeIfAbandoned(path)) {
                QFile f(path);
                if (f.open(QIODevice::WriteOnly) && f.write("another's") == 9)
                    another = path;
            }
        };
        Files::FileFailure failure;
        QString made;
        const bool written = Files::writeCopy(
            target, 0600,
            [&](const auto& put) {
                armClose(0, sweepAndWrite);
                put("part of the database");
                return false;
            },
            failure, nullptr, ownName ? &made : nullptr);
        QVERIFY(!written);
        QVERIFY(!closeFault().armed);
        // Nothing of the copy is left, and what another made meanwhile stands.
        QCOMPARE(namesIn(dir.path()),
                 another.isEmpty() ? QStringList() : QStringList{QFileInfo(another).fileName()});
    }
};

DORVANEL_TEST_MAIN(TestFinishedFiles)
#include "tst_finishedfiles.moc"
