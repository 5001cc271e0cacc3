// Vertical placement keeps the order of things rather than exact distances: every distinct
// height at which a text line or a frame edge stands gets its own text line, no earlier than its
// position on the 6-lines-per-inch grid, so rows 4 mm apart never fall onto one line.
#include "report/export/DotMatrixExporter.h"

#include "report/export/CodePage.h"
#include "report/export/ExportError.h"
#include "report/model/Units.h"

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace vgn::report {

namespace {

constexpr double sameHeight = 1.5; // pixels at 96 dpi: edges closer than this share a line
// Far beyond any paper (a metre wide, 25 m long), near enough to keep a broken layout's text small.
constexpr int maxColumns = 400;
constexpr int maxLines = 4000;

struct Glyphs
{
    QChar horizontal, vertical, corner;
};

// A page as rows of characters; text wins over frames where they meet.
class CharPage
{
public:
    void put(int line, int column, QChar c, bool isText)
    {
        if (line < 0 || column < 0)
            return;
        if (line >= maxLines || column >= maxColumns)
            throw ExportError(QStringLiteral("An object stands at line %1, column %2 of the dot-matrix page; "
                                             "a page holds %3 lines of %4 characters")
                                  .arg(line + 1).arg(column + 1).arg(maxLines).arg(maxColumns));
        if (size_t(line) >= rows_.size())
            rows_.resize(size_t(line) + 1);
        auto& row = rows_[size_t(line)];
        if (row.size() <= column) {
            row.resize(column + 1, QLatin1Char(' '));
            kinds_[line].resize(column + 1, ' ');
        }
        QString& kinds = kinds_[line];
        if (kinds[column] == QLatin1Char('t') && !isText)
            return;
        row[column] = c;
        kinds[column] = isText ? QLatin1Char('t') : QLatin1Char('f');
    }
    bool isText(int line, int column) const
    {
        const auto it = kinds_.find(line);
        return it != kinds_.end() && column < it->second.size() && it->second[column] == QLatin1Char('t');
    }
    QString text() const
    {
        QStringList lines;
        for (const QString& r : rows_) {
            QString s = r;
            while (s.endsWith(QLatin1Char(' ')))
                s.chop(1);
            lines << s;
        }
        return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
    }

private:
    std::vector<QString> rows_;
    std::map<int, QString> kinds_;
};

// Maps heights on the page to text lines (see the file comment). A frame edge and a text line
// at about the same height get lines of their own, the frame's first, so a framed row reads as
// a rule and then its text.
class LineMap
{
public:
    struct Mark
    {
        double y;
        bool frame;
    };
    LineMap(std::vector<Mark> marks, double lineHeightPx)
    {
        std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
            if (std::abs(a.y - b.y) > sameHeight)
                return a.y < b.y;
            return a.frame > b.frame;
        });
        int line = -1;
        Mark last{-1e9, false};
        for (const Mark& m : marks) {
            if (m.y - last.y > sameHeight || m.frame != last.frame)
                line = std::max(line + 1, int(std::lround(m.y / lineHeightPx)));
            last = m;
            lines_.push_back({m, line});
        }
    }
    int lineOf(double y, bool frame) const
    {
        int best = 0;
        double distance = 1e18;
        for (const auto& [m, line] : lines_)
            if (m.frame == frame && std::abs(m.y - y) < distance) {
                distance = std::abs(m.y - y);
                best = line;
            }
        return best;
    }

private:
    std::vector<std::pair<Mark, int>> lines_;
};

bool isFramed(const PreparedObject& o)
{
    return o.frameSides != 0 && (o.kind == PreparedKind::Text || o.kind == PreparedKind::CheckBox);
}

// Horizontal and vertical lines and rectangles draw as frames; other shapes have no text form.
int framesOf(const PreparedObject& o)
{
    if (isFramed(o))
        return o.frameSides;
    if (o.kind == PreparedKind::Shape && o.shape == QLatin1String("skRectangle"))
        return FrameAll;
    if (o.kind == PreparedKind::Line && !o.diagonal)
        return o.rect.height() < 1 ? FrameTop : (o.rect.width() < 1 ? FrameLeft : 0);
    return 0;
}

// Memos and check boxes print their text; a bar code (a picture that carries its value) prints
// the value; other pictures have no text form.
bool hasText(const PreparedObject& o)
{
    return o.kind == PreparedKind::Text || o.kind == PreparedKind::CheckBox ||
           (o.kind == PreparedKind::Picture && !o.text.isEmpty());
}

// Data reaches the printer as printable characters only: a control code in a memo (ESC, BEL,
// a form feed) would be obeyed by the printer, so it prints as a blank; other characters with
// no glyph (format marks, lone surrogates, unassigned code points) are left out.
QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::category(c)) { // a surrogate without its other half is Other_Surrogate
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            out += QLatin1Char(' ');
            break;
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            break;
        default:
            out += QStringView(QChar::fromUcs4(c));
        }
    }
    return out;
}

// The text lines of a memo with the height each stands at.
std::vector<std::pair<double, QString>> textLines(const PreparedObject& o)
{
    std::vector<std::pair<double, QString>> out;
    QStringList lines = o.lines;
    if (o.kind == PreparedKind::CheckBox)
        lines = {o.checked ? QStringLiteral("X") : QString()};
    if ((lines.isEmpty() || o.kind == PreparedKind::Picture) && !o.text.isEmpty())
        lines = o.text.split(QLatin1Char('\n'));
    const double block = lines.size() * o.lineHeight;
    double y = o.rect.top() + o.gapY;
    if (o.vAlign == VAlign::Center)
        y = o.rect.top() + std::max(0.0, (o.rect.height() - block) / 2);
    else if (o.vAlign == VAlign::Bottom)
        y = o.rect.bottom() - o.gapY - block;
    for (const QString& l : lines) {
        out.emplace_back(y, printable(l));
        y += o.lineHeight;
    }
    return out;
}

QString pageText(const PreparedPage& page, const DotMatrixSettings& s, const Glyphs& g)
{
    const double charPx = units::mmToPx(s.charWidthMm);
    const double linePx = units::mmToPx(s.lineHeightMm);
    std::vector<LineMap::Mark> marks;
    for (const PreparedObject& o : page.objects) {
        if (hasText(o))
            for (const auto& [y, line] : textLines(o))
                marks.push_back({y, false});
        const int frames = framesOf(o);
        if (frames & (FrameTop | FrameLeft | FrameRight))
            marks.push_back({o.rect.top(), true});
        if (frames & (FrameBottom | FrameLeft | FrameRight))
            marks.push_back({o.rect.bottom(), true});
    }
    const LineMap map(marks, linePx);
    auto column = [&](double x) { return int(std::lround(x / charPx)); };

    struct Overflow
    {
        int line, column;
        QString text;
    };
    std::vector<Overflow> overflows;
    CharPage chars;
    for (const PreparedObject& o : page.objects) {
        const int c0 = column(o.rect.left());
        const int c1 = std::max(c0 + 1, column(o.rect.right()));
        const int frames = framesOf(o);
        if (frames) {
            const int top = map.lineOf(o.rect.top(), true);
            const int bottom = map.lineOf(o.rect.bottom(), true);
            for (int c = c0; c <= c1; ++c) {
                if (frames & FrameTop)
                    chars.put(top, c, g.horizontal, false);
                if (frames & FrameBottom)
                    chars.put(bottom, c, g.horizontal, false);
            }
            for (int l = top; l <= bottom; ++l) {
                if (frames & FrameLeft)
                    chars.put(l, c0, l == top || l == bottom ? g.corner : g.vertical, false);
                if (frames & FrameRight)
                    chars.put(l, c1, l == top || l == bottom ? g.corner : g.vertical, false);
            }
        }
        if (!hasText(o))
            continue;
        // Text stays inside its cells (c0 .. c1-1) and off a left frame; a right frame stands on
        // c1, the first cell of whatever follows.
        const int first = c0 + ((frames & FrameLeft) ? 1 : 0);
        const int last = c1 - 1;
        const int width = std::max(1, last - first + 1);
        for (const auto& [y, line] : textLines(o)) {
            const QString t = line.trimmed();
            int start = first;
            if (o.hAlign == HAlign::Right)
                start = first + std::max(0, width - int(t.size()));
            else if (o.hAlign == HAlign::Center)
                start = first + std::max(0, (width - int(t.size())) / 2);
            const int l = map.lineOf(y, false);
            const int own = std::min(int(t.size()), first + width - start);
            for (int i = 0; i < own; ++i)
                chars.put(l, start + i, t[i], true);
            if (own < t.size())
                overflows.push_back({l, start + own, t.mid(own)});
        }
    }
    // What did not fit runs on into the blank cells to its right, up to the next text.
    for (const Overflow& rest : overflows)
        for (int i = 0; i < rest.text.size() && !chars.isText(rest.line, rest.column + i); ++i)
            chars.put(rest.line, rest.column + i, rest.text[i], true);
    return chars.text();
}

} // namespace

void DotMatrixExporter::checkModel() const
{
    if (settings_.printerModel != 0)
        throw ExportError(QStringLiteral("Printer model %1 is not supported by the dot-matrix export; "
                                         "model 0 (generic text) is")
                              .arg(settings_.printerModel));
}

QString DotMatrixExporter::exportToText(const PreparedReport& report) const
{
    checkModel();
    const Glyphs glyphs = settings_.graphicFrames ? Glyphs{QChar(0x2500), QChar(0x2502), QChar(0x253C)}
                                                  : Glyphs{QLatin1Char('-'), QLatin1Char('|'), QLatin1Char('+')};
    QString out;
    for (int i = 0; i < report.pageCount(); ++i) {
        out += pageText(report.pages[size_t(i)], settings_, glyphs);
        out += QLatin1Char('\f');
        reportProgress(i + 1, report.pageCount());
    }
    return out;
}

QByteArray DotMatrixExporter::exportToBytes(const PreparedReport& report) const
{
    const QByteArray bytes = CodePage::encode(exportToText(report), settings_.codePage);
    // The line ends and form feeds are the export's own; any other control byte would be a code
    // page that spells printable text with control codes (UTF-16, say), which no text printer takes.
    for (const char b : bytes) {
        const auto u = uchar(b);
        if ((u < 0x20 && u != '\r' && u != '\n' && u != '\f') || u == 0x7F)
            throw ExportError(QStringLiteral("The code page %1 turns printable text into control codes (byte 0x%2); "
                                             "the dot-matrix export needs a code page that keeps ASCII as it is")
                                  .arg(settings_.codePage)
                                  .arg(u, 2, 16, QLatin1Char('0')));
    }
    return bytes;
}

void DotMatrixExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    const QByteArray bytes = exportToBytes(report);
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

int DotMatrixExporter::printToQueue(const PreparedReport& report, const QString& queue, const QString& title) const
{
    const QByteArray bytes = exportToBytes(report);
    QByteArray name = queue.toUtf8();
    if (name.isEmpty()) {
        const char* fallback = cupsGetDefault();
        if (!fallback)
            throw ExportError(QStringLiteral("No printer queue given and CUPS has no default queue"),
                              QString::fromUtf8(cupsLastErrorString()));
        name = fallback;
    }
    // The title may stand on a banner page the queue prints before the job.
    const QByteArray jobTitle = printable(title.isEmpty() ? report.title : title).toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), 0, nullptr);
    if (job == 0)
        throw ExportError(QStringLiteral("The printer queue %1 refused the job").arg(QString::fromUtf8(name)),
                          QString::fromUtf8(cupsLastErrorString()));
    auto fail = [&](const char* what) {
        const QString reason = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob(name.constData(), job);
        throw ExportError(QStringLiteral("The printer queue %1 %2").arg(QString::fromUtf8(name), QLatin1String(what)),
                          reason);
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE)
        fail("did not take the document");
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE)
        fail("stopped taking the document");
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        fail("did not finish the document");
    return job;
}

} // namespace vgn::report
