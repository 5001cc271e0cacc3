// The rewrite reads the cross-reference chain (newest section first, so incremental updates
// win), copies each object in use token by token with its strings re-written as encrypted hex
// strings and its stream data encrypted in place (RC4 keeps the length, so /Length stays true).
#include "report/export/PdfEncryption.h"

#include "report/export/ExportError.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSet>

#include <cctype>
#include <map>
#include <optional>
#include <vector>

namespace vgn::report {

namespace {

// The 32-byte padding of algorithm 2, step a.
const QByteArray& padding()
{
    static const QByteArray bytes = QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
    return bytes;
}

// Appends the whole padding and then cuts at 32 bytes: a 5-byte password is followed by the
// padding's first 27 bytes, an empty one gives the padding itself, and of a longer one only the
// first 32 bytes count.
QByteArray padded(const QByteArray& password)
{
    return (password.left(32) + padding()).left(32);
}

// Works on a copy, because rc4Rounds needs the unchanged key again for the next pass.
QByteArray xorKey(const QByteArray& key, int value)
{
    QByteArray out = key;
    for (char& c : out)
        c = char(uchar(c) ^ uchar(value));
    return out;
}

// The revision 3 rounds: 19 more passes, each with the key XORed with the pass number.
QByteArray rc4Rounds(const QByteArray& key, QByteArray data)
{
    // Pass 0 uses the key as it is, which makes 20 passes in all. Their order is part of the
    // format: a reader undoes them from 19 down to 0.
    data = PdfEncryption::rc4(key, data);
    for (int i = 1; i <= 19; ++i)
        data = PdfEncryption::rc4(xorKey(key, i), data);
    return data;
}

// `at` is a byte offset in the input, not in the output. Because this never returns, functions
// with a result, such as Lexer::literal(), can end in a call to it.
[[noreturn]] void fail(const QString& what, qsizetype at)
{
    throw ExportError(QStringLiteral("The PDF could not be encrypted: %1 at byte %2").arg(what).arg(at));
}

// NUL counts as white space in PDF, so it separates tokens just as a blank does.
bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// These bytes end a name or word without any white space, so "/Type/Page" reads as two names.
bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// `start` and `end` are offsets in the input. Rewriter::appendTokens relies on them to copy the
// bytes between two tokens.
struct Token
{
    enum Kind { Delimiter, Name, Word, String };
    Kind kind;
    qsizetype start;
    qsizetype end;   // one past the token's last byte
    QByteArray text; // the bytes as written; for strings, the decoded value
};

// A PDF lexer over the whole file; comments are skipped with the white space around tokens.
class Lexer
{
public:
    Lexer(const QByteArray& data, qsizetype pos) : d_(data), p_(pos) {}
    qsizetype pos() const { return p_; }
    void setPos(qsizetype pos) { p_ = pos; }

    // A comment is skipped up to its line end, which the next turn of the loop then takes as white
    // space. At the end of the data it simply stops, and next() reports that as no token.
    void skipWhite()
    {
        while (p_ < d_.size()) {
            if (d_[p_] == '%') {
                while (p_ < d_.size() && d_[p_] != '\n' && d_[p_] != '\r')
                    ++p_;
            } else if (isWhite(d_[p_])) {
                ++p_;
            } else {
                return;
            }
        }
    }

    std::optional<Token> next()
    {
        skipWhite();
        if (p_ >= d_.size())
            return std::nullopt;
        const qsizetype start = p_;
        const char c = d_[p_];
        // A single "<" opens a hex string and "<<" a dictionary, so one byte of look-ahead
        // decides. A "<" that is the very last byte falls through to the stray check below.
        if (c == '(' || (c == '<' && p_ + 1 < d_.size() && d_[p_ + 1] != '<')) {
            QByteArray value = c == '(' ? literal() : hex();
            // The string is decoded before the token is built, because decoding moves p_ past the
            // closing mark, and that position is the token's end.
            return Token{Token::String, start, p_, std::move(value)};
        }
        if (c == '<' || c == '>') {
            if (p_ + 1 >= d_.size() || d_[p_ + 1] != c)
                fail(QStringLiteral("a stray '%1'").arg(QLatin1Char(c)), p_);
            p_ += 2;
            return Token{Token::Delimiter, start, p_, d_.mid(start, 2)};
        }
        if (c == '[' || c == ']' || c == '{' || c == '}') {
            ++p_;
            return Token{Token::Delimiter, start, p_, d_.mid(start, 1)};
        }
        if (c == ')')
            fail(QStringLiteral("an unbalanced ')'"), p_);
        // The slash is a delimiter itself, so it is stepped over first; otherwise the loop would
        // stop on it at once and the lexer would not advance.
        if (c == '/')
            ++p_;
        // Every delimiter has been dealt with above, so a word has at least one byte here and each
        // call of next() makes progress.
        while (p_ < d_.size() && !isWhite(d_[p_]) && !isDelimiter(d_[p_]))
            ++p_;
        return Token{c == '/' ? Token::Name : Token::Word, start, p_, d_.mid(start, p_ - start)};
    }

    // The next token, which must exist.
    Token expect(const char* what)
    {
        // Taken before next() skips white space, so the error names the place where the token was
        // looked for.
        const qsizetype at = p_;
        auto t = next();
        if (!t)
            fail(QStringLiteral("the file ends where %1 should be").arg(QLatin1String(what)), at);
        return *t;
    }

private:
    // Returns the value rather than its spelling, since encryption applies to the bytes a string
    // stands for. Balanced parentheses need no backslash: "(a(b)c)" yields a(b)c.
    QByteArray literal()
    {
        const qsizetype start = p_++;
        QByteArray out;
        int depth = 1;
        while (p_ < d_.size()) {
            char c = d_[p_++];
            if (c == '\\') {
                // A backslash as the last byte of the file leaves the loop and ends in the
                // "unterminated string" error.
                if (p_ >= d_.size())
                    break;
                c = d_[p_++];
                switch (c) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case '\r': // a line continuation: the escaped end of line is no byte
                    if (p_ < d_.size() && d_[p_] == '\n')
                        ++p_;
                    break;
                case '\n': break;
                default:
                    // An octal escape takes one to three digits: "\53" before a non-digit is 5 * 8
                    // + 3 = 43, while "\0053" is the byte 5 followed by the character "3". Bits
                    // above the eighth are dropped, so "\777" gives 255.
                    if (c >= '0' && c <= '7') {
                        int value = c - '0';
                        for (int i = 0; i < 2 && p_ < d_.size() && d_[p_] >= '0' && d_[p_] <= '7'; ++i)
                            value = value * 8 + (d_[p_++] - '0');
                        out += char(value & 0xFF);
                    } else {
                        out += c; // \( \) \\ and, by the rule, any other escaped byte itself
                    }
                }
            } else if (c == '(') {
                ++depth;
                out += c;
            } else if (c == ')') {
                // Only the parenthesis that brings the depth back to zero closes the string; inner
                // ones belong to the value.
                if (--depth == 0)
                    return out;
                out += c;
            } else if (c == '\r') { // an unescaped end of line reads as one line feed
                if (p_ < d_.size() && d_[p_] == '\n')
                    ++p_;
                out += '\n';
            } else {
                out += c;
            }
        }
        fail(QStringLiteral("an unterminated string"), start);
    }

    QByteArray hex()
    {
        const qsizetype start = p_++;
        QByteArray digits;
        while (p_ < d_.size() && d_[p_] != '>') {
            const char c = d_[p_++];
            if (isWhite(c))
                continue;
            if (!std::isxdigit(uchar(c)))
                fail(QStringLiteral("a bad hex string"), p_ - 1);
            digits += c;
        }
        if (p_ >= d_.size())
            fail(QStringLiteral("an unterminated hex string"), start);
        ++p_;
        // A missing last digit counts as 0, so <901FA> decodes to the bytes 90 1F A0.
        if (digits.size() % 2)
            digits += '0';
        return QByteArray::fromHex(digits);
    }

    const QByteArray& d_;
    qsizetype p_;
};

// Accepts plain digits only; "-1", "+5" and "1.5" are refused, so a number that passes here is
// never negative.
bool isInteger(const Token& t)
{
    if (t.kind != Token::Word || t.text.isEmpty())
        return false;
    for (char c : t.text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Digits alone are not enough: a number too large for 64 bits clears `ok` and fails as well. The
// result is therefore zero or more.
qint64 integer(const Token& t, const char* what)
{
    bool ok = false;
    const qint64 value = t.text.toLongLong(&ok);
    if (!isInteger(t) || !ok)
        fail(QStringLiteral("%1 is not a number").arg(QLatin1String(what)), t.start);
    return value;
}

// Where an object in use starts in the input, and the generation that goes into both its header
// and its key.
struct Entry
{
    qint64 offset;
    int generation;
};

// The default of -1 stands for "no reference", which refAt() returns and valid() tests.
struct Ref
{
    int number = -1;
    int generation = 0;
    bool valid() const { return number >= 0; }
};

// The tokens of one dictionary, from its "<<" to its matching ">>" (the lexer left after it).
std::vector<Token> dictionaryTokens(Lexer& lex)
{
    std::vector<Token> tokens;
    Token first = lex.expect("a dictionary");
    if (first.text != "<<")
        fail(QStringLiteral("a dictionary was expected"), first.start);
    tokens.push_back(first);
    int depth = 1;
    while (depth > 0) {
        Token t = lex.expect("the end of a dictionary");
        // The kind is compared along with the text, because a string whose decoded value is ">>"
        // must not close the dictionary.
        if (t.kind == Token::Delimiter && t.text == "<<")
            ++depth;
        else if (t.kind == Token::Delimiter && t.text == ">>")
            --depth;
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// The value of `key` directly in the dictionary `tokens` (not in one nested in it): the index of
// its first token, or -1.
qsizetype findKey(const std::vector<Token>& tokens, const char* key)
{
    // Depth 1 is the inside of the outer "<<". In "<< /A << /Root 1 0 R >> /Root 2 0 R >>" the
    // first /Root sits at depth 2 and is passed over, so the index of the "2" is returned. Arrays
    // raise the depth too, which hides names inside them.
    int depth = 0;
    // The last token is not examined, so a returned index always points at a token.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Delimiter && (t.text == "<<" || t.text == "["))
            ++depth;
        else if (t.kind == Token::Delimiter && (t.text == ">>" || t.text == "]"))
            --depth;
        else if (depth == 1 && t.kind == Token::Name && t.text.mid(1) == key)
            return qsizetype(i + 1);
    }
    return -1;
}

// A reference is three tokens, such as "12 0 R". Anything else gives an invalid Ref, as does the
// -1 that findKey() returns for a missing key, so the two calls can be nested without a check
// between them.
Ref refAt(const std::vector<Token>& tokens, qsizetype i)
{
    if (i < 0 || size_t(i + 2) >= tokens.size() || !isInteger(tokens[i]) || !isInteger(tokens[i + 1]) ||
        tokens[i + 2].text != "R")
        return {};
    return {int(integer(tokens[i], "an object number")), int(integer(tokens[i + 1], "a generation"))};
}

// Works in two steps: readCrossReferences() fills entries_, root_ and info_, and rewrite() then
// depends on them. The input is only referenced, so it must outlive this object.
class Rewriter
{
public:
    explicit Rewriter(const QByteArray& pdf) : pdf_(pdf) {}

    void readCrossReferences()
    {
        // An updated file holds one startxref for each update, and the last one leads to the
        // newest section. The 9 added below is the length of the keyword.
        const qsizetype sx = pdf_.lastIndexOf("startxref");
        if (sx < 0)
            fail(QStringLiteral("no startxref"), pdf_.size());
        Lexer lex(pdf_, sx + 9);
        qint64 offset = integer(lex.expect("the cross-reference offset"), "the cross-reference offset");
        // A /Prev that points back to a section already read would otherwise keep this loop
        // running for ever.
        QSet<qint64> seen;
        while (offset >= 0) {
            if (seen.contains(offset))
                fail(QStringLiteral("a cross-reference chain that loops"), offset);
            seen.insert(offset);
            offset = readSection(offset);
        }
        if (!root_.valid())
            fail(QStringLiteral("a trailer without /Root"), sx);
    }

    // Objects keep their numbers and generations, so the references between them stay right
    // without being touched. What changes is their offsets, which is why a new table is built.
    QByteArray rewrite(const QByteArray& fileKey, const QByteArray& encryptDictionary, const QByteArray& id)
    {
        QByteArray out;
        out.reserve(pdf_.size() + 4096);
        // Takes the one digit after "%PDF-1.": "7" stays, "3" is raised to "4", and any other kind
        // of header also ends up as "4".
        QByteArray version = pdf_.startsWith("%PDF-1.") ? pdf_.mid(7, 1) : QByteArray();
        if (version.isEmpty() || version < "4")
            version = "4"; // the first version with 128-bit RC4
        // The comment line with four bytes above 127 marks the file as binary for programs that
        // transfer or sniff it.
        out += "%PDF-1." + version + "\n%\xE2\xE3\xCF\xD3\n";

        // The table covers the numbers in use (a trailer's /Size may claim more than there are).
        int size = entries_.empty() ? 1 : entries_.rbegin()->first + 1;
        // The encryption dictionary gets the first number after the highest in use: with 12 as the
        // highest, size is 13, the dictionary becomes object 13 and size grows to 14.
        const int encryptNumber = size++;
        std::map<int, qint64> offsets;
        for (const auto& [number, entry] : entries_) {
            // Recorded before the object is appended, since the table must point at the first byte
            // of its "N G obj" header.
            offsets[number] = out.size();
            copyObject(out, number, entry, PdfEncryption::objectKey(fileKey, number, entry.generation));
        }
        offsets[encryptNumber] = out.size();
        // Written as it is, not through copyObject(): a reader needs these strings to work out the
        // key, so they must not be encrypted themselves.
        out += QByteArray::number(encryptNumber) + " 0 obj\n" + encryptDictionary + "\nendobj\n";

        // One section from object 0, the numbers not in use linked as the free list.
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(size) + '\n';
        std::vector<int> freeNumbers;
        for (int n = 1; n < size; ++n)
            if (!offsets.count(n))
                freeNumbers.push_back(n);
        // Each free entry names the next free number and the last one names 0. With 3 and 7 free,
        // object 0 points to 3, 3 to 7 and 7 back to 0. Every table entry must be exactly 20
        // bytes, hence the padding to 10 and 5 digits and the blank before the line feed.
        auto freeEntry = [&](size_t index, const char* generation) {
            const int nextFree = index < freeNumbers.size() ? freeNumbers[index] : 0;
            out += QByteArray::number(nextFree).rightJustified(10, '0') + ' ' + generation + " f \n";
        };
        freeEntry(0, "65535");
        size_t freeIndex = 0;
        for (int n = 1; n < size; ++n) {
            if (offsets.count(n)) {
                // The encryption dictionary is not in entries_, so at() would throw for its
                // number.
                const int generation = n == encryptNumber ? 0 : entries_.at(n).generation;
                out += QByteArray::number(offsets[n]).rightJustified(10, '0') + ' ' +
                       QByteArray::number(generation).rightJustified(5, '0') + " n \n";
            } else {
                // Index 0 was used by object 0, so the increment comes first: each free object
                // then names the one after itself.
                freeEntry(++freeIndex, "00001");
            }
        }
        // These must be the same bytes that went into the file key, or no reader could derive it.
        // Both halves of /ID are equal.
        const QByteArray idHex = '<' + id.toHex().toUpper() + '>';
        // The trailer is built anew and has no /Prev: the single table above already merges all
        // older sections, whose offsets would be wrong in the new file.
        out += "trailer\n<< /Size " + QByteArray::number(size) + " /Root " + refText(root_);
        if (info_.valid())
            out += " /Info " + refText(info_);
        out += " /Encrypt " + QByteArray::number(encryptNumber) + " 0 R /ID [" + idHex + idHex + "] >>\n";
        out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    static QByteArray refText(const Ref& r)
    {
        return QByteArray::number(r.number) + ' ' + QByteArray::number(r.generation) + " R";
    }

    // Reads the table at `offset` and its trailer; returns the /Prev offset or -1.
    qint64 readSection(qint64 offset)
    {
        if (offset < 0 || offset >= pdf_.size())
            fail(QStringLiteral("a cross-reference offset outside the file"), offset);
        Lexer lex(pdf_, offset);
        const Token head = lex.expect("xref");
        if (head.text != "xref")
            fail(QStringLiteral("no cross-reference table (cross-reference streams are not supported)"), offset);
        // A table may consist of several subsections, each with its first number and entry count;
        // the word "trailer" ends them.
        for (;;) {
            const Token t = lex.expect("trailer");
            if (t.text == "trailer")
                break;
            const qint64 first = integer(t, "a cross-reference section start");
            const qint64 count = integer(lex.expect("an entry count"), "an entry count");
            // The limit is compared by subtraction, so two huge values cannot overflow in a sum.
            // It also ensures that first + i fits an int.
            if (first > 8388607 || count > 8388607 - first)
                fail(QStringLiteral("a cross-reference section out of range"), t.start);
            for (qint64 i = 0; i < count; ++i) {
                const Token off = lex.expect("an entry");
                const Token gen = lex.expect("an entry");
                const Token kind = lex.expect("an entry");
                const int number = int(first + i);
                if (kind.text != "n" && kind.text != "f")
                    fail(QStringLiteral("a bad cross-reference entry"), kind.start);
                // A newer section (read first) hides what older ones say of the same number.
                if (seen_.contains(number))
                    continue;
                // Free entries are noted as well. An object that an update deleted thus stays out
                // of entries_, even though an older section still lists it as in use.
                seen_.insert(number);
                // Object 0 is left out because it is the head of the free list and never a real
                // object.
                if (kind.text == "n" && number > 0)
                    entries_[number] = {integer(off, "an object offset"), int(integer(gen, "a generation"))};
            }
        }
        const std::vector<Token> trailer = dictionaryTokens(lex);
        // Checked in each section of the chain, not just in the newest one.
        if (findKey(trailer, "Encrypt") >= 0)
            fail(QStringLiteral("a file that is already encrypted"), trailer.front().start);
        // Sections arrive newest first, so the first valid /Root wins and older trailers only fill
        // in what is still missing. /Info below follows the same rule.
        if (!root_.valid())
            root_ = refAt(trailer, findKey(trailer, "Root"));
        if (!info_.valid())
            info_ = refAt(trailer, findKey(trailer, "Info"));
        const qsizetype prev = findKey(trailer, "Prev");
        // The -1 for a missing /Prev ends the loop in readCrossReferences().
        return prev >= 0 ? integer(trailer[prev], "/Prev") : -1;
    }

    // Positions a lexer after "N G obj" of object `number`.
    Lexer openObject(int number, const Entry& entry) const
    {
        if (entry.offset < 0 || entry.offset >= pdf_.size())
            fail(QStringLiteral("object %1 lies outside the file").arg(number), entry.offset);
        Lexer lex(pdf_, entry.offset);
        const Token n = lex.expect("an object");
        const Token g = lex.expect("an object");
        const Token obj = lex.expect("an object");
        // Checking the number here catches a table whose offsets have shifted, before bytes of
        // some other object are copied under this number.
        if (!isInteger(n) || n.text.toInt() != number || !isInteger(g) || obj.text != "obj")
            fail(QStringLiteral("object %1 is not where the cross-reference table says").arg(number), entry.offset);
        return lex;
    }

    qint64 streamLength(const std::vector<Token>& tokens, qsizetype at) const
    {
        const qsizetype i = findKey(tokens, "Length");
        if (i < 0)
            fail(QStringLiteral("a stream without /Length"), at);
        // "/Length 812" followed by another key is no reference and is read as the number itself,
        // whereas "/Length 9 0 R" leads to object 9.
        const Ref ref = refAt(tokens, i);
        if (!ref.valid())
            return integer(tokens[i], "/Length");
        const auto it = entries_.find(ref.number);
        if (it == entries_.end())
            fail(QStringLiteral("a stream /Length that refers to no object"), tokens[i].start);
        // A second lexer reads the length object, so the position of the caller's lexer in the
        // stream object is not disturbed.
        Lexer lex = openObject(ref.number, it->second);
        return integer(lex.expect("a length"), "/Length");
    }

    // Tokens are collected before anything but the header is written, because a stream needs its
    // whole dictionary to find /Length. The key must belong to the same number and generation as
    // the header.
    void copyObject(QByteArray& out, int number, const Entry& entry, const QByteArray& key) const
    {
        Lexer lex = openObject(number, entry);
        out += QByteArray::number(number) + ' ' + QByteArray::number(entry.generation) + " obj\n";
        std::vector<Token> tokens;
        for (;;) {
            Token t = lex.expect("endobj");
            // The kind is tested too, so a string such as (endobj) does not end the object.
            if (t.kind == Token::Word && (t.text == "endobj" || t.text == "stream")) {
                if (t.text == "endobj") {
                    appendTokens(out, tokens, key);
                    out += "\nendobj\n";
                    return;
                }
                appendTokens(out, tokens, key);
                copyStream(out, lex, t, tokens, key);
                return;
            }
            // Meeting another "obj" means the lexer has run on into the next object.
            if (t.kind == Token::Word && t.text == "obj")
                fail(QStringLiteral("object %1 has no endobj").arg(number), t.start);
            tokens.push_back(std::move(t));
        }
    }

    void copyStream(QByteArray& out, Lexer& lex, const Token& keyword, const std::vector<Token>& tokens,
                    const QByteArray& key) const
    {
        if (tokens.empty() || tokens.front().text != "<<")
            fail(QStringLiteral("a stream without a dictionary"), keyword.start);
        // The data begins after the line end that follows the keyword, be it CR LF or LF. Counting
        // those bytes as data would shift the whole stream.
        qsizetype start = keyword.end;
        if (start < pdf_.size() && pdf_[start] == '\r')
            ++start;
        if (start < pdf_.size() && pdf_[start] == '\n')
            ++start;
        const qint64 length = streamLength(tokens, keyword.start);
        // Compared by subtraction, so that a huge /Length cannot overflow when added to `start`.
        if (length < 0 || length > pdf_.size() - start)
            fail(QStringLiteral("a stream longer than the file"), start);
        // Jumps over the data instead of lexing it: it is arbitrary binary and may even contain
        // the word "endstream". Reading resumes behind it to confirm that the length was right.
        lex.setPos(start + length);
        const Token end = lex.expect("endstream");
        if (end.text != "endstream")
            fail(QStringLiteral("a stream whose /Length does not reach endstream"), end.start);
        if (lex.expect("endobj").text != "endobj")
            fail(QStringLiteral("a stream object without endobj"), lex.pos());
        out += "\nstream\n" + PdfEncryption::rc4(key, pdf_.mid(start, length)) + "\nendstream\nendobj\n";
    }

    // The tokens as written, white space and comments between them kept, strings encrypted.
    void appendTokens(QByteArray& out, const std::vector<Token>& tokens, const QByteArray& key) const
    {
        // Gaps are copied only between tokens; what precedes the first or follows the last is
        // dropped, and copyObject() writes its own line ends there.
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            if (i > 0)
                out += pdf_.mid(tokens[i - 1].end, t.start - tokens[i - 1].end);
            // Hex spares the encrypted bytes any escaping, whichever form the string had before: n
            // bytes become 2n digits between the angle brackets.
            if (t.kind == Token::String)
                out += '<' + PdfEncryption::rc4(key, t.text).toHex().toUpper() + '>';
            else
                out += t.text;
        }
    }

    const QByteArray& pdf_;
    std::map<int, Entry> entries_;
    QSet<int> seen_;
    Ref root_;
    Ref info_;
};

} // namespace

PdfEncryption::PdfEncryption(const QByteArray& ownerPassword) : ownerPassword_(ownerPassword) {}

// RC4 XORs the data with a key stream, so the same call with the same key also decrypts. The state
// is local, and each call starts the stream afresh.
QByteArray PdfEncryption::rc4(const QByteArray& key, const QByteArray& data)
{
    // An empty key would make the key schedule below divide by zero.
    if (key.isEmpty())
        return data;
    uchar s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uchar(i);
    // The key schedule shuffles the numbers 0 to 255, repeating the key as often as needed to
    // cover all 256 steps.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + uchar(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    int i = 0;
    int j = 0;
    for (qsizetype k = 0; k < data.size(); ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[k] = char(uchar(data[k]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

QByteArray PdfEncryption::md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// 51 MD5 passes turn the owner password into the key that encrypts the padded user password. The
// result is 32 bytes, from which a reader given the owner password recovers the user password.
QByteArray PdfEncryption::ownerEntry(const QByteArray& ownerPassword, const QByteArray& userPassword)
{
    QByteArray hash = md5(padded(ownerPassword));
    for (int i = 0; i < 50; ++i)
        hash = md5(hash);
    return rc4Rounds(hash, padded(userPassword));
}

QByteArray PdfEncryption::fileKey(const QByteArray& userPassword, const QByteArray& ownerEntry, qint32 p,
                                  const QByteArray& firstId)
{
    // Unsigned, so the shifts below move plain bits: -3844 is 0xFFFFF0FC and contributes the bytes
    // FC F0 FF FF.
    const quint32 bits = quint32(p);
    QByteArray input = padded(userPassword) + ownerEntry;
    for (int i = 0; i < 4; ++i)
        input += char((bits >> (8 * i)) & 0xFF); // low-order byte first
    input += firstId;
    QByteArray key = md5(input);
    for (int i = 0; i < 50; ++i)
        key = md5(key);
    return key;
}

// A reader repeats this with the key it derived and compares the first 16 bytes to learn whether
// the password fits.
QByteArray PdfEncryption::userEntry(const QByteArray& fileKey, const QByteArray& firstId)
{
    return rc4Rounds(fileKey, md5(padding() + firstId)) + padding().left(16);
}

QByteArray PdfEncryption::objectKey(const QByteArray& fileKey, int number, int generation)
{
    // The three low bytes of the number and two of the generation follow the file key, low byte
    // first: object 300, generation 0, adds 2C 01 00 00 00.
    QByteArray input = fileKey;
    for (int i = 0; i < 3; ++i)
        input += char((number >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i)
        input += char((generation >> (8 * i)) & 0xFF);
    // With a 16-byte file key the sum is 21 and the cap of 16 applies; a 5-byte key would give 10.
    return md5(input).left(std::min<qsizetype>(fileKey.size() + 5, 16));
}

QByteArray PdfEncryption::encrypt(const QByteArray& pdf) const
{
    // The input is read and checked first, so an unsuitable file fails before any password or key
    // is made.
    Rewriter rewriter(pdf);
    rewriter.readCrossReferences();

    QByteArray owner = ownerPassword_;
    if (owner.isEmpty()) {
        // Nobody is to unlock this file's permissions: a random password, dropped with the call.
        quint32 words[8];
        QRandomGenerator::system()->fillRange(words);
        owner = QByteArray(reinterpret_cast<const char*>(words), sizeof words);
    }
    quint32 idWords[4];
    QRandomGenerator::system()->fillRange(idWords);
    const QByteArray id(reinterpret_cast<const char*>(idWords), sizeof idWords);

    const QByteArray user; // empty: every reader opens and prints the file
    // The order is fixed: /O goes into the file key, and the file key makes /U. All of them, and
    // the trailer written by rewrite(), must use the same `id`.
    const QByteArray o = ownerEntry(owner, user);
    const QByteArray key = fileKey(user, o, permissions, id);
    const QByteArray u = userEntry(key, id);
    owner.fill('\0');
    // /Length is in bits and matches the 16-byte key. /P must be the very number hashed into the
    // file key; with another value a reader would derive a different key.
    const QByteArray dictionary = "<< /Filter /Standard /V 2 /R 3 /Length 128 /O <" + o.toHex().toUpper() + "> /U <" +
                                  u.toHex().toUpper() + "> /P " + QByteArray::number(permissions) + " >>";
    return rewriter.rewrite(key, dictionary, id);
}

} // namespace vgn::report
