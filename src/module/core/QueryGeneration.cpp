// Query design handlers and the statement generation. The duplicate tests are plain
// substring tests on the lists' texts; everything from the catalogue goes into the
// statement in upper case, quoted literals included.
#include "module/core/QueryGeneration.h"

#include "data/DataError.h"
#include "data/SClientDataSet.h"
#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "module/core/ScreenControls.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/UserAction.h"
#include "suite/core/Ugnnorma.h"
#include "suite/core/VirtualStringTree.h"

#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <exception>

namespace vgn::module {

using data::SClientDataSet;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A plain substring test in which an empty text never occurs.
bool occurs(const QString& needle, const QString& haystack)
{
    return !needle.isEmpty() && haystack.contains(needle);
}

// The busy cursor of one generation, set back on every path.
struct BusyCursor
{
    ScreenControls& screen;
    explicit BusyCursor(ScreenControls& s) : screen(s) { screen.setBusyCursor(true); }
    ~BusyCursor() { screen.setBusyCursor(false); }
};

} // namespace

const QString QueryGeneration::kSinSentencia = QStringLiteral("Sentencia SQL no Definida.");

// --- The three lists --------------------------------------------------------------------

QbeSqlLists::QbeSqlLists() = default;

QString QbeSqlLists::text(const QStringList& lines)
{
    QString out;
    for (const QString& l : lines)
        out += l + kCrLf;
    return out;
}

namespace {

// The lists keep their text beside their lines; only the last line of a list ever
// changes, so the text is kept up to date without rebuilding it for every test.
void appendLine(QStringList& lines, QString& text, const QString& line)
{
    lines << line;
    text += line + kCrLf;
}

void extendLastLine(QStringList& lines, QString& text, const QString& suffix)
{
    lines.last() += suffix;
    text.insert(text.size() - kCrLf.size(), suffix);
}

} // namespace

void QbeSqlLists::addEntry(const QString& nomCamp, const QString& nomTabl, const QString& nomRela,
                           const QVariant& nomRel1)
{
    // Every line of the lists is in upper case and the texts tested are trimmed and
    // non-empty, so testing the untrimmed text equals testing it trimmed and upper-cased.

    // Column. An empty column adds nothing (no empty line to receive the next comma); the
    // comma goes only behind a column line, never behind "SELECT ".
    const QString c = nomCamp.trimmed().toUpper();
    if (!c.isEmpty() && !occurs(c, columnsText_)) {
        if (!firstColumn_ && lastColumn_ > 0)
            extendLastLine(columns_, columnsText_, QStringLiteral(","));
        appendLine(columns_, columnsText_, c);
        ++lastColumn_;
    }

    // Tables: segments exactly as they stand between the commas, blanks included; an
    // empty or blank segment names no table and adds nothing.
    const QString t = nomTabl.trimmed().toUpper();
    if (!t.isEmpty()) {
        for (const QString& segment : t.split(QLatin1Char(','))) {
            if (segment.trimmed().isEmpty() || occurs(segment, tablesText_))
                continue;
            if (tables_.size() > 1)
                extendLastLine(tables_, tablesText_, QStringLiteral(","));
            appendLine(tables_, tablesText_, segment);
            ++lastTable_;
        }
    }

    // First condition, joined to the previous one by a line "  AND ".
    const QString r = nomRela.trimmed().toUpper();
    if (!r.isEmpty() && !occurs(r, conditionsText_)) {
        if (firstCondition_)
            firstCondition_ = false;
        else
            extendLastLine(conditions_, conditionsText_, kCrLf + QStringLiteral("  AND "));
        appendLine(conditions_, conditionsText_, r);
        ++conditionCount_;
    }

    // Second condition: tested as delivered, added without a connective (the catalogue's
    // text carries its own).
    if (!nomRel1.isNull() && !occurs(nomRel1.toString(), conditionsText_)) {
        const QString r1 = nomRel1.toString().trimmed().toUpper();
        if (!r1.isEmpty()) {
            firstCondition_ = false;
            appendLine(conditions_, conditionsText_, r1);
            ++conditionCount_;
        }
    }

    firstColumn_ = false;
}

bool QbeSqlLists::isEmpty() const
{
    return columnsText_.trimmed() == QLatin1String("SELECT") && tablesText_.trimmed() == QLatin1String("FROM");
}

bool QbeSqlLists::hasConditions() const { return !conditionsText_.trimmed().isEmpty(); }

QString QbeSqlLists::memoText() const
{
    const QString conditions = hasConditions() ? QStringLiteral("WHERE ") + conditionsText_ : conditionsText_;
    return columnsText_ + QLatin1Char(' ') + tablesText_ + QLatin1Char(' ') + conditions;
}

// --- Generation ---------------------------------------------------------------------------

QueryGeneration::QueryGeneration(TDtmGnPplad& pplad, TDtmGnRelac& relac, ScreenControls& screen)
    : QueryGeneration(QueryDataSets{pplad.QryGnPplad, pplad.QryGnDplad, pplad.QryDQBE}, relac, screen)
{
}

QueryGeneration::QueryGeneration(const QueryDataSets& dataSets, TDtmGnRelac& relac, ScreenControls& screen)
    : ds_(dataSets), relac_(relac), screen_(screen)
{
}

QString QueryGeneration::clausulaKquery(int company, int tag)
{
    return company != 0 || tag == 1 ? QStringLiteral("AND 1=0") : QStringLiteral("WHERE 1=0");
}

bool QueryGeneration::addEntry(SClientDataSet& cons, qint32 code, QbeSqlLists& lists)
{
    cons.close();
    cons.paramByName(QStringLiteral("PIN_COD_OPCI")).setAsInteger(code);
    cons.open();
    if (!cons.locate(QStringLiteral("COD_OPCI"), code))
        return false;
    auto value = [&cons](const char* name) { return cons.fieldByName(QLatin1String(name)).value(); };
    lists.addEntry(value("NOM_CAMP").toString(), value("NOM_TABL").toString(), value("NOM_RELA").toString(),
                   value("NOM_REL1"));
    return true;
}

QString QueryGeneration::sqlText(SClientDataSet& cons, const QList<qint32>& codes, bool* hasConditions)
{
    QbeSqlLists lists;
    for (qint32 code : codes)
        addEntry(cons, code, lists);
    if (hasConditions)
        *hasConditions = lists.hasConditions();
    return lists.isEmpty() ? QString() : lists.memoText();
}

bool QueryGeneration::chooseField()
{
    suite::VirtualStringTree* tree = relac_.gVsArbol;
    TDatosNodoRelacion* d = tree ? TDtmGnRelac::datosNodo(tree->focusedNode()) : nullptr;
    if (!d || d->TIP_OPCI != QLatin1String("C"))
        return false;
    screen_.VmDBQbeSQL().setEnabled(false);
    ds_.QryDQBE->close();
    if (screen_.isFieldsPageVisible())
        screen_.activateFieldsPage();
    SClientDataSet& rows = *ds_.QryGnDplad;
    // A closed field list has no row to find; the append below then gives the guard's
    // message about the template instead of a dataset error.
    if (rows.isActive() && !rows.isEditing() && rows.locate(QStringLiteral("COD_OPCI"), d->COD_OPCI))
        return true;
    rows.append();
    auto dropInsert = qScopeGuard([&rows] {
        if (rows.isEditing())
            rows.cancel();
    });
    rows.fieldByName(QStringLiteral("COD_OPCI")).setAsInteger(d->COD_OPCI);
    rows.post();
    dropInsert.dismiss();
    return true;
}

void QueryGeneration::removeField()
{
    ds_.QryGnDplad->deleteRecord();
    screen_.VmDBQbeSQL().setEnabled(false);
}

void QueryGeneration::prepararEstructura(const QString& memo, bool hasWhere)
{
    SClientDataSet& q = *ds_.QryDQBE;
    SClientDataSet& rows = *ds_.QryGnDplad;
    q.close();
    q.clearFields();
    q.clearFieldDefs();

    QStringList lines = memo.split(kCrLf);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a text ending in a line break has no line after it
    const QString clause = hasWhere ? QStringLiteral("AND 1=0") : QStringLiteral("WHERE 1=0");
    lines << clause;
    q.setSql(lines);

    q.open();
    q.close();

    // The open left fields that follow the statement; persistent ones keep their labels
    // through the next opens.
    q.clearFields();
    q.createFieldsFromDefs();
    // Column i takes the name of field row i. The names are read row by row without
    // scrolling (a scroll recomputes the row's name with one catalogue request); the
    // field rows end on the row of the last captioned column. Columns beyond the field
    // rows keep their column names.
    const int rowCount = rows.isActive() ? rows.recordCount() : 0;
    const data::Field* caption = rows.findField(QStringLiteral("DtfNmbOpci"));
    const int captioned = caption ? std::min(q.fieldCount(), rowCount) : 0;
    for (int i = 0; i < captioned; ++i)
        q.field(i).setDisplayLabel(rows.rowValue(i, *caption).toString());
    if (captioned > 0)
        rows.setRecNo(captioned);

    for (QString& line : lines)
        line.replace(clause, QString());
    q.setSql(lines);
}

bool QueryGeneration::generateSql()
{
    BusyCursor busy(screen_);
    QbeSqlLists lists;
    SClientDataSet& rows = *ds_.QryGnDplad;
    SClientDataSet& cons = *relac_.QryConsGnRelac;
    if (rows.isActive()) {
        // Every row in order, read in place: scrolling would cost a catalogue request per
        // row for the row's name, which the generation does not need here.
        const data::Field& opci = rows.fieldByName(QStringLiteral("COD_OPCI"));
        for (int i = 0; i < rows.recordCount(); ++i)
            addEntry(cons, rows.rowValue(i, opci).toInt(), lists);
    }

    if (lists.isEmpty()) {
        suite::ApplicationObject& app = suite::ApplicationObject::instance();
        app.dialogs().message(
            {app.title(), kSinSentencia, suite::MessageIcon::Error, suite::MessageButtons::Ok});
        return false;
    }

    suite::TVMDBQbe& qbe = screen_.VmDBQbeSQL();
    const bool hasWhere = lists.hasConditions();
    qbe.setTag(hasWhere ? 1 : 0);
    const QString memo = lists.memoText();
    screen_.setMemoSqlText(memo);

    prepararEstructura(memo, hasWhere);

    SClientDataSet& plantilla = *ds_.QryGnPplad;
    plantilla.edit();
    plantilla.fieldByName(QStringLiteral("QBE_SSQL")).setAsString(ds_.QryDQBE->commandText());
    plantilla.post();

    // From here on the statement is stored for good: a failure to run its result is told
    // as a saved change whose result could not be read, never as a lost one.
    try {
        const int company = suite::ApplicationObject::instance().tag();
        qbe.SetDataset(ds_.QryDQBE);
        qbe.setCodigoEmpresa(QString::number(company));
        qbe.Inicializar(suite::gBoUsuaAudi);
        qbe.setFormatoFecha(QLocale::system().dateFormat(QLocale::ShortFormat));
        qbe.Kquery(clausulaKquery(company, qbe.Tag()));
        qbe.setEnabled(true);
    } catch (const data::NotRefreshedError&) {
        throw;
    } catch (const std::exception& e) {
        throw data::NotRefreshedError(QString::fromUtf8(e.what()));
    }

    if (screen_.isSqlPageVisible())
        screen_.activateSqlPage();
    return true;
}

void QueryGeneration::VstGnRelacDblClick(QObject*)
{
    suite::runUserAction([this] { chooseField(); });
}

void QueryGeneration::DBGGnDpladDblClick()
{
    suite::runUserAction([this] { removeField(); });
}

void QueryGeneration::BitBtnGenerarSQLClick()
{
    suite::runUserAction([this] { generateSql(); });
}

} // namespace vgn::module
