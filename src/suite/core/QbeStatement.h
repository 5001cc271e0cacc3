// A query-by-example statement read far enough to add conditions where its own table
// names and aliases are known: the company of every table that has a company column,
// and criteria on its result columns. It reads one plain SELECT (a select list, FROM with
// commas and JOIN ... ON, and the usual clauses after it) and refuses, with a text for the
// user, what it cannot read safely, rather than let a statement run without its company.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vgn::suite {

class QbeStatement
{
public:
    // Throws data::DataError when `statement` is not a SELECT this reader understands: a
    // UNION, a WITH, a sub-select or a function in FROM, a table the schema does not know,
    // an outer join that would keep rows of another company.
    explicit QbeStatement(const QString& statement);

    // The expression, in the statement's own terms, of the result column `fieldName`
    // (A.COD_EMPL for a column selected as A.COD_EMPL or through A.*); empty when no
    // column of the result is known by that name.
    QString columnExpression(const QString& fieldName) const;
    // True when that column is an aggregate: its conditions go into HAVING.
    bool isAggregate(const QString& fieldName) const;

    // True when no clause follows its FROM or WHERE part: a condition added as a line at
    // its end still belongs to the WHERE part.
    bool endsInWhere() const;

    // The qualifiers (alias, else the table's name) of the tables with a company column.
    QStringList companyQualifiers() const;

    // The statement with the parameter `companyParam` required of every company column
    // (none when empty), `where` joined with AND to its WHERE part and `having` to its
    // HAVING part; its own conditions are kept whole in parentheses.
    QString rewritten(const QString& companyParam, const QStringList& where, const QStringList& having) const;

    static QString companyColumn() { return QStringLiteral("COD_EMPR"); }
    // The parameter that carries the company in a limited statement.
    static QString companyParam() { return QStringLiteral("QBE_EMPR"); }
    // `statement` limited to the company through companyParam(); unchanged for company 0.
    // Throws as the constructor does.
    static QString limitedToCompany(const QString& statement, int company);

private:
    struct Item
    {
        QString name;       // the result column's name; empty when not known
        QString expression; // as written
        QString starOf;     // "*" for a bare star, the qualifier for Q.*
        bool aggregate = false;
    };
    struct Table
    {
        QString name;
        QString qualifier;
        bool company = false;
        int onStart = -1; // a LEFT JOIN's ON condition: its company test goes there
        int onEnd = -1;
    };
    struct Clause
    {
        int keyword = -1; // where the clause's keyword starts; -1 when absent
        int body = -1;    // just past the keyword
        int end = -1;     // where the next clause starts
    };

    void readSelectList(int start, int end);
    void readFrom(int start, int end);
    // Where a new clause that precedes the keywords `before` would go.
    int insertionPoint(const QStringList& before) const;

    QString text_;
    QString mask_;
    QList<Item> items_;
    QList<Table> tables_;
    Clause where_;
    Clause having_;
    QList<QPair<QString, int>> keywords_; // the top-level clause keywords and their places
};

} // namespace vgn::suite
