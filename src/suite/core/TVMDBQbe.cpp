// The query-by-example button's core. The statement a dataset carries is never left
// changed: Kquery and the criteria open it with a temporary statement and put the base
// statement back, so a later Kquery or criteria query starts from the same text.
#include "suite/core/TVMDBQbe.h"

#include "data/DataError.h"
#include "data/SClientDataSet.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/QbeStatement.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>

namespace vgn::suite {

using data::DataError;
using data::SClientDataSet;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kCompanyParam = QbeStatement::companyParam();

// Lets through letters, digits and underscores with no leading digit, so NAME_2 passes while 2NAME
// and A.B do not; conditionsFor refuses a criterion whose field name fails this.
bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString sqlOperator(QbeOperator op)
{
    switch (op) {
    case QbeOperator::Equal: return QStringLiteral("=");
    case QbeOperator::NotEqual: return QStringLiteral("<>");
    case QbeOperator::Less: return QStringLiteral("<");
    case QbeOperator::LessOrEqual: return QStringLiteral("<=");
    case QbeOperator::Greater: return QStringLiteral(">");
    case QbeOperator::GreaterOrEqual: return QStringLiteral(">=");
    case QbeOperator::StartsWith:
    case QbeOperator::Contains: return QStringLiteral("LIKE");
    case QbeOperator::IsNull: return QStringLiteral("IS NULL");
    case QbeOperator::IsNotNull: return QStringLiteral("IS NOT NULL");
    }
    // Every enumerator returns inside the switch; this line gives the function a result for a
    // value outside the enumeration.
    return QString();
}

// LIKE patterns carry the value literally: its own % and _ are escaped.
QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The backslash is the escape character itself, so it must be doubled along with % and _:
        // the text 50%_a becomes 50\%\_a. This relies on the ESCAPE clause that conditionsFor adds
        // to each LIKE condition.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

TVMDBQbe::TVMDBQbe(QObject* parent, const QString& name) : QObject(parent)
{
    if (!name.isEmpty())
        setObjectName(name);
}

TVMDBQbe::~TVMDBQbe() = default;

// The dataset is borrowed, not owned: the destructor does not delete it, so it must outlive its
// use here or be replaced first.
void TVMDBQbe::SetDataset(SClientDataSet* dataset)
{
    // A base captured from another dataset must not be reopened on this one. Setting the same
    // dataset again keeps the base of the last Kquery.
    if (dataset_ != dataset)
        hasBase_ = false;
    dataset_ = dataset;
}

bool TVMDBQbe::isExcluded(const QString& fieldName) const
{
    const QString name = fieldName.trimmed().toUpper();
    for (const QString& e : excludedFields_)
        if (e.trimmed().toUpper() == name)
            return true;
    return false;
}

void TVMDBQbe::Inicializar(bool auditUser)
{
    usuarioAuditor_ = auditUser;
    initialized_ = true;
}

void TVMDBQbe::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    // The new state is stored before the callback runs, so a handler that reads isEnabled() sees
    // it, and one that sets the same state again returns at the test above instead of recursing.
    enabled_ = enabled;
    if (onEnabledChanged)
        onEnabledChanged(*this, enabled);
}

// Needs a dataset when no base has been captured; checkCriteria and applyCriteria test for one
// before they call it.
QString TVMDBQbe::baseStatement() const
{
    return hasBase_ ? base_ : dataset_->commandText();
}

// The shared open of Kquery and applyCriteria, which have already checked the dataset. The order
// matters: the current text is saved before it is replaced, and the parameter values are set after
// the new statement is in place, since they are looked up among the dataset's parameters.
void TVMDBQbe::openWith(const QString& statement, const QVariantMap& extraParams)
{
    const QStringList saved = dataset_->sql();
    dataset_->close();
    if (onSetupParametros)
        onSetupParametros(*this);
    dataset_->setCommandText(statement);
    // Recorded before the open, so lastStatement() also shows a statement the server refused.
    lastStatement_ = statement;
    // The open dataset keeps its rows; only the statement for the next open goes back,
    // whether the open worked or not.
    const auto restore = qScopeGuard([&] { dataset_->setSql(saved); });
    // The company's parameter stands only where a table of the statement has a company.
    for (auto it = extraParams.constBegin(); it != extraParams.constEnd(); ++it)
        if (data::Param* param = dataset_->params().findParam(it.key()))
            param->setValue(it.value());
    dataset_->open();
}

int TVMDBQbe::empresa() const
{
    // A text such as "12" gives company 12, and "0" counts as a number too: it switches the limit
    // off even when the application has a current company. Empty or non-numeric text falls back to
    // the application's tag.
    bool ok = false;
    const int code = codigoEmpresa_.trimmed().toInt(&ok);
    return ok ? code : ApplicationObject::instance().tag();
}

void TVMDBQbe::Kquery(const QString& clause)
{
    if (!dataset_)
        throw DataError(QStringLiteral("TVMDBQbe.Kquery: %1 has no dataset").arg(objectName()));
    // Each Kquery takes the dataset's current text as the new base, and applyCriteria builds on it
    // from then on. It is captured before the open, so it stays in place when the open fails.
    base_ = dataset_->commandText();
    hasBase_ = true;

    QString statement = base_;
    QString extra = clause.trimmed();
    // The word boundary keeps a clause that merely starts with these letters, such as ANDES = 1,
    // from being read as a connective.
    static const QRegularExpression connective(QStringLiteral("^(AND|WHERE)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    const auto condition = connective.match(extra);
    const int company = empresa();
    QVariantMap values;
    if (company != 0)
        values.insert(kCompanyParam, company);
    if (company != 0 && condition.hasMatch() && !QbeStatement(base_).endsInWhere()) {
        // A line added after ORDER BY or GROUP BY would not be SQL: the condition goes
        // into the statement's WHERE part.
        const QString test = extra.mid(condition.capturedLength()).trimmed();
        // For the clause "AND 1=2" the connective's three characters are dropped and "(1=2)" is
        // passed as a condition. The parentheses keep an OR inside the clause from loosening the
        // conditions it is joined with.
        statement = QbeStatement(base_).rewritten(kCompanyParam, {QStringLiteral("(") + test + QStringLiteral(")")}, {});
    } else {
        if (!extra.isEmpty()) {
            // With tag 0, "AND 1=2" becomes "WHERE 1=2"; with any other tag it stays as written,
            // to continue the WHERE part the statement already has.
            if (tag_ == 0 && condition.hasMatch()
                && condition.captured(1).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0)
                extra = QStringLiteral("WHERE") + extra.mid(3);
            if (!statement.isEmpty() && !statement.endsWith(kCrLf))
                statement += kCrLf;
            statement += extra + kCrLf;
        }
        // The company limits the statement with its clause, as it limits criteria.
        if (company != 0)
            statement = QbeStatement(statement).rewritten(kCompanyParam, {}, {});
    }
    openWith(statement, values);
    // Reached only when the open succeeded. A non-blank clause marks the rows as structure only,
    // which lets click run the query even when no criteria are given.
    structureOnly_ = !extra.isEmpty();
}

QStringList TVMDBQbe::criteriaFields() const
{
    QStringList names;
    if (!dataset_)
        return names;
    for (int i = 0; i < dataset_->fieldCount(); ++i) {
        const data::Field& f = dataset_->field(i);
        // Only fields of kind Data are offered; conditionsFor checks against this same list, so a
        // field left out here cannot be queried by naming it directly either.
        if (f.kind() != data::FieldKind::Data || isExcluded(f.fieldName()))
            continue;
        names << f.fieldName();
    }
    return names;
}

// Turns each criterion into SQL text with a parameter name, and puts its value in the map under
// that name. It opens nothing and throws at the first bad criterion, so checkCriteria can use it
// as a dry run.
TVMDBQbe::Conditions TVMDBQbe::conditionsFor(const QList<QbeCriterion>& criteria,
                                             const QbeStatement& statement) const
{
    if (!dataset_)
        throw DataError(QStringLiteral("TVMDBQbe.applyCriteria: %1 has no dataset").arg(objectName()));
    const QStringList offered = criteriaFields();
    Conditions out;
    int n = 0;
    for (const QbeCriterion& c : criteria) {
        const QString name = c.field.trimmed().toUpper();
        if (!offered.contains(name, Qt::CaseInsensitive) || !isPlainIdentifier(name))
            throw DataError(QStringLiteral("El campo %1 no se puede consultar").arg(c.field));
        const data::Field& field = dataset_->fieldByName(name);
        const QString caption = field.displayLabel();
        QString column = statement.columnExpression(name);
        if (column.isEmpty())
            throw DataError(
                QStringLiteral("El campo %1 no se puede consultar: la consulta no dice de dónde sale").arg(caption));
        // The column may be a whole expression, such as A + B, so it is wrapped before the
        // operator is added.
        column = QStringLiteral("(") + column + QStringLiteral(")");
        QStringList& target = statement.isAggregate(name) ? out.having : out.where;
        if (c.op == QbeOperator::IsNull || c.op == QbeOperator::IsNotNull) {
            // Null tests bind nothing and skip the counter: for the criteria A is null, B = 5 and
            // C = 7, the parameters are QBE_1 for B and QBE_2 for C.
            target << column + QLatin1Char(' ') + sqlOperator(c.op);
            continue;
        }
        if (c.value.isNull() || (c.value.typeId() == QMetaType::QString && c.value.toString().isEmpty()))
            throw DataError(QStringLiteral("Falta el valor para el campo %1").arg(caption));
        QVariant v = c.value;
        if (c.op == QbeOperator::StartsWith || c.op == QbeOperator::Contains) {
            QString text = v.toString();
            if (sqlUpperCase_)
                text = text.toUpper();
            // Escaping comes before the wildcards are added, or they would be escaped as well.
            // Contains with 50% binds %50\%%, where only the outer signs are wildcards.
            text = likeLiteral(text);
            v = c.op == QbeOperator::StartsWith ? text + QLatin1Char('%')
                                                 : QLatin1Char('%') + text + QLatin1Char('%');
        } else if (field.dataType() == server::ColumnType::DateTime && v.typeId() == QMetaType::QString) {
            const QString text = v.toString().trimmed();
            QDateTime dt = QDateTime::fromString(text, formatoFecha_);
            if (!dt.isValid()) {
                const QDate d = QDate::fromString(text, formatoFecha_);
                if (d.isValid())
                    dt = d.startOfDay();
            }
            if (!dt.isValid())
                throw DataError(QStringLiteral("La fecha %1 del campo %2 no tiene el formato %3")
                                    .arg(text, caption, formatoFecha_));
            // Text for a date column is bound as a date-time value, not as text; a date without a
            // time stands for the start of that day.
            v = dt;
        } else {
            try {
                // Converting to the field's own type reports an unusable value here, under the
                // field's caption, before any statement is sent.
                v = field.convert(v);
            } catch (const DataError&) {
                throw DataError(QStringLiteral("El valor %1 no es válido para el campo %2").arg(c.value.toString(), caption));
            }
            if (sqlUpperCase_ && v.typeId() == QMetaType::QString)
                v = v.toString().toUpper();
        }
        const QString param = QStringLiteral("QBE_%1").arg(++n);
        QString cond = column + QLatin1Char(' ') + sqlOperator(c.op) + QStringLiteral(" :") + param;
        if (c.op == QbeOperator::StartsWith || c.op == QbeOperator::Contains)
            cond += QStringLiteral(" ESCAPE '\\'");
        target << cond;
        out.values.insert(param, v);
    }
    return out;
}

void TVMDBQbe::checkCriteria(const QList<QbeCriterion>& criteria) const
{
    if (criteria.isEmpty())
        return;
    if (!dataset_)
        throw DataError(QStringLiteral("TVMDBQbe.applyCriteria: %1 has no dataset").arg(objectName()));
    // Read as applyCriteria reads it, so that a column the statement does not name is told too.
    const QbeStatement read(baseStatement());
    // The conditions are discarded; only the exceptions matter.
    conditionsFor(criteria, read);
}

void TVMDBQbe::applyCriteria(const QList<QbeCriterion>& criteria)
{
    if (!dataset_)
        throw DataError(QStringLiteral("TVMDBQbe.applyCriteria: %1 has no dataset").arg(objectName()));
    const QString base = baseStatement();
    const int company = empresa();
    if (criteria.isEmpty() && company == 0) {
        // With nothing to add, the base is opened as written and is not parsed, so a statement
        // that could not be rewritten still opens.
        openWith(base, {});
        structureOnly_ = false;
        return;
    }
    const QbeStatement read(base);
    // Built before openWith closes the dataset, so a rejected criterion leaves the current rows on
    // screen.
    Conditions conditions = conditionsFor(criteria, read);
    if (company != 0)
        conditions.values.insert(kCompanyParam, company);
    openWith(read.rewritten(company != 0 ? kCompanyParam : QString(), conditions.where, conditions.having),
             conditions.values);
    structureOnly_ = false;
}

bool TVMDBQbe::click()
{
    if (!enabled_)
        return false;
    bool abort = false;
    if (onClick)
        onClick(*this, abort);
    if (abort)
        return false;
    QList<QbeCriterion> criteria;
    // A provider that returns false means the dialog was cancelled, and the dataset is left alone.
    // Without a provider the criteria stay empty and the query runs.
    if (criteriaProvider && !criteriaProvider(*this, criteria))
        return false;
    // Accepting without criteria keeps a result on screen unless Refrescar asks for a
    // reopening; the empty open of Kquery is no result, so the query runs.
    if (criteria.isEmpty() && !refrescar_ && criteriaProvider && !structureOnly_)
        return false;
    applyCriteria(criteria);
    return true;
}

} // namespace vgn::suite
