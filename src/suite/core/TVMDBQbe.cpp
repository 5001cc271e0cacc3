// The query-by-example button's core. The statement a dataset carries is never left
// changed: Kquery and the criteria open it with a temporary statement and put the base
// statement back, so a later Kquery or criteria query starts from the same text.
#include "suite/core/TVMDBQbe.h"

#include "data/DataError.h"
#include "data/SClientDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>

namespace vgn::suite {

using data::DataError;
using data::SClientDataSet;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A column name goes into the statement text, where it cannot be a bound parameter, so
// applyCriteria accepts only letters, digits and underscores, with no leading digit.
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
    // The switch covers the whole enum, so this is reached only by a value cast from outside it.
    return QString();
}

// LIKE patterns carry the value literally: its own % and _ are escaped.
QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The backslash is escaped too, because the condition declares it as the ESCAPE character.
        // For example, 50%_a becomes 50\%\_a.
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

void TVMDBQbe::SetDataset(SClientDataSet* dataset)
{
    // A base captured from another dataset must not be combined with this one; until the next
    // Kquery, baseStatement reads the new dataset's own text. Setting the same dataset again keeps
    // the base.
    if (dataset_ != dataset)
        hasBase_ = false;
    dataset_ = dataset;
}

bool TVMDBQbe::isExcluded(const QString& fieldName) const
{
    // Both sides are trimmed and upper-cased, so an excluded " cod_empr " also hides COD_EMPR.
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
    // The state is stored before the handler runs, so a handler that asks isEnabled gets the new
    // value.
    enabled_ = enabled;
    if (onEnabledChanged)
        onEnabledChanged(*this, enabled);
}

// Needs a dataset when no Kquery has captured a base; applyCriteria checks for one before calling.
QString TVMDBQbe::baseStatement() const
{
    return hasBase_ ? base_ : dataset_->commandText();
}

// Shared by Kquery and applyCriteria. Saves the statement, closes the dataset, lets the handler
// set its parameters, then swaps the statement, binds the extra values and opens. An exception
// from binding or opening passes to the caller after the guard has put the saved lines back.
void TVMDBQbe::openWith(const QString& statement, const QVariantMap& extraParams)
{
    const QStringList saved = dataset_->sql();
    dataset_->close();
    if (onSetupParametros)
        onSetupParametros(*this);
    dataset_->setCommandText(statement);
    lastStatement_ = statement;
    // The open dataset keeps its rows; only the statement for the next open goes back,
    // whether the open worked or not.
    const auto restore = qScopeGuard([&] { dataset_->setSql(saved); });
    // Bound after the swap, because the QBE_ names occur only in the temporary statement.
    for (auto it = extraParams.constBegin(); it != extraParams.constEnd(); ++it)
        dataset_->paramByName(it.key()).setValue(it.value());
    dataset_->open();
}

void TVMDBQbe::Kquery(const QString& clause)
{
    if (!dataset_)
        throw DataError(QStringLiteral("TVMDBQbe.Kquery: %1 has no dataset").arg(objectName()));
    // Captured before openWith swaps the text, so later criteria wrap the statement without this
    // clause.
    base_ = dataset_->commandText();
    hasBase_ = true;

    QString statement = base_;
    QString extra = clause.trimmed();
    if (!extra.isEmpty()) {
        // The word boundary keeps a clause that starts with a longer name, such as ANDEN = 1, from
        // being taken for the connective.
        static const QRegularExpression leadingAnd(QStringLiteral("^AND\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        // With tag 0, "AND X = 1" becomes "WHERE X = 1": mid(3) drops the three letters and keeps
        // the space. With any other tag the clause goes out as given.
        if (tag_ == 0 && leadingAnd.match(extra).hasMatch())
            extra = QStringLiteral("WHERE") + extra.mid(3);
        // The clause must start on its own line; a line break is added only if the statement does
        // not already end in one.
        if (!statement.isEmpty() && !statement.endsWith(kCrLf))
            statement += kCrLf;
        statement += extra + kCrLf;
    }
    openWith(statement, {});
}

QStringList TVMDBQbe::criteriaFields() const
{
    QStringList names;
    if (!dataset_)
        return names;
    for (int i = 0; i < dataset_->fieldCount(); ++i) {
        const data::Field& f = dataset_->field(i);
        // Criteria become conditions on the result columns of the statement, so fields of other
        // kinds are left out.
        if (f.kind() != data::FieldKind::Data || isExcluded(f.fieldName()))
            continue;
        names << f.fieldName();
    }
    return names;
}

void TVMDBQbe::applyCriteria(const QList<QbeCriterion>& criteria)
{
    if (!dataset_)
        throw DataError(QStringLiteral("TVMDBQbe.applyCriteria: %1 has no dataset").arg(objectName()));
    // Read while the dataset still has the fields of its last open; openWith closes it later. All
    // checks and conversions come before that, so a rejected criterion leaves the open rows
    // untouched.
    const QStringList offered = criteriaFields();
    QStringList conditions;
    QVariantMap values;
    int n = 0;
    for (const QbeCriterion& c : criteria) {
        const QString name = c.field.trimmed().toUpper();
        if (!offered.contains(name, Qt::CaseInsensitive) || !isPlainIdentifier(name))
            throw DataError(QStringLiteral("El campo %1 no se puede consultar").arg(c.field));
        const QString column = QStringLiteral("QBE.") + name;
        // Null tests take no value, so they are finished before the missing-value check and use up
        // no parameter number.
        if (c.op == QbeOperator::IsNull || c.op == QbeOperator::IsNotNull) {
            conditions << column + QLatin1Char(' ') + sqlOperator(c.op);
            continue;
        }
        // An empty text counts as missing; a text of blanks does not.
        if (c.value.isNull() || (c.value.typeId() == QMetaType::QString && c.value.toString().isEmpty()))
            throw DataError(QStringLiteral("Falta el valor para el campo %1").arg(name));
        const data::Field& field = dataset_->fieldByName(name);
        QVariant v = c.value;
        if (c.op == QbeOperator::StartsWith || c.op == QbeOperator::Contains) {
            QString text = v.toString();
            // Upper-casing comes before the wildcards are added: with the option on, "ab" gives
            // AB% for StartsWith and %AB% for Contains.
            if (sqlUpperCase_)
                text = text.toUpper();
            text = likeLiteral(text);
            v = c.op == QbeOperator::StartsWith ? text + QLatin1Char('%')
                                                 : QLatin1Char('%') + text + QLatin1Char('%');
        } else if (field.dataType() == server::ColumnType::DateTime && v.typeId() == QMetaType::QString) {
            const QString text = v.toString().trimmed();
            // The text is tried as a date and time first, then as a plain date, which stands for
            // the start of that day. A value that is not text skips this branch and goes through
            // field.convert.
            QDateTime dt = QDateTime::fromString(text, formatoFecha_);
            if (!dt.isValid()) {
                const QDate d = QDate::fromString(text, formatoFecha_);
                if (d.isValid())
                    dt = d.startOfDay();
            }
            if (!dt.isValid())
                throw DataError(QStringLiteral("La fecha %1 no tiene el formato %2").arg(text, formatoFecha_));
            v = dt;
        } else {
            try {
                v = field.convert(v);
            } catch (const DataError&) {
                // Reworded so that the user sees the value as entered and the field it was meant
                // for.
                throw DataError(QStringLiteral("El valor %1 no es válido para el campo %2").arg(c.value.toString(), name));
            }
            if (sqlUpperCase_ && v.typeId() == QMetaType::QString)
                v = v.toString().toUpper();
        }
        // Numbers count bound values, not rows: A = 1, B IS NULL, C > 5 uses QBE_1 for A and QBE_2
        // for C.
        const QString param = QStringLiteral("QBE_%1").arg(++n);
        QString cond = column + QLatin1Char(' ') + sqlOperator(c.op) + QStringLiteral(" :") + param;
        if (c.op == QbeOperator::StartsWith || c.op == QbeOperator::Contains)
            cond += QStringLiteral(" ESCAPE '\\'");
        conditions << cond;
        values.insert(param, v);
    }
    bool okCompany = false;
    const int company = codigoEmpresa_.trimmed().toInt(&okCompany);
    // The code must parse as a number: " 12 " restricts to 12, while an empty text, "0" or "abc"
    // adds nothing. The column must also be in the result, or the condition would name an unknown
    // one. This applies even when the caller passed no criteria.
    if (okCompany && company != 0 && dataset_->findField(QStringLiteral("COD_EMPR"))) {
        conditions << QStringLiteral("QBE.COD_EMPR = :QBE_EMPR");
        values.insert(QStringLiteral("QBE_EMPR"), company);
    }

    const QString base = baseStatement();
    // With nothing to restrict, the base is sent as it is, without the sub-select.
    if (conditions.isEmpty()) {
        openWith(base, {});
        return;
    }
    // The base statement runs whole as a sub-select: its own WHERE, joins and ordering
    // stay as they are, and the criteria only see its result columns.
    const QString statement = QStringLiteral("SELECT * FROM (") + kCrLf + base + kCrLf + QStringLiteral(") QBE")
                              + kCrLf + QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + kCrLf;
    openWith(statement, values);
}

bool TVMDBQbe::click()
{
    if (!enabled_)
        return false;
    bool abort = false;
    if (onClick)
        onClick(*this, abort);
    // An abort leaves the dataset as it was, as does a provider that returns false.
    if (abort)
        return false;
    QList<QbeCriterion> criteria;
    if (criteriaProvider && !criteriaProvider(*this, criteria))
        return false;
    // An accepted but empty dialog reopens only with Refrescar on. Without a provider the click
    // goes on with no criteria.
    if (criteria.isEmpty() && !refrescar_ && criteriaProvider)
        return false;
    applyCriteria(criteria);
    return true;
}

} // namespace vgn::suite
