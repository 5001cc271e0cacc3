// One Pass builds every page of the report once; a layout with TOTALPAGES# runs a counting pass
// first. Bands are tied to their data band by design order (group headers and a header right
// above, footers and group footers below, details below their master), as the designer places
// them. A data band with groups, or with totals shown in a header, is read once ahead: its
// rows' group values and header totals are known before the first row prints, so a group
// footer prints while its last row is still current.
#include "report/layout/ReportPreparer.h"

#include "report/layout/Aggregates.h"
#include "report/layout/BandLayout.h"
#include "report/layout/PreparationError.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/model/View.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <algorithm>
#include <utility>
#include <map>
#include <memory>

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

// One aggregate of one band: the rows of `dataBand` added up until `container` prints it.
struct Aggregate
{
    AggregateCall call;
    Band* dataBand = nullptr;
    Band* container = nullptr;
    int flags = 0;
    bool fromReadAhead = false; // shown in a header: the total of rows still to come
    Accumulator total;
    QVariant readAheadValue;
};

struct GroupRun
{
    Band* header = nullptr;
    Band* footer = nullptr;
};

} // namespace

class ReportPreparer::Pass : public EngineControl
{
public:
    Pass(ReportPreparer& owner, Interpreter& in, int totalPages, bool finalPass)
        : owner_(owner), in_(in), totalPages_(totalPages), finalPass_(finalPass)
    {
    }

    PreparedReport run()
    {
        in_.systemValues().totalPages = totalPages_;
        // Pages that subreports show print inside them, not on their own.
        std::vector<ReportPage*> pages;
        for (ReportPage* p : owner_.report_.pages())
            if (!isSubreportPage(*p))
                pages.push_back(p);
        for (size_t i = 0; i < pages.size(); ++i) {
            lastDesignPage_ = i + 1 == pages.size();
            runPage(*pages[i]);
        }
        handOn(0);
        return std::move(out_);
    }
    int pageNumber() const { return handedOn_ + int(out_.pages.size()); }
    // Finished pages go to `sink` as they are done rather than stay in the result.
    void setSink(PageSink* sink) { sink_ = sink; }

    bool aggregate(const QString& function, const QStringList& args, QVariant& out)
    {
        const QString key = AggregateCall::keyOf(function, args);
        Aggregate* found = nullptr;
        for (Band* b = current_; b && !found; b = parentOfChild(b))
            for (Aggregate& a : aggregates_)
                if (a.container == b && a.call.key() == key) {
                    found = &a;
                    break;
                }
        if (!found)
            for (Aggregate& a : aggregates_)
                if (a.call.key() == key) {
                    found = &a;
                    break;
                }
        if (!found) {
            if (function == QLatin1String("MIN") || function == QLatin1String("MAX"))
                return false; // MIN and MAX of two values
            throw PreparationError(QStringLiteral("%1(%2) has no data band on this page to add up").arg(function, args.join(QLatin1Char(','))));
        }
        out = found->fromReadAhead ? found->readAheadValue : found->total.value(found->call.function);
        return true;
    }

    // EngineControl
    void showBand(ReportComponent& c) override
    {
        auto* b = dynamic_cast<Band*>(&c);
        if (!b)
            throw PreparationError(QStringLiteral("Engine.ShowBand needs a band, and %1 is not one").arg(c.name()));
        place(*b);
    }
    double curY() const override { return cursor_ - y0_; }
    void setCurY(double y) override { cursor_ = y0_ + y; }
    double freeSpace() const override { return std::max(0.0, footerTop_ - cursor_); }
    void newPage() override { breakPage(); }
    int pageNo() const override { return pageNo_; }
    int totalPages() const override { return totalPages_; }
    bool finalPass() const override { return finalPass_; }
    double pageHeight() const override { return bottom_ - y0_; }
    double pageWidth() const override { return width_; }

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
        std::vector<Band*> overlays;
        std::map<Band*, Band*> headers;                 // data band -> its header
        std::map<Band*, Band*> footers;                 // data band -> its footer
        std::map<Band*, std::vector<GroupRun>> groups;  // data band -> its groups, outermost first
        std::map<Band*, Band*> childOf;                 // child band -> the band it follows
        bool hasPageObjects = false;
    };

    bool isSubreportPage(const ReportPage& page) const
    {
        for (ReportPage* p : owner_.report_.pages())
            for (ReportComponent* c : p->allObjects())
                if (c->className() == QLatin1String("TfrxSubreport")
                    && c->property(u"Page").compare(page.name(), Qt::CaseInsensitive) == 0)
                    return true;
        return false;
    }

    void runPage(ReportPage& page)
    {
        DesignPage d;
        buildDesign(page, d);
        design_ = &d;
        registerAggregates(d);
        layoutPage(page, d);
    }

    void buildDesign(ReportPage& page, DesignPage& d)
    {
        d.page = &page;
        for (const auto& c : page.children()) {
            if (auto* b = dynamic_cast<Band*>(c.get()))
                d.bands.push_back(b);
            else if (dynamic_cast<View*>(c.get()))
                d.hasPageObjects = true;
        }
        std::stable_sort(d.bands.begin(), d.bands.end(), [](Band* a, Band* b) { return a->top() < b->top(); });
        describeBands(page, d);
        pairHeadersAndFooters(d);
    }

    void describeBands(ReportPage& page, DesignPage& d)
    {
        for (Band* b : d.bands) {
            Band** slot = nullptr;
            switch (b->kind()) {
            case BandKind::ReportTitle: slot = &d.title; break;
            case BandKind::ReportSummary: slot = &d.summary; break;
            case BandKind::PageHeader: slot = &d.pageHeader; break;
            case BandKind::PageFooter: slot = &d.pageFooter; break;
            case BandKind::ColumnHeader: slot = &d.columnHeader; break;
            case BandKind::ColumnFooter: slot = &d.columnFooter; break;
            case BandKind::Overlay: d.overlays.push_back(b); break;
            default: break;
            }
            if (slot && !*slot)
                *slot = b;
            if (!b->childBand().isEmpty())
                if (auto* child = dynamic_cast<Band*>(page.findObject(b->childBand())); child && child != b)
                    d.childOf.emplace(child, b);
        }
    }

    void layoutPage(ReportPage& page, DesignPage& d)
    {
        x0_ = units::mmToPx(page.leftMargin());
        y0_ = units::mmToPx(page.topMargin());
        bottom_ = units::mmToPx(page.paperHeight() - page.bottomMargin());
        width_ = page.printableWidthPx();
        paper_ = QSizeF(page.paperWidth(), page.paperHeight());
        footerTop_ = bottom_ - (d.pageFooter ? d.pageFooter->height() : 0) -
                     (d.columnFooter ? d.columnFooter->height() : 0);
        pageColumns_ = std::max(1, int(page.properties().integer(u"Columns", 1)));
        pageColumnWidth_ = units::mmToPx(page.properties().number(u"ColumnWidth", 0));
        if (pageColumns_ > 1 && pageColumnWidth_ <= 0)
            pageColumnWidth_ = width_ / pageColumns_;
        reprint_.clear();

        startPage();
        if (d.title)
            place(*d.title);
        for (Band* b : d.bands)
            if (b->kind() == BandKind::MasterData)
                runDataBand(*b);
        if (d.summary)
            place(*d.summary);
        lastPage_ = lastDesignPage_;
        endPage();
        lastPage_ = false;
        design_ = nullptr;
        aggregates_.clear();
    }

    Band* parentOfChild(Band* b) const
    {
        if (!design_)
            return nullptr;
        const auto it = design_->childOf.find(b);
        return it == design_->childOf.end() ? nullptr : it->second;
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

    // Headers and group headers go to the next data band below them; footers close the
    // innermost data band still open above them, pairing like brackets (master, detail, detail
    // footer, master footer), and group footers close that band's groups from the inside out.
    void pairHeadersAndFooters(DesignPage& d)
    {
        Band* pendingHeader = nullptr;
        std::vector<Band*> pendingGroups;
        std::vector<Band*> open;
        std::map<Band*, size_t> footedGroups;
        for (Band* b : d.bands) {
            const int level = dataLevel(b->kind());
            if (level > 0) {
                while (!open.empty() && dataLevel(open.back()->kind()) >= level)
                    open.pop_back();
                open.push_back(b);
                if (pendingHeader)
                    d.headers[b] = pendingHeader;
                for (Band* g : pendingGroups)
                    d.groups[b].push_back(GroupRun{g, nullptr});
                pendingHeader = nullptr;
                pendingGroups.clear();
            } else if (b->kind() == BandKind::Header) {
                pendingHeader = b;
            } else if (b->kind() == BandKind::GroupHeader) {
                pendingGroups.push_back(b);
            } else if (b->kind() == BandKind::GroupFooter) {
                // The innermost open band with a group still lacking its footer.
                for (auto it = open.rbegin(); it != open.rend(); ++it) {
                    auto& groups = d.groups[*it];
                    size_t& done = footedGroups[*it];
                    if (done < groups.size()) {
                        groups[groups.size() - 1 - done].footer = b;
                        ++done;
                        break;
                    }
                }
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

    // The data band a band without a named one adds up: its own, its group's or its header's
    // or footer's; for page and report bands the first master band of the page.
    Band* defaultDataBand(Band* container)
    {
        for (Band* b = container; b; b = parentOfChild(b)) {
            if (b->isDataBand())
                return b;
            for (const auto& [data, header] : design_->headers)
                if (header == b)
                    return data;
            for (const auto& [data, footer] : design_->footers)
                if (footer == b)
                    return data;
            for (const auto& [data, groups] : design_->groups)
                for (const GroupRun& g : groups)
                    if (g.header == b || g.footer == b)
                        return data;
        }
        for (Band* b : design_->bands)
            if (b->kind() == BandKind::MasterData)
                return b;
        return nullptr;
    }

    void registerAggregates(DesignPage& d)
    {
        aggregates_.clear();
        // Totals the script reads (in an event) add up the current run of their data band.
        std::vector<std::pair<Band*, QString>> sources{{nullptr, owner_.report_.scriptText()}};
        for (Band* band : d.bands)
            for (ReportComponent* c : band->allObjects())
                if (auto* memo = dynamic_cast<MemoView*>(c); memo && memo->allowExpressions())
                    sources.emplace_back(band, memo->text());
        for (auto& [band, text] : sources) {
            for (AggregateCall& call : band ? findAggregateCallsInMemo(text) : findAggregateCalls(text)) {
                if (!band && scriptDeclares(call.function))
                    continue; // the script's own routine of that name
                Aggregate a;
                Band* named = nullptr;
                if (call.args.size() >= 2)
                    named = dynamic_cast<Band*>(d.page->findObject(call.args[1].trimmed()));
                const bool countOnly = call.function == QLatin1String("COUNT");
                if (countOnly && !call.args.isEmpty() && !named)
                    named = dynamic_cast<Band*>(d.page->findObject(call.args[0].trimmed()));
                // MIN and MAX of two values are the plain functions.
                if ((call.function == QLatin1String("MIN") || call.function == QLatin1String("MAX"))
                    && call.args.size() == 2 && !named)
                    continue;
                a.dataBand = named ? named : defaultDataBand(band);
                a.container = band;
                const int flagArg = countOnly ? 1 : 2;
                if (call.args.size() > flagArg)
                    a.flags = call.args[flagArg].trimmed().toInt();
                a.fromReadAhead = band && (band->kind() == BandKind::GroupHeader || band->kind() == BandKind::Header);
                a.call = std::move(call);
                if (!a.dataBand)
                    continue; // no data band on this page: the call itself says so if it runs
                aggregates_.push_back(std::move(a));
            }
        }
    }

    bool scriptDeclares(const QString& routine) const
    {
        const QRegularExpression declaration(QStringLiteral("\\b(function|procedure)\\s+%1\\b").arg(routine),
                                             QRegularExpression::CaseInsensitiveOption);
        return owner_.report_.scriptText().contains(declaration);
    }

    void accumulate(Band& dataBand, bool invisible)
    {
        for (Aggregate& a : aggregates_) {
            if (a.dataBand != &dataBand || a.fromReadAhead || (invisible && !(a.flags & CountInvisibleBands)))
                continue;
            if (a.call.function == QLatin1String("COUNT"))
                a.total.addRow();
            else
                a.total.add(in_.evaluate(a.call.args.value(0)), in_.formatSettings());
        }
    }

    void resetAggregates(Band& container)
    {
        for (Aggregate& a : aggregates_)
            if (a.container == &container && !(a.flags & RunningTotal))
                a.total.reset();
    }

    // What a data band's rows hold before printing: which pass the filter, each one's group
    // values and the values its header totals add.
    struct ReadAhead
    {
        std::vector<char> included;              // per row of the dataset
        std::vector<QVariantList> keys;          // per included row
        std::vector<std::vector<QVariant>> sums; // per included row, per header aggregate
        std::vector<Aggregate*> headerAggregates;
    };

    bool passesFilter(Band& db)
    {
        const QString f = db.filter().trimmed();
        return f.isEmpty() || value::toBool(in_.evaluate(f), in_.formatSettings());
    }

    ReadAhead readAhead(Band& db, ReportDataSet* ds, const std::vector<GroupRun>& groups)
    {
        ReadAhead r;
        for (Aggregate& a : aggregates_)
            if (a.fromReadAhead && a.dataBand == &db)
                r.headerAggregates.push_back(&a);
        const int fixedRows = ds ? -1 : db.rowCount();
        int row = 0;
        if (ds)
            ds->first();
        while (ds ? !ds->eof() : row < fixedRows) {
            ++row;
            in_.budget().checkRows(row); // the rows are read again to print: counted there
            in_.systemValues().line = row;
            const bool in = passesFilter(db);
            r.included.push_back(in);
            if (in) {
                QVariantList keys;
                for (const GroupRun& g : groups)
                    keys << in_.evaluate(g.header->condition());
                r.keys.push_back(std::move(keys));
                std::vector<QVariant> values;
                for (Aggregate* a : r.headerAggregates)
                    values.push_back(a->call.function == QLatin1String("COUNT") ? QVariant(1)
                                                                                : in_.evaluate(a->call.args.value(0)));
                r.sums.push_back(std::move(values));
            }
            if (ds)
                ds->next();
        }
        return r;
    }

    // Header totals over the included rows [from, to): for a group header its group's rows.
    void setHeaderTotals(const ReadAhead& r, Band* header, size_t from, size_t to)
    {
        for (size_t i = 0; i < r.headerAggregates.size(); ++i) {
            Aggregate* a = r.headerAggregates[i];
            if (a->container != header)
                continue;
            Accumulator acc;
            for (size_t k = from; k < to; ++k) {
                if (a->call.function == QLatin1String("COUNT"))
                    acc.addRow();
                else
                    acc.add(r.sums[k][i], in_.formatSettings());
            }
            a->readAheadValue = acc.value(a->call.function);
        }
    }

    // The first group level whose value differs between included rows a and b; groups.size() if none.
    size_t changedLevel(const ReadAhead& r, size_t a, size_t b) const
    {
        const QVariantList& x = r.keys[a];
        const QVariantList& y = r.keys[b];
        for (qsizetype j = 0; j < x.size(); ++j)
            if (!value::equals(x[j], y[j], in_.formatSettings()))
                return size_t(j);
        return size_t(x.size());
    }

    // The end of the group at `level` that starts at included row `from`.
    size_t groupEnd(const ReadAhead& r, size_t level, size_t from) const
    {
        size_t k = from + 1;
        while (k < r.keys.size() && changedLevel(r, from, k) > level)
            ++k;
        return k;
    }

    bool detailsHaveRows(const std::vector<Band*>& details)
    {
        for (Band* detail : details) {
            ReportDataSet* ds = dataSetOf(*detail);
            if (!ds) {
                if (detail->rowCount() > 0)
                    return true;
                continue;
            }
            refresh(*ds);
            ds->first();
            if (!ds->eof())
                return true;
        }
        return false;
    }

    void refresh(ReportDataSet& ds)
    {
        ds.refresh([this](const QString& expression) { return in_.evaluate(expression); });
    }

    void runDataBand(Band& db)
    {
        ReportDataSet* ds = dataSetOf(db);
        Band* header = lookup(design_->headers, &db);
        Band* footer = lookup(design_->footers, &db);
        const std::vector<Band*> details = detailsOf(db);
        const auto groupIt = design_->groups.find(&db);
        const std::vector<GroupRun> groups = groupIt == design_->groups.end() ? std::vector<GroupRun>() : groupIt->second;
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
                refresh(*ds);
            for (Aggregate& a : aggregates_)
                if (!a.container && a.dataBand == &db)
                    a.total.reset();
            bool needsReadAhead = !groups.empty();
            for (const Aggregate& a : aggregates_)
                needsReadAhead = needsReadAhead || (a.fromReadAhead && a.dataBand == &db);
            ReadAhead ahead;
            if (needsReadAhead)
                ahead = readAhead(db, ds, groups);
            if (ds)
                ds->first();
            const int fixedRows = ds ? -1 : db.rowCount();
            Band* fillChild = nullptr;
            if (auto* child = dynamic_cast<Band*>(design_->page->findObject(db.childBand())); child && child->toNRows() > 0)
                fillChild = child;
            bool headerDone = false;
            Span headerSpan, lastRow;
            size_t rawRow = 0, k = 0;
            int lineInGroup = 0, printed = 0;
            std::vector<char> groupPushed(groups.size(), 0);
            for (;;) {
                if (ds ? ds->eof() : line >= fixedRows)
                    break;
                ++line;
                in_.budget().checkRows(++rowsRead_);
                in_.systemValues().line = line;
                const bool included = needsReadAhead ? bool(ahead.included[rawRow++]) : passesFilter(db);
                if (!included) {
                    if (ds)
                        ds->next();
                    continue;
                }
                if (header && !headerDone) {
                    if (needsReadAhead)
                        setHeaderTotals(ahead, header, 0, ahead.keys.size());
                    place(*header);
                    headerSpan = lastSpan_;
                    resetAggregates(*header);
                    headerDone = true;
                    if (header->reprintOnNewPage())
                        reprint_.push_back(header);
                }
                // Groups that begin at this row, outermost first.
                if (!groups.empty()) {
                    const size_t opening = k == 0 ? 0 : changedLevel(ahead, k - 1, k);
                    for (size_t j = opening; j < groups.size(); ++j)
                        openGroup(groups[j], ahead, j, k, groupPushed[j]);
                    if (opening < groups.size())
                        lineInGroup = 0;
                }
                ++lineInGroup;
                ++printed;
                in_.systemValues().line = groups.empty() ? printed : lineInGroup;
                in_.systemValues().lineThrough = printed;
                // Every row on a page of its own; what printed before it (a title) keeps its page.
                if (db.startNewPage() && pageHasBody_)
                    breakPage();
                bool printRow = true;
                if (!details.empty() && !db.printIfDetailEmpty())
                    printRow = detailsHaveRows(details);
                if (printRow) {
                    // KeepHeader: the header goes on with a first row that does not fit under it.
                    if (printed == 1 && header && header->properties().boolean(u"KeepHeader", false))
                        keepWith_ = headerSpan;
                    place(db, true, fillChild != nullptr);
                    keepWith_ = Span{};
                    lastRow = lastSpan_;
                    for (Band* detail : details)
                        runDataBand(*detail);
                }
                ++rows_;
                progress();
                // Groups that end at this row, innermost first, while it is still current.
                if (!groups.empty()) {
                    const size_t closing = k + 1 < ahead.keys.size() ? changedLevel(ahead, k, k + 1) : 0;
                    for (size_t j = groups.size(); j-- > closing;)
                        closeGroup(groups[j], groupPushed[j]);
                }
                ++k;
                if (ds)
                    ds->next();
            }
            if (fillChild && printed > 0)
                fillRows(*fillChild, printed);
            endColumns();
            if (header && !reprint_.empty() && reprint_.back() == header)
                reprint_.pop_back();
            if (footer && printed > 0) {
                // KeepFooter: the last row goes on with a footer that does not fit under it.
                if (db.properties().boolean(u"KeepFooter", false))
                    keepWith_ = lastRow;
                place(*footer);
                keepWith_ = Span{};
                resetAggregates(*footer);
            }
        } catch (const LocatedError&) {
            throw;
        } catch (const PreparationCancelled&) {
            throw;
        } catch (const RunLimitError&) {
            throw; // a limit of the whole run, not of this band
        } catch (const std::exception& e) {
            throw located(QString::fromUtf8(e.what()));
        }
    }

    void openGroup(const GroupRun& g, const ReadAhead& ahead, size_t level, size_t from, char& pushed)
    {
        Band& h = *g.header;
        if (h.startNewPage() && pageHasBody_) {
            if (h.resetPageNumbers())
                resetPageNumbers_ = true;
            breakPage();
        } else if (h.resetPageNumbers() && !pageHasBody_) {
            pageNo_ = 1;
            in_.systemValues().page = 1;
        }
        const size_t end = groupEnd(ahead, level, from);
        if (h.keepTogether() && pageHasBody_) {
            // The group as designed: its header, rows and footer at their design heights.
            const double rowHeight = groupRowHeight(h);
            const double need = h.height() + double(end - from) * rowHeight + (g.footer ? g.footer->height() : 0);
            if (cursor_ + need > footerTop_ + 0.01 && need <= footerTop_ - bodyTop_)
                breakPage();
        }
        setHeaderTotals(ahead, &h, from, end);
        place(h);
        if (h.reprintOnNewPage()) {
            reprint_.push_back(&h);
            pushed = 1;
        }
    }

    double groupRowHeight(Band& groupHeader)
    {
        for (const auto& [data, groups] : design_->groups)
            for (const GroupRun& g : groups)
                if (g.header == &groupHeader)
                    return data->height();
        return 0;
    }

    void closeGroup(const GroupRun& g, char& pushed)
    {
        if (pushed) {
            const auto it = std::find(reprint_.begin(), reprint_.end(), g.header);
            if (it != reprint_.end())
                reprint_.erase(it);
            pushed = 0;
        }
        if (g.footer) {
            place(*g.footer);
            resetAggregates(*g.footer);
        }
        resetAggregates(*g.header);
    }

    // A child band with ToNRows fills the list: up to that many rows in all (rmCount), that
    // many more (rmAddToCount) or to the end of the page (rmTillPageEnds).
    void fillRows(Band& child, int printed)
    {
        const QString mode = child.toNRowsMode();
        int count = 0;
        if (mode == QLatin1String("rmAddToCount"))
            count = child.toNRows();
        else if (mode == QLatin1String("rmTillPageEnds"))
            count = child.height() > 0 ? int((footerTop_ - cursor_) / child.height()) : 0;
        else
            count = child.toNRows() - printed;
        for (int i = 0; i < count; ++i) {
            in_.budget().checkRows(++rowsRead_);
            place(child, true, true);
        }
    }

    void progress()
    {
        if (owner_.onProgress && !owner_.onProgress(PreparationProgress{pageNumber(), rows_, finalPass_}))
            throw PreparationCancelled();
    }

    // Prints a band at the cursor, on a new page when it does not fit above the footers; a band
    // that does not fit on a page of its own, or that may split, is cut over pages.
    void place(Band& b, bool breakable = true, bool skipChild = false)
    {
        const QScopedValueRollback current(current_, &b);
        in_.fireEvent(b, QStringLiteral("OnBeforePrint"));
        if (!b.isVisible()) {
            if (b.isDataBand())
                accumulate(b, true);
            return;
        }
        if (breakable && b.startNewPage() && pageHasBody_ && !b.isDataBand())
            breakPage();
        BandInstance inst = BandLayout::layout(b, in_, &looks_);
        noteUnsupported(inst);
        addSubreports(b, inst);
        const int columns = b.isDataBand() ? std::max(1, b.columns()) : 1;
        if (columns > 1 && bandColumn_.band == &b && bandColumn_.index > 0) {
            // The next column of the row in progress.
            const double colWidth = b.columnWidth() > 0 ? b.columnWidth() : b.width() / columns;
            const double dx = bandColumn_.index * (colWidth + b.columnGap());
            emitBand(b, inst, bandColumn_.top, dx);
            bandColumn_.height = std::max(bandColumn_.height, inst.height);
            cursor_ = bandColumn_.top + bandColumn_.height;
            bandColumn_.index = (bandColumn_.index + 1) % columns;
        } else {
            endColumns();
            if (breakable) {
                const double pageRoom = footerTop_ - bodyTop_;
                if (pageHasBody_ && cursor_ + inst.height > footerTop_ + 0.01
                    && !(b.allowSplit() || inst.height > pageRoom + 0.01)) {
                    const Span carry = std::exchange(keepWith_, Span{});
                    const double end = cursor_;
                    nextColumnOrPage();
                    carryOver(carry, end);
                }
                // Split what still does not fit; every part but the last fills its page.
                while (cursor_ + inst.height > footerTop_ + 0.01) {
                    const double room = footerTop_ - cursor_;
                    if (!(b.allowSplit() || inst.height > pageRoom + 0.01) || room < 1) {
                        if (!pageHasBody_)
                            break;
                        nextColumnOrPage();
                        continue;
                    }
                    const BandInstance whole = inst;
                    BandInstance rest = BandLayout::splitAt(inst, room);
                    if (inst.objects.empty() && rest.height >= whole.height - 0.01 && !pageHasBody_) {
                        // Nothing can be cut off (a picture taller than the page): it prints
                        // whole here, cut by the paper's edge, rather than move on for ever.
                        inst = whole;
                        break;
                    }
                    emitBand(b, inst, cursor_, columnOffset_);
                    cursor_ += inst.height;
                    pageHasBody_ = true;
                    nextColumnOrPage();
                    inst = std::move(rest);
                }
            }
            const double top = cursor_;
            lastSpan_ = Span{pageNumber(), out_.pages.back().objects.size(), cursor_};
            emitBand(b, inst, cursor_, columnOffset_);
            cursor_ += inst.height;
            if (columns > 1)
                bandColumn_ = BandColumn{&b, 1 % columns, top, inst.height};
        }
        if (breakable)
            pageHasBody_ = true;
        if (b.isDataBand())
            accumulate(b, false);
        in_.fireEvent(b, QStringLiteral("OnAfterPrint"));
        if (!skipChild && !b.childBand().isEmpty())
            if (auto* child = dynamic_cast<Band*>(design_->page->findObject(b.childBand())); child && child != &b)
                place(*child, breakable);
    }

    // A subreport prints its page's bands (title, data bands with their headers, footers,
    // groups and details, summary) inside the band at its own place; the band grows to hold them
    // and, when taller than the room left, splits over pages like any band.
    void addSubreports(Band& b, BandInstance& inst)
    {
        for (const auto& c : b.children()) {
            if (c->className() != QLatin1String("TfrxSubreport") || !c->properties().boolean(u"Visible", true))
                continue;
            const QString pageName = c->property(u"Page");
            ReportPage* page = nullptr;
            for (ReportPage* p : owner_.report_.pages())
                if (p->name().compare(pageName, Qt::CaseInsensitive) == 0)
                    page = p;
            if (!page)
                throw PreparationError(QStringLiteral("The subreport %1 shows the page \"%2\", which the report does not have")
                                           .arg(c->name(), pageName));
            if (subreportDepth_ >= 8)
                throw PreparationError(QStringLiteral("The subreport %1 shows pages inside one another more than 8 deep").arg(c->name()));
            const double left = c->properties().number(u"Left"), top = c->properties().number(u"Top");
            std::vector<PreparedObject> objects;
            const double height = runSubreport(*page, objects);
            for (PreparedObject& o : objects) {
                o.rect.translate(left, top);
                inst.objects.push_back(std::move(o));
            }
            inst.height = std::max(inst.height, top + height);
        }
    }

    double runSubreport(ReportPage& page, std::vector<PreparedObject>& objects)
    {
        ++subreportDepth_;
        // The sub page's bands flow without page breaks into a scratch page; the band holding
        // the subreport is split later if it does not fit.
        DesignPage d;
        buildDesign(page, d);
        const QScopedValueRollback keepDesign(design_, &d);
        const QScopedValueRollback keepCursor(cursor_, 0.0);
        const QScopedValueRollback keepX(x0_, 0.0);
        const QScopedValueRollback keepFooter(footerTop_, 1e12);
        const QScopedValueRollback keepBodyTop(bodyTop_, 0.0);
        const QScopedValueRollback keepBody(pageHasBody_, true);
        const QScopedValueRollback keepOffset(columnOffset_, 0.0);
        const QScopedValueRollback keepColumns(pageColumns_, 1);
        const QScopedValueRollback keepBandColumn(bandColumn_, BandColumn{});
        const QScopedValueRollback keepReprint(reprint_, std::vector<Band*>());
        std::vector<Aggregate> outer = std::move(aggregates_);
        struct Restore
        {
            Pass& p;
            std::vector<Aggregate>& outer;
            ~Restore()
            {
                p.aggregates_ = std::move(outer);
                p.out_.pages.pop_back();
                --p.subreportDepth_;
            }
        };
        out_.pages.emplace_back();
        Restore restore{*this, outer};
        registerAggregates(d);
        if (d.title)
            place(*d.title);
        for (Band* band : d.bands)
            if (band->kind() == BandKind::MasterData)
                runDataBand(*band);
        if (d.summary)
            place(*d.summary);
        endColumns();
        objects = std::move(out_.pages.back().objects);
        return cursor_;
    }

    // What printed from a band on: its page, its first object and its top.
    struct Span
    {
        int page = 0;
        size_t firstObject = 0;
        double top = 0;
    };

    // Moves what printed from `carry` on (a row, a header, with their children and details)
    // from the page just ended to the top of the new one, unless it was all the old page held.
    void carryOver(const Span& carry, double end)
    {
        if (carry.page == 0 || subreportDepth_ > 0 || pageColumns_ > 1 || carry.page != pageNumber() - 1)
            return;
        if (carry.page - 1 < handedOn_)
            return;
        PreparedPage& old = out_.pages[size_t(carry.page - 1 - handedOn_)];
        if (carry.top <= oldBodyTop_ + 0.01 || carry.firstObject > old.objects.size())
            return;
        // The old page's own furniture (footer, page objects) came after; keep those there.
        std::vector<PreparedObject> moved;
        std::vector<PreparedObject> kept;
        for (size_t i = 0; i < old.objects.size(); ++i) {
            PreparedObject& o = old.objects[i];
            const bool body = i >= carry.firstObject && o.band != BandKind::PageFooter && o.band != BandKind::ColumnFooter
                              && o.band != BandKind::Other && o.band != BandKind::Overlay;
            (body ? moved : kept).push_back(std::move(o));
        }
        old.objects = std::move(kept);
        const double dy = cursor_ - carry.top;
        PreparedPage& page = out_.pages.back();
        for (PreparedObject& o : moved) {
            o.rect.translate(0, dy);
            page.objects.push_back(std::move(o));
        }
        cursor_ += end - carry.top;
        pageHasBody_ = true;
    }

    void endColumns()
    {
        bandColumn_ = BandColumn{};
    }

    void emitBand(const Band& b, BandInstance& inst, double y, double dx = 0)
    {
        PreparedPage& page = out_.pages.back();
        const double x = x0_ + b.left() + dx;
        for (PreparedObject& o : inst.objects) {
            o.rect.translate(x, y);
            page.objects.push_back(std::move(o));
        }
    }

    // Hands pages to the sink until `keep` are left. The page before the current one stays:
    // a row kept with its header may still move from it to the current page.
    void handOn(size_t keep)
    {
        if (!sink_)
            return;
        size_t n = 0;
        while (out_.pages.size() - n > keep) {
            sink_->addPage(out_.pages[n]);
            out_.pages[n] = PreparedPage();
            ++n;
        }
        out_.pages.erase(out_.pages.begin(), out_.pages.begin() + qsizetype(n));
        handedOn_ += int(n);
    }

    void startPage()
    {
        handOn(1);
        PreparedPage page;
        page.paperMm = paper_;
        // Pages of a list hold about as many objects as the one before: room for them up front
        // saves moving every object as the page grows.
        if (!out_.pages.empty())
            page.objects.reserve(out_.pages.back().objects.size());
        out_.pages.push_back(std::move(page));
        in_.budget().checkPages(pageNumber());
        if (resetPageNumbers_) {
            pageNo_ = 0;
            resetPageNumbers_ = false;
        }
        in_.systemValues().page = ++pageNo_;
        cursor_ = y0_;
        pageHasBody_ = false;
        columnOffset_ = 0;
        pageColumn_ = 0;
        endColumns();
        if (Band* h = design_->pageHeader) {
            if (pageNumber() > 1 || h->printOnFirstPage())
                place(*h, false);
        }
        if (design_->columnHeader)
            place(*design_->columnHeader, false);
        // Reprinted headers count as body: a row that does not fit after them goes on, not back.
        for (Band* h : std::vector<Band*>(reprint_))
            place(*h, false);
        oldBodyTop_ = bodyTop_;
        bodyTop_ = cursor_;
        columnTop_ = cursor_;
    }

    void endPage()
    {
        endColumns();
        columnOffset_ = 0;
        if (design_->columnFooter) {
            cursor_ = footerTop_;
            place(*design_->columnFooter, false);
            resetAggregates(*design_->columnFooter);
        }
        if (Band* f = design_->pageFooter) {
            if (!(lastPage_ && !f->printOnLastPage()) && (pageNumber() > 1 || f->printOnFirstPage())) {
                cursor_ = bottom_ - f->height();
                place(*f, false);
            }
            resetAggregates(*f);
        }
        pageObjectsAndOverlays();
        progress();
    }

    // Objects placed straight on the page and overlay bands, at their design place on every
    // page; under the bands' content unless an overlay asks to be on top.
    void noteUnsupported(const BandInstance& inst)
    {
        for (const QString& object : inst.unsupported) {
            const QString warning =
                QStringLiteral("%1 is not printed: this kind of object is not supported").arg(object);
            if (!out_.warnings.contains(warning))
                out_.warnings << warning;
        }
    }

    void pageObjectsAndOverlays()
    {
        PreparedPage& page = out_.pages.back();
        std::vector<PreparedObject> under;
        const QScopedValueRollback<Band*> current(current_, nullptr);
        if (design_->hasPageObjects) {
            BandInstance inst = BandLayout::layoutViews(*design_->page, BandKind::Other, false, 0, in_, &looks_);
            noteUnsupported(inst);
            for (PreparedObject& o : inst.objects) {
                o.rect.translate(x0_, y0_);
                under.push_back(std::move(o));
            }
        }
        for (Band* overlay : design_->overlays) {
            in_.fireEvent(*overlay, QStringLiteral("OnBeforePrint"));
            if (!overlay->isVisible())
                continue;
            BandInstance inst = BandLayout::layout(*overlay, in_, &looks_);
            noteUnsupported(inst);
            for (PreparedObject& o : inst.objects) {
                o.rect.translate(x0_ + overlay->left(), y0_ + overlay->top());
                if (overlay->printOnTop())
                    page.objects.push_back(std::move(o));
                else
                    under.push_back(std::move(o));
            }
        }
        if (!under.empty())
            page.objects.insert(page.objects.begin(), std::make_move_iterator(under.begin()),
                                std::make_move_iterator(under.end()));
    }

    void nextColumnOrPage()
    {
        if (pageColumns_ > 1 && pageColumn_ + 1 < pageColumns_) {
            ++pageColumn_;
            columnOffset_ = pageColumn_ * pageColumnWidth_;
            cursor_ = columnTop_;
            endColumns();
            return;
        }
        breakPage();
    }

    void breakPage()
    {
        if (subreportDepth_ > 0)
            return; // a subreport's bands flow on; the band holding it splits instead
        endPage();
        startPage();
    }

    struct BandColumn
    {
        Band* band = nullptr;
        int index = 0;
        double top = 0;
        double height = 0;
    };

    ReportPreparer& owner_;
    Interpreter& in_;
    ViewLooks looks_;
    int totalPages_;
    bool finalPass_;
    PreparedReport out_;
    PageSink* sink_ = nullptr;
    int handedOn_ = 0; // pages already given to sink_
    DesignPage* design_ = nullptr;
    std::vector<Band*> reprint_;
    std::vector<Aggregate> aggregates_;
    Band* current_ = nullptr;
    QSizeF paper_;
    double x0_ = 0, y0_ = 0, bottom_ = 0, footerTop_ = 0, cursor_ = 0, width_ = 0;
    double bodyTop_ = 0, columnTop_ = 0, columnOffset_ = 0, pageColumnWidth_ = 0;
    int pageColumns_ = 1, pageColumn_ = 0;
    BandColumn bandColumn_;
    bool pageHasBody_ = false;
    bool lastPage_ = false, lastDesignPage_ = false;
    bool resetPageNumbers_ = false;
    int pageNo_ = 0;
    int rows_ = 0;
    qint64 rowsRead_ = 0; // rows of every data band read in this pass, printed or filtered out
    int subreportDepth_ = 0;
    Span lastSpan_, keepWith_;
    double oldBodyTop_ = 0; // the body top of the page before this one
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

namespace {

// The first of two passes only counts pages.
class DiscardingSink : public PageSink
{
public:
    void addPage(const PreparedPage&) override {}
};

} // namespace

PreparedReport ReportPreparer::prepare()
{
    return run(nullptr);
}

PreparedReport ReportPreparer::prepare(PageSink& sink)
{
    return run(&sink);
}

PreparedReport ReportPreparer::run(PageSink* sink)
{
    if (report_.className() == QLatin1String("inherited"))
        throw PreparationError(QStringLiteral("the layout holds only its changes to the layout \"%1\" it inherits; "
                                              "it prints once read together with that parent")
                                   .arg(report_.properties().value(u"ParentReport")));
    if (report_.pages().empty())
        throw PreparationError(QStringLiteral("the layout has no report page to print"));
    // Every event and evaluation of the run, and both passes, draw on one budget.
    RunBudget budget;
    Interpreter in(report_);
    in.setBudget(&budget);
    in.setHost(this);
    in.formatSettings() = format_;
    if (memoryLimit_ >= 0)
        in.setMemoryLimit(memoryLimit_);
    in.systemValues().started = start_.isValid() ? start_ : QDateTime::currentDateTime();
    in.compile();
    in.runMain();

    int totalPages = 0;
    if (needsTwoPasses()) {
        Pass counting(*this, in, 0, false);
        DiscardingSink discard;
        counting.setSink(&discard);
        const QScopedValueRollback current(pass_, &counting);
        counting.run();
        totalPages = counting.pageNumber();
    }
    Pass final(*this, in, totalPages, true);
    final.setSink(sink);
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

EngineControl* ReportPreparer::engineControl()
{
    return pass_;
}

bool ReportPreparer::aggregate(const QString& name, const QStringList& argumentTexts, QVariant& out)
{
    return pass_ && pass_->aggregate(name.toUpper(), argumentTexts, out);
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
