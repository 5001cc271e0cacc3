// The report: root of a layout and the engine's entry point.
//
// How the engine's pieces fit (for whoever builds preparation, rendering and the designer):
//  - model/: the layout as components. Every component keeps its attributes as the .fr3 file
//    spells them (PropertyList, in file order), so unknown objects and properties survive a load
//    and save untouched; subclasses (ReportPage, Band, MemoView, PictureView, CheckBoxView,
//    LineView, ShapeView, DataSetComponent) add typed accessors with the format's defaults.
//    Geometry is in pixels at 96 dpi (Units.h converts from millimetres), paper sizes in mm.
//    Classes are created by name through ClassRegistry; another layer registers its own.
//  - Report (this file): options, script, the dataset list (entries by name, bound to
//    ReportDataSet objects the application offers), the variables with their categories, the
//    registered functions and the two handlers the application answers: get-value and user
//    function. Loading replaces the layout content; handlers, functions and offered datasets stay.
//  - xml/: LayoutReader and LayoutWriter, the .fr3 format (tolerant of decimal commas, legacy
//    bytes, PropData collections); errors carry line and column.
//  - script/: expressions (memo [..] texts, conditions) and the PascalScript interpreter that runs
//    a layout's script against this model (Interpreter). Preparation calls it per band and object.
#pragma once

#include "report/model/ReportComponent.h"
#include "report/model/ReportDataSetList.h"
#include "report/model/ReportVariables.h"

#include <QVariant>
#include <functional>

namespace vgn::report {

class ReportPage;
class DataPage;

struct ReportFunction
{
    QString declaration; // "Function ValorEscrito(pExValor:Extended):string;"
    QString category;
    QString description;
    // The routine name taken from the declaration.
    QString name() const;
};

class Report : public ReportComponent
{
public:
    // Asked for every variable an expression reads: the name as written, the value in and out.
    using GetValueHandler = std::function<void(const QString& varName, QVariant& value)>;
    // Asked for every call of a registered function: the name in upper case, the arguments
    // (index 0 first) and the result, which comes in null and stays so when not answered.
    using UserFunctionHandler =
        std::function<void(const QString& methodName, const QVariantList& params, QVariant& result)>;

    explicit Report(const QString& className = QStringLiteral("TfrxReport"));

    // Removes pages, datasets entries, variables and attributes: what loading a layout replaces.
    void clearLayout();
    void setRootClassName(const QString& name) { className_ = name; }

    QString scriptLanguage() const { return properties_.value(u"ScriptLanguage", QStringLiteral("PascalScript")); }
    void setScriptLanguage(const QString& l) { properties_.set(QStringLiteral("ScriptLanguage"), l); }
    // The whole script, lines joined by CR LF.
    QString scriptText() const { return properties_.value(u"ScriptText.Text"); }
    void setScriptText(const QString& text) { properties_.set(QStringLiteral("ScriptText.Text"), text); }
    bool previewAllowEdit() const { return properties_.boolean(u"PreviewOptions.AllowEdit", true); }
    int previewButtons() const { return int(properties_.integer(u"PreviewOptions.Buttons", 0)); }
    double previewZoom() const { return properties_.number(u"PreviewOptions.Zoom", 1); }
    QString printer() const { return properties_.value(u"PrintOptions.Printer", QStringLiteral("Default")); }

    // The decimal separator this layout's floats are written with (read from the file; ',' by default).
    QChar decimalSeparator() const { return decimalSeparator_; }
    void setDecimalSeparator(QChar c) { decimalSeparator_ = c; }

    std::vector<ReportPage*> pages() const;
    DataPage* dataPage() const;

    ReportDataSetList& dataSets() { return dataSets_; }
    const ReportDataSetList& dataSets() const { return dataSets_; }
    ReportVariables& variables() { return variables_; }
    const ReportVariables& variables() const { return variables_; }

    // Registers a function for scripts and expressions; calls reach the user-function handler.
    void addFunction(const QString& declaration, const QString& category, const QString& description);
    const std::vector<ReportFunction>& functions() const { return functions_; }
    const ReportFunction* findFunction(const QString& name) const;

    GetValueHandler onGetValue;
    UserFunctionHandler onUserFunction;

    // A Report whatever the root's tag (TfrxReport or inherited), with collections and handlers.
    std::unique_ptr<ReportComponent> clone() const override;

    // Layout content equal: attributes, components, dataset entries and variables.
    bool sameAs(const ReportComponent& other) const override;

    // How the root collections were stored when read: inside the root PropData (files up to
    // 4.15), with the lists as decoded then, so an unchanged list is written back the same way.
    struct LegacyCollections
    {
        bool inPropData = false;
        ReportDataSetList dataSets;
        ReportVariables variables;
    };
    LegacyCollections& legacyCollections() { return legacy_; }
    const LegacyCollections& legacyCollections() const { return legacy_; }

protected:
    void copyContentFrom(const ReportComponent& other) override;

private:
    QChar decimalSeparator_ = QLatin1Char(',');
    ReportDataSetList dataSets_;
    ReportVariables variables_;
    std::vector<ReportFunction> functions_;
    LegacyCollections legacy_;
};

} // namespace vgn::report
