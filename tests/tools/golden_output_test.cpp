// Printed output against stored expected files (tests/golden): the starting layout, the list
// report and public sample layouts with CSV data, each printed by the program to PDF (its text
// from pdftotext -layout, compared exactly) and to PNG (page 1, compared within a small
// tolerance, as font smoothing may move a few pixels). A change that alters what is printed
// shows here; scripts/update-golden.sh stores new expected files on purpose.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kGolden = QStringLiteral(VGN_GOLDEN_DIR);
const QString kSamples = QStringLiteral(VGN_FR3_SAMPLES);

// The run's environment: no database, password, locale or font of the machine reaches the
// output (fonts.conf offers only the fonts the project installs).
QProcessEnvironment fixedEnvironment(const QString& cache)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"VGNPPLAD_DATABASE", "VGN_DEMO_DB", "VGN_PDF_OWNER_PASSWORD", "VGN_PDF_DENY", "LANGUAGE", "LC_ALL", "LANG"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("FONTCONFIG_FILE"), kGolden + QStringLiteral("/fonts.conf"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    return env;
}

QByteArray run(const QString& program, const QStringList& args, const QString& cache)
{
    QProcess p;
    p.setProcessEnvironment(fixedEnvironment(cache));
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray("failed: ") + program.toUtf8() + ' ' + args.join(QLatin1Char(' ')).toUtf8() + ": " +
               p.readAllStandardError();
    return {};
}

// The share of pixels whose channels all lie within 16 of the expected picture's.
double matchingShare(const QImage& expected, const QImage& actual)
{
    const QImage a = expected.convertToFormat(QImage::Format_ARGB32);
    const QImage b = actual.convertToFormat(QImage::Format_ARGB32);
    qint64 close = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(ra[x]) - qRed(rb[x])) <= 16 && std::abs(qGreen(ra[x]) - qGreen(rb[x])) <= 16 &&
                std::abs(qBlue(ra[x]) - qBlue(rb[x])) <= 16 && std::abs(qAlpha(ra[x]) - qAlpha(rb[x])) <= 16)
                ++close;
    }
    return double(close) / (qint64(a.width()) * a.height());
}

} // namespace

class GoldenOutputTest : public QObject
{
    Q_OBJECT
    QTemporaryDir work_;

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        const QByteArray failed = run(QStringLiteral(VGNPPLAD_PATH),
                                      {QStringLiteral("db"), QStringLiteral("init"), work_.filePath("demo.db"),
                                       QStringLiteral("--demo")},
                                      work_.path());
        QVERIFY2(failed.isEmpty(), failed.constData());
    }

    void printedOutputMatches_data()
    {
        QTest::addColumn<QStringList>("args");
        QFile cases(kGolden + QStringLiteral("/cases.txt"));
        QVERIFY(cases.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!cases.atEnd()) {
            const QString line = QString::fromUtf8(cases.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString name = words.takeFirst();
            QTest::newRow(qPrintable(name)) << words;
        }
    }

    void printedOutputMatches()
    {
        QFETCH(QStringList, args);
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        if (args.join(QLatin1Char(' ')).contains(QLatin1String("@SAMPLES@")) && (kSamples.isEmpty() || !QDir(kSamples).exists()))
            QSKIP("the public layout samples are not here");
        for (QString& word : args)
            word.replace(QLatin1String("@DB@"), work_.filePath("demo.db"))
                .replace(QLatin1String("@SAMPLES@"), kSamples)
                .replace(QLatin1String("@DATA@"), kGolden + QStringLiteral("/data"));
        const QString pdf = work_.filePath(name + ".pdf");
        const QString png = work_.filePath(name + ".png");
        QByteArray failed = run(QStringLiteral(VGNPPLAD_PATH), args + QStringList{QStringLiteral("--out"), pdf}, work_.path());
        QVERIFY2(failed.isEmpty(), failed.constData());
        failed = run(QStringLiteral(VGNPPLAD_PATH), args + QStringList{QStringLiteral("--out"), png}, work_.path());
        QVERIFY2(failed.isEmpty(), failed.constData());

        const QString text = work_.filePath(name + ".txt");
        failed = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, text}, work_.path());
        QVERIFY2(failed.isEmpty(), failed.constData());
        QFile expectedText(kGolden + QLatin1Char('/') + name + QStringLiteral(".txt"));
        QFile actualText(text);
        QVERIFY(expectedText.open(QIODevice::ReadOnly));
        QVERIFY(actualText.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(actualText.readAll()), QString::fromUtf8(expectedText.readAll()));

        const QString page = QFile::exists(png) ? png : work_.filePath(name + "-1.png");
        const QImage expected(kGolden + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QImage actual(page);
        QVERIFY(!expected.isNull());
        QVERIFY(!actual.isNull());
        QCOMPARE(actual.size(), expected.size());
        const double share = matchingShare(expected, actual);
        QVERIFY2(share >= 0.995, qPrintable(QStringLiteral("only %1 % of the pixels match").arg(share * 100, 0, 'f', 2)));
    }
};

QTEST_GUILESS_MAIN(GoldenOutputTest)
#include "golden_output_test.moc"
