// A fresh demo database made by the command-line program itself, in a folder that lives
// as long as the test: the set-up of the tests that run the program as a separate process.
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace vgn::testing {

class DemoDatabaseProcess
{
public:
    // Runs "PROGRAM db init FOLDER/demo.db --demo"; check ready() in initTestCase.
    explicit DemoDatabaseProcess(const QString& program) : program_(program) {}

    bool create()
    {
        if (!dir_.isValid())
            return false;
        QProcess p;
        p.start(program_, {"db", "init", path(), "--demo"});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString path() const { return dir_.filePath(QStringLiteral("demo.db")); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QString program_;
    QTemporaryDir dir_;
};

} // namespace vgn::testing
