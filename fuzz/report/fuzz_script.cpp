// Fuzzes the script parser and interpreter: any text parses or fails with a ScriptError, and a
// program that parses runs to its end, its step limit or a ScriptError, never a crash or a hang.
// Any other exception is an internal fault and escapes, so the fuzzer stops on it.
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/script/Interpreter.h"
#include "report/script/ScriptError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    vgn::report::Report report;
    auto* page = report.add(std::make_unique<vgn::report::ReportPage>());
    page->setName(QStringLiteral("Page1"));
    auto* band = page->add(std::make_unique<vgn::report::Band>(QStringLiteral("TfrxMasterData")));
    band->setName(QStringLiteral("MasterData1"));
    band->setEventHandler(QStringLiteral("OnBeforePrint"), QStringLiteral("MasterData1OnBeforePrint"));
    auto* memo = band->add(std::make_unique<vgn::report::MemoView>());
    memo->setName(QStringLiteral("Memo1"));
    vgn::report::Interpreter in(report);
    in.setStepLimit(20000);
    try {
        in.compile(text);
        in.runMain();
        in.fireEvent(*band, QStringLiteral("OnBeforePrint"));
    } catch (const vgn::report::ScriptError&) {
    }
    return 0;
}
