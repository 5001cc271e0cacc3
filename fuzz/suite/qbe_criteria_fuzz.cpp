// Fuzzes the criteria of the query-by-example button: fields, operators and values taken from
// the input. A value is refused with a DataError or bound as a parameter; it never reaches
// the statement's text: the statement sent equals the one the same fields and operators give
// with plain values.
#include "data/DataError.h"
#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "suite/core/TVMDBQbe.h"

#include <QDateTime>
#include <QList>
#include <cstdint>
#include <cstdlib>

using vgn::suite::QbeCriterion;
using vgn::suite::QbeOperator;

namespace {

struct Column
{
    const char* name;
    vgn::server::ColumnType type;
};

const Column kColumns[] = {{"COD_EMPL", vgn::server::ColumnType::Integer},
                           {"NOM_EMPL", vgn::server::ColumnType::String},
                           {"FEC_INGR", vgn::server::ColumnType::DateTime},
                           {"SAL_BASI", vgn::server::ColumnType::Float},
                           {"COD_EMPR", vgn::server::ColumnType::Integer}};

// A value of the column's own kind, which every operator accepts.
QVariant plainValue(vgn::server::ColumnType type, QbeOperator op)
{
    if (op == QbeOperator::StartsWith || op == QbeOperator::Contains)
        return QStringLiteral("x");
    switch (type) {
    case vgn::server::ColumnType::Integer:
        return 1;
    case vgn::server::ColumnType::Float:
        return 1.5;
    case vgn::server::ColumnType::DateTime:
        return QDateTime(QDate(2020, 1, 2), QTime(0, 0));
    default:
        return QStringLiteral("x");
    }
}

// Builds the statement for `criteria` on a fresh button; false when it refused them.
bool statementFor(vgn::data::SClientDataSet& rows, const QString& company, const QList<QbeCriterion>& criteria,
                  QString& statement)
{
    vgn::suite::TVMDBQbe qbe(nullptr, QStringLiteral("VmDBQbeSQL"));
    qbe.SetDataset(&rows);
    qbe.setCodigoEmpresa(company);
    try {
        qbe.applyCriteria(criteria);
    } catch (const vgn::data::DataError&) {
        // The dataset has no server: the open after the statement is built fails as well.
        if (qbe.lastStatement().isEmpty())
            return false;
    }
    statement = qbe.lastStatement();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vgn::data::SClientDataSet* rows = [] {
        auto* ds = new vgn::data::SClientDataSet(nullptr, QStringLiteral("QryDQBE"));
        ds->setCommandText(QStringLiteral("SELECT A.COD_EMPL, A.NOM_EMPL, A.FEC_INGR, A.SAL_BASI, A.COD_EMPR FROM BI_EMPLE A"));
        for (const Column& c : kColumns)
            ds->addField(QString::fromLatin1(c.name), c.type, c.type == vgn::server::ColumnType::String ? 60 : 0);
        return ds;
    }();
    const QString company = size > 0 && (data[0] & 1) ? QStringLiteral("1") : QString();

    // Criteria rows: [field byte][operator byte][value kind byte][length byte][value bytes].
    QList<QbeCriterion> criteria, plain;
    size_t at = 1;
    while (at + 4 <= size && criteria.size() < 6) {
        const Column& column = kColumns[data[at] % std::size(kColumns)];
        const auto op = static_cast<QbeOperator>(data[at + 1] % 10);
        const uint8_t kind = data[at + 2] % 4;
        const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
        const QByteArray bytes(reinterpret_cast<const char*>(data + at + 4), qsizetype(length));
        at += 4 + length;
        QVariant value;
        switch (kind) {
        case 0: value = QString::fromUtf8(bytes); break;
        case 1: value = QString::fromUtf8(bytes).toLongLong(); break;
        case 2: value = QString::fromUtf8(bytes).toDouble(); break;
        default: value = QString::fromLatin1(bytes); break;
        }
        criteria << QbeCriterion{QString::fromLatin1(column.name), op, value};
        plain << QbeCriterion{QString::fromLatin1(column.name), op, plainValue(column.type, op)};
    }

    QString withValues, withPlainValues;
    if (!statementFor(*rows, company, criteria, withValues))
        return 0;
    // Compared as words: the dataset may give its statement back with a line break more.
    if (!statementFor(*rows, company, plain, withPlainValues) || withValues.simplified() != withPlainValues.simplified())
        std::abort();
    return 0;
}
