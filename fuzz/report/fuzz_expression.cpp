// Fuzzes expression parsing and evaluation, and the expansion of memo texts with [brackets]:
// each fails only with a ScriptError, so any other exception (an internal fault) escapes and
// stops the fuzzer.
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/script/Interpreter.h"
#include "report/script/ScriptError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static vgn::report::MemoryDataSet rows(QStringLiteral("ds"), QStringLiteral("Ds"),
                                           {QStringLiteral("A"), QStringLiteral("B")});
    vgn::report::Report report;
    if (rows.recordCount() == 0)
        rows.addRow({qint64(1), QStringLiteral("x")});
    report.dataSets().add(&rows);
    report.variables().add(QStringLiteral("V"), QStringLiteral("'v'"));
    report.variables().add(QStringLiteral("Loop"), QStringLiteral("<Loop>"));
    report.addFunction(QStringLiteral("function F(x: Integer): string;"), QString(), QString());
    report.onUserFunction = [](const QString&, const QVariantList& p, QVariant& r) { r = p.value(0); };
    vgn::report::Interpreter in(report);
    in.setStepLimit(20000);
    in.compile(QString());
    try {
        in.evaluate(text);
    } catch (const vgn::report::ScriptError&) {
    }
    try {
        in.expandText(text);
    } catch (const vgn::report::ScriptError&) {
    }
    return 0;
}
