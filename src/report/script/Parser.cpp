// Recursive descent over the token stream, one token of look-ahead. A '<' where an operand is
// expected starts a <Dataset."Field"> or <Variable> reference, elsewhere it is "less than".
#include "report/script/Parser.h"

#include "report/script/ScriptError.h"

namespace vgn::report {

namespace {
// Builds the syntax tree of a whole script or of a single expression; both static entry points
// make a Parser of their own and prime it with advance(). Each parse method starts with tok_ on
// the first token of its construct and leaves it on the first token behind it. Operators descend
// through parseExpr(), parseSimple(), parseTerm(), parseFactor() and parsePrimary(), from the
// weakest binding to the strongest. Errors throw a ScriptError, so a caller never receives half a
// tree. The lexer knows no keywords; the words in this table are the ones isReserved() keeps from
// serving as names.
const char* const reservedWords[] = {"AND", "ARRAY", "BEGIN", "CASE", "CONST", "DIV", "DO", "DOWNTO", "ELSE",
                                     "END", "EXCEPT", "FINALLY", "FOR", "FUNCTION", "GOTO", "IF", "IN", "MOD",
                                     "NOT", "OF", "OR", "PROCEDURE", "REPEAT", "SHL", "SHR", "THEN", "TO",
                                     "TRY", "UNTIL", "USES", "VAR", "WHILE", "WITH", "XOR"};
} // namespace

// Counts one more level of nested statement, expression or factor, so that deeply nested input
// ends in a ScriptError instead of exhausting the call stack. A pair of parentheses costs two
// levels, one in parseExpr() and one in parseFactor().
Parser::DepthGuard::DepthGuard(Parser& p) : p_(p)
{
    if (++p_.depth_ > maxDepth)
        p_.fail(QStringLiteral("nested too deeply"));
}

// Reads nothing yet: tok_ is still the default End token until advance() is called for the first
// time.
Parser::Parser(const QString& source) : lexer_(source) {}

void Parser::advance()
{
    // The token just consumed is kept because its end offset closes the source range of the nodes
    // built from it.
    prev_ = tok_;
    tok_ = lexer_.next();
    // The lexer fills in offsets only; nodes and error messages take line and column from here.
    lexer_.locate(tok_.offset, &tok_.line, &tok_.column);
}

bool Parser::isWord(const char* word) const
{
    // The kind is tested first, so a string literal 'begin' is not taken for the keyword.
    return tok_.kind == Tok::Ident && tok_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool Parser::acceptWord(const char* word)
{
    if (!isWord(word))
        return false;
    advance();
    return true;
}

void Parser::expectWord(const char* word)
{
    if (!acceptWord(word))
        fail(QStringLiteral("'%1' expected").arg(QString::fromLatin1(word).toLower()));
}

void Parser::expect(Tok k, const char* what)
{
    if (tok_.kind != k)
        fail(QStringLiteral("%1 expected").arg(QLatin1String(what)));
    advance();
}

void Parser::fail(const QString& text) const
{
    fail(text, tok_);
}

void Parser::fail(const QString& text, const Token& at) const
{
    // The position comes from `at`, which may lie before the current token, so an error can point
    // at the start of a statement. The quoted excerpt is cut at 30 characters.
    QString found;
    if (at.kind == Tok::End)
        found = QStringLiteral(" (found end of text)");
    else
        found = QStringLiteral(" (found '%1')").arg(lexer_.source().mid(at.offset, qMin(at.end - at.offset, 30)));
    throw ScriptError(text + found, at.line, at.column);
}

bool Parser::isReserved() const
{
    if (tok_.kind != Tok::Ident)
        return false;
    // nil, exit, break and continue are not in the table; parsePrimary() and parseStatement()
    // recognise them by themselves.
    for (const char* w : reservedWords)
        if (tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

ExprPtr Parser::makeExpr(Expr::Kind k, const Token& at) const
{
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->line = at.line;
    e->column = at.column;
    // The range covers only the token `at` for now; callers widen it to the whole expression. Line
    // and column stay on that token, which is where a later error is reported.
    e->from = at.offset;
    e->to = at.end;
    return e;
}

std::shared_ptr<Program> Parser::parseProgram(const QString& source)
{
    Parser p(source);
    p.advance();
    auto prog = std::make_shared<Program>();
    // The offsets in the nodes refer to this text, so the program carries it along.
    prog->source = source;
    p.parseTop(*prog);
    return prog;
}

ExprPtr Parser::parseExpression(const QString& source)
{
    Parser p(source);
    p.advance();
    ExprPtr e = p.parseExpr();
    // Without this check "a b" would pass as the expression "a". Empty text has failed before, in
    // parsePrimary().
    if (!p.is(Tok::End))
        p.fail(QStringLiteral("end of expression expected"));
    return e;
}

// Sections may repeat and come in any order until the main block. A script without a main block is
// valid and ends with the text.
void Parser::parseTop(Program& p)
{
    while (!is(Tok::End)) {
        if (acceptWord("var")) {
            parseVarSection(p.globals);
        } else if (isWord("procedure") || isWord("function")) {
            auto r = parseRoutine();
            p.routines.insert(r->key, r);
        } else if (acceptWord("uses")) {
            // Unit names are skipped unread up to the semicolon; nothing in the tree records them.
            while (!is(Tok::Semicolon) && !is(Tok::End))
                advance();
            expect(Tok::Semicolon, "';'");
        } else if (isWord("begin")) {
            p.main = parseBlock();
            // The '.' is only looked at, not consumed, so the text behind it is never scanned and
            // may hold anything.
            if (!is(Tok::Dot))
                fail(QStringLiteral("'.' expected after the final 'end'"));
            return; // whatever follows "end." is not part of the program
        } else {
            fail(QStringLiteral("'begin', 'var', 'procedure' or 'function' expected"));
        }
    }
}

void Parser::parseVarSection(std::vector<VarDecl>& out)
{
    // Keywords arrive as identifiers too, so the reserved-word test is what ends the section at
    // the next begin, var, procedure or function.
    while (is(Tok::Ident) && !isReserved()) {
        // The names are collected first because the type that applies to all of them comes last.
        std::vector<Token> names{tok_};
        advance();
        while (is(Tok::Comma)) {
            advance();
            if (!is(Tok::Ident))
                fail(QStringLiteral("variable name expected"));
            names.push_back(tok_);
            advance();
        }
        expect(Tok::Colon, "':'");
        VarDecl proto;
        if (acceptWord("array")) {
            proto.isArray = true;
            if (is(Tok::LBracket)) {
                advance();
                // The bounds must be well-formed expressions but are dropped: "array[1..10] of
                // Integer" leaves only isArray and the element type.
                parseExpr();
                expect(Tok::DotDot, "'..'");
                parseExpr();
                expect(Tok::RBracket, "']'");
            }
            expectWord("of");
        }
        if (!is(Tok::Ident))
            fail(QStringLiteral("type name expected"));
        proto.type = tok_.text;
        advance();
        ExprPtr init;
        if (is(Tok::Eq)) {
            advance();
            init = parseExpr();
        }
        expect(Tok::Semicolon, "';'");
        for (const Token& n : names) {
            VarDecl d;
            d.name = n.text;
            // The upper-case key serves the case-insensitive lookup; `name` keeps the spelling of
            // the script.
            d.key = n.text.toUpper();
            d.type = proto.type;
            d.isArray = proto.isArray;
            out.push_back(std::move(d));
        }
        if (init)
            out.back().initial = std::move(init);
    }
}

std::shared_ptr<Routine> Parser::parseRoutine()
{
    auto r = std::make_shared<Routine>();
    // Read before advance() moves past the keyword, which alone decides between function and
    // procedure; the result type further down is checked for its presence and dropped.
    r->isFunction = isWord("function");
    r->line = tok_.line;
    r->column = tok_.column;
    advance();
    if (!is(Tok::Ident) || isReserved())
        fail(QStringLiteral("routine name expected"));
    r->name = tok_.text;
    r->key = tok_.text.toUpper();
    advance();
    if (is(Tok::LParen)) {
        advance();
        while (!is(Tok::RParen)) {
            // Reset for each group, as a modifier covers the names up to the next type: "(var a,
            // b: Integer; c: Real)" gives the params A, B, C with byRef true, true, false. The two
            // lists stay the same length.
            bool byRef = false;
            if (acceptWord("var"))
                byRef = true;
            else if (!acceptWord("const"))
                acceptWord("out");
            for (;;) {
                if (!is(Tok::Ident))
                    fail(QStringLiteral("parameter name expected"));
                r->params.push_back(tok_.text.toUpper());
                r->byRef.push_back(byRef);
                advance();
                if (!is(Tok::Comma))
                    break;
                advance();
            }
            if (is(Tok::Colon)) {
                advance();
                // An open array is accepted as "array of T"; parameter types are not stored at
                // all.
                acceptWord("array") && acceptWord("of");
                if (!is(Tok::Ident))
                    fail(QStringLiteral("type name expected"));
                advance();
            }
            if (is(Tok::Eq)) { // default value: parsed, not used
                advance();
                parseExpr();
            }
            if (is(Tok::Semicolon))
                advance();
            else if (!is(Tok::RParen))
                fail(QStringLiteral("')' expected"));
        }
        advance();
    }
    if (is(Tok::Colon)) {
        advance();
        if (!is(Tok::Ident))
            fail(QStringLiteral("result type expected"));
        advance();
    }
    expect(Tok::Semicolon, "';'");
    // Several var sections may follow each other, but then the body must come: routines inside
    // routines are not accepted.
    while (acceptWord("var"))
        parseVarSection(r->locals);
    if (!isWord("begin"))
        fail(QStringLiteral("'begin' expected"));
    r->body = parseBlock();
    // The semicolon after the routine's "end" is optional.
    if (is(Tok::Semicolon))
        advance();
    return r;
}

StmtPtr Parser::parseBlock()
{
    auto s = std::make_unique<Stmt>();
    s->kind = Stmt::Kind::Block;
    s->line = tok_.line;
    s->column = tok_.column;
    expectWord("begin");
    parseStatementList(s->body, "end");
    expectWord("end");
    return s;
}

// Reads statements up to the terminator and leaves that word for the caller to consume. A foreign
// closing word, such as "until" inside begin..end, makes parseStatement() return an empty
// statement without moving on; the check for ';' then fails, so the loop cannot spin in place.
void Parser::parseStatementList(std::vector<StmtPtr>& out, const char* terminator)
{
    for (;;) {
        // Tested before each statement, so an empty list and a semicolon before the terminator
        // both work.
        if (isWord(terminator))
            return;
        out.push_back(parseStatement());
        if (is(Tok::Semicolon)) {
            advance();
            continue;
        }
        if (isWord(terminator))
            return;
        if (is(Tok::End))
            fail(QStringLiteral("'%1' expected").arg(QString::fromLatin1(terminator).toLower()));
        fail(QStringLiteral("';' expected"));
    }
}

StmtPtr Parser::parseStatement()
{
    DepthGuard guard(*this);
    // The operator count starts afresh with each statement, so the limit applies to long
    // expressions and not to long scripts.
    chain_ = 0;
    auto s = std::make_unique<Stmt>();
    s->line = tok_.line;
    s->column = tok_.column;
    // Nothing is consumed, as the token belongs to the enclosing construct. This makes ";;" and
    // "if a then else b" valid.
    if (is(Tok::Semicolon) || isWord("end") || isWord("until") || isWord("else") || is(Tok::End))
        return s; // empty statement
    if (isWord("begin"))
        return parseBlock();
    if (acceptWord("if")) {
        s->kind = Stmt::Kind::If;
        s->value = parseExpr();
        expectWord("then");
        s->thenPart = parseStatement();
        // The inner statement has already taken an "else" that follows it, so in "if a then if b
        // then x else y" the else belongs to "if b".
        if (acceptWord("else"))
            s->elsePart = parseStatement();
        return s;
    }
    if (acceptWord("while")) {
        s->kind = Stmt::Kind::While;
        s->value = parseExpr();
        expectWord("do");
        s->thenPart = parseStatement();
        return s;
    }
    if (acceptWord("repeat")) {
        s->kind = Stmt::Kind::Repeat;
        // The list needs no begin and end, since "until" closes it.
        parseStatementList(s->body, "until");
        expectWord("until");
        s->value = parseExpr();
        return s;
    }
    if (acceptWord("for")) {
        s->kind = Stmt::Kind::For;
        if (!is(Tok::Ident))
            fail(QStringLiteral("loop variable expected"));
        // The loop variable is a plain name; a member or an indexed element fails at the ':='
        // check.
        s->target = makeExpr(Expr::Kind::Name, tok_);
        s->target->name = tok_.text;
        s->target->key = tok_.text.toUpper();
        advance();
        expect(Tok::Assign, "':='");
        s->value = parseExpr();
        if (acceptWord("downto"))
            s->downTo = true;
        else
            expectWord("to");
        s->limit = parseExpr();
        expectWord("do");
        s->thenPart = parseStatement();
        return s;
    }
    if (acceptWord("case")) {
        s->kind = Stmt::Kind::Case;
        s->value = parseExpr();
        expectWord("of");
        // The loop needs no test for the end of the text: parseExpr() fails there when it looks
        // for a label.
        while (!isWord("else") && !isWord("end")) {
            CaseArm arm;
            for (;;) {
                ExprPtr low = parseExpr();
                ExprPtr high;
                if (is(Tok::DotDot)) {
                    advance();
                    high = parseExpr();
                }
                // Each label is a pair whose high part is null for a single value: "1, 5..7:"
                // gives (1, null) and (5, 7).
                arm.labels.emplace_back(std::move(low), std::move(high));
                if (!is(Tok::Comma))
                    break;
                advance();
            }
            expect(Tok::Colon, "':'");
            arm.body = parseStatement();
            s->arms.push_back(std::move(arm));
            // The semicolon may be left out only after the last arm, before "else" or "end".
            if (is(Tok::Semicolon))
                advance();
            else if (!isWord("else") && !isWord("end"))
                fail(QStringLiteral("';' expected"));
        }
        if (acceptWord("else")) {
            auto block = std::make_unique<Stmt>();
            block->kind = Stmt::Kind::Block;
            // The else part takes a whole statement list up to "end" without a begin, so it is
            // wrapped in a block.
            parseStatementList(block->body, "end");
            s->elsePart = std::move(block);
        }
        expectWord("end");
        return s;
    }
    if (acceptWord("with")) {
        s->kind = Stmt::Kind::With;
        s->target = parseExpr();
        expectWord("do");
        s->thenPart = parseStatement();
        return s;
    }
    // These words act as keywords only at the start of a statement. Exit alone may carry a value
    // in parentheses, and "exit()" counts as having none.
    if (isWord("exit") || isWord("break") || isWord("continue")) {
        s->kind = isWord("exit") ? Stmt::Kind::Exit : isWord("break") ? Stmt::Kind::Break : Stmt::Kind::Continue;
        advance();
        if (s->kind == Stmt::Kind::Exit && is(Tok::LParen)) {
            advance();
            if (!is(Tok::RParen))
                s->value = parseExpr();
            expect(Tok::RParen, "')'");
        }
        return s;
    }
    if (isReserved())
        fail(QStringLiteral("statement expected"));
    const Token start = tok_;
    // An assignment and a call begin alike, so the left side is read as an expression and the
    // token after it decides. parseExpr() stops at ':=' because that is no operator to it.
    ExprPtr e = parseExpr();
    if (is(Tok::Assign)) {
        if (e->kind != Expr::Kind::Name && e->kind != Expr::Kind::Member && e->kind != Expr::Kind::Index)
            fail(QStringLiteral("cannot assign to this expression"), start);
        advance();
        s->kind = Stmt::Kind::Assign;
        s->target = std::move(e);
        s->value = parseExpr();
        return s;
    }
    // A bare name or member counts as a call without arguments. A comparison such as "a = b" is no
    // statement and is reported at its first token.
    if (e->kind != Expr::Kind::Name && e->kind != Expr::Kind::Member && e->kind != Expr::Kind::Call)
        fail(QStringLiteral("statement expected"), start);
    s->kind = Stmt::Kind::Call;
    s->value = std::move(e);
    return s;
}

ExprPtr Parser::parseExpr()
{
    DepthGuard guard(*this);
    // Comparisons and "in" bind weakest, as in Pascal: "a > 1 and b" reads as a > (1 and b), so
    // joined conditions need parentheses.
    ExprPtr left = parseSimple();
    for (;;) {
        Op op;
        if (is(Tok::Eq)) op = Op::Eq;
        else if (is(Tok::Ne)) op = Op::Ne;
        else if (is(Tok::Lt)) op = Op::Lt;
        else if (is(Tok::Gt)) op = Op::Gt;
        else if (is(Tok::Le)) op = Op::Le;
        else if (is(Tok::Ge)) op = Op::Ge;
        else if (isWord("in")) op = Op::In;
        else return left;
        left = binary(std::move(left), op, &Parser::parseSimple);
    }
}

// Joins `left` and the next operand, read by `next`, under `op`; the operator at the
// current token is consumed.
ExprPtr Parser::binary(ExprPtr left, Op op, ExprPtr (Parser::*next)())
{
    // The operator token gives the node its line and column, while from and to span both operands:
    // for "1+2*3" the '+' node reports column 2 and covers offsets 0 to 5.
    const Token at = tok_;
    // A run such as a+b+c+... grows the tree to the left without deepening the parser's recursion,
    // so DepthGuard does not see it. This limit bounds the depth that a recursive walk over the
    // tree, its destruction included, has to descend.
    if (++chain_ > maxChain)
        fail(QStringLiteral("expression too long (more than %1 operators)").arg(maxChain));
    advance();
    ExprPtr e = makeExpr(Expr::Kind::Binary, at);
    e->op = op;
    e->a = std::move(left);
    e->b = (this->*next)();
    e->from = e->a->from;
    e->to = e->b->to;
    return e;
}

ExprPtr Parser::parseSimple()
{
    // Operands come from parseTerm(), so in "2+3*4" the product is complete before the sum is
    // built. The loop groups to the left: 10-4-3 is (10-4)-3, that is 3.
    ExprPtr left = parseTerm();
    for (;;) {
        Op op;
        if (is(Tok::Plus)) op = Op::Add;
        else if (is(Tok::Minus)) op = Op::Sub;
        else if (isWord("or")) op = Op::Or;
        else if (isWord("xor")) op = Op::Xor;
        else return left;
        left = binary(std::move(left), op, &Parser::parseTerm);
    }
}

ExprPtr Parser::parseTerm()
{
    // "and" sits on the level of '*' and binds tighter than "or": "a or b and c" is a or (b and
    // c).
    ExprPtr left = parseFactor();
    for (;;) {
        Op op;
        if (is(Tok::Star)) op = Op::Mul;
        else if (is(Tok::Slash)) op = Op::Div;
        else if (isWord("div")) op = Op::IntDiv;
        else if (isWord("mod")) op = Op::Mod;
        else if (isWord("and")) op = Op::And;
        else return left;
        left = binary(std::move(left), op, &Parser::parseFactor);
    }
}

ExprPtr Parser::parseFactor()
{
    DepthGuard guard(*this);
    // A sign or "not" applies to the next factor only: "-a*b" is (-a)*b and "not a and b" is (not
    // a) and b. The recursion allows several in a row, and a negative number is a Neg node over a
    // positive literal.
    if (isWord("not") || is(Tok::Minus) || is(Tok::Plus)) {
        const Token at = tok_;
        ExprPtr e = makeExpr(Expr::Kind::Unary, at);
        e->op = isWord("not") ? Op::Not : is(Tok::Minus) ? Op::Neg : Op::Plus;
        advance();
        e->a = parseFactor();
        e->to = e->a->to;
        return e;
    }
    return parsePrimary();
}

ExprPtr Parser::parseReference()
{
    const Token at = tok_;
    // Works only while '<' is the current token, for the lexer has then read nothing beyond it.
    // The reference is taken as raw text, and the advance() below fetches the first token after
    // '>'.
    QString text = lexer_.readReference(tok_.offset, tok_.line, tok_.column).trimmed();
    const int end = int(lexer_.source().indexOf(QLatin1Char('>'), at.offset));
    advance();
    // A name wrapped in brackets, as in <[Total]>, means the same as <Total>.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2).trimmed();
    const qsizetype dot = text.indexOf(QLatin1String(".\""));
    ExprPtr e;
    // The size test makes sure that the closing quote is not the opening one. For Orders."Total"
    // `dot` is 6 and the size 14, so the data set is the first 6 characters and the name the 5
    // from offset 8. Text of any other shape is a variable name.
    if (dot > 0 && text.endsWith(QLatin1Char('"')) && text.size() > dot + 2) {
        e = makeExpr(Expr::Kind::Field, at);
        e->dataSet = text.left(dot).trimmed();
        e->name = text.mid(dot + 2, text.size() - dot - 3);
    } else {
        // Reached by "< >" with a blank between the signs; "<>" is already one token, Ne.
        if (text.isEmpty())
            fail(QStringLiteral("empty reference"), at);
        e = makeExpr(Expr::Kind::Variable, at);
        e->name = text;
        e->key = text.toUpper();
    }
    e->to = end + 1;
    return e;
}

// Literals, sets and nil return at once; names, references and parenthesised expressions go on to
// the suffix loop, so only these can be followed by a member, an index or arguments.
ExprPtr Parser::parsePrimary()
{
    const Token at = tok_;
    ExprPtr e;
    switch (tok_.kind) {
    case Tok::Number:
        e = makeExpr(Expr::Kind::Literal, at);
        e->value = tok_.value;
        advance();
        return e;
    case Tok::String:
        e = makeExpr(Expr::Kind::Literal, at);
        e->value = tok_.text;
        advance();
        return e;
    case Tok::Lt:
        e = parseReference();
        break;
    case Tok::LParen:
        advance();
        e = parseExpr();
        expect(Tok::RParen, "')'");
        break;
    case Tok::LBracket: {
        e = makeExpr(Expr::Kind::Set, at);
        advance();
        // "[]" is an empty set. "[1, 3..5]" gives two args: the literal 1 and a range node over 3
        // and 5.
        while (!is(Tok::RBracket)) {
            ExprPtr member = parseExpr();
            if (is(Tok::DotDot)) { // a low..high range: a Binary with Op::In
                advance();
                ExprPtr range = makeExpr(Expr::Kind::Binary, at);
                range->op = Op::In;
                range->a = std::move(member);
                range->b = parseExpr();
                member = std::move(range);
            }
            e->args.push_back(std::move(member));
            if (!is(Tok::Comma))
                break;
            advance();
        }
        expect(Tok::RBracket, "']'");
        // prev_ is the closing bracket here, so the range covers the set as written.
        e->to = prev_.end;
        return e;
    }
    case Tok::Ident:
        if (isWord("nil")) {
            advance();
            return makeExpr(Expr::Kind::Nil, at);
        }
        if (isReserved())
            fail(QStringLiteral("expression expected"));
        e = makeExpr(Expr::Kind::Name, at);
        e->name = tok_.text;
        e->key = tok_.text.toUpper();
        advance();
        break;
    default:
        fail(QStringLiteral("expression expected"));
    }
    // Designator suffixes: .member, ."Field" (memo form), [index], (arguments).
    for (;;) {
        // Each suffix wraps what was read so far, so the tree nests from right to left: "a.b[1]"
        // is an Index node whose `a` is the Member b, whose own `a` is the Name a.
        if (is(Tok::Dot)) {
            advance();
            if (is(Tok::DqString) && e->kind == Expr::Kind::Name) {
                ExprPtr f = makeExpr(Expr::Kind::Field, at);
                f->dataSet = e->name;
                f->name = tok_.text;
                advance();
                e = std::move(f);
            } else if (is(Tok::DqString) && e->kind == Expr::Kind::Member) {
                // Ds.Name."Field": a dataset name qualified with its form.
                QString qualified;
                // Walks from the last member inwards and puts each name in front:
                // Form1.Orders."Total" gives "Orders" first, then "Form1.Orders".
                for (const Expr* p = e.get(); p; p = p->a.get())
                    qualified = qualified.isEmpty() ? p->name : p->name + QLatin1Char('.') + qualified;
                ExprPtr f = makeExpr(Expr::Kind::Field, at);
                f->dataSet = qualified;
                f->name = tok_.text;
                advance();
                e = std::move(f);
            } else {
                if (!is(Tok::Ident))
                    fail(QStringLiteral("member name expected"));
                ExprPtr m = makeExpr(Expr::Kind::Member, tok_);
                m->name = tok_.text;
                m->key = tok_.text.toUpper();
                // Has to be read before `e` is moved into the new node, as `e` is null after that;
                // the index and call branches keep the same order.
                m->from = e->from;
                m->a = std::move(e);
                advance();
                e = std::move(m);
            }
        } else if (is(Tok::LBracket)) {
            ExprPtr ix = makeExpr(Expr::Kind::Index, tok_);
            advance();
            for (;;) {
                // At least one index is required, as parseExpr() fails on "[]"; an argument list
                // may be empty.
                ix->args.push_back(parseExpr());
                if (!is(Tok::Comma))
                    break;
                advance();
            }
            expect(Tok::RBracket, "']'");
            ix->from = e->from;
            ix->a = std::move(e);
            e = std::move(ix);
        } else if (is(Tok::LParen)) {
            ExprPtr call = makeExpr(Expr::Kind::Call, tok_);
            advance();
            while (!is(Tok::RParen)) {
                call->args.push_back(parseExpr());
                if (!is(Tok::Comma))
                    break;
                advance();
            }
            expect(Tok::RParen, "')'");
            call->from = e->from;
            // For a plain name the call node carries name and key itself. For a method call they
            // stay unset, and the callee is the Member node in `a`.
            if (e->kind == Expr::Kind::Name) {
                call->name = e->name;
                call->key = e->key;
            }
            call->a = std::move(e);
            e = std::move(call);
        } else {
            break;
        }
        e->to = prev_.end;
    }
    // After a reference without suffix prev_ is still the '<' token, because the lexer read the
    // rest as raw text; max() then keeps the end set by parseReference(). For "<A>" that is 3 and
    // not 1.
    e->to = std::max(e->to, prev_.end);
    return e;
}

} // namespace vgn::report
