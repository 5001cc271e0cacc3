// Folding is greedy: a token goes on the current line when it fits in kFoldWidth, else on a new
// continuation line that begins with the blank separating it from the one before. Only blanks
// the value already has (or that its syntax allows) become folds, so unfolding gives the value
// back unchanged.
#include "report/export/MailHeader.h"

namespace vgn::report {

namespace {

constexpr int kEncodedWordOverhead = 12; // "=?UTF-8?B?" and "?="

// Lines built from tokens, each token after a blank.
class FoldedLines
{
public:
    explicit FoldedLines(const QByteArray& name) : line_(name + ':') {}

    // Characters left on the current line for a token after its blank.
    int room() const { return MailHeader::kFoldWidth - int(line_.size()) - 1; }
    void append(const QByteArray& token)
    {
        if (!line_.isEmpty() && int(token.size()) > room())
            breakLine();
        line_ += ' ' + token;
    }
    // Puts the next token on a continuation line even when it would fit on this one.
    void breakLine()
    {
        done_ += line_ + "\r\n";
        line_.clear();
    }
    QByteArray finish() const { return done_ + line_ + "\r\n"; }

private:
    QByteArray done_;
    QByteArray line_;
};

bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Printable ASCII that can go as it is: single blanks between words, none at either end, no
// word longer than a continuation line takes, nothing a decoder would read as an encoded word.
bool goesAsItIs(const QString& text, int firstRoom)
{
    if (!isPrintableAscii(text) || text.contains(QLatin1String("=?")) || text.startsWith(QLatin1Char(' ')) ||
        text.endsWith(QLatin1Char(' ')) || text.contains(QLatin1String("  ")))
        return false;
    const QStringList words = text.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i)
        if (words[i].size() > (i == 0 ? firstRoom : MailHeader::kFoldWidth - 1))
            return false;
    return true;
}

// Base64 bytes an encoded word of `room` characters can carry.
int bytesForRoom(int room)
{
    const int base64 = (room - kEncodedWordOverhead) / 4 * 4;
    return base64 / 4 * 3;
}

// One character (a surrogate pair whole) starting at `i`.
QString characterAt(const QString& text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return text.mid(i, 2);
    return text.mid(i, 1);
}

} // namespace

QList<QByteArray> MailHeader::encodedWords(const QString& text, int firstRoom)
{
    QList<QByteArray> words;
    QByteArray bytes;
    int capacity = bytesForRoom(qMin(firstRoom, kEncodedWordLimit));
    const auto flush = [&] {
        words << "=?UTF-8?B?" + bytes.toBase64() + "?=";
        bytes.clear();
        capacity = bytesForRoom(kEncodedWordLimit);
    };
    for (qsizetype i = 0; i < text.size();) {
        const QString character = characterAt(text, i);
        const QByteArray utf8 = character.toUtf8();
        if (!bytes.isEmpty() && bytes.size() + utf8.size() > capacity)
            flush();
        bytes += utf8;
        i += character.size();
    }
    if (!bytes.isEmpty() || words.isEmpty())
        flush();
    return words;
}

QByteArray MailHeader::unstructured(const QByteArray& name, const QString& text)
{
    FoldedLines lines(name);
    const int firstRoom = lines.room();
    if (goesAsItIs(text, firstRoom)) {
        for (const QString& word : text.split(QLatin1Char(' ')))
            lines.append(word.toLatin1());
        return lines.finish();
    }
    // Too little room beside the name for a useful word: all words on continuation lines.
    constexpr int kSmallestWord = kEncodedWordOverhead + 8;
    const bool besideName = firstRoom >= kSmallestWord;
    if (!besideName)
        lines.breakLine();
    for (const QByteArray& word : encodedWords(text, besideName ? firstRoom : kEncodedWordLimit))
        lines.append(word);
    return lines.finish();
}

QByteArray MailHeader::addresses(const QByteArray& name, const QStringList& addresses)
{
    FoldedLines lines(name);
    for (qsizetype i = 0; i < addresses.size(); ++i)
        lines.append(addresses[i].toLatin1() + (i + 1 < addresses.size() ? "," : ""));
    return lines.finish();
}

QByteArray MailHeader::withParameter(const QByteArray& name, const QByteArray& value, const QByteArray& parameter,
                                     const QString& text)
{
    FoldedLines lines(name);
    lines.append(value + ';');
    const QByteArray quoted = parameter + "=\"" + text.toLatin1() + '"';
    if (isPrintableAscii(text) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\\')) &&
        quoted.size() <= kFoldWidth - 1) {
        lines.append(quoted);
        return lines.finish();
    }
    // RFC 2231 sections, each on a line of its own, each of whole characters.
    QList<QByteArray> sections;
    QByteArray section;
    const auto prefix = [&parameter](qsizetype n) {
        return parameter + '*' + QByteArray::number(n) + '*' + '=' + (n == 0 ? "UTF-8''" : "");
    };
    for (qsizetype i = 0; i < text.size();) {
        const QString character = characterAt(text, i);
        const QByteArray encoded = character.toUtf8().toPercentEncoding();
        // One blank before the section and a ";" after it besides the prefix.
        const qsizetype room = kFoldWidth - 2 - prefix(sections.size()).size();
        if (!section.isEmpty() && section.size() + encoded.size() > room) {
            sections << prefix(sections.size()) + section;
            section.clear();
        }
        section += encoded;
        i += character.size();
    }
    sections << prefix(sections.size()) + section;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (i > 0)
            lines.breakLine();
        lines.append(sections[i] + (i + 1 < sections.size() ? ";" : ""));
    }
    return lines.finish();
}

} // namespace vgn::report
