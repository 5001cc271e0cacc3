// Text widths from the font's glyph advances equal Qt's own measure of the same text, kerned
// pairs, accented letters and text beyond the plain Latin letters included, so lines break
// where a full text layout would break them.
#include "report/layout/TextMetrics.h"
#include "report/model/View.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

using namespace vgn::report;

namespace {

QPaintDevice* device96()
{
    static QImage device = [] {
        QImage img(4, 4, QImage::Format_RGB32);
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return &device;
}

double qtWidth(const QString& text, const PreparedFont& f)
{
    return QFontMetricsF(TextMetrics::font(f), device96()).horizontalAdvance(text);
}

QList<PreparedFont> fonts()
{
    QList<PreparedFont> out;
    for (const char* family : {"Arial", "Liberation Serif", "DejaVu Sans", "Courier New"})
        for (const double px : {8.0, 10.67, 13.0})
            for (const int style : {0, int(FontBold), int(FontBold | FontItalic)}) {
                PreparedFont f;
                f.family = QString::fromLatin1(family);
                f.pixelSize = px;
                f.style = style;
                out << f;
            }
    return out;
}

} // namespace

class TextMetricsTest : public QObject
{
    Q_OBJECT

private slots:
    void widthsEqualQtsMeasure()
    {
        const QStringList fixed = {
            QStringLiteral("PLANTILLA DINÁMICA DE PRUEBA NÚMERO 1234"),
            QStringLiteral("AVATAR To Wa LT y. P, F. Yo"), // kerned pairs in most fonts
            QStringLiteral("  leading and trailing  "),
            QStringLiteral("Œuvre ŁÓDŹ čšž ÿ ß"),
            QStringLiteral("Ελληνικά and 中文"),      // other scripts: the full measure
            QStringLiteral("e\u0301 combined"),       // a combining mark
            QStringLiteral("tab\there"),
            QStringLiteral("soft\u00adhyphen"),
            QStringLiteral("\U0001F600 emoji"),
        };
        // Random text over letters, digits, signs, accented and extended letters.
        const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,;:-'\"()/&%$#@!?"
                           "ÁÉÍÓÚÑÜáéíóúñüçÇàèâêôøÅæÆ«»°ºª¿¡ĀăĘęŁłŃńŒœŠšŽž");
        QRandomGenerator random(19);
        QStringList texts = fixed;
        for (int i = 0; i < 400; ++i) {
            QString t;
            const int n = 1 + int(random.bounded(60));
            for (int k = 0; k < n; ++k)
                t += alphabet[int(random.bounded(alphabet.size()))];
            texts << t;
        }
        for (const PreparedFont& f : fonts())
            for (const QString& t : texts)
                if (TextMetrics::textWidth(t, f) != qtWidth(t, f))
                    QFAIL(qPrintable(QStringLiteral("%1 %2px style %3: \"%4\": %5, Qt %6")
                                         .arg(f.family)
                                         .arg(f.pixelSize)
                                         .arg(f.style)
                                         .arg(t)
                                         .arg(TextMetrics::textWidth(t, f), 0, 'g', 17)
                                         .arg(qtWidth(t, f), 0, 'g', 17)));
    }

    // A line exactly as wide as its room stays whole; a hair less room breaks it, and text on
    // several paragraphs keeps its breaks.
    void breaksAtTheMeasuredWidth()
    {
        PreparedFont f;
        f.family = QStringLiteral("Arial");
        f.pixelSize = 10.67;
        const QString text = QStringLiteral("PLANTILLA DINÁMICA DE PRUEBA");
        const double w = qtWidth(text, f);
        QCOMPARE(TextMetrics::breakLines(text, f, w, true), QStringList{text});
        QCOMPARE(TextMetrics::breakLines(text, f, w - 0.01, true).size(), 2);
        QCOMPARE(TextMetrics::breakLines(text, f, 1, false), QStringList{text});
        QCOMPARE(TextMetrics::breakLines(QStringLiteral("uno\r\ndos\rtres\ncuatro"), f, 500, true),
                 (QStringList{QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres"),
                              QStringLiteral("cuatro")}));
    }
};

QTEST_MAIN(TextMetricsTest)
#include "text_metrics_test.moc"
