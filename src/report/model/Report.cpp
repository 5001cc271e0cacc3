// The report root: options, collections, functions.
#include "report/model/Report.h"

#include "report/model/ReportPage.h"

#include <QRegularExpression>

namespace vgn::report {

// Maintains the root of a layout tree: empties it before a load, picks out its pages, looks up
// registered functions, copies and compares. A copy runs from clone() into copyContentFrom(),
// whose base part clones the component tree before the root's own collections follow. A function's
// name is not stored but parsed from its declaration at each lookup.
QString ReportFunction::name() const
{
    // Built once, on the first call. "Function ValorEscrito(pExValor:Extended):string;" gives
    // "ValorEscrito"; text that starts with neither keyword gives an empty name.
    static const QRegularExpression re(QStringLiteral("^\\s*(?:function|procedure)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declaration);
    return m.hasMatch() ? m.captured(1) : QString();
}

Report::Report(const QString& className) : ReportComponent(className) {}

void Report::clearLayout()
{
    properties_.clear();
    elementText_.clear();
    children_.clear();
    dataSets_.clearEntries();
    variables_.clear();
    legacy_ = LegacyCollections();
    decimalSeparator_ = QLatin1Char(',');
    className_ = QStringLiteral("TfrxReport");
}

std::vector<ReportPage*> Report::pages() const
{
    std::vector<ReportPage*> out;
    for (const auto& c : children_)
        if (auto* p = dynamic_cast<ReportPage*>(c.get()))
            out.push_back(p);
    return out;
}

DataPage* Report::dataPage() const
{
    for (const auto& c : children_)
        if (auto* p = dynamic_cast<DataPage*>(c.get()))
            return p;
    return nullptr;
}

void Report::addFunction(const QString& declaration, const QString& category, const QString& description)
{
    functions_.push_back({declaration, category, description});
}

// The first registered match wins. The pointer aims into functions_, so a later addFunction() can
// invalidate it.
const ReportFunction* Report::findFunction(const QString& name) const
{
    for (const ReportFunction& f : functions_)
        if (f.name().compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

std::unique_ptr<ReportComponent> Report::clone() const
{
    // The class name goes in through the constructor because copyContentFrom() leaves it alone.
    auto copy = std::make_unique<Report>(className_);
    copy->copyContentFrom(*this);
    return copy;
}

void Report::copyContentFrom(const ReportComponent& other)
{
    ReportComponent::copyContentFrom(other);
    if (const auto* o = dynamic_cast<const Report*>(&other)) {
        decimalSeparator_ = o->decimalSeparator_;
        // Both lists then point at the same offered datasets, which neither report owns.
        dataSets_ = o->dataSets_;
        variables_ = o->variables_;
        legacy_ = o->legacy_;
        functions_ = o->functions_;
        onGetValue = o->onGetValue;
        onUserFunction = o->onUserFunction;
    }
}

// The separator, functions, handlers and legacy collections do not count.
bool Report::sameAs(const ReportComponent& other) const
{
    const auto* o = dynamic_cast<const Report*>(&other);
    return o && ReportComponent::sameAs(other) && dataSets_.sameEntries(o->dataSets_)
           && variables_.sameAs(o->variables_);
}

} // namespace vgn::report
