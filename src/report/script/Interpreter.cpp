// Tree-walking evaluation. Errors from values, datasets and handlers are re-thrown as ScriptError
// at the expression or statement that caused them.
#include "report/script/Interpreter.h"

#include "report/model/ClassRegistry.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/script/Builtins.h"
#include "report/script/Parser.h"
#include "report/script/ScriptError.h"
#include "report/script/ScriptObjectModel.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace vgn::report {

// Runs parsed scripts and expressions by walking their trees. Routines need compile() first: it
// parses the program and fills the globals. After that call, runMain and fireEvent run statements
// through exec, whose Flow result carries break, continue and exit upwards, while evaluate and
// expandText go straight to eval. A call pushes a frame, and names are looked up in the top frame,
// then the globals, then further out. source_ must point at the text the current tree was parsed
// from, and stored values are reported to the budget so that held memory can be counted.
struct Interpreter::Frame
{
    // Null in the frame that runMain pushes, so Result has no special meaning in the main block.
    const Routine* routine = nullptr;
    // Parameters and locals together, by upper-cased key.
    QHash<QString, QVariant> vars;
    // Starts as a null value whatever the function's declared type, so a function that never sets
    // its result returns null.
    QVariant result;
    // Objects of the open 'with' statements, innermost last; lookups walk it from the back.
    std::vector<QVariant> with;
};

namespace {
// One script call nests several native calls (callRoutine, exec, eval), so a runaway recursion has
// to end in a script error. 200 calls may be active at once; the next one is refused.
constexpr int maxCallDepth = 200;
// A variable's text may name other variables, which evaluates recursively. 32 nested lookups pass
// and the 33rd is reported as a variable that refers to itself.
constexpr int maxVariableDepth = 32;

// Expects an upper-cased key. evalCall asks this only after making sure the script has no routine
// of the same name.
bool isAggregate(const QString& key)
{
    return key == QLatin1String("SUM") || key == QLatin1String("COUNT") || key == QLatin1String("AVG")
           || key == QLatin1String("MIN") || key == QLatin1String("MAX");
}

// The declared type only picks the starting value: assign later stores whatever it is given,
// without converting it to that type.
QVariant initialValue(const VarDecl& d)
{
    // The empty map also marks the variable as an array: assign accepts an indexed target only
    // when the slot already holds a map.
    if (d.isArray)
        return QVariantMap();
    const QString t = d.type.toUpper();
    if (t == QLatin1String("STRING") || t == QLatin1String("CHAR") || t == QLatin1String("WIDESTRING"))
        return QString();
    if (t == QLatin1String("INTEGER") || t == QLatin1String("BYTE") || t == QLatin1String("WORD")
        || t == QLatin1String("LONGINT") || t == QLatin1String("INT64") || t == QLatin1String("CARDINAL")
        || t == QLatin1String("SMALLINT"))
        return qint64(0);
    if (t == QLatin1String("REAL") || t == QLatin1String("DOUBLE") || t == QLatin1String("EXTENDED")
        || t == QLatin1String("CURRENCY") || t == QLatin1String("SINGLE"))
        return 0.0;
    if (t == QLatin1String("BOOLEAN"))
        return false;
    return QVariant(); // variant, objects
}

// Parsed expressions and memo texts kept for reuse: at most this many, and this many characters
// of text among them, since scripts may evaluate texts they build.
constexpr qsizetype maxCachedTexts = 4096;
constexpr qint64 maxCachedChars = 4 * 1024 * 1024;

// Arguments evaluated for a call not yet made are held too (a recursion may stand between
// them and the call): counted while their list lives.
struct PendingArguments
{
    // Refers to the interpreter's running total, shared by all argument lists under evaluation.
    // Each list takes back only its own part, so nested calls may end in any order of success and
    // failure.
    qint64& total;
    qint64 mine = 0;
    // Returns the size it added, so that the caller can pass the same number on to noteStored.
    qint64 add(const QVariant& v)
    {
        const qint64 n = RunBudget::footprint(v);
        mine += n;
        total += n;
        return n;
    }
    // Runs on exceptions as well, so an argument that fails does not leave the total raised.
    ~PendingArguments() { total -= mine; }
};
} // namespace

Interpreter::Interpreter(Report& report) : report_(report)
{
    format_.decimalSeparator = QLatin1Char('.');
    // The length limit is a setting of the machine running reports: VGN_SCRIPT_MAX_LENGTH.
    bool ok = false;
    // An unset or non-numeric variable leaves ok false, and zero or a negative number is ignored
    // too; in these cases memoryLimit_ keeps its default.
    const qint64 limit = qEnvironmentVariable("VGN_SCRIPT_MAX_LENGTH").toLongLong(&ok);
    if (ok && limit > 0)
        memoryLimit_ = limit;
}

Interpreter::~Interpreter() = default;

// Always throws, which is why methods that return a value can end with a call to it.
void Interpreter::fail(const QString& text, const Expr& at) const
{
    throw ScriptError(text, at.line, at.column);
}

// The limit counts characters or list entries, not bytes. A length equal to the limit still
// passes, and a limit of zero or less turns the check off.
void Interpreter::checkLength(qint64 length, const Expr& at) const
{
    if (memoryLimit_ > 0 && length > memoryLimit_)
        fail(QStringLiteral("a string or list of %1 characters or items is longer than the %2 a script may build")
                 .arg(length)
                 .arg(memoryLimit_),
             at);
}

// Charged for a statement, a loop turn and a routine call, so a loop with an empty body and a bare
// recursion both run into the step budget.
void Interpreter::tick(int line, int column)
{
    if (!budget_->step())
        throw ScriptError(budget_->stepsRefusal(), line, column);
}

// Counting everything held is costly, so it is done only when the budget's stored() asks for it,
// not on each store.
void Interpreter::noteStored(qint64 bytes)
{
    if (budget_->stored(bytes))
        budget_->held(heldBytes());
}

// Recounts from scratch instead of keeping a running sum, so overwritten and dropped values need
// no bookkeeping. A value held in two places is counted in both.
qint64 Interpreter::heldBytes() const
{
    qint64 n = pendingArgumentBytes_;
    for (const QVariant& v : globals_)
        n += RunBudget::footprint(v);
    for (const Frame& f : frames_) {
        for (const QVariant& v : f.vars)
            n += RunBudget::footprint(v);
        n += RunBudget::footprint(f.result);
    }
    for (auto it = runtimeVariables_.constBegin(); it != runtimeVariables_.constEnd(); ++it)
        n += RunBudget::entryFootprint(it.key(), it.value());
    // Components the script has not written to are left out. Once one is written, all its
    // properties count, including those that came from the layout.
    for (const ReportComponent* c : writtenComponents_)
        for (const Property& p : c->properties().items())
            n += RunBudget::footprint(p.name) + RunBudget::footprint(p.value);
    return n;
}

// Must be called before the insertion it makes room for. The whole cache goes at once instead of
// single entries: with 4096 texts kept, the next one empties it and the count restarts at that
// text's length. Each cache passes its own counter, so the limits hold per cache. Trees in use
// survive the clearing because evaluate and expandText hold shared pointers to them.
template <class Cache> void Interpreter::makeRoom(Cache& cache, qint64& chars, qsizetype adding)
{
    if (cache.size() >= maxCachedTexts || chars + adding > maxCachedChars) {
        cache.clear();
        chars = 0;
    }
    chars += adding;
}

// Compiles the report's own script. A script in another language is accepted only when it is empty
// in effect; an empty program is then compiled, so program_ is still set.
void Interpreter::compile()
{
    const QString lang = report_.scriptLanguage();
    const QString text = report_.scriptText();
    if (lang.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) != 0) {
        // Braces alone, such as an empty C-style main body, reduce to blank text and count as no
        // script.
        QString bare = text;
        bare.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        if (!bare.trimmed().isEmpty())
            throw ScriptError(QStringLiteral("script language %1 is not supported").arg(lang), 1, 1);
        compile(QString());
        return;
    }
    compile(text);
}

// Parsing comes first: a syntax error throws before the previous program, globals or frames are
// touched. Values in runtimeVariables_ are not cleared here.
void Interpreter::compile(const QString& source)
{
    program_ = Parser::parseProgram(source);
    globals_.clear();
    frames_.clear();
    // Makes the next component lookup build its name index anew.
    componentsIndexed_ = false;
    // Two passes: each global first gets its typed starting value, and only then do the
    // initialisers run in declaration order. An initialiser that names a later integer global
    // therefore reads 0 instead of failing as unknown.
    for (const VarDecl& d : program_->globals)
        globals_.insert(d.key, initialValue(d));
    // Has to be set before the initialisers run, as aggregate arguments are cut out of this text
    // by their offsets.
    source_ = &program_->source;
    for (const VarDecl& d : program_->globals)
        if (d.initial)
            globals_[d.key] = eval(*d.initial);
}

// Answers false, not an error, before anything is compiled. Routine keys are upper-cased, so the
// name is too.
bool Interpreter::hasRoutine(const QString& name) const
{
    return program_ && program_->routines.contains(name.toUpper());
}

// Does nothing when there is no program or no main block. The Flow that exec returns is dropped,
// so Exit in the main block simply ends it.
void Interpreter::runMain()
{
    if (!program_ || !program_->main)
        return;
    const QScopedValueRollback<const QString*> source(source_, &program_->source);
    // The main block needs a frame of its own, since 'with' keeps its objects there and is refused
    // without one.
    frames_.push_back(Frame());
    const auto popFrame = qScopeGuard([this] { frames_.pop_back(); });
    exec(*program_->main);
}

// Passes no argument expressions, so values the routine gives its var parameters are not handed
// back to this caller.
QVariant Interpreter::call(const QString& routine, const QVariantList& args)
{
    if (!program_)
        throw ScriptError(QStringLiteral("no script compiled"), 1, 1);
    const auto it = program_->routines.constFind(routine.toUpper());
    if (it == program_->routines.constEnd())
        throw ScriptError(QStringLiteral("Unknown routine '%1'").arg(routine), 1, 1);
    return callRoutine(**it, args, {});
}

// Returns true only when a handler ran to its end. A missing binding, program or routine gives
// false, while an error inside the handler reaches the caller as an exception.
bool Interpreter::fireEvent(ReportComponent& sender, const QString& event)
{
    const QString handler = sender.eventHandler(event);
    if (handler.isEmpty() || !program_)
        return false;
    const auto it = program_->routines.constFind(handler.toUpper());
    if (it == program_->routines.constEnd())
        return false; // layouts ship with bindings to procedures they no longer have
    ScriptObject o;
    o.component = &sender;
    QVariantList args;
    // Builds as many arguments as the handler declares, so the count check in callRoutine holds
    // for handlers with no parameters as well as with several. The sender comes first and the rest
    // are null.
    for (size_t i = 0; i < (*it)->params.size(); ++i)
        args << (i == 0 ? value::fromObject(o) : QVariant());
    callRoutine(**it, args, {});
    return true;
}

// Trees are cached by the exact text, so another spacing or case makes another entry. Evaluation
// uses the frame that is on top, which lets an expression see the locals of the routine now
// running.
QVariant Interpreter::evaluate(const QString& expression)
{
    std::shared_ptr<Expr> e = expressionCache_.value(expression);
    if (!e) {
        // Parsing before makeRoom means that a faulty text neither empties the cache nor enters
        // it.
        e = std::shared_ptr<Expr>(Parser::parseExpression(expression).release());
        makeRoom(expressionCache_, expressionCacheChars_, expression.size());
        expressionCache_.insert(expression, e);
    }
    // The tree's offsets count within this text; the rollback restores the outer text for the
    // expression that asked, also when eval throws.
    const QScopedValueRollback<const QString*> source(source_, &expression);
    return eval(*e);
}

// Finds the ']' that matches the '[' at `open`, or -1 when there is none. Brackets inside quotes
// do not count: in [a['x]']] with open 0, the ']' at 5 is skipped as quoted, the one at 7 brings
// the depth from 2 to 1, and 8 is returned.
qsizetype Interpreter::closingBracket(QStringView text, qsizetype open)
{
    const qsizetype n = text.size();
    int depth = 0;
    QChar quote;
    for (qsizetype k = open; k < n; ++k) {
        const QChar ch = text[k];
        // Only the same kind of quote ends a quoted part. A doubled quote ends it and starts it
        // again at once, which comes to the same.
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('[')) {
            ++depth;
        } else if (ch == QLatin1Char(']') && --depth == 0) {
            return k;
        }
    }
    return -1;
}

QString Interpreter::expandText(const QString& text)
{
    return expandText(text, DisplayFormat());
}

// A memo text as expandText walks it: literal text, then an [expression] with its own display
// format when it names one, and so on; `tail` is what follows the last expression.
struct Interpreter::TextTemplate
{
    struct Piece
    {
        QString literal; // before the expression
        QString expression;
        std::shared_ptr<Expr> parsed; // null when it does not parse: evaluated, it fails there
        bool ownFormat = false;
        DisplayFormat format; // the expression's own, when ownFormat
    };
    std::vector<Piece> pieces;
    QString tail;
    bool singleShape = false; // the text is one [expression] and nothing else
};

// The text taken apart once; an expression that does not parse is kept unparsed, so each
// expansion evaluates the pieces before it and fails at it, as reading piece by piece would.
std::shared_ptr<const Interpreter::TextTemplate> Interpreter::textTemplate(const QString& text)
{
    if (auto known = templateCache_.value(text))
        return known;
    auto t = std::make_shared<TextTemplate>();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        const qsizetype close = open < 0 ? -1 : closingBracket(text, open);
        // An unclosed '[' is not an error: the rest of the text, bracket included, becomes the
        // literal tail, and \"Total [x\" prints as it stands.
        if (close < 0) {
            t->tail = text.mid(i);
            break;
        }
        TextTemplate::Piece piece;
        piece.literal = text.mid(i, open - i);
        piece.expression = text.mid(open + 1, close - open - 1);
        // A display format of its own after " #": #n numbers, #d dates, #b booleans.
        const qsizetype hash = piece.expression.lastIndexOf(QLatin1String(" #"));
        // There must be an expression before the mark and a letter after it. For \"Price #n%2.2n\"
        // hash is 5, the letter at 7 is n, fromInline gets \"n%2.2n\" and the expression is cut to
        // \"Price\". After any other letter the text stays part of the expression.
        if (hash > 0 && hash + 2 < piece.expression.size() &&
            QStringLiteral("ndNDbB").contains(piece.expression[hash + 2])) {
            piece.ownFormat = true;
            piece.format = DisplayFormat::fromInline(piece.expression.mid(hash + 2));
            piece.expression.truncate(hash);
        }
        try {
            piece.parsed = std::shared_ptr<Expr>(Parser::parseExpression(piece.expression).release());
        } catch (const std::exception&) {
            piece.parsed = nullptr;
        }
        t->pieces.push_back(std::move(piece));
        i = close + 1;
    }
    const QString trimmed = text.trimmed();
    // Blanks around the brackets are allowed. A second '[' anywhere, even that of a subscript,
    // rules the shape out.
    t->singleShape = trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')) &&
                     trimmed.indexOf(QLatin1Char('['), 1) < 0;
    makeRoom(templateCache_, templateCacheChars_, text.size());
    templateCache_.insert(text, t);
    return t;
}

// Joins literals and formatted values in text order. When `single` is given, it receives the
// unformatted value if the text is one expression, so the caller can still use it as a number or
// date.
QString Interpreter::expandText(const QString& text, const DisplayFormat& memoFormat, QVariant* single)
{
    // Held here: an expression may expand other texts, and the cache may be emptied meanwhile.
    const std::shared_ptr<const TextTemplate> t = textTemplate(text);
    QString out;
    QVariant last;
    for (const TextTemplate::Piece& piece : t->pieces) {
        out += piece.literal;
        QVariant v;
        if (!piece.parsed) {
            v = evaluate(piece.expression); // throws the parser's error
        } else {
            // Offsets count from the start of this piece's expression, not from the start of the
            // memo text.
            const QScopedValueRollback<const QString*> source(source_, &piece.expression);
            v = eval(*piece.parsed);
        }
        if (piece.ownFormat) {
            // A copy, as the cached template is shared and must not change. Zero hiding always
            // follows the memo, whatever the inline format says.
            DisplayFormat own = piece.format;
            own.hideZeros = memoFormat.hideZeros;
            out += own.isPlain() ? value::toString(v, format_) : own.apply(v, format_);
        } else {
            out += memoFormat.isPlain() ? value::toString(v, format_) : memoFormat.apply(v, format_);
        }
        last = std::move(v);
    }
    out += t->tail;
    // A null here can mean two things: the text is more than one expression, or its one expression
    // gave null.
    if (single)
        *single = t->pieces.size() == 1 && t->singleShape ? last : QVariant();
    return out;
}

// An unknown name gives a null value, the same as a global that holds null.
QVariant Interpreter::global(const QString& name) const
{
    return globals_.value(name.toUpper());
}

// Creates the global when the script does not declare it. compile() clears the globals, so values
// set from outside have to be set after it.
void Interpreter::setGlobal(const QString& name, const QVariant& v)
{
    globals_.insert(name.toUpper(), v);
    noteStored(v);
}

// Looks first at values set during the run, then at the layout's variables, and last lets the
// application's handler see the value found and replace it.
QVariant Interpreter::variableValue(const QString& name)
{
    if (++variableDepth_ > maxVariableDepth) {
        // Undone by hand because the guard that normally does it is created only after this check.
        --variableDepth_;
        throw ScriptError(QStringLiteral("variable '%1' refers to itself").arg(name), 1, 1);
    }
    struct Guard { int& d; ~Guard() { --d; } } guard{variableDepth_};
    QVariant v;
    bool known = false;
    const QString key = name.toUpper();
    const auto rt = runtimeVariables_.constFind(key);
    if (rt != runtimeVariables_.constEnd()) {
        known = true;
        // Values stored as text are expressions ('''S''' holds the string S).
        v = value::isString(*rt) && !rt->toString().isEmpty() ? evaluate(rt->toString()) : *rt;
    } else if (report_.variables().contains(name)) {
        // A variable with a blank expression is still known and reads as null, not as an error.
        known = true;
        const QString expr = report_.variables().value(name);
        if (!expr.trimmed().isEmpty())
            v = evaluate(expr);
    }
    if (report_.onGetValue) {
        report_.onGetValue(name, v);
        // A handler makes an otherwise unknown name known only by answering with something other
        // than null.
        known = known || !value::isNull(v);
    }
    // Position 1, 1 means that no place is known yet; eval's Variable case puts in the real one.
    // evalName recognises this message by its first words, so both must change together.
    if (!known)
        throw ScriptError(QStringLiteral("Unknown variable '%1'").arg(name), 1, 1);
    return v;
}

// The index is built on first use and kept until compile() resets the flag. Among components with
// equal names the first in allObjects() wins. The key must be upper-cased; an unknown one gives
// null.
ReportComponent* Interpreter::component(const QString& key)
{
    if (!componentsIndexed_) {
        components_.clear();
        for (ReportComponent* c : report_.allObjects())
            if (!c->name().isEmpty() && !components_.contains(c->name().toUpper()))
                components_.insert(c->name().toUpper(), c);
        componentsIndexed_ = true;
    }
    return components_.value(key);
}

// Only the top frame is searched before the globals, so a routine never sees its caller's locals,
// and a local hides a global of the same name. The pointer leads into the hash itself: use it at
// once, before anything can add entries or frames.
QVariant* Interpreter::findSlot(const QString& key)
{
    if (!frames_.empty()) {
        auto& vars = frames_.back().vars;
        auto it = vars.find(key);
        if (it != vars.end())
            return &*it;
    }
    auto g = globals_.find(key);
    if (g != globals_.end())
        return &*g;
    return nullptr;
}

QVariant Interpreter::systemValue(const QString& key, bool* found)
{
    *found = true;
    if (key == QLatin1String("PAGE#") || key == QLatin1String("PAGE"))
        return qint64(system_.page);
    if (key == QLatin1String("TOTALPAGES#") || key == QLatin1String("TOTALPAGES"))
        return qint64(system_.totalPages);
    if (key == QLatin1String("LINE#") || key == QLatin1String("LINE"))
        return qint64(system_.line);
    if (key == QLatin1String("LINETHROUGH#") || key == QLatin1String("LINETHROUGH"))
        return qint64(system_.lineThrough);
    // Taken from the start of the run, so DATE stays the same however long the report takes, while
    // NOW reads the clock each time.
    if (key == QLatin1String("DATE"))
        return QDateTime(system_.started.date(), QTime(0, 0));
    // 30 December 1899 is day zero of Delphi's date type, so the value is a time with no date
    // part.
    if (key == QLatin1String("TIME"))
        return QDateTime(QDate(1899, 12, 30), system_.started.time());
    if (key == QLatin1String("NOW"))
        return QDateTime::currentDateTime();
    *found = false;
    return QVariant();
}

// Other exceptions from value operations become script errors at this expression. A ScriptError
// passes unchanged, so the innermost position is the one reported.
QVariant Interpreter::eval(const Expr& e)
{
    switch (e.kind) {
    case Expr::Kind::Literal:
        return e.value;
    case Expr::Kind::Nil:
        return value::fromObject(ScriptObject());
    case Expr::Kind::Name:
        return evalName(e);
    case Expr::Kind::Field:
        return evalField(e);
    case Expr::Kind::Variable: {
        bool found = false;
        // System names come first, so a report variable of the same name cannot hide them in this
        // form.
        const QVariant sys = systemValue(e.key, &found);
        if (found)
            return sys;
        try {
            return variableValue(e.name);
        } catch (const ScriptError& err) {
            // Only an error without a place of its own gets this expression's position; one raised
            // inside the variable's text keeps the position it has there.
            if (err.line() == 1 && err.column() == 1)
                fail(err.text(), e);
            throw;
        }
    }
    case Expr::Kind::Member:
        return member(baseOf(*e.a), e.name, e);
    case Expr::Kind::Index: {
        const QVariant base = baseOf(*e.a);
        QVariantList idx;
        // All subscripts are evaluated, but only the first is used; without any, idx.value(0) is a
        // null value.
        for (const auto& a : e.args)
            idx << eval(*a);
        // An index that is no number (a null, a text) is the script's error, told where it stands.
        try {
            if (value::isObject(base)) {
                const ScriptObject o = value::object(base);
                if (o.kind == ScriptObject::Kind::Variables)
                    return variableValue(value::toString(idx.value(0), format_));
                if (o.component && o.path.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0) {
                    // Items are counted from 0, and an index outside the list gives an empty
                    // string.
                    const QStringList items = o.component->property(u"Items.Text").split(QStringLiteral("\r\n"));
                    return items.value(int(value::toInteger(idx.value(0), format_)));
                }
                fail(QStringLiteral("this object cannot be indexed"), e);
            }
            // Arrays are keyed by the index turned into text, the same conversion assign uses. An
            // element that was never assigned reads as null.
            if (base.typeId() == QMetaType::QVariantMap)
                return base.toMap().value(value::toString(idx.value(0), format_));
            if (value::isString(base)) {
                const QString s = base.toString();
                const qint64 i = value::toInteger(idx.value(0), format_);
                // Strings are counted from 1, as in Pascal: index 1 of 'abc' gives 'a', while 0
                // and 4 are errors.
                if (i < 1 || i > s.size())
                    fail(QStringLiteral("string index %1 out of range").arg(i), e);
                return QString(s[qsizetype(i - 1)]);
            }
        } catch (const ScriptError&) {
            throw;
        } catch (const std::exception& x) {
            fail(QString::fromUtf8(x.what()), e);
        }
        fail(QStringLiteral("this value cannot be indexed"), e);
    }
    case Expr::Kind::Call:
        return evalCall(e);
    case Expr::Kind::Unary:
        try {
            return value::unary(e.op, eval(*e.a), format_);
        } catch (const ScriptError&) {
            throw;
        } catch (const std::exception& x) {
            fail(QString::fromUtf8(x.what()), e);
        }
    case Expr::Kind::Binary: {
        const QVariant a = eval(*e.a);
        // The right side must be a set written out in the source. Members are evaluated one by one
        // up to the first match, so those after it are not evaluated at all.
        if (e.op == Op::In) {
            if (e.b->kind != Expr::Kind::Set)
                fail(QStringLiteral("'in' needs a set [...]"), e);
            for (const auto& m : e.b->args) {
                try {
                    // A range low..high inside a set is held as a Binary node with the operator
                    // In. For 6 in [1, 5..8] the member 1 does not match, then 6 >= 5 and 6 <= 8
                    // give true; both ends belong to the range.
                    if (m->kind == Expr::Kind::Binary && m->op == Op::In) {
                        const double x = value::toDouble(a, format_);
                        if (x >= value::toDouble(eval(*m->a), format_) && x <= value::toDouble(eval(*m->b), format_))
                            return true;
                    } else if (value::equals(a, eval(*m), format_)) {
                        return true;
                    }
                } catch (const ScriptError&) {
                    throw;
                } catch (const std::exception& x) {
                    fail(QString::fromUtf8(x.what()), e);
                }
            }
            return false;
        }
        // The right operand is evaluated for And and Or as well, whatever the left one gave.
        const QVariant b = eval(*e.b);
        // Checked before the operator runs, so an overlong string is refused without being built.
        if (e.op == Op::Add && (value::isString(a) || value::isString(b)))
            checkLength(qint64(value::toString(a, format_).size()) + value::toString(b, format_).size(), e);
        try {
            return value::binary(e.op, a, b, format_);
        } catch (const std::exception& x) {
            fail(QString::fromUtf8(x.what()), e);
        }
    }
    case Expr::Kind::Set: {
        QVariantList items;
        for (const auto& m : e.args)
            items << eval(*m);
        return items;
    }
    }
    return QVariant();
}

// The report's own datasets take precedence over those the host knows.
QVariant Interpreter::evalField(const Expr& e)
{
    ReportDataSet* ds = report_.dataSets().find(e.dataSet);
    if (!ds && host_)
        ds = host_->findDataSet(e.dataSet);
    if (!ds)
        fail(QStringLiteral("Unknown dataset '%1'").arg(e.dataSet), e);
    try {
        return ds->value(e.name);
    } catch (const std::exception& x) {
        fail(QString::fromUtf8(x.what()), e);
    }
}

// The order of these steps is the rule for which meaning of a name hides another: variables, the
// function's result, 'with' members, routines, components, Report and Engine, constants, system
// values, functions, and report variables last.
QVariant Interpreter::evalName(const Expr& e)
{
    if (QVariant* slot = findSlot(e.key))
        return *slot;
    if (!frames_.empty()) {
        Frame& f = frames_.back();
        // Inside a function its bare name reads the result so far. A recursive call needs the form
        // that evalCall handles.
        if (f.routine && f.routine->isFunction && (e.key == QLatin1String("RESULT") || e.key == f.routine->key))
            return f.result;
        // The innermost 'with' is asked first. An object that lacks the name is passed over, so
        // the search goes on to outer ones and beyond.
        for (auto it = f.with.rbegin(); it != f.with.rend(); ++it) {
            const ScriptObject o = value::object(*it);
            if (o.component && (ScriptObjectModel::isCompound(e.name) || o.component->properties().contains(e.name)
                                || !o.component->properties().spelling(e.name).isEmpty()))
                return member(*it, e.name, e);
        }
    }
    // A routine named without parentheses is called with no arguments; one that has parameters
    // fails the count check in callRoutine.
    if (program_ && program_->routines.contains(e.key)) {
        bool found = false;
        return callNamed(e.name, e.key, {}, {}, e, &found);
    }
    if (ReportComponent* c = component(e.key)) {
        ScriptObject o;
        o.component = c;
        return value::fromObject(o);
    }
    if (e.key == QLatin1String("REPORT")) {
        ScriptObject o;
        o.kind = ScriptObject::Kind::Report;
        return value::fromObject(o);
    }
    if (e.key == QLatin1String("ENGINE")) {
        ScriptObject o;
        o.kind = ScriptObject::Kind::Engine;
        return value::fromObject(o);
    }
    if (e.key == QLatin1String("TRUE"))
        return true;
    if (e.key == QLatin1String("FALSE"))
        return false;
    if (e.key == QLatin1String("NULL"))
        return QVariant();
    QVariant c;
    if (ScriptObjectModel::constant(e.key, &c))
        return c;
    bool found = false;
    const QVariant sys = systemValue(e.key, &found);
    if (found)
        return sys;
    // Known functions may also be written without parentheses and then run with no arguments.
    if (report_.findFunction(e.name) || Builtins::exists(e.key)) {
        bool called = false;
        return callNamed(e.name, e.key, {}, {}, e, &called);
    }
    // Last, a report variable: declared in the layout, set by the script, or answered by the
    // application's get-value handler.
    try {
        return variableValue(e.name);
    } catch (const ScriptError& err) {
        // Only the unknown-name message is reworded for scripts; errors raised while evaluating a
        // variable's text keep their own wording and position.
        if (err.text().startsWith(QLatin1String("Unknown variable")))
            fail(QStringLiteral("Unknown identifier '%1'").arg(e.name), e);
        throw;
    }
}

// Returns what stands left of a dot or bracket. For Memo1.Font.Size it gives Memo1 with the path
// Font, and member then reads Font.Size in one go. A step that is not compound is read as a value
// straight away.
QVariant Interpreter::baseOf(const Expr& e)
{
    // A member chain on a component stays a path (Memo1.Font), read only at its end.
    if (e.kind == Expr::Kind::Member) {
        const QVariant base = baseOf(*e.a);
        if (value::isObject(base)) {
            const ScriptObject o = value::object(base);
            if (o.kind == ScriptObject::Kind::Component && o.component) {
                const QString path = o.path.isEmpty() ? e.name : o.path + QLatin1Char('.') + e.name;
                if (ScriptObjectModel::isCompound(path)) {
                    ScriptObject sub = o;
                    sub.path = path;
                    return value::fromObject(sub);
                }
            }
        }
        return member(base, e.name, e);
    }
    return eval(e);
}

// Reads one member of an object, by the kind of object. Only components get past the switch, and
// nil is a component object without a component.
QVariant Interpreter::member(const QVariant& base, const QString& name, const Expr& at)
{
    if (!value::isObject(base))
        fail(QStringLiteral("'%1' is not a member of a value").arg(name), at);
    const ScriptObject o = value::object(base);
    const QString key = name.toUpper();
    switch (o.kind) {
    case ScriptObject::Kind::Report:
        if (key == QLatin1String("VARIABLES")) {
            ScriptObject v;
            v.kind = ScriptObject::Kind::Variables;
            return value::fromObject(v);
        }
        try {
            return ScriptObjectModel::read(report_, name, format_);
        } catch (const std::exception& x) {
            fail(QString::fromUtf8(x.what()), at);
        }
    // Lets Report.Variables.Variables mean the same as Report.Variables.
    case ScriptObject::Kind::Variables:
        if (key == QLatin1String("VARIABLES"))
            return base;
        fail(QStringLiteral("Unknown member '%1' of Report.Variables").arg(name), at);
    case ScriptObject::Kind::Engine: {
        // The host may answer first. Without a host, or without a preparation in progress,
        // engineRead is given a null control.
        QVariant out;
        if (host_ && host_->engineValue(name, out))
            return out;
        try {
            return ScriptObjectModel::engineRead(host_ ? host_->engineControl() : nullptr, name);
        } catch (const std::exception& x) {
            fail(QString::fromUtf8(x.what()), at);
        }
    }
    case ScriptObject::Kind::DataSet:
        if (!o.dataSet)
            fail(QStringLiteral("the object has no dataset"), at);
        if (key == QLatin1String("EOF"))
            return o.dataSet->eof();
        if (key == QLatin1String("RECORDCOUNT"))
            return qint64(o.dataSet->recordCount());
        if (key == QLatin1String("USERNAME"))
            return o.dataSet->userName();
        // Names that are not properties are tried as methods, so First and Next work without
        // parentheses.
        return callMethod(base, name, {}, at);
    case ScriptObject::Kind::Component:
        break;
    }
    if (!o.component)
        fail(QStringLiteral("nil has no member '%1'").arg(name), at);
    const QString path = o.path.isEmpty() ? name : o.path + QLatin1Char('.') + name;
    // Applies only directly on the component, not within a path such as Memo1.Font. When no
    // dataset is found the object is still returned, and the error comes when one of its members
    // is used.
    if (key == QLatin1String("DATASET") && o.path.isEmpty()) {
        ScriptObject d;
        d.kind = ScriptObject::Kind::DataSet;
        const QString ds = o.component->property(u"DataSetName");
        d.dataSet = report_.dataSets().find(ds);
        if (!d.dataSet && host_)
            d.dataSet = host_->findDataSet(ds);
        return value::fromObject(d);
    }
    // Properties are tried before methods. If no method answers either, the error from the
    // property read is the one reported.
    try {
        return ScriptObjectModel::read(*o.component, path, format_);
    } catch (const std::exception& x) {
        // A parameterless method used as a value (Memo1.CalcHeight).
        QVariant out;
        if (ScriptObjectModel::call(*o.component, o.path, name, {}, format_, &out)
            || (host_ && host_->componentCall(*o.component, o.path, name, {}, out)))
            return out;
        fail(QString::fromUtf8(x.what()), at);
    }
}

void Interpreter::setMember(const QVariant& base, const QString& name, const QVariant& v, const Expr& at)
{
    if (!value::isObject(base))
        fail(QStringLiteral("cannot assign '%1' of a value").arg(name), at);
    const ScriptObject o = value::object(base);
    if (o.kind == ScriptObject::Kind::Engine) {
        try {
            ScriptObjectModel::engineWrite(host_ ? host_->engineControl() : nullptr, name, v, format_);
        } catch (const std::exception& x) {
            fail(QString::fromUtf8(x.what()), at);
        }
        return;
    }
    // The report is written to like any component; Variables and DataSet objects are refused on
    // the next lines.
    ReportComponent* c = o.kind == ScriptObject::Kind::Report ? &report_ : o.component;
    if (!c || (o.kind != ScriptObject::Kind::Component && o.kind != ScriptObject::Kind::Report))
        fail(QStringLiteral("cannot assign '%1' here").arg(name), at);
    const QString path = o.path.isEmpty() ? name : o.path + QLatin1Char('.') + name;
    try {
        ScriptObjectModel::write(*c, path, v, format_);
        // Recorded after the write has succeeded, so that heldBytes counts this component's
        // properties from now on.
        writtenComponents_.insert(c);
        noteStored(v);
    } catch (const std::exception& x) {
        fail(QString::fromUtf8(x.what()), at);
    }
}

// Calls a method on an object; a case that finds no match leaves the switch and ends at the
// unknown-method error below.
QVariant Interpreter::callMethod(const QVariant& base, const QString& name, const QVariantList& args, const Expr& at)
{
    if (!value::isObject(base))
        fail(QStringLiteral("'%1' is not a method of a value").arg(name), at);
    const ScriptObject o = value::object(base);
    const QString key = name.toUpper();
    QVariant out;
    try {
        switch (o.kind) {
        case ScriptObject::Kind::Report:
            if (key == QLatin1String("FINDOBJECT") && args.size() == 1) {
                ScriptObject r;
                // An unknown name gives nil instead of an error, so scripts can test the outcome.
                r.component = component(value::toString(args[0], format_).toUpper());
                return value::fromObject(r);
            }
            // Evaluated in the current frame, so the text may name locals of the routine that is
            // running.
            if (key == QLatin1String("CALC") && args.size() == 1)
                return evaluate(value::toString(args[0], format_));
            break;
        case ScriptObject::Kind::Engine:
            if (host_ && host_->engineCall(name, args, out))
                return out;
            // The function passed along turns an argument into a component, so a band can be given
            // as an object or by its name.
            return ScriptObjectModel::engineCall(host_ ? host_->engineControl() : nullptr, name, args,
                                                 [this](const QVariant& v) -> ReportComponent* {
                                                     if (value::isObject(v))
                                                         return value::object(v).component;
                                                     return component(value::toString(v, format_).toUpper());
                                                 });
        case ScriptObject::Kind::DataSet:
            if (!o.dataSet)
                fail(QStringLiteral("the object has no dataset"), at);
            if (key == QLatin1String("FIRST")) { o.dataSet->first(); return QVariant(); }
            if (key == QLatin1String("NEXT")) { o.dataSet->next(); return QVariant(); }
            break;
        case ScriptObject::Kind::Variables:
            break;
        case ScriptObject::Kind::Component:
            if (!o.component)
                fail(QStringLiteral("nil has no method '%1'").arg(name), at);
            // The object model is asked before the host. The size of the arguments stands for what
            // the component may have gained.
            if (ScriptObjectModel::call(*o.component, o.path, name, args, format_, &out)) {
                // Lines.Add and the like grow the component's texts.
                writtenComponents_.insert(o.component);
                noteStored(QVariant(args));
                return out;
            }
            if (host_ && host_->componentCall(*o.component, o.path, name, args, out))
                return out;
            break;
        }
    } catch (const ScriptError&) {
        throw;
    } catch (const std::exception& x) {
        fail(QString::fromUtf8(x.what()), at);
    }
    fail(QStringLiteral("Unknown method '%1'").arg(name), at);
}

// A plain name can be a variable, the function's result or a property of a 'with' object, in that
// order. Report variables are not among them: they are written through Set or Report.Variables.
void Interpreter::assign(const Expr& target, const QVariant& v)
{
    switch (target.kind) {
    case Expr::Kind::Name: {
        if (QVariant* slot = findSlot(target.key)) {
            *slot = v;
            noteStored(v);
            return;
        }
        if (!frames_.empty()) {
            Frame& f = frames_.back();
            if (f.routine && f.routine->isFunction && (target.key == QLatin1String("RESULT") || target.key == f.routine->key)) {
                // Setting the result does not leave the function; statements after it still run.
                f.result = v;
                noteStored(v);
                return;
            }
            for (auto it = f.with.rbegin(); it != f.with.rend(); ++it) {
                const ScriptObject o = value::object(*it);
                if (o.component && !o.component->properties().spelling(target.name).isEmpty()) {
                    setMember(*it, target.name, v, target);
                    return;
                }
            }
        }
        fail(QStringLiteral("Unknown identifier '%1'").arg(target.name), target);
    }
    case Expr::Kind::Member:
        setMember(baseOf(*target.a), target.name, v, target);
        return;
    case Expr::Kind::Index: {
        QVariantList idx;
        for (const auto& a : target.args)
            idx << eval(*a);
        if (target.a->kind == Expr::Kind::Name) {
            // Looked up after the subscripts are evaluated, since calls in them may add frames or
            // variables and move the storage.
            if (QVariant* slot = findSlot(target.a->key); slot && slot->typeId() == QMetaType::QVariantMap) {
                // Works on a copy that goes back only after the length check, so a refused element
                // leaves the array as it was.
                QVariantMap m = slot->toMap();
                const QString key = value::toString(idx.value(0), format_);
                m.insert(key, v);
                checkLength(m.size(), target);
                *slot = m;
                // Only the new entry is reported, not the whole map, so filling an array does not
                // charge its earlier elements again.
                noteStored(RunBudget::entryFootprint(key, v));
                return;
            }
        }
        const QVariant base = baseOf(*target.a);
        if (value::isObject(base) && value::object(base).kind == ScriptObject::Kind::Variables) {
            // Upper-cased because variableValue looks these up that way.
            const QString key = value::toString(idx.value(0), format_).toUpper();
            runtimeVariables_.insert(key, v);
            noteStored(RunBudget::entryFootprint(key, v));
            return;
        }
        fail(QStringLiteral("cannot assign to this element"), target);
    }
    default:
        fail(QStringLiteral("cannot assign to this expression"), target);
    }
}

// Runs the routine in a new frame, then copies var parameters back. argExprs may be shorter than
// args, or empty when the call does not come from a script; parameters without an expression are
// not copied back.
QVariant Interpreter::callRoutine(const Routine& r, const QVariantList& args, const std::vector<const Expr*>& argExprs)
{
    // The count must match exactly. This and the depth check come before any state changes, so
    // nothing has to be undone.
    if (size_t(args.size()) != r.params.size())
        throw ScriptError(QStringLiteral("'%1' takes %2 arguments, not %3").arg(r.name).arg(r.params.size()).arg(args.size()),
                          r.line, r.column);
    if (callDepth_ >= maxCallDepth)
        throw ScriptError(QStringLiteral("calls nested too deeply in '%1'").arg(r.name), r.line, r.column);
    tick(r.line, r.column);
    Frame f;
    f.routine = &r;
    for (size_t i = 0; i < r.params.size(); ++i)
        f.vars.insert(r.params[i], args[qsizetype(i)]);
    // Locals get their starting values now. Their initialisers run later, with the frame in place,
    // so they can use the parameters and the locals before them.
    for (const VarDecl& d : r.locals)
        f.vars.insert(d.key, initialValue(d));
    QVariant result;
    std::vector<std::pair<const Expr*, QVariant>> writeBack;
    {
        // The call may come from a memo expression with a text of its own, but offsets in the
        // routine's body count within the program's source.
        const QString* saved = source_;
        source_ = &program_->source;
        ++callDepth_;
        frames_.push_back(std::move(f));
        // Undoes the frame, the depth and the source together, whether the body ends normally or
        // throws.
        struct Unwind
        {
            Interpreter& in;
            const QString* saved;
            ~Unwind()
            {
                in.frames_.pop_back();
                --in.callDepth_;
                in.source_ = saved;
            }
        } unwind{*this, saved};
        noteStored(QVariant(args));
        for (const VarDecl& d : r.locals)
            if (d.initial)
                frames_.back().vars[d.key] = eval(*d.initial);
        // The Flow result is dropped, so Exit ends this routine only, and no Break reaches a loop
        // of the caller.
        exec(*r.body);
        const Frame& done = frames_.back();
        // var parameters are copied back to what the caller passed, once the callee's frame is gone.
        for (size_t i = 0; i < r.params.size() && i < argExprs.size(); ++i)
            if (r.byRef[i] && argExprs[i])
                writeBack.emplace_back(argExprs[i], done.vars.value(r.params[i]));
        result = done.result;
    }
    for (const auto& [target, v] : writeBack)
        assign(*target, v);
    return result;
}

// The order decides which function wins: the script's routines, the report's own functions, Set
// and Get, the built-ins, and last a typecast.
QVariant Interpreter::callNamed(const QString& name, const QString& key, const QVariantList& args,
                                const std::vector<const Expr*>& argExprs, const Expr& at, bool* found)
{
    *found = true;
    if (program_) {
        const auto it = program_->routines.constFind(key);
        if (it != program_->routines.constEnd()) {
            try {
                return callRoutine(**it, args, argExprs);
            } catch (const ScriptError&) {
                throw;
            } catch (const std::exception& x) {
                fail(QString::fromUtf8(x.what()), at);
            }
        }
    }
    if (const ReportFunction* fn = report_.findFunction(name)) {
        QVariant result;
        // Without a handler, or when the handler leaves the result alone, the function gives null.
        if (report_.onUserFunction) {
            try {
                report_.onUserFunction(fn->name().toUpper(), args, result);
            } catch (const ScriptError&) {
                throw;
            } catch (const std::exception& x) {
                fail(QString::fromUtf8(x.what()), at);
            }
        }
        return result;
    }
    // The value is stored as given, but non-empty text is evaluated when read: after Set('A', 5),
    // Get('A') gives 5, and after Set('A', '2+3') it gives 5 as well.
    if (key == QLatin1String("SET") && args.size() == 2) {
        const QString variable = value::toString(args[0], format_).toUpper();
        runtimeVariables_.insert(variable, args[1]);
        noteStored(RunBudget::entryFootprint(variable, args[1]));
        return QVariant();
    }
    if (key == QLatin1String("GET") && args.size() == 1)
        return variableValue(value::toString(args[0], format_));
    QVariant out;
    try {
        // The start of the run is passed as the current time, so built-ins that use it agree
        // throughout a report.
        if (Builtins::call(key, args, format_, system_.started, &out))
            return out;
    } catch (const std::exception& x) {
        fail(QString::fromUtf8(x.what()), at);
    }
    // A typecast such as TfrxMemoView(Sender) gives its argument.
    if (args.size() == 1 && ClassRegistry::instance().isRegistered(name))
        return args[0];
    *found = false;
    fail(QStringLiteral("Unknown function '%1'").arg(name), at);
}

// Tells apart method calls, Inc and Dec, aggregates and ordinary calls. The last three need a
// plain name as the callee.
QVariant Interpreter::evalCall(const Expr& e)
{
    if (e.a->kind == Expr::Kind::Member) {
        const QVariant base = baseOf(*e.a->a);
        QVariantList args;
        PendingArguments pending{pendingArgumentBytes_};
        for (const auto& a : e.args) {
            args << eval(*a);
            // Reported one by one, since a later argument may itself run a long recursion while
            // these are held.
            noteStored(pending.add(args.back()));
        }
        return callMethod(base, e.a->name, args, e);
    }
    if (e.a->kind != Expr::Kind::Name)
        fail(QStringLiteral("this expression cannot be called"), e);
    const QString& key = e.key;
    if ((key == QLatin1String("INC") || key == QLatin1String("DEC")) && !e.args.empty() && e.args.size() <= 2) {
        const QVariant cur = eval(*e.args[0]);
        const QVariant step = e.args.size() == 2 ? eval(*e.args[1]) : QVariant(qint64(1));
        try {
            assign(*e.args[0], value::binary(key == QLatin1String("INC") ? Op::Add : Op::Sub, cur, step, format_));
        } catch (const ScriptError&) {
            throw;
        } catch (const std::exception& x) {
            fail(QString::fromUtf8(x.what()), e);
        }
        return QVariant();
    }
    if (isAggregate(key) && !(program_ && program_->routines.contains(key))) {
        QStringList texts;
        // An aggregate gets the source text of its arguments instead of their values; nothing is
        // evaluated at this point. A span from 4 to 12 gives the 8 characters starting at 4.
        for (const auto& a : e.args)
            texts << (source_ ? source_->mid(a->from, a->to - a->from) : QString());
        QVariant out;
        if (host_ && host_->aggregate(key, texts, out))
            return out;
        if (key == QLatin1String("MIN") || key == QLatin1String("MAX")) {
            // Outside preparation MIN and MAX of two values are the plain functions.
        } else {
            fail(QStringLiteral("%1 is available only while a report is prepared").arg(e.name), e);
        }
    }
    QVariantList args;
    std::vector<const Expr*> exprs;
    PendingArguments pending{pendingArgumentBytes_};
    for (const auto& a : e.args) {
        args << eval(*a);
        // Kept alongside the values so that callRoutine can write var parameters back to what was
        // passed.
        exprs.push_back(a.get());
        noteStored(pending.add(args.back()));
    }
    bool found = false;
    return callNamed(e.name, key, args, exprs, e, &found);
}

// Blocks and branches hand a result other than Normal upwards. Loops use up Break and Continue,
// and Exit travels on until callRoutine or runMain drops it.
Interpreter::Flow Interpreter::exec(const Stmt& s)
{
    tick(s.line, s.column);
    try {
        switch (s.kind) {
        case Stmt::Kind::Empty:
            return Flow::Normal;
        case Stmt::Kind::Block:
            for (const auto& st : s.body) {
                const Flow f = exec(*st);
                if (f != Flow::Normal)
                    return f;
            }
            return Flow::Normal;
        case Stmt::Kind::Assign:
            assign(*s.target, eval(*s.value));
            return Flow::Normal;
        case Stmt::Kind::Call:
            if (s.value->kind == Expr::Kind::Member) {
                // A method without parentheses: Ds.First; Memo1.Clear.
                const Expr& m = *s.value;
                callMethod(baseOf(*m.a), m.name, {}, m);
            } else {
                eval(*s.value);
            }
            return Flow::Normal;
        case Stmt::Kind::If:
            if (value::toBool(eval(*s.value), format_))
                return s.thenPart ? exec(*s.thenPart) : Flow::Normal;
            return s.elsePart ? exec(*s.elsePart) : Flow::Normal;
        // Continue needs no test of its own: it has already ended the body, and the loop goes on
        // to the condition.
        case Stmt::Kind::While:
            while (value::toBool(eval(*s.value), format_)) {
                tick(s.line, s.column);
                const Flow f = exec(*s.thenPart);
                if (f == Flow::Break)
                    break;
                if (f == Flow::Exit)
                    return f;
            }
            return Flow::Normal;
        // The body runs at least once. Continue skips the rest of it but still reaches the until
        // condition.
        case Stmt::Kind::Repeat:
            for (;;) {
                tick(s.line, s.column);
                Flow f = Flow::Normal;
                for (const auto& st : s.body) {
                    f = exec(*st);
                    if (f != Flow::Normal)
                        break;
                }
                if (f == Flow::Break)
                    break;
                if (f == Flow::Exit)
                    return f;
                if (value::toBool(eval(*s.value), format_))
                    break;
            }
            return Flow::Normal;
        // Both limits are evaluated once, and the loop counts with its own i: assigning to the
        // loop variable in the body does not change the number of turns. With downto, 3 to 1 gives
        // 3, 2, 1; without it the same limits give no turn. Afterwards the variable keeps the last
        // value assigned.
        case Stmt::Kind::For: {
            const qint64 from = value::toInteger(eval(*s.value), format_);
            const qint64 to = value::toInteger(eval(*s.limit), format_);
            for (qint64 i = from; s.downTo ? i >= to : i <= to; s.downTo ? --i : ++i) {
                tick(s.line, s.column);
                assign(*s.target, i);
                const Flow f = exec(*s.thenPart);
                if (f == Flow::Break)
                    break;
                if (f == Flow::Exit)
                    return f;
            }
            return Flow::Normal;
        }
        // The selector is evaluated once and the first matching label wins. With 7 and the arms
        // 1..5 and 6..9, 7 <= 5 fails, then 7 >= 6 and 7 <= 9 pick the second arm. Ranges compare
        // as numbers, single labels by equality.
        case Stmt::Kind::Case: {
            const QVariant sel = eval(*s.value);
            for (const CaseArm& arm : s.arms)
                for (const auto& [low, high] : arm.labels) {
                    bool hit;
                    if (high) {
                        const double x = value::toDouble(sel, format_);
                        hit = x >= value::toDouble(eval(*low), format_) && x <= value::toDouble(eval(*high), format_);
                    } else {
                        hit = value::equals(sel, eval(*low), format_);
                    }
                    if (hit)
                        return arm.body ? exec(*arm.body) : Flow::Normal;
                }
            return s.elsePart ? exec(*s.elsePart) : Flow::Normal;
        }
        case Stmt::Kind::With: {
            const QVariant o = eval(*s.target);
            if (!value::isObject(o) || frames_.empty())
                throw ScriptError(QStringLiteral("'with' needs an object"), s.line, s.column);
            frames_.back().with.push_back(o);
            // Asks for the top frame again instead of keeping a reference, since calls in the body
            // may have moved the frames. By then they have popped their own, so this is the frame
            // pushed to above.
            const auto popWith = qScopeGuard([this] { frames_.back().with.pop_back(); });
            return exec(*s.thenPart);
        }
        case Stmt::Kind::Exit:
            // Exit with a value sets the function's result before leaving.
            if (s.value && !frames_.empty())
                frames_.back().result = eval(*s.value);
            return Flow::Exit;
        case Stmt::Kind::Break:
            return Flow::Break;
        case Stmt::Kind::Continue:
            return Flow::Continue;
        }
    } catch (const ScriptError&) {
        throw;
    } catch (const std::exception& x) {
        throw ScriptError(QString::fromUtf8(x.what()), s.line, s.column);
    }
    return Flow::Normal;
}

} // namespace vgn::report
