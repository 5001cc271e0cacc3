// Tokens of PascalScript and of report expressions: case-insensitive identifiers (Page# style
// system names included), numbers with '.' and '$' hex, '…' strings joined with #nn characters,
// "…" names of fields, operators; //, { } and (* *) comments are skipped.
#pragma once

#include <QString>
#include <QVariant>

namespace vgn::report {

enum class Tok {
    End, Ident, Number, String, DqString, Plus, Minus, Star, Slash, Eq, Ne, Lt, Gt, Le, Ge, Assign,
    LParen, RParen, LBracket, RBracket, Comma, Semicolon, Colon, Dot, DotDot, Caret, At
};

struct Token
{
    Tok kind = Tok::End;
    QString text;  // identifier as written; string contents
    QVariant value; // numbers
    int offset = 0, end = 0;
    int line = 1, column = 1;
};

class Lexer
{
public:
    explicit Lexer(const QString& source);
    Token next();
    // The text of a <...> reference whose '<' is at offset; "..." parts may hold '>'. Continues
    // after the closing '>'. Throws ScriptError when it is not closed on that line.
    QString readReference(int offset, int line, int column);
    void seek(int offset);
    const QString& source() const { return src_; }
    // Line and column of an offset.
    void locate(int offset, int* line, int* column) const;

private:
    [[noreturn]] void fail(const QString& text, int offset) const;
    void skipBlanks();
    QString src_;
    int pos_ = 0;
    mutable int locOffset_ = 0, locLine_ = 1, locColumn_ = 1;
};

} // namespace vgn::report
