// Printed output against stored expected files (tests/golden): the starting layout, the list
// report and public sample layouts with CSV data, each printed by the program to PDF (its text
// from pdftotext -layout, compared exactly) and to PNG (page 1, compared within a small
// tolerance, as font smoothing may move a few pixels). A change that alters what is printed
// shows here; scripts/update-golden.sh stores new expected files on purpose. The expected files
// are the program's own output, so each case is also held to what its layout and data say it
// must show, written down here from the layouts and the demo data.
#include "SkipMissing.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <climits>

namespace {

// Both paths are fixed when the test is built. The samples path may be empty or lead nowhere, in
// which case the cases that need it are skipped.
const QString kGolden = QStringLiteral(VGN_GOLDEN_DIR);
const QString kSamples = QStringLiteral(VGN_FR3_SAMPLES);

// The run's environment: no database, password, locale or font of the machine reaches the
// output (fonts.conf offers only the fonts the project installs).
QProcessEnvironment fixedEnvironment(const QString& cache)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"VGNPPLAD_DATABASE", "VGN_DEMO_DB", "VGN_PDF_OWNER_PASSWORD", "VGN_PDF_DENY",
                             "LANGUAGE", "LC_ALL", "LANG"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("FONTCONFIG_FILE"), kGolden + QStringLiteral("/fonts.conf"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    return env;
}

// Returns an empty array on success and otherwise a message with the command and its standard
// error, so callers check isEmpty() and show the rest. A program that cannot start, times out,
// crashes or exits with a code other than 0 is treated alike.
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

// What a printed case must show. `header`: patterns found anywhere on page 1 (the page header's
// memos stand side by side at different heights, so no line order is fixed among them).
// `lines`: one printed line each, found in this order, every line's texts left to right with
// blanks (and maybe other texts) between them. `pages`: the page count. `absent`: texts not printed.
struct Design
{
    QStringList header;
    QList<QStringList> lines;
    int pages = 1;
    QStringList absent;
    // The list report's check boxes, row by row: crossed for a template with a stored layout.
    QList<bool> crossed = {};
};

// The demo database's company 1 and its templates (the server's demo data); templates 1, 2
// and 5 have a stored layout.
const QString kCompany = QStringLiteral("VELMOR DEMO S.A.S.");
const QString kNit = QStringLiteral("NIT: 900123456");
const QList<QStringList> kDemoTemplates{
    {QStringLiteral("1"), QStringLiteral("CERTIFICADO LABORAL")},
    {QStringLiteral("2"), QStringLiteral("CONTRATO A TERMINO FIJO")},
    {QStringLiteral("3"), QStringLiteral("CARTA DE VACACIONES")},
    {QStringLiteral("4"), QStringLiteral("PAZ Y SALVO")},
    {QStringLiteral("5"), QStringLiteral("NOTIFICACION DE AUMENTO SALARIAL")},
    {QStringLiteral("6"), QStringLiteral("ACTA DE ENTREGA DE CARGO")},
};

// Dark pixels of page 1 in a rectangle given in millimetres from the paper's corner (96 dpi).
int darkPixels(const QImage& page, double leftMm, double topMm, double widthMm, double heightMm)
{
    const auto px = [](double mm) { return int(mm * 96 / 25.4); };
    int n = 0;
    for (int y = px(topMm); y < std::min(page.height(), px(topMm + heightMm)); ++y)
        for (int x = px(leftMm); x < std::min(page.width(), px(leftMm + widthMm)); ++x)
            n += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

QString literal(const QString& text)
{
    return QRegularExpression::escape(text);
}

// Run with --now 2024-01-31T12:00:00: the date in the process's own format, the time as set.
const QString kDate = QStringLiteral("Fecha: \\S.*2024");
const QString kTime = literal(QStringLiteral("Hora: 12:00:00"));

Design designOf(const QString& name)
{
    if (name == QLatin1String("starting-layout"))
        // The starting layout: company header and captions, an empty master band, the footer.
        return {{literal(kCompany), literal(kNit), literal(QStringLiteral("Módulo - Reporte Definición")),
                 QStringLiteral("(^|\\s)") + literal(QStringLiteral("Reporte Definición")),
                 literal(QStringLiteral("Página: 1")), kDate, kTime},
                {{QStringLiteral("Velmor: VGnPplad"), QStringLiteral("Usuario: ADMIN"),
                  QStringLiteral("Velmor by Orlanne"), QStringLiteral("Brenlo Works")}},
                1,
                {}};
    if (name == QLatin1String("list-report")) {
        // The templates list: the company header and titles, the column captions, every template
        // of company 1 in code order with its code and name, one page as six rows need, the footer.
        Design d{{literal(kCompany), literal(kNit),
                  literal(QStringLiteral("Gestión General - Plantillas Dinámicas")),
                  literal(QStringLiteral("Definición Plantillas Dinámicas")),
                  literal(QStringLiteral("Página: 1")), kDate, kTime},
                 {{QStringLiteral("CÓDIGO"), QStringLiteral("NOMBRE"), QStringLiteral("PLANTILLA")}},
                 1,
                 {QStringLiteral("Página: 2")},
                 {true, true, false, false, true, false}};
        d.lines += kDemoTemplates;
        d.lines += QStringList{QStringLiteral("Velmor: VGnPplad"), QStringLiteral("Usuario: ADMIN"),
                               QStringLiteral("Formato de Fecha:"), QStringLiteral("Brenlo Works")};
        return d;
    }
    if (name == QLatin1String("sample-09"))
        // Name, street and number memos stacked on the page itself, in no band: printed once, with
        // the dataset's first record.
        return {{},
                {{QStringLiteral("Ana Souza")}, {QStringLiteral("Rua das Flores")}, {QStringLiteral("120")}},
                1,
                {QStringLiteral("Bruno Lima"), QStringLiteral("Carla Dias")}};
    if (name == QLatin1String("sample-10"))
        // The title, then the captions and each customer's columns in the order of their left edges.
        return {{literal(QStringLiteral("LAPORAN DATA KOSTUMER"))},
                {{QStringLiteral("ID"), QStringLiteral("NAMA"), QStringLiteral("TELPON"),
                  QStringLiteral("ALAMAT"), QStringLiteral("KOTA"), QStringLiteral("KODE POS")},
                 {QStringLiteral("1"), QStringLiteral("Budi Santoso"), QStringLiteral("022-4201234"),
                  QStringLiteral("Jl. Merdeka 10"), QStringLiteral("Bandung"), QStringLiteral("40111")},
                 {QStringLiteral("2"), QStringLiteral("Siti Rahma"), QStringLiteral("021-5702345"),
                  QStringLiteral("Jl. Sudirman 5"), QStringLiteral("Jakarta"), QStringLiteral("10220")},
                 {QStringLiteral("3"), QStringLiteral("Agus Wijaya"), QStringLiteral("031-5673456"),
                  QStringLiteral("Jl. Diponegoro 88"), QStringLiteral("Surabaya"), QStringLiteral("60241")}},
                1,
                {}};
    if (name == QLatin1String("sample-20"))
        // Each farm with its code, its animals' tags in the detail band below it.
        return {{},
                {{QStringLiteral("1"), QStringLiteral("Fazenda Boa Vista")},
                 {QStringLiteral("BR-0001")},
                 {QStringLiteral("BR-0002")},
                 {QStringLiteral("2"), QStringLiteral("Fazenda Santa Rita")},
                 {QStringLiteral("BR-0103")}},
                1,
                {}};
    return {{}, {}, 0, {}};
}

// The share of pixels whose channels all lie within 16 of the expected picture's.
double matchingShare(const QImage& expected, const QImage& actual)
{
    // One common format with four bytes per pixel, which the casts to QRgb below rely on. The
    // caller must have checked that both pictures are of equal size and not null: the second is
    // read at the first one's coordinates, and the pixel count is the divisor.
    const QImage a = expected.convertToFormat(QImage::Format_ARGB32);
    const QImage b = actual.convertToFormat(QImage::Format_ARGB32);
    qint64 close = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        // All four channels must agree: a red of 200 against 216 still counts, against 217 the
        // pixel does not.
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(ra[x]) - qRed(rb[x])) <= 16 && std::abs(qGreen(ra[x]) - qGreen(rb[x])) <= 16 &&
                std::abs(qBlue(ra[x]) - qBlue(rb[x])) <= 16 && std::abs(qAlpha(ra[x]) - qAlpha(rb[x])) <= 16)
                ++close;
    }
    // Widened before multiplying, so the pixel count of a large page cannot overflow an int.
    return double(close) / (qint64(a.width()) * a.height());
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class GoldenOutputTest : public QObject
{
    Q_OBJECT
    QTemporaryDir work_;

private slots:
    // The demo database is made once and shared by all cases.
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        const QByteArray failed = run(QStringLiteral(VGNPPLAD_PATH),
                                      {QStringLiteral("db"), QStringLiteral("init"), work_.filePath("demo.db"),
                                       QStringLiteral("--demo")},
                                      work_.path());
        QVERIFY2(failed.isEmpty(), failed.constData());
    }

    // Reads one case per line: a name, then the program's arguments. Blank lines and those
    // starting with # are passed over.
    void printedOutputMatches_data()
    {
        QTest::addColumn<QStringList>("args");
        QFile cases(kGolden + QStringLiteral("/cases.txt"));
        QVERIFY(cases.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!cases.atEnd()) {
            const QString line = QString::fromUtf8(cases.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // There is no quoting, so an argument in the case file cannot contain a space.
            QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The name also forms the names of the output and expected files, so it has to be
            // unique and usable as a file name.
            const QString name = words.takeFirst();
            QTest::newRow(qPrintable(name)) << words;
        }
    }

    void printedOutputMatches()
    {
        QFETCH(QStringList, args);
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        if (args.join(QLatin1Char(' ')).contains(QLatin1String("@SAMPLES@")) && (kSamples.isEmpty() || !QDir(kSamples).exists()))
            VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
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

        // The printed text shows what the design says, whatever the expected file holds.
        const QString printed = QString::fromUtf8(readAll(text));
        const Design design = designOf(name);
        QVERIFY2(design.pages > 0,
                 qPrintable(name + QStringLiteral(": no design written down for this case")));
        const QStringList pages = printed.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(int(pages.size()), design.pages);
        for (const QString& pattern : design.header)
            QVERIFY2(pages.front().contains(QRegularExpression(pattern)),
                     qPrintable(pattern + QLatin1Char('\n') + printed));
        const QStringList printedLines = printed.split(QLatin1Char('\n'));
        qsizetype at = 0;
        for (const QStringList& line : design.lines) {
            QStringList words;
            for (const QString& fragment : line)
                words << literal(fragment);
            const QRegularExpression pattern(QStringLiteral("(^|\\s)") +
                                             words.join(QStringLiteral("(\\s+|\\s.*\\s)")) +
                                             QStringLiteral("(\\s|$)"));
            while (at < printedLines.size() && !printedLines[at].contains(pattern))
                ++at;
            QVERIFY2(at < printedLines.size(),
                     qPrintable(QStringLiteral("not printed in order: ") + line.join(QLatin1String(" | ")) +
                                QLatin1Char('\n') + printed));
            ++at;
        }
        for (const QString& absent : design.absent)
            QVERIFY2(!printed.contains(absent), qPrintable(absent));

        const QString page = QFile::exists(png) ? png : work_.filePath(name + "-1.png");
        const QImage expected(kGolden + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QImage actual(page);
        QVERIFY(!expected.isNull());
        QVERIFY(!actual.isNull());
        QCOMPARE(actual.size(), expected.size());
        if (!design.crossed.isEmpty()) {
            // The check box stands 177 mm into the master band, whose 5 mm rows begin below the
            // 25 mm page header and the 4 mm column header, inside the 10 mm margins; the middle
            // of each row is sampled, clear of the frames above and below. A cross darkens it well
            // beyond an empty box.
            QList<int> dark;
            for (int row = 0; row < design.crossed.size(); ++row)
                dark << darkPixels(actual, 10 + 177, 10 + 25 + 4 + 5 * row + 1, 30, 2.5);
            int fewestCrossed = INT_MAX, mostEmpty = 0;
            for (int row = 0; row < dark.size(); ++row)
                (design.crossed[row] ? fewestCrossed : mostEmpty) =
                    design.crossed[row] ? std::min(fewestCrossed, dark[row]) : std::max(mostEmpty, dark[row]);
            QString counts;
            for (int n : dark)
                counts += QString::number(n) + QLatin1Char(' ');
            QVERIFY2(fewestCrossed >= mostEmpty + 15 && fewestCrossed >= 2 * mostEmpty,
                     qPrintable(QStringLiteral("dark pixels of the check boxes, row by row: ") + counts));
        }
        const double share = matchingShare(expected, actual);
        QVERIFY2(share >= 0.995, qPrintable(QStringLiteral("only %1 % of the pixels match").arg(share * 100, 0, 'f', 2)));
    }
};

QTEST_GUILESS_MAIN(GoldenOutputTest)
#include "golden_output_test.moc"
