// Whole files into byte arrays across the 1024-byte block boundary, and arrays into a
// stream at its position; missing files and read-only streams fail with their name.
#include "module/core/FileStreams.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn::module;

class FileStreamsTest : public QObject
{
    Q_OBJECT
private slots:
    void readsWholeFile_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {0, 1, 1023, 1024, 1025, 2048, 2049, 5000})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }

    void readsWholeFile()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        QByteArray expected(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            expected[i] = char(i * 7 + 3);
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(expected);
        f.close();
        QCOMPARE(FileToByteArray(path), expected);
        // Closed afterwards: the file can be removed at once.
        QVERIFY(QFile::remove(path));
    }

    void missingFileFailsWithItsName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.png"));
        try {
            FileToByteArray(path);
            QFAIL("no error");
        } catch (const FileStreamError& e) {
            QVERIFY(e.text().contains(path));
        }
        // A folder opens but cannot be read as a file.
        QVERIFY_THROWS_EXCEPTION(FileStreamError, FileToByteArray(dir.path()));
    }

    void copiesAtThePosition()
    {
        QByteArray target("0123456789");
        QBuffer buffer(&target);
        QVERIFY(buffer.open(QIODevice::ReadWrite));
        buffer.seek(4);
        CopyToStream(QByteArray("ab"), buffer);
        QCOMPARE(target, QByteArray("0123ab6789"));
        QCOMPARE(buffer.pos(), qint64(6));

        QBuffer readOnly;
        readOnly.setData("x");
        QVERIFY(readOnly.open(QIODevice::ReadOnly));
        QVERIFY_THROWS_EXCEPTION(FileStreamError, CopyToStream(QByteArray("ab"), readOnly));
    }
};

QTEST_GUILESS_MAIN(FileStreamsTest)
#include "filestreams_test.moc"
