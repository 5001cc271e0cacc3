// One Pass builds every page of the report once; a layout with TOTALPAGES# runs a counting pass
// first. Bands are tied to their data band by design order (a header right above, a footer
// below, details below their master), as the designer places them.
#include "report/layout/ReportPreparer.h"

#include "report/layout/BandLayout.h"
#include "report/layout/PreparationError.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <map>

namespace vgn::report {

namespace {

// An error that already says where it happened; outer bands pass it on unchanged.
class LocatedError : public PreparationError
{
public:
    using PreparationError::PreparationError;
};

int dataLevel(BandKind k)
{
    switch (k) {
    case BandKind::MasterData: return 1;
    case BandKind::DetailData: return 2;
    case BandKind::SubdetailData: return 3;
    default: return 0;
    }
}

} // namespace

class ReportPreparer::Pass
{
public:
    Pass(ReportPreparer& owner, Interpreter& in, int totalPages, bool finalPass)
        : owner_(owner), in_(in), totalPages_(totalPages), finalPass_(finalPass)
    {
    }

    PreparedReport run()
    {
        in_.systemValues().totalPages = totalPages_;
        for (ReportPage* page : owner_.report_.pages())
            runPage(*page);
        return std::move(out_);
    }
    bool finalPass() const { return finalPass_; }
    int pageNumber() const { return int(out_.pages.size()); }

private:
    struct DesignPage
    {
        ReportPage* page = nullptr;
        std::vector<Band*> bands; // in design order (Top)
        Band* title = nullptr;
        Band* summary = nullptr;
        Band* pageHeader = nullptr;
        Band* pageFooter = nullptr;
        Band* columnHeader = nullptr;
        Band* columnFooter = nullptr;
        std::map<Band*, Band*> headers; // data band -> its header
        std::map<Band*, Band*> footers; // data band -> its footer
    };

    void runPage(ReportPage& page)
    {
        DesignPage d;
        d.page = &page;
        for (const auto& c : page.children())
            if (auto* b = dynamic_cast<Band*>(c.get()))
                d.bands.push_back(b);
        std::stable_sort(d.bands.begin(), d.bands.end(), [](Band* a, Band* b) { return a->top() < b->top(); });
        for (Band* b : d.bands) {
            Band** slot = nullptr;
            switch (b->kind()) {
            case BandKind::ReportTitle: slot = &d.title; break;
            case BandKind::ReportSummary: slot = &d.summary; break;
            case BandKind::PageHeader: slot = &d.pageHeader; break;
            case BandKind::PageFooter: slot = &d.pageFooter; break;
            case BandKind::ColumnHeader: slot = &d.columnHeader; break;
            case BandKind::ColumnFooter: slot = &d.columnFooter; break;
            default: break;
            }
            if (slot && !*slot)
                *slot = b;
        }
        pairHeadersAndFooters(d);
        design_ = &d;
        x0_ = units::mmToPx(page.leftMargin());
        y0_ = units::mmToPx(page.topMargin());
        bottom_ = units::mmToPx(page.paperHeight() - page.bottomMargin());
        paper_ = QSizeF(page.paperWidth(), page.paperHeight());
        footerTop_ = bottom_ - (d.pageFooter ? d.pageFooter->height() : 0) -
                     (d.columnFooter ? d.columnFooter->height() : 0);
        reprint_.clear();

        startPage();
        if (d.title)
            place(*d.title);
        for (Band* b : d.bands)
            if (b->kind() == BandKind::MasterData)
                runDataBand(*b);
        if (d.summary)
            place(*d.summary);
        endPage();
        design_ = nullptr;
    }

    ReportDataSet* dataSetOf(Band& b)
    {
        const QString user = b.dataSetName();
        const QString component = b.dataSet();
        if (user.isEmpty() && component.isEmpty())
            return nullptr;
        ReportDataSet* ds = nullptr;
        for (const QString& n : {user, component})
            if (!ds && !n.isEmpty())
                ds = owner_.report_.dataSets().find(n);
        for (const QString& n : {user, component})
            if (!ds && !n.isEmpty())
                ds = owner_.findDataSet(n);
        if (!ds)
            throw LocatedError(QStringLiteral("The band %1 reads the dataset \"%2\", which the report does not offer")
                                   .arg(b.name(), user.isEmpty() ? component : user));
        return ds;
    }

    // Headers go to the next data band below them; footers close the innermost data band
    // still open above them, pairing like brackets (master, detail, detail footer, master footer).
    void pairHeadersAndFooters(DesignPage& d)
    {
        Band* pendingHeader = nullptr;
        std::vector<Band*> open;
        for (Band* b : d.bands) {
            const int level = dataLevel(b->kind());
            if (level > 0) {
                while (!open.empty() && dataLevel(open.back()->kind()) >= level)
                    open.pop_back();
                open.push_back(b);
                if (pendingHeader)
                    d.headers[b] = pendingHeader;
                pendingHeader = nullptr;
            } else if (b->kind() == BandKind::Header) {
                pendingHeader = b;
            } else if (b->kind() == BandKind::Footer && !open.empty()) {
                d.footers[open.back()] = b;
                open.pop_back();
            }
        }
    }

    static Band* lookup(const std::map<Band*, Band*>& m, Band* key)
    {
        const auto it = m.find(key);
        return it == m.end() ? nullptr : it->second;
    }

    std::vector<Band*> detailsOf(Band& db)
    {
        std::vector<Band*> result;
        const auto& bands = design_->bands;
        const int level = dataLevel(db.kind());
        auto it = std::find(bands.begin(), bands.end(), &db);
        for (++it; it != bands.end(); ++it) {
            const int l = dataLevel((*it)->kind());
            if (l > 0 && l <= level)
                break;
            if (l == level + 1)
                result.push_back(*it);
        }
        return result;
    }

    void runDataBand(Band& db)
    {
        ReportDataSet* ds = dataSetOf(db);
        Band* header = lookup(design_->headers, &db);
        Band* footer = lookup(design_->footers, &db);
        const std::vector<Band*> details = detailsOf(db);
        const QString dsName = ds ? ds->userName() : QString();
        int line = 0;
        auto located = [&](const QString& what) {
            return LocatedError(ds ? QStringLiteral("Report preparation stopped at band %1, row %2 of \"%3\": %4")
                                         .arg(db.name()).arg(line).arg(dsName, what)
                                   : QStringLiteral("Report preparation stopped at band %1, row %2: %3")
                                         .arg(db.name()).arg(line).arg(what));
        };
        try {
            if (ds)
                ds->first();
            const int fixedRows = ds ? -1 : db.rowCount();
            bool headerDone = false;
            for (;;) {
                if (ds ? ds->eof() : line >= fixedRows)
                    break;
                ++line;
                if (header && !headerDone) {
                    place(*header);
                    headerDone = true;
                    if (header->reprintOnNewPage())
                        reprint_.push_back(header);
                }
                in_.systemValues().line = line;
                place(db);
                for (Band* detail : details)
                    runDataBand(*detail);
                ++rows_;
                progress();
                if (ds)
                    ds->next();
            }
            if (header && !reprint_.empty() && reprint_.back() == header)
                reprint_.pop_back();
            if (footer && line > 0)
                place(*footer);
        } catch (const LocatedError&) {
            throw;
        } catch (const PreparationCancelled&) {
            throw;
        } catch (const std::exception& e) {
            throw located(QString::fromUtf8(e.what()));
        }
    }

    void progress()
    {
        if (owner_.onProgress && !owner_.onProgress(PreparationProgress{pageNumber(), rows_, finalPass_}))
            throw PreparationCancelled();
    }

    // Prints a band at the cursor, on a new page when it does not fit above the footers.
    void place(Band& b, bool breakable = true)
    {
        in_.fireEvent(b, QStringLiteral("OnBeforePrint"));
        if (!b.isVisible())
            return;
        BandInstance inst = BandLayout::layout(b, in_);
        if (breakable && pageHasBody_ && cursor_ + inst.height > footerTop_ + 0.01) {
            newPage();
        }
        emitBand(b, inst, cursor_);
        cursor_ += inst.height;
        if (breakable)
            pageHasBody_ = true;
        in_.fireEvent(b, QStringLiteral("OnAfterPrint"));
        if (!b.childBand().isEmpty())
            if (auto* child = dynamic_cast<Band*>(design_->page->findObject(b.childBand())); child && child != &b)
                place(*child, breakable);
    }

    void emitBand(const Band& b, BandInstance& inst, double y)
    {
        PreparedPage& page = out_.pages.back();
        const double x = x0_ + b.left();
        for (PreparedObject& o : inst.objects) {
            o.rect.translate(x, y);
            page.objects.push_back(std::move(o));
        }
    }

    void startPage()
    {
        PreparedPage page;
        page.paperMm = paper_;
        out_.pages.push_back(std::move(page));
        in_.systemValues().page = pageNumber();
        cursor_ = y0_;
        pageHasBody_ = false;
        if (Band* h = design_->pageHeader) {
            const bool onFirst = h->properties().boolean(u"PrintOnFirstPage", true);
            if (pageNumber() > 1 || onFirst)
                place(*h, false);
        }
        if (design_->columnHeader)
            place(*design_->columnHeader, false);
        // Reprinted headers count as body: a row that does not fit after them goes on, not back.
        for (Band* h : std::vector<Band*>(reprint_))
            place(*h, false);
    }

    void endPage()
    {
        if (design_->columnFooter) {
            cursor_ = footerTop_;
            place(*design_->columnFooter, false);
        }
        if (Band* f = design_->pageFooter) {
            cursor_ = bottom_ - f->height();
            place(*f, false);
        }
        progress();
    }

    void newPage()
    {
        endPage();
        startPage();
    }

    ReportPreparer& owner_;
    Interpreter& in_;
    int totalPages_;
    bool finalPass_;
    PreparedReport out_;
    DesignPage* design_ = nullptr;
    std::vector<Band*> reprint_;
    QSizeF paper_;
    double x0_ = 0, y0_ = 0, bottom_ = 0, footerTop_ = 0, cursor_ = 0;
    bool pageHasBody_ = false;
    int rows_ = 0;
};

ReportPreparer::ReportPreparer(Report& report) : report_(report) {}

ReportPreparer::~ReportPreparer() = default;

bool ReportPreparer::needsTwoPasses() const
{
    if (report_.properties().boolean(u"EngineOptions.DoublePass", false))
        return true;
    for (ReportPage* page : report_.pages())
        for (ReportComponent* c : page->allObjects())
            if (auto* m = dynamic_cast<MemoView*>(c); m && m->text().contains(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive))
                return true;
    return false;
}

PreparedReport ReportPreparer::prepare()
{
    Interpreter in(report_);
    in.setHost(this);
    in.formatSettings() = format_;
    in.systemValues().started = start_.isValid() ? start_ : QDateTime::currentDateTime();
    in.compile();
    in.runMain();

    int totalPages = 0;
    if (needsTwoPasses()) {
        Pass counting(*this, in, 0, false);
        const QScopedValueRollback current(pass_, &counting);
        totalPages = counting.run().pageCount();
    }
    Pass final(*this, in, totalPages, true);
    const QScopedValueRollback current(pass_, &final);
    PreparedReport r = final.run();
    r.title = report_.properties().value(u"ReportOptions.Name");
    return r;
}

bool ReportPreparer::engineValue(const QString& name, QVariant& out)
{
    const QString key = name.toUpper();
    if (key == QLatin1String("FINALPASS")) {
        out = pass_ ? pass_->finalPass() : true;
        return true;
    }
    return false;
}

ReportDataSet* ReportPreparer::findDataSet(const QString& userName)
{
    for (ReportDataSet* ds : extraDataSets_)
        if (ds->isEnabled() && (ds->userName().compare(userName, Qt::CaseInsensitive) == 0 ||
                                ds->name().compare(userName, Qt::CaseInsensitive) == 0))
            return ds;
    return nullptr;
}

} // namespace vgn::report
