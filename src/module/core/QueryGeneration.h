// Query design on the template screen: choosing a catalogue field into the template's
// field rows, removing one, and generating the template's statement from them (shown in
// memoSql, stored in QBE_SSQL, and prepared in QryDQBE for the query by example).
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vgn::data {
class SClientDataSet;
}

namespace vgn::module {

class ScreenControls;
class TDtmGnPplad;
class TDtmGnRelac;

// The three text lists of one generation and the rules that fill them from catalogue
// entries. Texts occur in others by plain substring test; an empty text never occurs.
class QbeSqlLists
{
public:
    QbeSqlLists();

    // Adds one catalogue entry's column, tables and conditions. The texts are as the
    // catalogue delivers them (padded, any case); a null NOM_REL1 adds nothing.
    void addEntry(const QString& nomCamp, const QString& nomTabl, const QString& nomRela,
                  const QVariant& nomRel1);

    // Only "SELECT" and "FROM": nothing to generate.
    bool isEmpty() const;
    bool hasConditions() const;
    // The statement as memoSql shows it: columns, one blank, tables, one blank, and the
    // conditions behind "WHERE " (CR LF after every list line).
    QString memoText() const;

    static QString text(const QStringList& lines); // each line followed by CR LF

private:
    QStringList columns_{QStringLiteral("SELECT ")};
    QStringList tables_{QStringLiteral("FROM ")};
    QStringList conditions_;
    QString columnsText_ = QStringLiteral("SELECT \r\n"); // text(columns_), kept up to date
    QString tablesText_ = QStringLiteral("FROM \r\n");
    QString conditionsText_;
    bool firstColumn_ = true;
    bool firstCondition_ = true;
    int lastColumn_ = 0;
    int lastTable_ = 0;
    int conditionCount_ = 0;
};

// The datasets generation works on; TDtmGnPplad holds them on the screen.
struct QueryDataSets
{
    data::SClientDataSet* QryGnPplad = nullptr;
    data::SClientDataSet* QryGnDplad = nullptr; // with the calculated DtfNmbOpci
    data::SClientDataSet* QryDQBE = nullptr;
};

class QueryGeneration
{
public:
    QueryGeneration(TDtmGnPplad& pplad, TDtmGnRelac& relac, ScreenControls& screen);
    QueryGeneration(const QueryDataSets& dataSets, TDtmGnRelac& relac, ScreenControls& screen);

    // --- The screen's handlers: each is a user action, its failure is shown through the
    // application's standard error message and nothing propagates. ------------------------
    void VstGnRelacDblClick(QObject* Sender);
    void DBGGnDpladDblClick();
    void BitBtnGenerarSQLClick();

    // --- The same operations, throwing the failure (DataError, ServerError) -------------
    // Adds the focused field entry to the field rows; false when the focus is no field.
    bool chooseField();
    void removeField();
    // False when there was nothing to generate ("Sentencia SQL no Definida." was shown).
    bool generateSql();

    // The memoSql text for the catalogue entries `codes`, in order, read through
    // `qryConsGnRelac` (codes without an entry are skipped); empty when nothing is generated.
    static QString sqlText(data::SClientDataSet& qryConsGnRelac, const QList<qint32>& codes,
                            bool* hasConditions = nullptr);
    // Adds the entry of `code` to `lists`; false when the catalogue has no such entry.
    static bool addEntry(data::SClientDataSet& qryConsGnRelac, qint32 code, QbeSqlLists& lists);

    // The clause given to Kquery: "AND 1=0" unless the company code is 0 and the statement
    // has no WHERE part (`tag` 0), then "WHERE 1=0".
    static QString clausulaKquery(int company, int tag);

    static const QString kSinSentencia; // "Sentencia SQL no Definida."

private:
    void prepararEstructura(const QString& memo, bool hasWhere);

    QueryDataSets ds_;
    TDtmGnRelac& relac_;
    ScreenControls& screen_;
};

} // namespace vgn::module
