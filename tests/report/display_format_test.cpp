// Display formats: one table of value, kind, format, the format's own separators, the run's
// locale and the expected text; numbers through Format and FormatFloat strings, dates with the
// run's month and day names, booleans, HideZeros and the inline "[expr #n...]" forms.
#include "report/script/DisplayFormat.h"

#include <QTest>

using namespace vgn::report;

// The kind column holds this enum, and QTest stores and fetches cells by metatype, so the
// declaration stands at global scope ahead of the first addColumn that uses it.
Q_DECLARE_METATYPE(FormatKind)

class DisplayFormatTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs this with formats() by the _data suffix and runs that slot once per row. Cells
    // must be streamed in the order and type of the columns; plain literals become QString, read
    // as UTF-8, which keeps the accented texts intact.
    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<FormatKind>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("separators"); // decimal then thousands, as the layout names them
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("hideZeros");
        QTest::addColumn<QString>("expected");
        const auto N = FormatKind::Numeric;
        const auto D = FormatKind::DateTime;
        // Day and month differ and are single digits, so a swapped order or a missing leading zero
        // shows in the expected text.
        const QVariant march5(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        QTest::newRow("%n grouped, en") << QVariant(1234.5) << N << "%2.2n" << "" << "en_US" << false << "1,234.50";
        QTest::newRow("%n grouped, de") << QVariant(1234.5) << N << "%2.2n" << "" << "de_DE" << false << "1.234,50";
        // The comma becomes the decimal sign and the dot the thousands sign, overriding the en_US
        // ones used two rows above.
        QTest::newRow("%n own separators win") << QVariant(1234.5) << N << "%2.2n" << ",." << "en_US" << false << "1.234,50";
        QTest::newRow("%f fixed, no groups") << QVariant(1234.5) << N << "%2.2f" << "" << "es_CO" << false << "1234,50";
        QTest::newRow("%m currency, es_CO") << QVariant(qint64(1300000)) << N << "%2.2m" << "" << "es_CO" << false
                                             << "$1.300.000,00";
        QTest::newRow("%m currency, pt_BR") << QVariant(-12.5) << N << "%2.2m" << "" << "pt_BR" << false << "-R$ 12,50";
        QTest::newRow("%g general") << QVariant(1234.5) << N << "%g" << "" << "en_US" << false << "1234.5";
        QTest::newRow("%g exponent") << QVariant(1e20) << N << "%g" << "" << "en_US" << false << "1E20";
        QTest::newRow("%d integer") << QVariant(42.0) << N << "%d" << "" << "en_US" << false << "42";
        // 7.25 rounds up to 7.3, then is padded to width 8: five spaces from the padding follow
        // the one written in the format.
        QTest::newRow("text around") << QVariant(7.25) << N << "Total: %8.1f kg" << "" << "en_US" << false
                                     << "Total:      7.3 kg";
        QTest::newRow("#,##0.00 pattern, es") << QVariant(1234567.891) << N << "#,##0.00" << "" << "es_ES" << false
                                              << "1.234.567,89";
        // A negative value takes the section after the semicolon, whose parentheses replace the
        // minus sign.
        QTest::newRow("pattern sections") << QVariant(-3.0) << N << "0.0;(0.0)" << "" << "en_US" << false << "(3.0)";
        QTest::newRow("number from text") << QVariant(QStringLiteral("12.5")) << N << "%2.2n" << "" << "en_US" << false
                                          << "12.50";
        QTest::newRow("not a number prints as is") << QVariant(QStringLiteral("N/A")) << N << "%2.2n" << "" << "en_US"
                                                   << false << "N/A";
        QTest::newRow("zero shown") << QVariant(0.0) << N << "%2.2n" << "" << "es_CO" << false << "0,00";
        QTest::newRow("zero hidden") << QVariant(0.0) << N << "%2.2n" << "" << "es_CO" << true << "";
        // Null gives an empty text even with hideZeros off, so it is not treated as zero.
        QTest::newRow("null prints nothing") << QVariant() << N << "%2.2n" << "" << "en_US" << false << "";
        QTest::newRow("dd/mm/yyyy") << march5 << D << "dd/mm/yyyy" << "" << "en_US" << false << "05/03/2024";
        // Minutes are written nn, since mm is the month.
        QTest::newRow("yyyy-mm-dd hh:nn") << march5 << D << "yyyy-mm-dd hh:nn" << "" << "en_US" << false
                                          << "2024-03-05 14:07";
        // The quotes keep the d of "de" from being read as a day field.
        QTest::newRow("month name, es") << march5 << D << "d 'de' mmmm 'de' yyyy" << "" << "es_ES" << false
                                        << "5 de marzo de 2024";
        QTest::newRow("day name, pt") << march5 << D << "dddd, d mmm" << "" << "pt_BR" << false << "terça-feira, 5 mar.";
        QTest::newRow("short date of the locale") << march5 << D << "" << "" << "pt_BR" << false << "05/03/2024";
        // The false text comes first and the true text second, so true picks the one after the
        // comma.
        QTest::newRow("boolean texts") << QVariant(true) << FormatKind::Boolean << "No,Sí" << "" << "es_CO" << false << "Sí";
        QTest::newRow("boolean default") << QVariant(qint64(0)) << FormatKind::Boolean << "" << "" << "en_US" << false
                                         << "False";
        QTest::newRow("text kind") << QVariant(QStringLiteral("abc")) << FormatKind::Text << "%2.2n" << "" << "en_US"
                                   << false << "abc";
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(FormatKind, kind);
        QFETCH(QString, format);
        QFETCH(QString, separators);
        QFETCH(QString, locale);
        QFETCH(bool, hideZeros);
        QFETCH(QString, expected);
        DisplayFormat f;
        f.kind = kind;
        f.format = format;
        f.hideZeros = hideZeros;
        // Rows without exactly two characters leave the format's separators untouched, and the
        // locale's apply; the check also keeps the indexing in range.
        if (separators.size() == 2) {
            f.decimalSeparator = separators[0];
            f.thousandSeparator = separators[1];
        }
        // Settings are built from the row's locale name, not from the machine's default locale.
        QCOMPARE(f.apply(value, formatSettingsFor(QLocale(locale))), expected);
    }

    // Each spec is the part after the # sign: its first letter picks the kind and the rest is the
    // format.
    void inlineFormats_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("#n Format") << "n%2.2n" << QVariant(1234.5) << "es_ES" << "1.234,50";
        QTest::newRow("#n pattern") << "n#,##0.0" << QVariant(1234.56) << "es_ES" << "1.234,6";
        // The comma inside the format overrides en_US, and the thousands sign turns into a dot
        // with it.
        QTest::newRow("#n asks for a decimal comma") << "n%2,2n" << QVariant(1234.5) << "en_US" << "1.234,50";
        // The first d is the kind, leaving "dd mmmm yyyy", hence the padded 02. The null time
        // becomes midnight, so the date stays valid.
        QTest::newRow("#d with month name") << "ddd mmmm yyyy" << QVariant(QDateTime(QDate(2024, 1, 2), QTime()))
                                            << "es_ES" << "02 enero 2024";
        QTest::newRow("#b") << "bno,sí" << QVariant(false) << "es_ES" << "no";
    }
    void inlineFormats()
    {
        QFETCH(QString, spec);
        QFETCH(QVariant, value);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(DisplayFormat::fromInline(spec).apply(value, formatSettingsFor(QLocale(locale))), expected);
    }
};

// Formatting needs no widgets, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(DisplayFormatTest)
#include "display_format_test.moc"
