// Hand-written scanner; positions are offsets, turned into line and column only for errors.
#include "report/script/Lexer.h"

#include "report/script/ScriptError.h"

#include <algorithm>
#include <cmath>

namespace vgn::report {

// Cuts script or expression text into tokens on demand: next() skips blanks and comments, picks
// the token kind from the first characters, scans to the token's end and moves pos_ behind it.
// Scanning works on offsets alone; locate() turns one into line and column, and fail() uses it to
// throw a ScriptError. readReference() bypasses the tokens: it re-reads the raw text after a '<'
// that was already handed out and moves pos_ itself, so it has to run before next() is called
// again.
Lexer::Lexer(const QString& source) : src_(source) {}

void Lexer::locate(int offset, int* line, int* column) const
{
    // Tokens are located in increasing order, so counting resumes from the last place.
    if (offset < locOffset_) {
        locOffset_ = 0;
        locLine_ = 1;
        locColumn_ = 1;
    }
    int l = locLine_, c = locColumn_;
    for (int i = locOffset_; i < offset && i < src_.size(); ++i) {
        if (src_[i] == QLatin1Char('\n')) {
            ++l;
            c = 1;
        } else if (src_[i] != QLatin1Char('\r')) {
            ++c;
        }
    }
    // The cache is clamped to the text length because an offset past the end stops the loop there.
    locOffset_ = std::min(offset, int(src_.size()));
    locLine_ = l;
    locColumn_ = c;
    *line = l;
    *column = c;
}

void Lexer::fail(const QString& text, int offset) const
{
    int l, c;
    locate(offset, &l, &c);
    throw ScriptError(text, l, c);
}

void Lexer::seek(int offset)
{
    // The line and column cache needs no reset here, since locate() restarts by itself for an
    // earlier offset.
    pos_ = offset;
}

void Lexer::skipBlanks()
{
    // Loops until neither a blank nor a comment is next, so any mix of the two is skipped in one
    // call. Comments do not nest: the first closing mark ends them.
    const int n = int(src_.size());
    while (pos_ < n) {
        const QChar ch = src_[pos_];
        if (ch.isSpace()) {
            ++pos_;
        } else if (ch == QLatin1Char('/') && pos_ + 1 < n && src_[pos_ + 1] == QLatin1Char('/')) {
            while (pos_ < n && src_[pos_] != QLatin1Char('\n'))
                ++pos_;
        } else if (ch == QLatin1Char('{')) {
            const int close = int(src_.indexOf(QLatin1Char('}'), pos_));
            if (close < 0)
                fail(QStringLiteral("comment not closed"), pos_);
            pos_ = close + 1;
        } else if (ch == QLatin1Char('(') && pos_ + 1 < n && src_[pos_ + 1] == QLatin1Char('*')) {
            // The search starts behind the "(*", so the star of "(*)" is not taken for the closing
            // one as well.
            const int close = int(src_.indexOf(QLatin1String("*)"), pos_ + 2));
            if (close < 0)
                fail(QStringLiteral("comment not closed"), pos_);
            pos_ = close + 2;
        } else {
            return;
        }
    }
}

static bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

static bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

Token Lexer::next()
{
    skipBlanks();
    Token t;
    t.offset = pos_;
    const int n = int(src_.size());
    // Closes the token `len` characters after pos_; the scanning branches move only their own
    // index until then, so pos_ still marks the token's start when they report an error.
    auto finish = [&](Tok k, int len) {
        t.kind = k;
        pos_ += len;
        t.end = pos_;
        return t;
    };
    // The default kind is End, so at the end of the text each further call returns another empty
    // End token.
    if (pos_ >= n) {
        t.end = pos_;
        return t;
    }
    const QChar c = src_[pos_];
    // A null character stands in at the end of the text, so the two-character operators below need
    // no bounds check of their own.
    const QChar c1 = pos_ + 1 < n ? src_[pos_ + 1] : QChar();
    if (isIdentStart(c)) {
        int e = pos_ + 1;
        while (e < n && isIdentPart(src_[e]))
            ++e;
        // System names such as Page# and Line#: a '#' that does not start a character literal.
        if (e < n && src_[e] == QLatin1Char('#')
            && !(e + 1 < n && (src_[e + 1].isDigit() || src_[e + 1] == QLatin1Char('$'))))
            ++e;
        // The spelling is kept and keywords get no kind of their own; the parser compares them
        // without regard to case.
        t.text = src_.mid(pos_, e - pos_);
        return finish(Tok::Ident, e - pos_);
    }
    if (c.isDigit() || (c == QLatin1Char('$'))) {
        int e = pos_;
        if (c == QLatin1Char('$')) {
            ++e;
            while (e < n && (src_[e].isDigit() || QStringLiteral("abcdefABCDEF").contains(src_[e])))
                ++e;
            bool ok = false;
            // A lone '$' leaves no digits to convert and fails here. The 64 bits are then taken as
            // signed: $FF is 255, sixteen F digits are -1.
            const qulonglong v = QStringView(src_).mid(pos_ + 1, e - pos_ - 1).toULongLong(&ok, 16);
            if (!ok)
                fail(QStringLiteral("bad hexadecimal number"), pos_);
            t.value = qint64(v);
            return finish(Tok::Number, e - pos_);
        }
        while (e < n && src_[e].isDigit())
            ++e;
        bool real = false;
        // The '.' belongs to the number only when a digit follows, so "1..5" gives 1, DotDot and
        // 5.
        if (e + 1 < n && src_[e] == QLatin1Char('.') && src_[e + 1].isDigit()) {
            real = true;
            ++e;
            while (e < n && src_[e].isDigit())
                ++e;
        }
        if (e < n && (src_[e] == QLatin1Char('e') || src_[e] == QLatin1Char('E'))) {
            // `k` looks ahead without moving `e`: "1e+3" is one number, while "2e" stays the
            // number 2 followed by the name e.
            int k = e + 1;
            if (k < n && (src_[k] == QLatin1Char('+') || src_[k] == QLatin1Char('-')))
                ++k;
            if (k < n && src_[k].isDigit()) {
                real = true;
                e = k;
                while (e < n && src_[e].isDigit())
                    ++e;
            }
        }
        const QStringView digits = QStringView(src_).mid(pos_, e - pos_);
        bool ok = false;
        if (!real) {
            const qlonglong v = digits.toLongLong(&ok);
            if (ok)
                t.value = qint64(v);
        }
        // `ok` is still false for a real and for an integer too large for 64 bits, so both become
        // a double: 9223372036854775808 is kept as a floating-point value. 1e999 is rejected.
        if (!ok) {
            const double d = digits.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                fail(QStringLiteral("number out of range"), pos_);
            t.value = d;
        }
        return finish(Tok::Number, e - pos_);
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
        // A run of 'quoted' parts and #nn / #$hh characters makes one string.
        QString s;
        int e = pos_;
        while (e < n) {
            if (src_[e] == QLatin1Char('\'')) {
                ++e;
                for (;;) {
                    if (e >= n || src_[e] == QLatin1Char('\n'))
                        fail(QStringLiteral("string not closed"), pos_);
                    if (src_[e] == QLatin1Char('\'')) {
                        // A doubled quote stands for one quote and does not end the part: 'It''s'
                        // gives It's.
                        if (e + 1 < n && src_[e + 1] == QLatin1Char('\'')) {
                            s += QLatin1Char('\'');
                            e += 2;
                            continue;
                        }
                        ++e;
                        break;
                    }
                    s += src_[e++];
                }
            } else if (src_[e] == QLatin1Char('#')) {
                int k = e + 1;
                bool hex = k < n && src_[k] == QLatin1Char('$');
                if (hex)
                    ++k;
                const int start = k;
                while (k < n && (hex ? QStringLiteral("0123456789abcdefABCDEF").contains(src_[k]) : src_[k].isDigit()))
                    ++k;
                bool ok = false;
                const uint code = QStringView(src_).mid(start, k - start).toUInt(&ok, hex ? 16 : 10);
                // A '#' without digits fails the conversion; codes stop at 0xFFFF because one
                // QChar holds 16 bits. Both #65 and #$41 give "A".
                if (!ok || code > 0xFFFF)
                    fail(QStringLiteral("bad character literal"), e);
                s += QChar(char16_t(code));
                e = k;
            } else {
                // Anything else ends the string, even a blank: 'a'#13'b' is one token, 'a' 'b' are
                // two.
                break;
            }
        }
        t.text = s;
        return finish(Tok::String, e - pos_);
    }
    if (c == QLatin1Char('"')) {
        // There is no escape inside the double quotes; the name runs to the next quote and is
        // stored without them.
        const int close = int(src_.indexOf(QLatin1Char('"'), pos_ + 1));
        if (close < 0)
            fail(QStringLiteral("name in double quotes not closed"), pos_);
        t.text = src_.mid(pos_ + 1, close - pos_ - 1);
        return finish(Tok::DqString, close + 1 - pos_);
    }
    switch (c.unicode()) {
    case '+': return finish(Tok::Plus, 1);
    case '-': return finish(Tok::Minus, 1);
    case '*': return finish(Tok::Star, 1);
    case '/': return finish(Tok::Slash, 1);
    case '=': return finish(Tok::Eq, 1);
    case '(': return finish(Tok::LParen, 1);
    case ')': return finish(Tok::RParen, 1);
    case '[': return finish(Tok::LBracket, 1);
    case ']': return finish(Tok::RBracket, 1);
    case ',': return finish(Tok::Comma, 1);
    case ';': return finish(Tok::Semicolon, 1);
    case '^': return finish(Tok::Caret, 1);
    case '@': return finish(Tok::At, 1);
    case ':': return c1 == QLatin1Char('=') ? finish(Tok::Assign, 2) : finish(Tok::Colon, 1);
    case '.': return c1 == QLatin1Char('.') ? finish(Tok::DotDot, 2) : finish(Tok::Dot, 1);
    case '<':
        if (c1 == QLatin1Char('>'))
            return finish(Tok::Ne, 2);
        return c1 == QLatin1Char('=') ? finish(Tok::Le, 2) : finish(Tok::Lt, 1);
    case '>': return c1 == QLatin1Char('=') ? finish(Tok::Ge, 2) : finish(Tok::Gt, 1);
    default: break;
    }
    fail(QStringLiteral("unexpected character '%1'").arg(c), pos_);
}

QString Lexer::readReference(int offset, int, int)
{
    const int n = int(src_.size());
    // Scans characters, not tokens, because a name in the reference may hold blanks or signs that
    // next() would split or reject.
    int e = offset + 1;
    bool quoted = false;
    while (e < n) {
        const QChar ch = src_[e];
        if (ch == QLatin1Char('\n'))
            break;
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (ch == QLatin1Char('>') && !quoted) {
            // Scanning goes on right after the '>', so in "<Total>=5" the next token is Eq and not
            // Ge.
            pos_ = e + 1;
            return src_.mid(offset + 1, e - offset - 1);
        }
        ++e;
    }
    fail(QStringLiteral("reference '<' not closed by '>'"), offset);
}

} // namespace vgn::report
