// Reads every #include "..." between folders of src/ and fails on an edge that runs up the
// layer order (server, data, report, suite, module, then host and the tool). Run on planted
// files, it must find their upward edges: the check itself is checked.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// What each folder may include besides itself; a folder not named here is an error.
const QMap<QString, QStringList>& allowedIncludes()
{
    static const QMap<QString, QStringList> table{
        {"base", {}},
        {"server", {}},
        {"data", {"server"}},
        {"report/model", {}},
        {"report/xml", {"report/model"}},
        {"report/script", {"report/model"}},
        {"report/layout", {"report/model", "report/script"}},
        {"report/render", {"report/model", "report/script", "report/layout"}},
        {"report/export", {"report/model", "report/script", "report/layout", "report/render"}},
        {"report/check", {"report/model", "report/xml", "report/script", "report/layout"}},
        {"report/preview", {"report/model", "report/script", "report/layout", "report/render", "report/export"}},
        {"report/designer", {"report/model", "report/xml", "report/script", "report/layout", "report/render",
                             "report/export", "report/preview", "report/check"}},
        {"suite/core", {"server", "data", "report/model", "report/xml", "report/script", "report/layout",
                        "report/render", "report/export", "report/check"}},
        {"suite/widgets", {"server", "data", "report/model", "report/xml", "report/script", "report/layout",
                           "report/render", "report/export", "report/check", "report/preview", "report/designer", "suite/core"}},
        {"module/core", {"server", "data", "report/model", "report/xml", "report/script", "report/layout",
                         "report/render", "report/export", "report/check", "suite/core"}},
        {"module/library", {"server", "data", "report/model", "report/xml", "report/script", "report/layout",
                            "report/render", "report/export", "report/check", "report/preview", "report/designer", "suite/core",
                            "suite/widgets", "module/core"}},
        {"tools/commands", {"server", "data", "report/model", "report/xml", "report/script", "report/layout",
                            "report/render", "report/export", "report/check", "suite/core", "module/core"}},
        {"tools/main", {"tools/commands"}},
        {"tools/design", {"server", "data", "report/model", "report/xml", "report/script", "report/layout",
                          "report/render", "report/export", "report/preview", "report/check", "report/designer",
                          "suite/core", "module/core", "tools/commands"}},
        {"host", {}},
    };
    return table;
}

// The folder an include path or a source file belongs to: the longest table key it starts with.
QString folderOf(const QString& path)
{
    QString best;
    for (auto it = allowedIncludes().keyBegin(); it != allowedIncludes().keyEnd(); ++it)
        if (path.startsWith(*it + QLatin1Char('/')) && it->size() > best.size())
            best = *it;
    return best;
}

// "file: includes target" for every include edge not allowed by the table.
QStringList upwardEdges(const QString& root)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(root).relativeFilePath(file);
        const QString from = folderOf(relative);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            found << relative + QStringLiteral(": cannot be read");
            continue;
        }
        const QString text = QString::fromUtf8(f.readAll());
        if (from.isEmpty()) {
            found << relative + QStringLiteral(": in no layer folder");
            continue;
        }
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (!target.contains(QLatin1Char('/')))
                continue; // a header beside the file
            const QString to = folderOf(target);
            // "base" (the error base and the guards) is below every layer.
            if (to == from || to == QLatin1String("base") || allowedIncludes().value(from).contains(to))
                continue;
            found << relative + QStringLiteral(": includes ") + target;
        }
    }
    found.sort();
    return found;
}

} // namespace

class IncludeLayersTest : public QObject
{
    Q_OBJECT
private slots:
    void sourceTreeHasNoUpwardInclude()
    {
        const QStringList edges = upwardEdges(QStringLiteral(VGN_SOURCE_ROOT));
        QVERIFY2(edges.isEmpty(), qPrintable(edges.join(QLatin1Char('\n'))));
    }

    void plantedUpwardIncludesAreFound()
    {
        const QStringList expected{
            "host/Planted.cpp: includes module/library/CGnPplad.h",
            "report/model/Planted.cpp: includes data/SClientDataSet.h",
            "report/model/Planted.cpp: includes module/core/DGnPplad.h",
            "server/Planted.cpp: includes data/Field.h",
        };
        QCOMPARE(upwardEdges(QStringLiteral(VGN_PLANTED)), expected);
    }
};

QTEST_GUILESS_MAIN(IncludeLayersTest)
#include "include_layers_test.moc"
