// The launch filter parser. The scan takes one entry at a time from the front of the
// remaining text, so a token that occurs twice is found twice and entries keep their case.
#include "module/core/SepararParametros.h"

#include "suite/core/Ugnnorma.h"

#include <memory>

namespace vgn::module {
namespace {

constexpr QChar kBlank = QLatin1Char(' ');
constexpr QChar kQuote = QLatin1Char('"');

// Removes leading and trailing characters with codes 0 to 32 (QString::trimmed would
// also remove Unicode spaces above 32, which are ordinary characters here).
QString trimControls(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 32)
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

LaunchParams splitLaunchText(const QString& text)
{
    if (text.size() > kMaxLaunchTextLength)
        throw LaunchParamsError(QStringLiteral("El texto de parámetros tiene %1 caracteres; el máximo es %2")
                                    .arg(text.size())
                                    .arg(kMaxLaunchTextLength)
                                    .toStdString());
    LaunchParams result;
    // The remaining text is text[pos, end): trimming it at the back only ever removes the
    // original's trailing controls, so `end` is fixed, and "the rest is one token" means
    // the scan has reached the last character above 32.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 32)
        --end;
    qsizetype pos = 0; // the first entry is taken from the untrimmed text
    const auto skipControls = [&] {
        while (pos < end && text.at(pos).unicode() <= 32)
            ++pos;
    };
    while (pos < end) {
        bool tokBlank = true; // the token so far holds only codes 0 to 32
        qsizetype i = pos;
        for (; i < end; ++i) {
            const QChar c = text.at(i);
            if (c == kBlank)
                break;
            if (c == kQuote && tokBlank)
                break;
            if (c.unicode() > 32)
                tokBlank = false;
            if (i == end - 1) {
                ++i; // the rest of the text is one token
                break;
            }
        }
        if (i < end && text.at(i) == kQuote && tokBlank) {
            const qsizetype open = i + 1;
            const qsizetype close = text.indexOf(kQuote, open);
            if (close < 0 || close >= end) {
                result.params.append(QString()); // no closing quote: the rest is split as usual
                pos = open;
            } else {
                result.params.append(trimControls(text.mid(open, close - open)));
                pos = close + 1;
            }
        } else {
            result.params.append(trimControls(text.mid(pos, i - pos)));
            pos = i;
        }
        skipControls();
    }

    // Backwards, so the clause that stood first wins; every AND entry leaves the list.
    for (qsizetype i = result.params.size() - 1; i >= 0; --i) {
        if (result.params.at(i).toUpper().startsWith(QLatin1String("AND"))) {
            result.clause = result.params.at(i);
            result.params.removeAt(i);
        }
    }
    return result;
}

void SepararParametros(QString& texto)
{
    LaunchParams parsed = splitLaunchText(texto);
    suite::gSlParams = std::make_unique<QStringList>(std::move(parsed.params));
    texto = parsed.clause;
}

} // namespace vgn::module
