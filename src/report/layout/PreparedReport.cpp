// Prepared pages and their file: a QDataStream with a magic word and a version, so a file of
// another kind or a damaged one is refused with a reason instead of read half-way.
#include "report/layout/PreparedReport.h"

#include "report/model/Units.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace vgn::report {

namespace {

constexpr quint32 magic = 0x56475052; // "VGPR"
// Goes into each saved file. Raise it when write() gains fields, and have read() skip them for
// lower numbers, as it does below 2.
constexpr quint32 version = 2; // 1: files written before frame lines, shadows, gradients and formatted text

// Fields have no tags in the file, so read() must take them in exactly this order and with these
// widths. Enums and flag sets go out as qint32, which ties the file to the numeric order of the
// enumerators.
void write(QDataStream& s, const PreparedObject& o)
{
    s << qint32(o.kind) << o.name << qint32(o.band) << o.rect << o.fill << qint32(o.frameSides) << o.frameColor
      << o.frameWidth << o.text << o.lines << o.font.family << o.font.pixelSize << qint32(o.font.style)
      << o.font.color << qint32(o.hAlign) << qint32(o.vAlign) << o.gapX << o.gapY << o.lineHeight << o.image
      << o.center << o.keepAspectRatio << o.stretch << o.checked << o.checkStyle << o.checkColor << o.diagonal
      << o.shape;
    s << quint32(o.sideLines.size());
    for (const PreparedFrameLine& l : o.sideLines)
        s << l.color << l.width << qint32(l.style);
    s << o.dropShadow << o.shadowWidth << o.shadowColor << qint32(o.gradient) << o.gradientStart << o.gradientEnd
      << o.rotation << o.underlines << o.rightToLeft << o.paragraphGap << o.paragraphStarts << o.html << o.curve;
}

// Accepts 0 to count - 1: with a count of 5 for PreparedKind, Shape (4) passes and 5 throws. Past
// the end of the stream v is 0 and passes here; load() then notices the failure by the stream's
// status.
template <class E> E readEnum(QDataStream& s, int count)
{
    qint32 v = 0;
    s >> v;
    if (v < 0 || v >= count)
        throw std::runtime_error("prepared report file is damaged (bad enumeration value)");
    return E(v);
}

void read(QDataStream& s, PreparedObject& o, quint32 fileVersion)
{
    o.kind = readEnum<PreparedKind>(s, 5);
    s >> o.name;
    o.band = readEnum<BandKind>(s, int(BandKind::Other) + 1);
    qint32 sides = 0, style = 0;
    s >> o.rect >> o.fill >> sides >> o.frameColor >> o.frameWidth >> o.text >> o.lines >> o.font.family
        >> o.font.pixelSize >> style >> o.font.color;
    o.frameSides = sides;
    o.font.style = style;
    o.hAlign = readEnum<HAlign>(s, 4);
    o.vAlign = readEnum<VAlign>(s, 3);
    s >> o.gapX >> o.gapY >> o.lineHeight >> o.image >> o.center >> o.keepAspectRatio >> o.stretch >> o.checked
        >> o.checkStyle >> o.checkColor >> o.diagonal >> o.shape;
    // An object in a version 1 file ends here. Reading on would eat the bytes of the next object;
    // the remaining members keep their defaults.
    if (fileVersion < 2)
        return;
    quint32 sideCount = 0;
    s >> sideCount;
    // One line per side at most, checked before the loop so that a damaged count cannot drive it.
    // Zero is valid and means plain solid sides.
    if (sideCount > 4)
        throw std::runtime_error("prepared report file is damaged (bad frame line count)");
    for (quint32 i = 0; i < sideCount; ++i) {
        PreparedFrameLine l;
        s >> l.color >> l.width;
        l.style = readEnum<FrameStyle>(s, 6);
        o.sideLines << l;
    }
    s >> o.dropShadow >> o.shadowWidth >> o.shadowColor;
    o.gradient = readEnum<GradientStyle>(s, 7);
    s >> o.gradientStart >> o.gradientEnd >> o.rotation >> o.underlines >> o.rightToLeft >> o.paragraphGap
        >> o.paragraphStarts >> o.html >> o.curve;
}

} // namespace

QSizeF PreparedPage::sizePx() const
{
    return {units::mmToPx(paperMm.width()), units::mmToPx(paperMm.height())};
}

int PreparedReport::findText(const QString& text, int fromPage) const
{
    // Each string contains the empty one, so without this an empty search would hit the first page
    // that has a text object.
    if (text.isEmpty())
        return -1;
    // A negative start counts as page 0, and a start past the last page skips the loop and gives
    // -1.
    for (int p = qMax(0, fromPage); p < pageCount(); ++p)
        for (const PreparedObject& o : pages[size_t(p)].objects)
            if (o.kind == PreparedKind::Text && o.text.contains(text, Qt::CaseInsensitive))
                return p;
    return -1;
}

void PreparedReport::save(QIODevice& device) const
{
    QDataStream s(&device);
    // Fixes how Qt encodes strings, colours and images, whichever Qt runs the program. load() must
    // set the same value, before anything is read.
    s.setVersion(QDataStream::Qt_6_4);
    s << magic << version << title << quint32(pages.size());
    for (const PreparedPage& p : pages) {
        s << p.paperMm << quint32(p.objects.size());
        for (const PreparedObject& o : p.objects)
            write(s, o);
    }
    // One check at the end is enough, because QDataStream keeps its first error and ignores writes
    // after it.
    if (s.status() != QDataStream::Ok)
        throw std::runtime_error("cannot write the prepared report: " + device.errorString().toStdString());
}

PreparedReport PreparedReport::load(QIODevice& device)
{
    QDataStream s(&device);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 m = 0, v = 0, pageCount = 0;
    s >> m >> v;
    // A file too short for the magic word leaves m at 0 and is refused here too.
    if (m != magic)
        throw std::runtime_error("not a prepared report file");
    if (v < 1 || v > version)
        throw std::runtime_error("prepared report file of an unknown version " + std::to_string(v));
    PreparedReport r;
    s >> r.title >> pageCount;
    // Counts come from the file: grow as items really arrive, never reserve what a count claims.
    for (quint32 p = 0; p < pageCount && s.status() == QDataStream::Ok; ++p) {
        PreparedPage page;
        quint32 n = 0;
        s >> page.paperMm >> n;
        // Testing the status each time stops a truncated file soon after its data ends, even if n
        // claims millions of objects.
        for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
            PreparedObject o;
            read(s, o, v);
            page.objects.push_back(std::move(o));
        }
        r.pages.push_back(std::move(page));
    }
    if (s.status() != QDataStream::Ok)
        throw std::runtime_error("prepared report file is damaged or truncated");
    return r;
}

void PreparedReport::saveFile(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so when save()
    // throws, an existing file at this path stays as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()).toStdString());
    save(f);
    // Flushed first: QSaveFile's commit does not see a buffer that fails to reach the disk.
    if (!f.flush() || !f.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()).toStdString());
}

PreparedReport PreparedReport::loadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()).toStdString());
    return load(f);
}

} // namespace vgn::report
