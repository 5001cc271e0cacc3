// The launch filter parser of the module boundary: splits the host's filter text into
// the parameter list gSlParams and leaves in the text only the extra clause, the first
// parameter that begins with "AND". Headless, so the command-line tool shares it.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vgn::module {

// Launch texts are scanned with 16-bit positions by the hosts that write them.
inline constexpr int kMaxLaunchTextLength = 32767;

struct LaunchParamsError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct LaunchParams
{
    QStringList params; // trimmed entries in the order found (may be empty, duplicates kept)
    QString clause;     // the first entry beginning with AND (any case), or empty
};

// Splits `text` without touching any global. Blanks (code 32 only) separate tokens, a
// double quote at the start of a token groups blanks up to the next double quote, a
// double quote inside a token is an ordinary character. Throws LaunchParamsError for a
// text longer than kMaxLaunchTextLength.
LaunchParams splitLaunchText(const QString& text);

// The module's operation: replaces gSlParams with a new list (the previous one is
// released) and rewrites `texto` to the clause. On error nothing is changed.
void SepararParametros(QString& texto);

} // namespace vgn::module
