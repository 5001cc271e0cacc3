// What the tests of the template screen's writes share without the screen: the narrow
// interface the data module's rules reach the screen through, and every row of every table
// to compare a database before and after an action.
#pragma once

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/ScreenControls.h"
#include "server/ConnectionParams.h"
#include "server/Database.h"
#include "server/Schema.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/Ugnnorma.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace vgn::testing {

class ScreenStub : public module::ScreenControls
{
public:
    QString CodUsua() const override { return suite::gStCodiUsua; }
    QString NomProg() const override { return QStringLiteral("VGnPplad"); }
    data::SDCOMConnection* DCOMCnction() const override { return connection; }
    data::SClientDataSet* CdsGnEmpre() const override { return companies; }
    void setQueryDesignTabVisible(bool) override {}
    bool isQueryDesignTabVisible() const override { return true; }
    void activateQueryDesignTab() override {}
    void activateFieldsPage() override {}
    void activateSqlPage() override {}
    bool isFieldsPageVisible() const override { return true; }
    bool isSqlPageVisible() const override { return true; }
    suite::TVMDBQbe& VmDBQbeSQL() override { return qbe; }
    void setQueryButtonEnabled(bool enabled) override { qbe.setEnabled(enabled); }
    QString memoSqlText() const override { return memo; }
    void setMemoSqlText(const QString& text) override { memo = text; }
    void setBusyCursor(bool) override {}

    data::SDCOMConnection* connection = nullptr;
    data::SClientDataSet* companies = nullptr;
    suite::TVMDBQbe qbe{nullptr, QStringLiteral("VmDBQbeSQL")};
    QString memo;
};

// Every row of every table of the schema, one line each, sorted; audit times are left out
// when `withTimes` is false (a second run stamps other times).
inline QStringList tableRows(const server::ConnectionParams& params, bool withTimes)
{
    server::Database db;
    db.open(params);
    QStringList lines;
    for (const server::TableDef& t : server::Schema::instance().tables()) {
        QSqlQuery& q = db.execute(QStringLiteral("SELECT * FROM %1").arg(t.name), {});
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                if (!withTimes && q.record().fieldName(i).compare(QLatin1String("ACT_HORA"), Qt::CaseInsensitive) == 0)
                    continue;
                if (v.isNull())
                    values << QStringLiteral("<null>");
                else if (v.typeId() == QMetaType::QByteArray)
                    values << QString::fromLatin1(v.toByteArray().toHex());
                else
                    values << v.toString().trimmed();
            }
            lines << t.name + QLatin1String(": ") + values.join(QLatin1Char('|'));
        }
        q.finish();
    }
    lines.sort();
    return lines;
}

} // namespace vgn::testing
