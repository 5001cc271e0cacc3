// The [expression] parts of a memo text, found the way the interpreter's text expansion finds
// them (nested brackets and quoted text skipped, a trailing " #n..." display format cut off), with
// their offsets so an error inside one can be placed in the memo text.
#pragma once

#include <QString>
#include <vector>

namespace vgn::report {

struct MemoExpression
{
    QString text; // without brackets and display format
    int offset = 0; // of the expression's first character in the memo text
};

class MemoExpressions
{
public:
    // Every bracketed expression of the text; an unclosed '[' ends the list, as it prints as is.
    static std::vector<MemoExpression> find(const QString& text);
    // Line and column (1-based) of an offset in a text whose lines end in LF or CR LF.
    static void locate(const QString& text, int offset, int* line, int* column);
};

} // namespace vgn::report
