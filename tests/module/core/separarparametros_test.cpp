// The launch filter parser: the worked examples, the edge cases of quoting, blanks and
// control characters, the clause extraction, the length limit and the list replacement.
#include "module/core/SepararParametros.h"
#include "suite/core/Ugnnorma.h"

#include <QTest>

using vgn::module::SepararParametros;
using vgn::module::splitLaunchText;

// Checks the launch text parser at two levels. The table-driven test calls splitLaunchText and
// compares the parameters and the clause it returns. Two other tests call SepararParametros, which
// works through side effects: it cuts the caller's string down to the clause and puts the
// parameters in the shared list gSlParams. Each of these two fills that list itself before reading
// it, so neither relies on what another test left there. The last test measures texts at the
// length limit.
class SepararParametrosTest : public QObject
{
    Q_OBJECT
private slots:
    void splits_data();
    void splits();
    void replacesTheListAndRewritesTheText();
    void longTextIsRefusedAndNothingChanges();
    void limitIsInclusive();
};

// Qt Test pairs this with splits() by the _data suffix and runs splits() once per row. Column
// names and types must match the QFETCH lines there.
void SepararParametrosTest::splits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("clause");

    // The worked examples.
    QTest::newRow("two plain") << "100 200" << QStringList{"100", "200"} << "";
    QTest::newRow("quoted clause between") << "100 \"AND COD_EMPR = 1\" 200" << QStringList{"100", "200"}
                                           << "AND COD_EMPR = 1";
    // The second clause is dropped altogether: it shows up neither as the clause nor among the
    // parameters.
    QTest::newRow("first clause wins, all removed") << "\"and A = 1\" X \"AND B = 2\"" << QStringList{"X"}
                                                    << "and A = 1";
    QTest::newRow("two blanks") << "X  Y" << QStringList{"X", "Y"} << "";
    QTest::newRow("unquoted AND word") << "AND Z" << QStringList{"Z"} << "AND";
    QTest::newRow("quoted blanks kept") << "\"uno dos\"" << QStringList{"uno dos"} << "";

    // Edge cases.
    QTest::newRow("leading blank gives empty first entry") << " 100 200" << QStringList{"", "100", "200"} << "";
    // Without a closing quote nothing is grouped: the quote leaves an empty entry and the rest
    // splits at blanks, giving three entries.
    QTest::newRow("unclosed quote") << "\"abc def" << QStringList{"", "abc", "def"} << "";
    QTest::newRow("adjacent quotes") << "\"\" X" << QStringList{"", "X"} << "";
    QTest::newRow("duplicates kept") << "A B A A" << QStringList{"A", "B", "A", "A"} << "";
    QTest::newRow("case kept") << "Abc aBC" << QStringList{"Abc", "aBC"} << "";
    QTest::newRow("quoted piece trimmed at the ends") << "\"  a b  \" c" << QStringList{"a b", "c"} << "";
    // A token counts as a clause by its first letters, so a plain value that starts with AND also
    // leaves the list.
    QTest::newRow("ANDINO counts as a clause") << "x ANDINO y" << QStringList{"x", "y"} << "ANDINO";
    // Only the first word becomes the clause; a condition containing blanks has to be quoted to
    // stay whole.
    QTest::newRow("unquoted clause split at blanks") << "AND A = 1" << QStringList{"A", "=", "1"} << "AND";
    QTest::newRow("tab is not a separator") << "A\tB C" << QStringList{"A\tB", "C"} << "";
    QTest::newRow("trailing controls trimmed") << "A B\t\r\n" << QStringList{"A", "B"} << "";
    QTest::newRow("quote inside a token is ordinary") << "ab\"cd ef\" g" << QStringList{"ab\"cd", "ef\"", "g"}
                                                      << "";
    QTest::newRow("quote right after a quoted piece") << "\"a\"\"b\"" << QStringList{"a", "b"} << "";
    QTest::newRow("no blank between quoted and plain") << "\"a b\"c" << QStringList{"a b", "c"} << "";
    QTest::newRow("unicode space is ordinary") << QString::fromUtf8("a\u00a0b c") << QStringList{QString::fromUtf8("a\u00a0b"), "c"} << "";
    QTest::newRow("only controls") << "\t\r\n" << QStringList{} << "";
    QTest::newRow("lower and") << "p \"and x\"" << QStringList{"p"} << "and x";
}

void SepararParametrosTest::splits()
{
    QFETCH(QString, text);
    QFETCH(QStringList, params);
    QFETCH(QString, clause);
    const auto parsed = splitLaunchText(text);
    QCOMPARE(parsed.params, params);
    QCOMPARE(parsed.clause, clause);
}

void SepararParametrosTest::replacesTheListAndRewritesTheText()
{
    QString text = QStringLiteral("1 \"AND X = 2\"");
    SepararParametros(text);
    QCOMPARE(text, QStringLiteral("AND X = 2"));
    QVERIFY(vgn::suite::gSlParams);
    QCOMPARE(*vgn::suite::gSlParams, QStringList{"1"});
    // Kept only to compare addresses; it must not be dereferenced after the next call replaces the
    // list.
    const QStringList* first = vgn::suite::gSlParams.get();

    QString second = QStringLiteral("a b");
    SepararParametros(second);
    QVERIFY(second.isEmpty());
    QCOMPARE(*vgn::suite::gSlParams, (QStringList{"a", "b"}));
    // A new list, not the first one refilled: it is made while the first still stands, so
    // the two never share an address.
    QVERIFY(vgn::suite::gSlParams.get() != first);
}

void SepararParametrosTest::longTextIsRefusedAndNothingChanges()
{
    // Gives the list a known entry, so the last check can tell an untouched list from an emptied
    // one.
    QString ok = QStringLiteral("keep");
    SepararParametros(ok);
    QString text(vgn::module::kMaxLaunchTextLength + 1, QLatin1Char('x'));
    const QString before = text;
    try {
        SepararParametros(text);
        QFAIL("a text over the limit was accepted");
    } catch (const vgn::module::LaunchParamsError& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(QLatin1String("32767")));
    }
    QCOMPARE(text, before);
    QCOMPARE(*vgn::suite::gSlParams, QStringList{"keep"});
}

void SepararParametrosTest::limitIsInclusive()
{
    // A single token of the maximum length, and many short tokens, in linear time.
    const QString one(vgn::module::kMaxLaunchTextLength, QLatin1Char('x'));
    QCOMPARE(splitLaunchText(one).params, QStringList{one});
    QString many;
    // Adds a pair only while it still fits. With a limit of 32767 it stops at 32766 characters,
    // which makes 16383 tokens; the trailing blank must not add an empty one.
    while (many.size() + 2 <= vgn::module::kMaxLaunchTextLength)
        many += QStringLiteral("a ");
    QCOMPARE(splitLaunchText(many).params.size(), many.size() / 2);
}

QTEST_GUILESS_MAIN(SepararParametrosTest)
#include "separarparametros_test.moc"
