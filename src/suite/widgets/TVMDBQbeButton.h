// The query-by-example button: a tool button over the headless core TVMDBQbe. Its
// click opens the criteria dialog on the dataset's offered fields and reopens the
// dataset with the accepted criteria; errors go to the dialog door.
#pragma once

#include "suite/core/TVMDBQbe.h"

#include <QToolButton>
#include <functional>

namespace vgn::suite {

class TVMDBQbeDialog;

class TVMDBQbeButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TVMDBQbeButton(QWidget* parent = nullptr, const QString& name = QString());

    TVMDBQbe& core() { return *core_; }
    const TVMDBQbe& core() const { return *core_; }
    // The calls the screens make, forwarded to the core.
    void SetDataset(data::SClientDataSet* dataset) { core_->SetDataset(dataset); }
    void Kquery(const QString& clause) { core_->Kquery(clause); }

    // Shows the dialog modally and returns its result; tests replace it to fill and accept
    // the dialog without an event loop.
    std::function<int(TVMDBQbeDialog& dialog)> execDialog;
    // The criteria of the last accepted dialog (kept for the next opening).
    QList<QbeCriterion> lastCriteria() const { return last_; }

    // The button's click: runs the core's click (dialog, criteria, reopen).
    bool clickButton();

private:
    bool runDialog(QList<QbeCriterion>& criteria);

    TVMDBQbe* core_;
    QList<QbeCriterion> last_;
};

} // namespace vgn::suite
