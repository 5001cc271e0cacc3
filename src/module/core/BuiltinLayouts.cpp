// The fixed layouts. Report options common to the module's reports: no editing of prepared
// reports, the preview buttons print, load, save, export, zoom, find, outline, page setup,
// tools, edit, navigator and quick export (bits 0 to 11), zoom 1 and the default printer.
#include "module/core/BuiltinLayouts.h"

#include "report/model/Band.h"
#include "report/model/DataSetComponent.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "suite/core/TBwFrxDataSet.h"

#include <stdexcept>

namespace vgn::module {

using namespace vgn::report;
using units::mmToPx;

namespace {

// Fills a report object with one of three fixed layouts. The public entry picks a builder by name;
// each builder empties the layout, sets the common options, then adds the data page and the
// printed page. A band takes its width from its page and a memo is placed inside its band, so
// objects are created from the outside in. The parts refer to each other by text: memo
// expressions, the script, event handlers and query parameters name datasets, variables and
// controls the compiler cannot check, so a rename must be made in every place.
const QString emptyScript = QStringLiteral("begin\r\n\r\nend.");

// Options go in as property text, numbers and booleans included; only the script language, the
// script and the decimal separator have setters. No page, dataset or variable is touched, so a
// builder calls this right after clearLayout.
void setReportOptions(Report& r, const QString& script)
{
    PropertyList& p = r.properties();
    p.set(QStringLiteral("Version"), QStringLiteral("6.9.14"));
    p.set(QStringLiteral("DotMatrixReport"), QStringLiteral("False"));
    p.set(QStringLiteral("IniFile"), QStringLiteral("\\Software\\Fast Reports"));
    p.set(QStringLiteral("PreviewOptions.AllowEdit"), QStringLiteral("False"));
    // A bit mask: 4095 is 2^12 - 1, so all twelve button bits are on. Taking out bit 3 alone would
    // give 4095 - 8 = 4087.
    p.set(QStringLiteral("PreviewOptions.Buttons"), QStringLiteral("4095"));
    p.set(QStringLiteral("PreviewOptions.Zoom"), QStringLiteral("1"));
    p.set(QStringLiteral("PrintOptions.Printer"), QStringLiteral("Por defecto"));
    p.set(QStringLiteral("PrintOptions.PrintOnSheet"), QStringLiteral("0"));
    p.set(QStringLiteral("ReportOptions.Description.Text"), QString());
    r.setScriptLanguage(QStringLiteral("PascalScript"));
    r.setScriptText(script);
    r.setDecimalSeparator(QLatin1Char(','));
}

// Adds the page that holds non-visual components. It must run before anything is added through
// r.dataPage(), as buildInicial does with its query.
void addDataPage(Report& r)
{
    auto* data = r.add(std::make_unique<DataPage>());
    data->setName(QStringLiteral("Data"));
    data->properties().set(QStringLiteral("Height"), QStringLiteral("1000"));
    data->properties().set(QStringLiteral("Left"), QStringLiteral("0"));
    data->properties().set(QStringLiteral("Top"), QStringLiteral("0"));
    data->properties().set(QStringLiteral("Width"), QStringLiteral("1000"));
}

// The paper code and the millimetre sizes are handed over separately and must agree: the callers
// pair 9 with 210 x 297 and 1 with 215.9 x 279.4. The report owns the page; the returned pointer
// only lets the caller add bands.
ReportPage* addPage(Report& r, double widthMm, double heightMm, int paperSize)
{
    auto* page = r.add(std::make_unique<ReportPage>());
    page->setName(QStringLiteral("Page1"));
    page->setPaper(widthMm, heightMm, paperSize);
    // Ten millimetres on each side leave 215.9 - 20 = 195.9 mm of width on the list and starting
    // layouts, which is why their rightmost header and footer memos end near 196.
    page->setMargins(10, 10, 10, 10);
    page->properties().set(QStringLiteral("ColumnWidth"), QStringLiteral("0"));
    page->properties().set(QStringLiteral("ColumnPositions.Text"), QString());
    return page;
}

// The width is read from the page at the time of the call, so paper and margins have to be set
// first; a later change of either would not resize the band. The top places the band on the design
// page.
Band* addBand(ReportPage* page, BandKind kind, const QString& name, double topMm, double heightMm)
{
    auto* band = page->add(std::make_unique<Band>(Band::classNameOf(kind)));
    band->setName(name);
    band->setGeometry(0, mmToPx(topMm), page->printableWidthPx(), mmToPx(heightMm));
    return band;
}

// Creates a memo of type T, hands it to the band and returns a typed pointer, so callers can chain
// one more setter. Left and top count from the band's corner, not the page's: footer memos use top
// 0 although their band stands at 66 or 77 mm. The size is in points, while the geometry is in
// millimetres.
template <class T = MemoView>
T* addMemo(ReportComponent* band, const QString& name, double left, double top, double width, double height,
           const QString& text, double points, int style = 0, qint64 color = colors::black)
{
    auto* memo = band->add(std::make_unique<T>());
    memo->setName(name);
    memo->setGeometry(mmToPx(left), mmToPx(top), mmToPx(width), mmToPx(height));
    memo->setFont(FontSpec::fromPoints(QStringLiteral("Arial"), points, style, color));
    memo->setText(text);
    return memo;
}

// The picture reads BMP_REPO from the company dataset. The caller passes the dataset's component
// name, which differs between layouts, while its user name is QryGnEmpre in both. At 40 x 25 mm it
// fills the height of the 25 mm header, and the title memos start at 40 mm to clear it. The object
// name is fixed, so a report can take one logo from here.
PictureView* addLogo(Band* band, const QString& dataSetComponent)
{
    auto* logo = band->add(std::make_unique<PictureView>());
    logo->setName(QStringLiteral("Picture1"));
    logo->setGeometry(0, 0, mmToPx(40), mmToPx(25));
    logo->setCentered(true);
    logo->properties().set(QStringLiteral("DataField"), QStringLiteral("BMP_REPO"));
    logo->properties().set(QStringLiteral("DataSet"), dataSetComponent);
    logo->properties().set(QStringLiteral("DataSetName"), QStringLiteral("QryGnEmpre"));
    return logo;
}

} // namespace

// Must list the same names as the chain in build, which also quotes this list in its error text.
QStringList BuiltinLayouts::names()
{
    return {QStringLiteral("frxRptInicial"), QStringLiteral("frxRptGnPplad"), QStringLiteral("frxRptDesign")};
}

// The comparison is exact, letter case included. An unknown name throws before any builder runs,
// so the report keeps the layout it had.
void BuiltinLayouts::build(const QString& name, Report& report)
{
    if (name == QLatin1String("frxRptInicial"))
        buildInicial(report);
    else if (name == QLatin1String("frxRptGnPplad"))
        buildGnPplad(report);
    else if (name == QLatin1String("frxRptDesign"))
        buildDesign(report);
    else
        throw std::invalid_argument(
            QStringLiteral("unknown built-in layout '%1' (known: %2)").arg(name, names().join(QStringLiteral(", ")))
                .toStdString());
}

// The plainest layout: options, an empty data page and one blank page of 210 x 297 mm, with no
// datasets, variables or bands.
void BuiltinLayouts::buildDesign(Report& r)
{
    r.clearLayout();
    setReportOptions(r, emptyScript);
    addDataPage(r);
    addPage(r, 210, 297, 9);
}

// This layout brings its own company query on the data page, so it depends on no dataset component
// of the module, unlike the templates list.
void BuiltinLayouts::buildInicial(Report& r)
{
    r.clearLayout();
    setReportOptions(r, emptyScript);
    // Component name and user name are the same here; both must match the query created below and
    // the prefix in the memo texts.
    r.dataSets().addEntry(QStringLiteral("QryGnEmpre"), QStringLiteral("QryGnEmpre"));
    ReportVariables& vars = r.variables();
    // The leading blank is part of the category name and sets it apart from the variables beneath
    // it.
    vars.addCategory(QStringLiteral(" Globales"));
    // Variables are declared by name only; their values are asked of the report's get-value
    // handler when it runs.
    vars.add(QStringLiteral("gStCodUsua"));
    vars.add(QStringLiteral("gStDateFormat"));
    vars.add(QStringLiteral("gStNomProg"));
    vars.addCategory(QStringLiteral(" Reporte"));
    // Not just for display: the query parameter below evaluates this variable, so removing it
    // would leave the company query without its key.
    vars.add(QStringLiteral("gSmCodEmpr"));

    addDataPage(r);
    // Needs the data page added just above. The data page takes ownership of the query.
    auto* query = r.dataPage()->add(std::make_unique<suite::TBwFrxDataSet>());
    query->setName(QStringLiteral("QryGnEmpre"));
    query->setUserName(QStringLiteral("QryGnEmpre"));
    query->properties().set(QStringLiteral("CloseDataSource"), QStringLiteral("True"));
    query->properties().set(QStringLiteral("BCDToCurrency"), QStringLiteral("False"));
    query->properties().set(QStringLiteral("IgnoreDupParams"), QStringLiteral("False"));
    // NOM_EMPR, NIT_EMPR and BMP_REPO feed Memo1, Memo2 and the logo; dropping one of them here
    // leaves its object without a source.
    query->setSql(QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO\r\n"
                                 "FROM GN_EMPRE\r\n"
                                 "WHERE (COD_EMPR = :PSM_COD_EMPR)  "));
    query->properties().set(QStringLiteral("Database"), QStringLiteral("FrmGnPplad.DCOMCnction"));
    // The parameter name has to equal the placeholder in the statement without its colon. The
    // angle brackets make the value an expression, so the current company is looked up at run time
    // instead of being fixed in the layout.
    query->setParameters({{QStringLiteral("PSM_COD_EMPR"), QStringLiteral("ftSmallint"), QStringLiteral("<gSmCodEmpr>")}});

    ReportPage* page = addPage(r, 215.9, 279.4, 1);
    Band* header = addBand(page, BandKind::PageHeader, QStringLiteral("PageHeader1"), 5, 25);
    addLogo(header, QStringLiteral("QryGnEmpre"));
    addMemo(header, QStringLiteral("Memo1"), 40, 3, 120, 5, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), 10, FontBold)
        ->setStretchMode(StretchMode::MaxHeight);
    addMemo(header, QStringLiteral("Memo2"), 110, 8, 50, 4, QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"), 8, FontBold)
        ->setShiftMode(ShiftMode::WhenOverlapped);
    addMemo(header, QStringLiteral("Memo3"), 40, 12, 70, 4, QStringLiteral("Módulo - Reporte Definición"), 8, FontBold)
        ->setShiftMode(ShiftMode::WhenOverlapped);
    addMemo(header, QStringLiteral("Memo4"), 40, 16, 70, 4, QStringLiteral("Reporte Definición"), 8, FontBold)
        ->setShiftMode(ShiftMode::WhenOverlapped);
    // Page, date and time come from the engine's system variables, hence the SysMemoView type. The
    // three rows are 4 mm high at 8, 12 and 16, so each starts where the one before ends.
    addMemo<SysMemoView>(header, QStringLiteral("SysMemo1"), 170, 8, 26, 4, QStringLiteral("Página: [PAGE#]"), 6, FontBold)
        ->setVAlign(VAlign::Center);
    addMemo<SysMemoView>(header, QStringLiteral("SysMemo2"), 170, 12, 26, 4, QStringLiteral("Fecha: [DATE]"), 6, FontBold)
        ->setVAlign(VAlign::Center);
    addMemo<SysMemoView>(header, QStringLiteral("SysMemo3"), 170, 16, 27, 4, QStringLiteral("Hora: [TIME]"), 6, FontBold)
        ->setVAlign(VAlign::Center);

    // No dataset and no objects are attached: this is an empty data band for the new template's
    // rows.
    Band* master = addBand(page, BandKind::MasterData, QStringLiteral("MasterData1"), 46, 4);
    master->setRowCount(0);

    Band* footer = addBand(page, BandKind::PageFooter, QStringLiteral("PageFooter1"), 66, 4);
    // The bracketed part is replaced by the variable's value and the rest prints as typed, so the
    // name must match one declared above.
    addMemo(footer, QStringLiteral("Memo5"), 0, 0, 40, 4, QStringLiteral("Velmor: [gStNomProg]"), 8)
        ->setHAlign(HAlign::Right);
    addMemo(footer, QStringLiteral("Memo6"), 60, 0, 50, 4, QStringLiteral("Usuario: [gStCodUsua]"), 8);
    addMemo(footer, QStringLiteral("Memo7"), 110, 0, 50, 4, QStringLiteral("Velmor by Orlanne"), 8);
    addMemo(footer, QStringLiteral("Memo8"), 160, 0, 36, 4, QStringLiteral("Brenlo Works"), 8, FontItalic);
}

// The list draws on datasets the module supplies, registered by component name, so its data page
// stays empty. Its script, check box and data band form a set joined by name.
void BuiltinLayouts::buildGnPplad(Report& r)
{
    r.clearLayout();
    // The script runs before each data row and ticks the box when the template has a stored
    // layout. It relies on two names set further down: the handler attached to the data band and
    // the ChkPlantilla check box. The closing empty begin/end is the script's main block.
    setReportOptions(r, QStringLiteral("procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\r\n"
                                       "begin\r\n"
                                       "  if <QryGnPplad.\"PLA_PPLA\"> <> Null then\r\n"
                                       "    ChkPlantilla.Checked := True\r\n"
                                       "  else\r\n"
                                       "    ChkPlantilla.Checked := False;\r\n"
                                       "end;\r\n"
                                       "\r\n"
                                       "begin\r\n"
                                       "\r\n"
                                       "end."));
    // The first name is the component, used by the logo and the data band; the second is the user
    // name that memo expressions and the script write, as in QryGnPplad."COD_PPLA".
    r.dataSets().addEntry(QStringLiteral("frxDBDtsGnEmpre"), QStringLiteral("QryGnEmpre"));
    r.dataSets().addEntry(QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"));
    r.variables().addCategory(QStringLiteral(" Globales"));
    r.variables().add(QStringLiteral("gStCodUsua"));
    r.variables().add(QStringLiteral("gStDateFormat"));

    addDataPage(r);
    ReportPage* page = addPage(r, 215.9, 279.4, 1);

    Band* header = addBand(page, BandKind::PageHeader, QStringLiteral("PageHeader1"), 5, 25);
    // Lets the header grow when a long company name wraps in Memo1.
    header->setStretched(true);
    addLogo(header, QStringLiteral("frxDBDtsGnEmpre"));
    addMemo(header, QStringLiteral("Memo1"), 40, 6, 120, 5, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), 10, FontBold)
        ->setStretchMode(StretchMode::ActualHeight);
    // Memo1 ends at 6 + 5 = 11 mm, exactly where this row starts, so nothing moves for a one-line
    // name; if Memo1 grows over it, the row is pushed down.
    addMemo(header, QStringLiteral("Memo2"), 120, 11, 7, 4, QStringLiteral("NIT:"), 8, FontBold)
        ->setShiftMode(ShiftMode::WhenOverlapped);
    addMemo(header, QStringLiteral("Memo3"), 127, 11, 33, 4, QStringLiteral("[QryGnEmpre.\"NIT_EMPR\"]"), 8, FontBold)
        ->setShiftMode(ShiftMode::WhenOverlapped);
    addMemo(header, QStringLiteral("Memo4"), 40, 15, 80, 4, QStringLiteral("Gestión General - Plantillas Dinámicas"), 8,
            FontBold)
        ->setShiftMode(ShiftMode::WhenOverlapped);
    addMemo(header, QStringLiteral("Memo5"), 40, 19, 80, 4, QStringLiteral("Definición Plantillas Dinámicas"), 8, FontBold)
        ->setShiftMode(ShiftMode::WhenOverlapped);
    addMemo<SysMemoView>(header, QStringLiteral("SysMemo1"), 170, 7, 25, 4, QStringLiteral("Página: [PAGE#]"), 6);
    addMemo<SysMemoView>(header, QStringLiteral("SysMemo2"), 170, 11, 25, 4, QStringLiteral("Fecha: [DATE]"), 6);
    addMemo<SysMemoView>(header, QStringLiteral("SysMemo3"), 170, 15, 25, 4, QStringLiteral("Hora: [TIME]"), 6);

    Band* columns = addBand(page, BandKind::ColumnHeader, QStringLiteral("ColumnHeader1"), 46, 4);
    // Repeats the captions at the top of each further page of the list.
    columns->setReprintOnNewPage(true);
    // One caption cell; the positions are in millimetres, and sides holds the frame edges as or-ed
    // flags.
    struct Caption
    {
        const char* name;
        double left, width;
        int sides;
        QString text;
    };
    // The cells touch: 0 + 30 = 30, 30 + 136 = 166, 166 + 30 = 196. Only the outer cells draw a
    // side edge, so the three look like one framed bar.
    const Caption captions[] = {
        {"Memo6", 0, 30, FrameLeft | FrameTop | FrameBottom, QStringLiteral("CÓDIGO")},
        {"Memo7", 30, 136, FrameTop | FrameBottom, QStringLiteral("NOMBRE")},
        {"Memo8", 166, 30, FrameRight | FrameTop | FrameBottom, QStringLiteral("PLANTILLA")},
    };
    for (const Caption& c : captions) {
        MemoView* m = addMemo(columns, QString::fromLatin1(c.name), c.left, 0, c.width, 4, c.text, 8, FontBold,
                              colors::windowText);
        m->setHAlign(HAlign::Center);
        m->setVAlign(VAlign::Center);
        m->setFrameSides(c.sides);
        m->setFillColor(colors::silver);
    }

    Band* master = addBand(page, BandKind::MasterData, QStringLiteral("MasterData1"), 56, 5);
    master->setDataSet(QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"));
    // No fixed number of rows: the band repeats for each record of its dataset.
    master->setRowCount(0);
    // Goes with the MaxHeight memos below: when a long name wraps, the row grows and the code cell
    // is stretched to the same height.
    master->setStretched(true);
    // The second text must equal the procedure name in the script above.
    master->setEventHandler(QStringLiteral("OnBeforePrint"), QStringLiteral("MasterData1OnBeforePrint"));
    MemoView* code = addMemo(master, QStringLiteral("Memo9"), 0, 0, 39, 4, QStringLiteral("[QryGnPplad.\"COD_PPLA\"]"), 8,
                             0, colors::windowText);
    code->setHAlign(HAlign::Center);
    code->setVAlign(VAlign::Center);
    code->setStretchMode(StretchMode::MaxHeight);
    MemoView* name = addMemo(master, QStringLiteral("Memo10"), 41, 0, 136, 4, QStringLiteral("[QryGnPplad.\"NOM_PPLA\"]"),
                             8, 0, colors::windowText);
    name->setVAlign(VAlign::Center);
    name->setStretchMode(StretchMode::MaxHeight);
    auto* check = master->add(std::make_unique<CheckBoxView>());
    // The script addresses the box by this name.
    check->setName(QStringLiteral("ChkPlantilla"));
    check->setGeometry(mmToPx(177), 0, mmToPx(30), mmToPx(4));
    check->setCheckColor(colors::black);
    check->setCheckStyle(QStringLiteral("csCross"));
    // Only the starting state; the script sets it again for each row.
    check->setChecked(false);

    Band* footer = addBand(page, BandKind::PageFooter, QStringLiteral("PageFooter1"), 77, 4);
    // The program name is typed in, as this layout does not declare gStNomProg.
    addMemo(footer, QStringLiteral("Memo11"), 5, 0, 35, 4, QStringLiteral("Velmor: VGnPplad"), 8);
    addMemo(footer, QStringLiteral("Memo12"), 55, 0, 35, 4, QStringLiteral("Usuario: [gStCodUsua]"), 8);
    addMemo(footer, QStringLiteral("Memo13"), 105, 0, 45, 4, QStringLiteral("Formato de Fecha: [gStDateFormat]"), 8);
    addMemo(footer, QStringLiteral("Memo14"), 160, 0, 20, 4, QStringLiteral("Brenlo Works"), 8, FontItalic);
}

} // namespace vgn::module
