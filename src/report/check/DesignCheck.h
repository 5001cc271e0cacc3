// The design-time check of a layout: every reference to a dataset, field, variable or function
// the report does not have, every expression and script error, event bindings to procedures
// the script lacks, and objects that fall outside their band or past the printable width.
// It reads the report only; nothing is prepared or run.
#pragma once

#include "report/check/DesignProblem.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vgn::report {

class Report;

class DesignCheck
{
public:
    // The fields of a dataset by user name, when the caller knows them (an embedded query run
    // against a database, a CSV file); nullopt when it does not, and fields of that dataset are
    // then not judged. The report's bound datasets answer first.
    using FieldSource = std::function<std::optional<QStringList>(const QString& dataSetUserName)>;
    void setFieldSource(FieldSource source) { fieldSource_ = std::move(source); }

    // Report variables the application answers while a report runs although the layout does
    // not list them (compared case-insensitively).
    void setApplicationVariables(const QStringList& names) { applicationVariables_ = names; }

    // Problems in layout order: the script first, then the pages' objects, then the datasets.
    std::vector<DesignProblem> run(const Report& report) const;
    // The problems of a memo text being edited, as if it stood in a memo of this report;
    // positions are line and column in the text.
    std::vector<DesignProblem> checkMemoText(const Report& report, const QString& text) const;

private:
    FieldSource fieldSource_;
    QStringList applicationVariables_;
};

} // namespace vgn::report
