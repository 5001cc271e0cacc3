// The reader keeps a stack of character states, one per group, and collects text runs with
// the state they were written in; a paragraph ends at \par and takes the alignment in force.
// Bytes above 127 are read in the document's ANSI code page when it is 1252 or 1251 (the
// ones layouts use), Latin-1 otherwise.
#include "report/layout/RtfReader.h"

#include "report/layout/HtmlText.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <vector>

namespace vgn::report {

namespace {

// A group starts with a copy of the enclosing group's state and loses it at its closing brace, so
// in {\b x} y the bold ends with the group. skipAfterU and hidden steer the reading; the other
// fields end up in the HTML.
struct CharState
{
    bool bold = false, italic = false, underline = false, strike = false;
    // -1 is no key that \fonttbl normally fills, so such a run gets no font-family.
    int font = -1;
    double points = 12;
    int color = 0;       // index into the colour table; 0 is the default (auto)
    int skipAfterU = 1;  // \ucN: fallback characters after a \uN
    bool hidden = false; // inside a destination whose text is not document text
};

// state is a copy taken when the run's first character arrives, so later control words can't
// change text already collected.
struct Run
{
    CharState state;
    QString text;
};

// An empty runs list is a blank line, which finish() still prints.
struct Paragraph
{
    QString align = QStringLiteral("left");
    std::vector<Run> runs;
};

// read() walks the bytes once: braces push and pop the stacks, control words go through
// controlWord() to apply(), and text goes through addChar(), which files it as a font name, a
// colour separator or document text. HTML is built only in finish(), when the font and colour
// tables are complete. One instance reads one document, since no member is reset.
class Reader
{
public:
    Reader(const QByteArray& rtf, const std::function<QString(const QString&)>& expand)
        : in_(rtf), expand_(expand)
    {
    }

    RtfDocument read()
    {
        // The base state belongs to no group and is never popped, so state() has an element even
        // with unbalanced braces.
        states_.push_back({});
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                states_.push_back(states_.back());
                // The destination is inherited, so groups nested in a skipped one, such as the
                // entries of \stylesheet, are dropped too.
                destination_.push_back(destination_.empty() ? QString() : destination_.back());
            } else if (c == '}') {
                ++pos_;
                closeGroup();
            } else if (c == '\\') {
                controlWord();
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks only wrap the RTF source; paragraphs come from \par or an
                // escaped line break.
                ++pos_;
            } else {
                ++pos_;
                addChar(decodeByte(c));
            }
        }
        // Text after the last \par has no end mark of its own and would be lost without this call.
        endParagraph(true);
        return finish();
    }

private:
    CharState& state() { return states_.back(); }
    QString destination() const { return destination_.empty() ? QString() : destination_.back(); }

    // Closes one group. It must look at the destination before popping it, because a font name not
    // ended by ';' is stored here under the last \f number.
    void closeGroup()
    {
        if (destination() == QLatin1String("fonttbl") && !fontName_.isEmpty()) {
            fonts_.insert(fontIndex_, fontName_.trimmed().remove(QLatin1Char(';')));
            fontName_.clear();
        }
        if (states_.size() > 1)
            states_.pop_back();
        if (!destination_.empty())
            destination_.pop_back();
    }

    // Decodes one byte to one character, which suits the single-byte code pages used here. A
    // decoder that Qt can't supply is invalid, and the byte value then serves as the Latin-1 code.
    QChar decodeByte(char c)
    {
        const uchar u = uchar(c);
        if (u < 128)
            return QChar(u);
        if (!decoder_.isValid())
            return QChar(u);
        const QString s = decoder_.decode(QByteArray(1, c));
        return s.isEmpty() ? QChar(u) : s[0];
    }

    void addChar(QChar ch)
    {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        const QString d = destination();
        if (d == QLatin1String("fonttbl")) {
            if (ch == QLatin1Char(';')) {
                fonts_.insert(fontIndex_, fontName_.trimmed());
                fontName_.clear();
            } else {
                fontName_ += ch;
            }
            return;
        }
        // Only ';' matters, as it ends an entry. In \colortbl;\red255\green0\blue0; the first ';'
        // stores an invalid colour at index 0 and the second stores red at index 1, which \cf1
        // then selects.
        if (d == QLatin1String("colortbl")) {
            if (ch == QLatin1Char(';')) {
                colors_.push_back(pendingColor_);
                pendingColor_ = QColor();
            }
            return;
        }
        if (!d.isEmpty() || state().hidden)
            return;
        if (current_.runs.empty() || !sameState(current_.runs.back().state, state()))
            current_.runs.push_back({state(), {}});
        current_.runs.back().text += ch;
    }

    // Leaves out hidden and skipAfterU: hidden text never reaches a run, and the fallback count
    // doesn't alter the look, so neither should split one.
    static bool sameState(const CharState& a, const CharState& b)
    {
        return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
               a.strike == b.strike && a.font == b.font && a.points == b.points && a.color == b.color;
    }

    // With last set, an empty remainder after a final \par adds nothing: "A\par B\par" gives two
    // paragraphs, not three. A document without any text still gives one empty paragraph.
    void endParagraph(bool last)
    {
        if (last && current_.runs.empty() && !paragraphs_.empty())
            return;
        paragraphs_.push_back(std::move(current_));
        current_ = Paragraph();
        // align_ sits outside the group stack, so alignment carries over to the next paragraph,
        // and past a closing brace, until \pard or another \q word.
        current_.align = align_;
    }

    // Expects pos_ on the backslash and leaves it after the whole control word or symbol,
    // including its parameter and delimiter.
    void controlWord()
    {
        ++pos_; // backslash
        if (pos_ >= in_.size())
            return;
        const char c = in_[pos_];
        if (!std::isalpha(uchar(c))) {
            ++pos_;
            switch (c) {
            case '\'': {
                // Near the end of the input mid() returns fewer bytes and pos_ may pass the size,
                // which ends the loop in read(). Digits that aren't hex add no character.
                const QByteArray hex = in_.mid(pos_, 2);
                pos_ += 2;
                bool ok = false;
                const int v = hex.toInt(&ok, 16);
                if (ok)
                    addChar(decodeByte(char(v)));
                return;
            }
            case '~':
                addChar(QChar(0x00A0));
                return;
            case '_':
                addChar(QChar(0x2011));
                return;
            case '-':
                return; // optional hyphen
            case '*':
                destination_.back() = QStringLiteral("*");
                return;
            case '\r':
            case '\n':
                endParagraph(false);
                return;
            default:
                addChar(QLatin1Char(c));
                return; // \\ \{ \}
            }
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && std::isalpha(uchar(in_[pos_])))
            ++pos_;
        const QByteArray word = in_.mid(start, pos_ - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = pos_;
        if (pos_ < in_.size() && (in_[pos_] == '-' || std::isdigit(uchar(in_[pos_])))) {
            ++pos_;
            while (pos_ < in_.size() && std::isdigit(uchar(in_[pos_])))
                ++pos_;
            // hasParam stays false for a lone '-' or a number too big for int, so words that need
            // a parameter then do nothing.
            param = in_.mid(numStart, pos_ - numStart).toInt(&hasParam);
        }
        // One space is the delimiter and is swallowed; a second one is text. "\b  x" therefore
        // yields " x".
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;
        apply(word, hasParam, param);
    }

    // The order of the tests matters: after \*, the first word not matched earlier names the
    // destination to skip. Text is dropped for any non-empty name, so a field's \fldinst vanishes,
    // while \fldrslt, which isn't listed, leaves its text in the document.
    void apply(const QByteArray& w, bool hasParam, int n)
    {
        CharState& s = state();
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParam || n != 0;
        if (w == "b")
            s.bold = on;
        else if (w == "i")
            s.italic = on;
        else if (w == "ul")
            s.underline = on;
        else if (w == "ulnone")
            s.underline = false;
        else if (w == "strike")
            s.strike = on;
        else if (w == "fs" && hasParam)
            s.points = n / 2.0;
        else if (w == "f" && hasParam) {
            // Inside the font table \f names the entry being defined; elsewhere it selects a font
            // for the text.
            if (destination() == QLatin1String("fonttbl"))
                fontIndex_ = n;
            else
                s.font = n;
        } else if (w == "cf" && hasParam)
            s.color = n;
        else if (w == "uc" && hasParam)
            s.skipAfterU = n;
        else if (w == "u" && hasParam) {
            addChar(QChar(char16_t(n < 0 ? n + 65536 : n)));
            // Set after addChar(), which would otherwise count the character itself as fallback
            // and drop it.
            skip_ = s.skipAfterU;
        } else if (w == "plain") {
            // \plain resets the look only; the fallback count and the hidden flag must outlive it.
            const CharState keep = s;
            s = CharState();
            s.skipAfterU = keep.skipAfterU;
            s.hidden = keep.hidden;
        } else if (w == "par")
            endParagraph(false);
        else if (w == "line")
            addChar(QChar(QChar::LineSeparator));
        else if (w == "tab")
            addChar(QLatin1Char('\t'));
        else if (w == "pard")
            align_ = QStringLiteral("left"), current_.align = align_;
        else if (w == "ql")
            align_ = QStringLiteral("left"), current_.align = align_;
        else if (w == "qr")
            align_ = QStringLiteral("right"), current_.align = align_;
        else if (w == "qc")
            align_ = QStringLiteral("center"), current_.align = align_;
        else if (w == "qj")
            align_ = QStringLiteral("justify"), current_.align = align_;
        else if (w == "v")
            s.hidden = on;
        else if (w == "ansicpg" && hasParam) {
            // Any other page number leaves the current decoder, at first windows-1252. The change
            // affects only bytes read afterwards.
            if (n == 1251)
                decoder_ = QStringDecoder("windows-1251");
            else if (n == 1252)
                decoder_ = QStringDecoder("windows-1252");
        } else if (w == "red" && hasParam)
            channel(0, n);
        else if (w == "green" && hasParam)
            channel(1, n);
        else if (w == "blue" && hasParam)
            channel(2, n);
        else if (w == "fonttbl" || w == "colortbl")
            destination_.back() = QString::fromLatin1(w);
        else if (w == "stylesheet" || w == "info" || w == "pict" || w == "object" || w == "header" ||
                 w == "footer" || w == "generator" || w == "listtable" || w == "listoverridetable" ||
                 w == "themedata" || w == "colorschememapping" || w == "latentstyles" || w == "datastore" ||
                 w == "xmlnstbl" || w == "rsidtbl" || w == "mmathPr" || w == "fldinst" || w == "bkmkstart" ||
                 w == "bkmkend" || w == "filetbl" || w == "revtbl")
            destination_.back() = QString::fromLatin1(w);
        else if (destination() == QLatin1String("*"))
            destination_.back() = QString::fromLatin1(w); // an optional destination this reader skips
        // Every other control word (page size, tables, spacing ...) changes nothing printed here.
    }

    // Starting from black makes channels that are not given zero. An entry with no channel at all
    // stays invalid, which finish() takes as no colour. Values are clamped, so 300 becomes 255.
    void channel(int which, int v)
    {
        if (!pendingColor_.isValid())
            pendingColor_ = QColor(0, 0, 0);
        if (which == 0)
            pendingColor_.setRed(qBound(0, v, 255));
        else if (which == 1)
            pendingColor_.setGreen(qBound(0, v, 255));
        else
            pendingColor_.setBlue(qBound(0, v, 255));
    }

    RtfDocument finish()
    {
        RtfDocument doc;
        QStringList plainParagraphs;
        for (const Paragraph& p : paragraphs_) {
            QString html =
                QStringLiteral("<p align=\"%1\" style=\"margin:0; white-space:pre-wrap\">").arg(p.align);
            QString plain;
            for (const Run& r : p.runs) {
                // Expansion sees one run at a time, so an expression whose formatting changes
                // midway is passed in pieces. The result is escaped afterwards and goes into both
                // outputs.
                const QString text = expand_ ? expand_(r.text) : r.text;
                plain += text;
                QString style;
                if (r.state.bold)
                    style += QLatin1String("font-weight:bold;");
                if (r.state.italic)
                    style += QLatin1String("font-style:italic;");
                // Both lines share one declaration, since a second text-decoration would replace
                // the first.
                if (r.state.underline || r.state.strike)
                    style += QStringLiteral("text-decoration:%1%2;")
                                 .arg(r.state.underline ? QLatin1String(" underline") : QLatin1String(""),
                                      r.state.strike ? QLatin1String(" line-through") : QLatin1String(""));
                if (fonts_.contains(r.state.font))
                    style += QStringLiteral("font-family:'%1';").arg(fonts_.value(r.state.font));
                // Points become pixels at 96 dpi: \fs24 is 12 points, written as 16.00px.
                style += QStringLiteral("font-size:%1px;").arg(r.state.points * 96.0 / 72.0, 0, 'f', 2);
                // Index 0, an index past the table and an entry without channels all leave the
                // default colour.
                if (r.state.color > 0 && r.state.color < int(colors_.size()) &&
                    colors_[size_t(r.state.color)].isValid())
                    style += QStringLiteral("color:%1;").arg(colors_[size_t(r.state.color)].name());
                QString escaped = text.toHtmlEscaped();
                // Must follow the escaping, or the tag itself would be printed as text.
                escaped.replace(QChar(QChar::LineSeparator), QLatin1String("<br/>"));
                html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, escaped);
            }
            // Gives an empty paragraph the height of a line; the plain text stays empty.
            if (p.runs.empty())
                html += QLatin1String("&nbsp;");
            html += QLatin1String("</p>");
            doc.html += html;
            plain.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
            plainParagraphs << plain;
        }
        doc.plain = plainParagraphs.join(QLatin1Char('\n'));
        return doc;
    }

    QByteArray in_;
    std::function<QString(const QString&)> expand_;
    qsizetype pos_ = 0;
    std::vector<CharState> states_;
    // One entry per open group, so one fewer than states_; an empty string means document text.
    std::vector<QString> destination_;
    std::vector<Paragraph> paragraphs_;
    Paragraph current_;
    QString align_ = QStringLiteral("left");
    QHash<int, QString> fonts_;
    int fontIndex_ = 0;
    QString fontName_;
    std::vector<QColor> colors_;
    QColor pendingColor_;
    int skip_ = 0;
    QStringDecoder decoder_{"windows-1252"};
};

} // namespace

// Builds a new Reader for each call, so no fonts, colours or code page carry over between
// documents.
RtfDocument RtfReader::read(const QByteArray& rtf, const std::function<QString(const QString&)>& expand)
{
    return Reader(rtf, expand).read();
}

} // namespace vgn::report
