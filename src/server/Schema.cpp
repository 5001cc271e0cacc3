/*
 * Holds the table definitions in one shared, read-only object that finds tables and columns by
 * name and writes the CREATE statements for either database. The definitions are written by hand
 * in buildTables; the constructor takes them over and indexes them by name, and nothing changes
 * them afterwards, so pointers handed out by the lookups stay good until the program ends. Apart
 * from the tables, the code gives column types a printable name and turns driver values into
 * date-times, trying a fixed-position parser before Qt's general ones.
 */
#include "server/Schema.h"

namespace vgn::server {

// A value that matches no case falls out of the switch and gives an empty string. There is no
// default label, so a compiler that checks enumerations can point here when a type is added.
QString columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::SmallInt: return QStringLiteral("int16");
    case ColumnType::Integer: return QStringLiteral("int32");
    case ColumnType::LargeInt: return QStringLiteral("int64");
    case ColumnType::Float: return QStringLiteral("double");
    case ColumnType::String: return QStringLiteral("text");
    case ColumnType::FixedChar: return QStringLiteral("char");
    case ColumnType::Memo: return QStringLiteral("memo");
    case ColumnType::Blob: return QStringLiteral("blob");
    case ColumnType::DateTime: return QStringLiteral("date-time");
    }
    return QString();
}

QDateTime toDateTime(const QVariant& value)
{
    // Only text needs parsing; other types go through QVariant's own conversion, which gives an
    // invalid QDateTime when it cannot convert.
    if (value.typeId() != QMetaType::QString)
        return value.toDateTime();
    const QString text = value.toString();
    QDate date;
    int msecs = 0;
    // A refusal here is not final: text of another length, such as one ending in a zone, goes on
    // to the general formats below.
    if (parseDriverDateTime(text, date, msecs)) {
        const QDateTime fast(date, QTime::fromMSecsSinceStartOfDay(msecs));
        // A valid date and a valid time do not guarantee a valid local date-time, for instance in
        // an hour skipped by a clock change, so the result is tested before it is returned.
        if (fast.isValid())
            return fast;
    }
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Still invalid when no format matched; callers have to test isValid().
    return dt;
}

// Reads "yyyy-MM-dd HH:mm:ss", with or without ".zzz", by character position. "2024-03-05
// 14:30:15.250" gives 5 March 2024 and 50400000 + 1800000 + 15000 + 250 = 52215250 milliseconds.
// On false, `date` may already have been overwritten while `msecsOfDay` is untouched, so neither
// should be used.
bool parseDriverDateTime(QStringView text, QDate& date, int& msecsOfDay)
{
    const qsizetype n = text.size();
    // The length test must come first, as it makes the indexes up to 18 valid. Position 10 is not
    // looked at, so a blank and a "T" both pass as separator.
    if (n < 19 || text[4] != u'-' || text[7] != u'-' || text[13] != u':' || text[16] != u':')
        return false;
    bool ok = true;
    auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            // The subtraction is done in int, so characters below '0' come out negative: "." gives
            // -2 and ":" gives 10, and both clear `ok`. The loop still runs on, and the
            // meaningless number is dropped at the `ok` test.
            const int d = text[i].unicode() - '0';
            if (d < 0 || d > 9)
                ok = false;
            v = v * 10 + d;
        }
        return v;
    };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2);
    const int h = num(11, 2), mi = num(14, 2), se = num(17, 2);
    int ms = 0;
    // Only 19 or 23 characters are accepted; a fraction of six digits makes 26 and is refused. The
    // milliseconds are read before `ok` is tested, so a bad digit among them counts too.
    if (n == 23 && text[19] == u'.')
        ms = num(20, 3);
    else if (n != 19)
        return false;
    if (!ok)
        return false;
    // The digits alone prove little: QDate refuses 30 February and QTime refuses hour 24 or second
    // 60.
    date = QDate(y, mo, d);
    const QTime time(h, mi, se, ms);
    if (!date.isValid() || !time.isValid())
        return false;
    msecsOfDay = time.msecsSinceStartOfDay();
    return true;
}

namespace {
using T = ColumnType;

// String and FixedChar columns need a size, because sqlType writes it into the DDL; for other
// types it stays 0 and is not used.
ColumnDef col(const char* name, ColumnType type, int size = 0, bool required = false)
{
    return ColumnDef{QString::fromLatin1(name), type, size, required};
}
ColumnDef req(const char* name, ColumnType type, int size = 0) { return col(name, type, size, true); }

// Columns placed ahead of a table's own ones. The type of ACT_ESTA is a parameter because the
// tables differ: GN_DPLAD has it as VARCHAR(1), the others that use it as CHAR(1).
QList<ColumnDef> audit(ColumnType estado)
{
    return {req("ACT_USUA", T::String, 8), req("ACT_HORA", T::DateTime), req("ACT_ESTA", estado, 1)};
}

// Rules for a new entry: write names in upper case, since the lookups upper-case what they are
// asked for, and make every key column required, since SQLite otherwise lets nulls into most
// primary keys. The order matters as well: the first table that holds a column name supplies the
// definition anyColumn returns. No foreign keys are declared, so the database does not enforce
// links between tables.
QList<TableDef> buildTables()
{
    QList<TableDef> t;
    t.append({QStringLiteral("GN_EMPRE"),
              {req("COD_EMPR", T::SmallInt), col("INI_EMPR", T::String, 10), col("NOM_EMPR", T::String, 80),
               col("NIT_EMPR", T::Float), col("PAI_EMPR", T::SmallInt), col("BMP_REPO", T::Blob),
               col("UNI_DADE", T::String, 30), col("UNI_DADS", T::String, 30), col("CEN_TAVO", T::String, 30),
               col("TER_MINA", T::String, 30), col("FOR_CTVO", T::String, 30)},
              {QStringLiteral("COD_EMPR")},
              {}});
    t.append({QStringLiteral("GN_DETID"),
              {req("COD_EMPR", T::SmallInt), req("COD_TIPO", T::SmallInt), col("NOM_TIPO", T::String, 150)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_TIPO")},
              {}});
    t.append({QStringLiteral("BI_DOCUM"),
              {req("COD_EMPR", T::SmallInt), req("COD_DOCU", T::SmallInt), col("NOM_DOCU", T::String, 150)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_DOCU")},
              {}});
    t.append({QStringLiteral("BI_EMPLE"),
              {req("COD_EMPR", T::SmallInt), req("COD_EMPL", T::Float), col("APE_EMPL", T::String, 60),
               col("NOM_EMPL", T::String, 60), col("TEL_MOVI", T::String, 20), col("DIR_EMAI", T::String, 80)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL")},
              {}});
    // The primary key has COD_EMPL second, so it cannot narrow a search by COD_EMPR and IND_ACTI
    // beyond the first column; the extra index can, and it also yields COD_EMPL in order.
    t.append({QStringLiteral("NM_CONTR"),
              {req("COD_EMPR", T::SmallInt), req("COD_EMPL", T::Float), req("NRO_CONT", T::Integer),
               col("IND_ACTI", T::FixedChar, 1), col("FEC_INGR", T::DateTime), col("NOM_CARG", T::String, 80),
               col("SAL_BASI", T::Float)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")},
              {{QStringLiteral("IX_NM_CONTR_ACTI"),
                {QStringLiteral("COD_EMPR"), QStringLiteral("IND_ACTI"), QStringLiteral("COD_EMPL")}}}});
    t.append({QStringLiteral("GN_PPLAD"),
              audit(T::FixedChar) +
                  QList<ColumnDef>{req("COD_EMPR", T::SmallInt), col("CAS_CONT", T::Integer),
                                   req("COD_PPLA", T::Integer), req("NOM_PPLA", T::String, 128),
                                   col("PLA_PPLA", T::Blob), col("COD_DOCU", T::SmallInt), col("COD_GENE", T::Float),
                                   col("MAN_DGST", T::String, 1), col("EMA_NOTI", T::String, 1),
                                   col("TXT_NOTI", T::Memo), col("MAN_INGD", T::String, 1),
                                   col("MAN_PAKC", T::String, 1), col("MAN_ONLI", T::String, 1),
                                   col("KEY_FLDS", T::String, 255), req("MAN_FLWT", T::String, 1),
                                   col("COD_TIPO", T::SmallInt), col("MAN_GRAF", T::String, 1),
                                   col("MAN_MKWR", T::String, 1), col("USA_DQBE", T::String, 1),
                                   col("QBE_SSQL", T::Memo), col("ADJ_GUID", T::String, 36),
                                   col("MAN_FLAD", T::String, 1)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_PPLA")},
              {}});
    t.append({QStringLiteral("GN_DPLAD"),
              audit(T::String) + QList<ColumnDef>{col("ADJ_GUID", T::String, 36), req("COD_EMPR", T::SmallInt),
                                                  req("COD_PPLA", T::Integer), req("COD_OPCI", T::Integer)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_PPLA"), QStringLiteral("COD_OPCI")},
              {}});
    t.append({QStringLiteral("GN_GRPLA"),
              audit(T::FixedChar) + QList<ColumnDef>{req("COD_EMPR", T::SmallInt), col("CAS_CONT", T::Integer),
                                                     req("COD_PPLA", T::Integer), col("GRA_DGST", T::Blob)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_PPLA")},
              {}});
    t.append({QStringLiteral("GN_DFADC"),
              audit(T::FixedChar) +
                  QList<ColumnDef>{req("COD_EMPR", T::SmallInt), req("COD_PPLA", T::Integer),
                                   req("SEC_ETFA", T::SmallInt), req("NOM_ETFA", T::String, 100),
                                   req("COD_RTFA", T::Float), col("IDE_EVEN", T::Integer)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_PPLA"), QStringLiteral("SEC_ETFA")},
              {}});
    t.append({QStringLiteral("GN_PEPLA"),
              audit(T::FixedChar) + QList<ColumnDef>{req("COD_EMPR", T::SmallInt), req("COD_PPLA", T::Integer),
                                                     req("COD_USUA", T::String, 8)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("COD_PPLA"), QStringLiteral("COD_USUA")},
              {}});
    // The primary key starts with COD_ANTE and is no help to a search by COD_OPCI alone, hence the
    // index. That index is not unique: one COD_OPCI may stand under several COD_ANTE.
    t.append({QStringLiteral("GN_RELAC"),
              {req("COD_OPCI", T::Integer), req("TIP_OPCI", T::FixedChar, 1), req("NOM_OPCI", T::FixedChar, 30),
               col("NOM_TABL", T::FixedChar, 40), col("NOM_CAMP", T::FixedChar, 40),
               col("NOM_RELA", T::FixedChar, 200), req("COD_ANTE", T::Integer), col("TIP_RELA", T::FixedChar, 1),
               col("NOM_REL1", T::FixedChar, 250)},
              {QStringLiteral("COD_ANTE"), QStringLiteral("COD_OPCI")},
              {{QStringLiteral("IX_GN_RELAC_OPCI"), {QStringLiteral("COD_OPCI")}}}});
    // Notes attached to a record of a form: the form's name and the record's key text.
    t.append({QStringLiteral("GN_NOTAS"),
              audit(T::FixedChar) + QList<ColumnDef>{req("COD_EMPR", T::SmallInt), req("NOM_FORM", T::String, 64),
                                                     req("LLA_REGI", T::String, 255), req("SEC_NOTA", T::Integer),
                                                     col("TXT_NOTA", T::Memo)},
              {QStringLiteral("COD_EMPR"), QStringLiteral("NOM_FORM"), QStringLiteral("LLA_REGI"),
               QStringLiteral("SEC_NOTA")},
              {}});
    return t;
}
} // namespace

// Walks the list and compares without regard to case. The pointer leads into `columns`, so it
// lasts only as long as this TableDef and its list stay unchanged; null means no such column.
const ColumnDef* TableDef::column(const QString& name) const
{
    for (const ColumnDef& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const Schema& Schema::instance()
{
    // A local static is built on the first call, and the language makes that safe when several
    // threads arrive together. Being const, it needs no lock afterwards.
    static const Schema schema;
    return schema;
}

Schema::Schema() : tables_(buildTables())
{
    for (int i = 0; i < tables_.size(); ++i) {
        // Stores the position in tables_ rather than a pointer; table() turns it back into an
        // address.
        byName_.insert(tables_[i].name, i);
        // The first definition wins. COD_TIPO comes from GN_DETID, where it is required, although
        // GN_PPLAD has it optional; size and required flag from anyColumn therefore need not fit a
        // particular table.
        for (const ColumnDef& c : tables_[i].columns)
            if (!columnsByName_.contains(c.name))
                columnsByName_.insert(c.name, c);
    }
}

const TableDef* Schema::table(const QString& name) const
{
    // Only the asked name is upper-cased, not the stored key, so a table spelled with small
    // letters in buildTables would never be found. An unknown name gives null.
    auto it = byName_.constFind(name.toUpper());
    return it == byName_.constEnd() ? nullptr : &tables_[*it];
}

const ColumnDef* Schema::anyColumn(const QString& name) const
{
    auto it = columnsByName_.constFind(name.toUpper());
    return it == columnsByName_.constEnd() ? nullptr : &*it;
}

// The two databases differ only in the type for bytes. Sizes reach the text for String and
// FixedChar alone: NOM_TIPO with size 150 becomes VARCHAR(150).
QString Schema::sqlType(const ColumnDef& c, Dialect dialect)
{
    const bool pg = dialect == Dialect::PostgreSQL;
    switch (c.type) {
    case ColumnType::SmallInt: return QStringLiteral("SMALLINT");
    case ColumnType::Integer: return QStringLiteral("INTEGER");
    case ColumnType::LargeInt: return QStringLiteral("BIGINT");
    case ColumnType::Float: return QStringLiteral("DOUBLE PRECISION");
    case ColumnType::String: return QStringLiteral("VARCHAR(%1)").arg(c.size);
    case ColumnType::FixedChar: return QStringLiteral("CHAR(%1)").arg(c.size);
    case ColumnType::Memo: return QStringLiteral("TEXT");
    case ColumnType::Blob: return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    case ColumnType::DateTime: return QStringLiteral("TIMESTAMP");
    }
    return QString();
}

// GN_DETID gives "CREATE TABLE IF NOT EXISTS GN_DETID (COD_EMPR SMALLINT NOT NULL, COD_TIPO
// SMALLINT NOT NULL, NOM_TIPO VARCHAR(150), PRIMARY KEY (COD_EMPR,COD_TIPO))". Running the list
// again does no harm, but IF NOT EXISTS also means that a column changed here does not reach a
// table that already exists.
QStringList Schema::createStatements(Dialect dialect) const
{
    QStringList out;
    for (const TableDef& t : tables_) {
        QStringList parts;
        for (const ColumnDef& c : t.columns)
            parts << QStringLiteral("%1 %2%3").arg(c.name, sqlType(c, dialect),
                                                   c.required ? QStringLiteral(" NOT NULL") : QString());
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(t.primaryKey.join(QLatin1Char(',')));
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.name, parts.join(QStringLiteral(", ")));
        // Indexes follow their own table in the list, so the statements must be run in order.
        for (const IndexDef& ix : t.indexes)
            out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                       .arg(ix.name, t.name, ix.columns.join(QLatin1Char(',')));
    }
    return out;
}

} // namespace vgn::server
