// Syntax colouring of PascalScript: reserved words, strings, numbers and the three comment
// forms (// to the end of the line, { } and (* *) across lines).
#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>

namespace vgn::report {

class ScriptHighlighter : public QSyntaxHighlighter
{
public:
    explicit ScriptHighlighter(QTextDocument* document);

    QTextCharFormat keywordFormat, stringFormat, numberFormat, commentFormat;

protected:
    void highlightBlock(const QString& text) override;

private:
    QRegularExpression keywords_;
};

} // namespace vgn::report
