// The reader works on the statement's code mask (literals, quoted names and comments
// blanked, place for place), so that nothing inside a literal or a comment is ever taken
// for a keyword, and every insertion lands in code.
#include "suite/core/QbeStatement.h"

#include "data/DataError.h"
#include "server/Schema.h"
#include "server/SqlText.h"

#include <QRegularExpression>
#include <QSet>

namespace vgn::suite {

using data::DataError;

namespace {

// Goes in front of inserted parentheses and clauses: the statement's text still holds its
// comments, and a line comment that ends a condition would swallow anything added on the same
// line.
const QString kCrLf = QStringLiteral("\r\n");

// The reason lands in parentheses at the end of the sentence the user reads, so callers pass a
// short Spanish fragment without a full stop.
[[noreturn]] void refuse(const QString& why)
{
    throw DataError(QStringLiteral("Sentencia rechazada: la consulta no se puede limitar a la empresa actual (%1).").arg(why));
}

// Digits count too, so a number is a Word token and 1.5 reads as Word, Dot, Word.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// One top-level piece of the code: a word, a parenthesised group, a comma, a dot or any
// other sign.
struct Token
{
    enum Kind { Word, Group, Comma, Dot, Other } kind;
    // Places count from the start of the whole mask, with the end exclusive, so they serve
    // unchanged as places in the statement's text.
    int start;
    int end;
    QString text; // words only
};

// Splits the half-open range from..to of the mask. What stands inside parentheses stays one Group,
// so its commas and keywords are not seen by the callers: F(A,B),C gives Word 0-1, Group 1-6,
// Comma 6-7, Word 7-8.
QList<Token> topLevelTokens(const QString& mask, int from, int to)
{
    QList<Token> tokens;
    int i = from;
    while (i < to) {
        const QChar c = mask.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (isWordChar(c)) {
            int j = i;
            while (j < to && isWordChar(mask.at(j)))
                ++j;
            tokens.append({Token::Word, i, j, mask.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('(')) {
            int depth = 0;
            int j = i;
            for (; j < to; ++j) {
                if (mask.at(j) == QLatin1Char('('))
                    ++depth;
                else if (mask.at(j) == QLatin1Char(')') && --depth == 0)
                    break;
            }
            // Unbalanced parentheses must not get through, because rewritten() wraps conditions in
            // its own pair. A WHERE part like A=1) OR (B=2 would turn into two balanced groups,
            // and the added test would bind to the second one alone.
            if (j >= to)
                refuse(QStringLiteral("sus paréntesis no cierran"));
            tokens.append({Token::Group, i, j + 1, QString()});
            i = j + 1;
        } else if (c == QLatin1Char(')')) {
            refuse(QStringLiteral("sus paréntesis no cierran"));
        } else {
            const Token::Kind kind = c == QLatin1Char(',')   ? Token::Comma
                                     : c == QLatin1Char('.') ? Token::Dot
                                                             : Token::Other;
            tokens.append({kind, i, i + 1, QString()});
            ++i;
        }
    }
    return tokens;
}

// The order matters: the constructor compares positions in this list to check the order of the
// clauses. A word added here also belongs in the follower lists in rewritten(), or a new clause
// could be placed behind it.
const QStringList kClauseWords{QStringLiteral("FROM"),   QStringLiteral("WHERE"), QStringLiteral("GROUP"),
                               QStringLiteral("HAVING"), QStringLiteral("WINDOW"), QStringLiteral("ORDER"),
                               QStringLiteral("LIMIT"),  QStringLiteral("OFFSET"), QStringLiteral("FETCH"),
                               QStringLiteral("FOR")};

// Words that cannot be a table's name or alias in FROM. Without this check, A JOIN B would read
// JOIN as the alias of A.
const QSet<QString>& joinWords()
{
    static const QSet<QString> words{QStringLiteral("JOIN"),  QStringLiteral("INNER"), QStringLiteral("LEFT"),
                                     QStringLiteral("RIGHT"), QStringLiteral("FULL"),  QStringLiteral("CROSS"),
                                     QStringLiteral("NATURAL"), QStringLiteral("OUTER"), QStringLiteral("ON"),
                                     QStringLiteral("USING"), QStringLiteral("AS")};
    return words;
}

// Words that end an expression and are no column alias.
const QSet<QString>& expressionEndWords()
{
    static const QSet<QString> words{QStringLiteral("END"), QStringLiteral("NULL"), QStringLiteral("TRUE"),
                                     QStringLiteral("FALSE"), QStringLiteral("DISTINCT"), QStringLiteral("ALL")};
    return words;
}

} // namespace

// Finds the clause keywords first, then reads the select list and the FROM part between them. The
// keyword list has to be complete before any clause is cut out, since each clause ends where the
// next one starts. Any refusal throws, so no half-read object is left behind.
QbeStatement::QbeStatement(const QString& statement)
{
    // What the server would refuse is refused with its own words before it is read here.
    server::requireSingleReadOnlyStatement(statement);
    text_ = statement;
    mask_ = server::codeMask(text_, server::Dialect::PostgreSQL);
    // If the two dialects see a literal or comment end at different places, a place that is code
    // in one may be text in the other, and an insertion there could change the meaning.
    if (mask_ != server::codeMask(text_, server::Dialect::SQLite))
        refuse(QStringLiteral("sus textos entre comillas no se leen igual en todas las bases de datos"));
    // A closing semicolon (the provider drops it as well) is cut off; any other is refused.
    const int semicolon = mask_.indexOf(QLatin1Char(';'));
    if (semicolon >= 0) {
        if (!mask_.mid(semicolon + 1).trimmed().isEmpty())
            refuse(QStringLiteral("tiene más de una sentencia"));
        // Text and mask are cut at the same place to stay aligned; what is later added at the end
        // then does not land behind the semicolon.
        text_.truncate(semicolon);
        mask_.truncate(semicolon);
    }

    const QList<Token> tokens = topLevelTokens(mask_, 0, mask_.size());
    // This also turns away a statement that starts with WITH or with a parenthesis.
    if (tokens.isEmpty() || tokens.first().kind != Token::Word || tokens.first().text != QLatin1String("SELECT"))
        refuse(QStringLiteral("no es una consulta SELECT sencilla"));
    // Only top-level words count, so the FROM in EXTRACT(YEAR FROM F) or in a parenthesised
    // sub-select is not taken for a clause.
    for (const Token& t : tokens) {
        if (t.kind != Token::Word)
            continue;
        // The clauses are recorded for a single SELECT; with several joined, an added condition
        // would limit only one of them.
        if (t.text == QLatin1String("UNION") || t.text == QLatin1String("INTERSECT") || t.text == QLatin1String("EXCEPT"))
            refuse(QStringLiteral("une varias consultas (%1)").arg(t.text));
        if (kClauseWords.contains(t.text)) {
            // Each clause may appear once, since clause() looks it up by its word. A top-level IS
            // DISTINCT FROM counts as a second FROM and is refused as well.
            for (const auto& seen : std::as_const(keywords_))
                if (seen.first == t.text)
                    refuse(QStringLiteral("repite la cláusula %1").arg(t.text));
            // Comparing with the last keyword is enough, as the earlier ones were checked in turn.
            // WHERE (1) after ORDER (5) is refused. This order is what endsInWhere() and
            // insertionPoint() build on.
            if (!keywords_.isEmpty() && kClauseWords.indexOf(keywords_.last().first) > kClauseWords.indexOf(t.text))
                refuse(QStringLiteral("sus cláusulas no están en el orden de SQL"));
            keywords_.append({t.text, t.start});
        }
    }

    // In SELECT A FROM T WHERE X=1 the WHERE clause gets keyword 16, body 21 and end 25, the
    // length of the text. An absent clause keeps -1 in all three.
    auto clause = [&](const QString& word) {
        Clause c;
        for (int k = 0; k < keywords_.size(); ++k) {
            if (keywords_[k].first != word)
                continue;
            c.keyword = keywords_[k].second;
            c.body = c.keyword + int(word.size());
            c.end = k + 1 < keywords_.size() ? keywords_[k + 1].second : int(mask_.size());
        }
        return c;
    };
    const Clause from = clause(QStringLiteral("FROM"));
    where_ = clause(QStringLiteral("WHERE"));
    having_ = clause(QStringLiteral("HAVING"));
    // With no clause keyword at all, as in SELECT 1, the select list runs to the end.
    const int selectEnd = !keywords_.isEmpty() ? keywords_.first().second : int(mask_.size());
    if (from.keyword >= 0 && from.keyword != selectEnd)
        refuse(QStringLiteral("no es una consulta SELECT sencilla"));
    readSelectList(tokens.first().end, selectEnd);
    if (from.keyword >= 0)
        readFrom(from.body, from.end);
}

// Splits the list at its top-level commas and works out each column's name and expression.
// Patterns are matched on the mask, while expressions are cut from the statement's text so that
// literals survive.
void QbeStatement::readSelectList(int start, int end)
{
    static const QRegularExpression star(QStringLiteral("^\\*$"));
    static const QRegularExpression qualifiedStar(QStringLiteral("^([A-Z_][A-Z0-9_$]*)\\s*\\.\\s*\\*$"));
    // The first group is greedy, so the last AS counts: CAST(A.N AS INTEGER) AS NUM gives the name
    // NUM. Without the outer alias the text ends in a parenthesis, nothing matches and the column
    // stays unnamed.
    static const QRegularExpression aliased(QStringLiteral("^(.*\\S)\\s+AS\\s+([A-Z_][A-Z0-9_$]*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral("^(?:[A-Z_][A-Z0-9_$]*\\s*\\.\\s*)*([A-Z_][A-Z0-9_$]*)$"));
    static const QRegularExpression bareAlias(QStringLiteral("^(.*[A-Z0-9_$)])\\s+([A-Z_][A-Z0-9_$]*)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression aggregate(
        QStringLiteral("\\b(COUNT|SUM|AVG|MIN|MAX|TOTAL|GROUP_CONCAT|STRING_AGG|ARRAY_AGG|BOOL_AND|BOOL_OR|EVERY)\\s*\\("));

    QList<Token> tokens = topLevelTokens(mask_, start, end);
    if (!tokens.isEmpty() && tokens.first().kind == Token::Word
        && (tokens.first().text == QLatin1String("DISTINCT") || tokens.first().text == QLatin1String("ALL"))) {
        // The word must go before the items are read: DISTINCT COD would otherwise look like an
        // expression DISTINCT with the alias COD. The group of a DISTINCT ON is skipped for the
        // same reason.
        start = tokens.first().end;
        if (tokens.size() > 1 && tokens[1].kind == Token::Word && tokens[1].text == QLatin1String("ON")
            && tokens.size() > 2 && tokens[2].kind == Token::Group)
            start = tokens[2].end;
        tokens = topLevelTokens(mask_, start, end);
    }
    QList<QPair<int, int>> spans;
    int itemStart = start;
    for (const Token& t : tokens)
        if (t.kind == Token::Comma) {
            spans.append({itemStart, t.start});
            itemStart = t.end;
        }
    // The last item has no comma after it.
    spans.append({itemStart, end});

    for (const auto& [from, to] : spans) {
        // The item's text without its surrounding blanks, the same in code and statement.
        int a = from;
        int b = to;
        while (a < b && mask_.at(a).isSpace())
            ++a;
        while (b > a && mask_.at(b - 1).isSpace())
            --b;
        const QString code = mask_.mid(a, b - a);
        Item item;
        item.expression = text_.mid(a, b - a);
        // Tested on the whole item before its alias is cut off, so an aggregate deep inside an
        // expression, as in ROUND(SUM(A.X), 2), counts too.
        item.aggregate = aggregate.match(code).hasMatch();
        if (star.match(code).hasMatch()) {
            item.starOf = QStringLiteral("*");
        } else if (const auto m = qualifiedStar.match(code); m.hasMatch()) {
            item.starOf = m.captured(1);
        } else if (const auto m = aliased.match(code); m.hasMatch()) {
            item.name = m.captured(2);
            // The match counts from the item's start, so the end of the first group is also the
            // length of the expression.
            item.expression = text_.mid(a, m.capturedEnd(1));
        } else if (const auto m = column.match(code); m.hasMatch()) {
            // A plain column is named by its last part: A.COD_EMPL becomes COD_EMPL.
            item.name = m.captured(1);
        } else if (const auto m = bareAlias.match(code); m.hasMatch() && !expressionEndWords().contains(m.captured(2))) {
            // SUM(A.X) IMPORTE gets the name IMPORTE and the expression SUM(A.X). The excluded
            // words keep CASE ... END from being named END.
            item.name = m.captured(2);
            item.expression = text_.mid(a, m.capturedEnd(1));
        }
        items_.append(item);
    }
}

// Each round of the loop reads one table with its alias and ON part, then the comma or join words
// that lead to the next. The result decides where rewritten() puts each company test.
void QbeStatement::readFrom(int start, int end)
{
    const QList<Token> tokens = topLevelTokens(mask_, start, end);
    const server::Schema& schema = server::Schema::instance();
    int i = 0;
    auto word = [&](int k) { return k < tokens.size() && tokens[k].kind == Token::Word ? tokens[k].text : QString(); };
    auto isJoinStart = [&](int k) {
        const QString w = word(k);
        return w == QLatin1String("JOIN") || w == QLatin1String("INNER") || w == QLatin1String("LEFT")
               || w == QLatin1String("RIGHT") || w == QLatin1String("FULL") || w == QLatin1String("CROSS")
               || w == QLatin1String("NATURAL");
    };
    // left and natural describe the join that leads to the table about to be read and are reset
    // for each one; outerKeepsOthers holds for the whole FROM part.
    bool left = false;
    bool natural = false;
    bool outerKeepsOthers = false;
    while (true) {
        // A table: NAME or SCHEMA.NAME, then an optional alias.
        if (i >= tokens.size())
            refuse(QStringLiteral("falta una tabla en FROM"));
        if (tokens[i].kind == Token::Group)
            refuse(QStringLiteral("tiene una subconsulta o un grupo entre paréntesis en FROM"));
        if (tokens[i].kind != Token::Word || joinWords().contains(tokens[i].text))
            refuse(QStringLiteral("su parte FROM no se puede leer"));
        Table table;
        table.name = tokens[i++].text;
        // Only the last part of a dotted name is kept, since the schema is asked by the table's
        // name alone.
        while (i + 1 < tokens.size() && tokens[i].kind == Token::Dot && tokens[i + 1].kind == Token::Word) {
            table.name = tokens[i + 1].text;
            i += 2;
        }
        if (i < tokens.size() && tokens[i].kind == Token::Group)
            refuse(QStringLiteral("lee la función %1 en FROM").arg(table.name));
        if (word(i) == QLatin1String("AS"))
            ++i;
        table.qualifier = table.name;
        if (!word(i).isEmpty() && !joinWords().contains(word(i)) && !isJoinStart(i))
            table.qualifier = tokens[i++].text;
        // For an unknown table there is no telling whether it has a company column, so it is
        // refused rather than left unlimited.
        const server::TableDef* def = schema.table(table.name);
        if (!def)
            refuse(QStringLiteral("la tabla %1 no es del esquema del módulo").arg(table.name));
        table.company = def->column(companyColumn()) != nullptr;

        if (word(i) == QLatin1String("ON")) {
            table.onStart = tokens[i].end;
            ++i;
            // The condition runs to the next top-level comma or join word, or to the end of the
            // FROM part.
            while (i < tokens.size() && tokens[i].kind != Token::Comma && !isJoinStart(i))
                ++i;
            table.onEnd = i < tokens.size() ? tokens[i].start : end;
        } else if (word(i) == QLatin1String("USING")) {
            // Steps over USING and its column list.
            i += 2;
        }
        // A test in WHERE would drop the rows for which the LEFT JOIN found no partner, so the
        // test needs an ON condition to go into.
        if (table.company && left && (natural || table.onStart < 0))
            refuse(QStringLiteral("une la tabla %1 con LEFT JOIN sin ON").arg(table.name));
        if (!left)
            table.onStart = table.onEnd = -1; // an inner join's test may stand in WHERE
        tables_.append(table);

        // The list may end only after a table; a trailing comma or JOIN starts another round,
        // which finds no table and refuses.
        if (i >= tokens.size())
            break;
        left = natural = false;
        if (tokens[i].kind == Token::Comma) {
            ++i;
            continue;
        }
        if (!isJoinStart(i))
            refuse(QStringLiteral("su parte FROM no se puede leer"));
        // Takes in all the words before JOIN, so NATURAL LEFT OUTER JOIN sets both natural and
        // left.
        while (isJoinStart(i) && word(i) != QLatin1String("JOIN")) {
            const QString w = word(i++);
            natural = natural || w == QLatin1String("NATURAL");
            left = left || w == QLatin1String("LEFT");
            outerKeepsOthers = outerKeepsOthers || w == QLatin1String("RIGHT") || w == QLatin1String("FULL");
            if (word(i) == QLatin1String("OUTER"))
                ++i;
        }
        if (word(i) != QLatin1String("JOIN"))
            refuse(QStringLiteral("su parte FROM no se puede leer"));
        ++i;
    }
    // Checked once all tables are known, because the one with the company column may stand on
    // either side of the join.
    if (outerKeepsOthers)
        for (const Table& t : std::as_const(tables_))
            if (t.company)
                refuse(QStringLiteral("une tablas con RIGHT o FULL JOIN"));
}

// Named columns come before stars, and the first match wins. A star is resolved through the
// schema, trying the tables in FROM order: with SELECT * FROM T A, a column X of T gives A.X.
QString QbeStatement::columnExpression(const QString& fieldName) const
{
    const QString name = fieldName.trimmed().toUpper();
    for (const Item& item : items_)
        if (item.name == name)
            return item.expression;
    const server::Schema& schema = server::Schema::instance();
    for (const Item& item : items_) {
        if (item.starOf.isEmpty())
            continue;
        for (const Table& t : tables_) {
            if (item.starOf != QLatin1String("*") && item.starOf != t.qualifier)
                continue;
            const server::TableDef* def = schema.table(t.name);
            if (def && def->column(name))
                return t.qualifier + QLatin1Char('.') + name;
        }
    }
    return QString();
}

// A column that comes through a star is not found among the names and so is no aggregate.
bool QbeStatement::isAggregate(const QString& fieldName) const
{
    const QString name = fieldName.trimmed().toUpper();
    for (const Item& item : items_)
        if (item.name == name)
            return item.aggregate;
    return false;
}

// For company 0 the statement is not even read, so nothing is refused. Otherwise the result
// carries only the parameter's name; the caller must still set its value, as setLimitedStatement
// does.
QString QbeStatement::limitedToCompany(const QString& statement, int company)
{
    return company == 0 ? statement : QbeStatement(statement).rewritten(companyParam(), {}, {});
}

// Looking at the last keyword is enough because the constructor accepts them only in clause order.
bool QbeStatement::endsInWhere() const
{
    return keywords_.isEmpty() || keywords_.last().first == QLatin1String("FROM")
           || keywords_.last().first == QLatin1String("WHERE");
}

QStringList QbeStatement::companyQualifiers() const
{
    QStringList list;
    for (const Table& t : tables_)
        if (t.company)
            list << t.qualifier;
    return list;
}

// The keywords are stored in text order, so the first hit is the nearest follower. In SELECT A
// FROM T ORDER BY A a new WHERE goes to place 16, in front of ORDER.
int QbeStatement::insertionPoint(const QStringList& before) const
{
    for (const auto& [word, place] : keywords_)
        if (before.contains(word))
            return place;
    return int(text_.size());
}

// Collects insertions as places in the unchanged text and applies them all at the end, so the
// places found by the constructor stay valid. The object itself is not changed, and it can be
// rewritten again with other conditions.
QString QbeStatement::rewritten(const QString& companyParam, const QStringList& where,
                                const QStringList& having) const
{
    QList<QPair<int, QString>> inserts;
    QStringList whereConditions;
    for (const Table& t : tables_) {
        if (!t.company || companyParam.isEmpty())
            continue;
        const QString test = t.qualifier + QLatin1Char('.') + companyColumn() + QStringLiteral(" = :") + companyParam;
        // Only tables joined with LEFT JOIN still have an ON range here; the tests of the others
        // go to WHERE.
        if (t.onStart >= 0) {
            inserts.append({t.onStart, QStringLiteral(" (")});
            inserts.append({t.onEnd, kCrLf + QStringLiteral(") AND ") + test + kCrLf});
        } else {
            whereConditions << test;
        }
    }
    whereConditions << where;

    // New text for one clause: its own conditions in parentheses, then the new ones.
    auto addTo = [&](const Clause& clause, const QString& keyword, const QStringList& conditions,
                     const QStringList& followers) {
        if (conditions.isEmpty())
            return;
        // Conditions are joined as given, so one that contains OR needs parentheses of its own.
        const QString joined = conditions.join(QStringLiteral(" AND "));
        if (clause.keyword >= 0) {
            // AND binds tighter than OR: without the parentheses, X=1 OR Y=2 with a test added
            // would let every row with X=1 through.
            inserts.append({clause.body, QStringLiteral(" (")});
            inserts.append({clause.end, kCrLf + QStringLiteral(") AND ") + joined + kCrLf});
        } else {
            inserts.append({insertionPoint(followers), kCrLf + keyword + QLatin1Char(' ') + joined + kCrLf});
        }
    };
    // Made after the ON insertions and before HAVING: an ON part may end just where a new WHERE
    // goes, and its closing parenthesis must come first.
    addTo(where_, QStringLiteral("WHERE"), whereConditions,
          {QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("WINDOW"), QStringLiteral("ORDER"),
           QStringLiteral("LIMIT"), QStringLiteral("OFFSET"), QStringLiteral("FETCH"), QStringLiteral("FOR")});
    addTo(having_, QStringLiteral("HAVING"), having,
          {QStringLiteral("WINDOW"), QStringLiteral("ORDER"), QStringLiteral("LIMIT"), QStringLiteral("OFFSET"),
           QStringLiteral("FETCH"), QStringLiteral("FOR")});

    // From the end, so that earlier places stay where they were; at one place the
    // insertions keep the order they were made in.
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QString out = text_;
    int lastPlace = -1;
    int offset = 0;
    for (const auto& [place, text] : inserts) {
        // For SELECT A FROM T both a new WHERE and a new HAVING go to place 15. The offset puts
        // HAVING behind the WHERE text just inserted; without it HAVING would end up in front.
        offset = place == lastPlace ? offset : 0;
        out.insert(place + offset, text);
        offset += int(text.size());
        lastPlace = place;
    }
    return out;
}

} // namespace vgn::suite
