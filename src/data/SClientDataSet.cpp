/*
 * Keeps a provider's result set in memory, lets callers browse it by cursor and edit one record at
 * a time, and turns the edits into row changes for the server. open() fills rows_ and, in step
 * with it, calc_ (one entry of calculated values per row), while bindFields() ties fields to
 * columns by slot. Reads choose their source by situation: the target of a running calculation,
 * the edit buffer, or the stored row at cursor_. An insert or edit works on edit_ alone until
 * post() compares it with original_ and sends the difference at once, or queues it in changeLog_
 * for applyUpdates() when autoApply_ is off. Navigation first settles a pending edit through
 * checkBrowseMode().
 */
#include "data/SClientDataSet.h"

#include "data/DataError.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

namespace vgn::data {

using server::ColumnInfo;
using server::RowChange;

const char* dataSetStateName(DataSetState state)
{
    switch (state) {
    case DataSetState::Inactive: return "inactive";
    case DataSetState::Browse: return "browse";
    case DataSetState::Edit: return "edit";
    case DataSetState::Insert: return "insert";
    case DataSetState::CalcFields: return "calc-fields";
    }
    return "?";
}

namespace {
// Texts are kept as non-null strings, so an empty text never turns into a null.
QVariant nonNullText(QVariant v)
{
    // An invalid variant has no string type and passes through unchanged, so clearing a field
    // still stores a null while an empty text stays a text.
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant(QStringLiteral(""));
    return v;
}
} // namespace

SClientDataSet::SClientDataSet(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

SClientDataSet::~SClientDataSet()
{
    // This loop walks the live list, not a copy as setState() and dataChanged() do, so
    // dataSetDestroyed() must not detach the source from here.
    for (SDataSource* s : sources_)
        s->dataSetDestroyed();
}

QString SClientDataSet::describe(const char* method) const
{
    return QStringLiteral("SClientDataSet::%1 (%2)").arg(QString::fromLatin1(method), objectName());
}

// Does not return. Callers rely on that: connection() dereferences remoteServer_ straight after
// the check, and post() goes on as if the dataset were in an editing state.
void SClientDataSet::misuse(const char* method, const QString& what) const
{
    throw DataError(describe(method) + QStringLiteral(": ") + what);
}

SDCOMConnection& SClientDataSet::connection(const char* method) const
{
    if (!remoteServer_)
        misuse(method, QStringLiteral("no remote server assigned"));
    return *remoteServer_;
}

void SClientDataSet::checkActive(const char* method) const
{
    if (state_ == DataSetState::Inactive)
        misuse(method, QStringLiteral("dataset is closed"));
}

// --- Statement -------------------------------------------------------------------------

void SClientDataSet::setCommandText(const QString& text)
{
    commandText_ = text;
    // A trailing line end leaves an empty last part, which is dropped: "a\r\nb\r\n" gives the two
    // lines "a" and "b", the same list setSql() would have built that text from. A text with bare
    // "\n" stays one line.
    sqlLines_ = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    if (!sqlLines_.isEmpty() && sqlLines_.last().isEmpty())
        sqlLines_.removeLast();
    // A blank text leaves the parameters as they are, so emptying the statement before giving a
    // new one does not lose values already set.
    if (!text.trimmed().isEmpty())
        params_.updateFromStatement(text);
}

void SClientDataSet::setSql(const QStringList& lines)
{
    sqlLines_ = lines;
    QString text;
    // Each line gets its line end, the last one too: {"a", "b"} becomes "a\r\nb\r\n".
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    commandText_ = text;
    if (!text.trimmed().isEmpty())
        params_.updateFromStatement(text);
}

void SClientDataSet::addSqlLine(const QString& line)
{
    // Works on a copy and passes through setSql(), so the command text and the parameters follow
    // after each added line; parameters already declared keep their type and value.
    QStringList lines = sqlLines_;
    lines << line;
    setSql(lines);
}

// --- Fields ----------------------------------------------------------------------------

Field& SClientDataSet::addField(const QString& name, ColumnType type, int size, FieldKind kind)
{
    // The search ignores case, so "Code" and "CODE" count as the same field.
    if (findField(name))
        misuse("addField", QStringLiteral("duplicate field %1").arg(name));
    // Data fields get their column in bindFields(), which runs during open(). A calculated field
    // may come later: rows whose calculated values are shorter than its slot read as null until
    // they are calculated again.
    if (isActive() && kind == FieldKind::Data)
        misuse("addField", QStringLiteral("cannot add data field %1 to an open dataset").arg(name));
    if (hasDynamicFields_) {
        // Declaring fields replaces the ones taken from a previous statement.
        std::erase_if(fields_, [](const auto& f) { return f->kind() == FieldKind::Data; });
        hasDynamicFields_ = false;
    }
    auto f = std::make_unique<Field>(this, name, type, size, kind);
    // The index is provisional, since bindFields() numbers the whole list again. Calculated and
    // lookup fields take their slot from their own counter, which removing data fields does not
    // touch; a data field stays at slot -1, and reads as null, until it is bound.
    f->index_ = static_cast<int>(fields_.size());
    if (kind != FieldKind::Data)
        f->slot_ = calcFieldCount_++;
    // The vector owns the fields through pointers, so a returned reference stays valid when the
    // list grows.
    fields_.push_back(std::move(f));
    return *fields_.back();
}

Field* SClientDataSet::findField(const QString& name) const
{
    // Rules name fields as declared: the exact spelling is tried first, it is much cheaper.
    for (const auto& f : fields_)
        if (f->fieldName() == name)
            return f.get();
    for (const auto& f : fields_)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& SClientDataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw DataError(QStringLiteral("%1: campo '%2' no encontrado").arg(objectName(), name));
}

QStringList SClientDataSet::fieldNames() const
{
    QStringList out;
    for (const auto& f : fields_)
        out << f->fieldName();
    return out;
}

void SClientDataSet::clearFields()
{
    if (isActive())
        misuse("clearFields", QStringLiteral("dataset is open"));
    // Destroys the field objects, so pointers and references to them end here. The slot counter
    // can restart at 0 because no calculated field is left to hold an old slot.
    fields_.clear();
    calcFieldCount_ = 0;
    hasDynamicFields_ = false;
}

void SClientDataSet::createFieldsFromDefs()
{
    if (isActive())
        misuse("createFieldsFromDefs", QStringLiteral("dataset is open"));
    if (hasDynamicFields_) {
        // Fields an open took from the statement give way to persistent ones.
        std::erase_if(fields_, [](const auto& f) { return f->kind() == FieldKind::Data; });
        hasDynamicFields_ = false;
    }
    // The definitions are those of the last open and outlive close(). Fields taken from the
    // statement had to go first: findField() would find them here and no persistent field would be
    // made. A field declared by hand is skipped and keeps its own settings.
    for (const ColumnInfo& c : fieldDefs_) {
        if (findField(c.name))
            continue;
        Field& f = addField(c.name, c.type, c.size);
        f.setRequired(c.required);
        f.setKey(c.key);
        f.setInUpdate(!c.readOnly);
    }
}

// Ties fields to the columns of a fresh result. A list without persistent data fields is rebuilt
// from the columns at each open, so pointers to such fields do not survive a refresh(). Persistent
// fields stay and are matched by name: for columns A, B, C, the fields C and A get slots 2 and 0.
void SClientDataSet::bindFields(const QList<ColumnInfo>& columns)
{
    bool declared = false;
    for (const auto& f : fields_)
        if (f->kind() == FieldKind::Data)
            declared = true;
    if (!declared || hasDynamicFields_) {
        // No persistent data fields: the statement's columns become the fields, ahead of
        // any calculated ones.
        std::vector<std::unique_ptr<Field>> fields;
        for (int i = 0; i < columns.size(); ++i) {
            const ColumnInfo& c = columns[i];
            auto f = std::make_unique<Field>(this, c.name, c.type, c.size, FieldKind::Data);
            f->slot_ = i;
            f->required_ = c.required;
            f->key_ = c.key;
            f->inUpdate_ = !c.readOnly;
            fields.push_back(std::move(f));
        }
        for (auto& f : fields_)
            if (f->kind() != FieldKind::Data)
                fields.push_back(std::move(f));
        fields_ = std::move(fields);
        hasDynamicFields_ = true;
    } else {
        // Keys marked on persistent fields take precedence: the provider's key flags are used only
        // when no data field is marked. Flags taken this way count as marks at the next open.
        bool anyKey = false;
        for (const auto& f : fields_)
            anyKey = anyKey || (f->kind() == FieldKind::Data && f->isKey());
        for (auto& f : fields_) {
            if (f->kind() != FieldKind::Data)
                continue;
            int slot = -1;
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i].name.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                    slot = i;
            if (slot < 0)
                throw DataError(QStringLiteral("%1: campo '%2' no encontrado en el resultado del proveedor %3")
                                    .arg(objectName(), f->fieldName(), providerName_));
            f->slot_ = slot;
            // A read-only column switches updating off, but nothing here switches it on, so a
            // field excluded by its owner stays excluded.
            if (columns[slot].readOnly)
                f->inUpdate_ = false;
            if (!anyKey)
                f->key_ = columns[slot].key;
        }
    }
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i)
        fields_[i]->index_ = i;
    // Counts the result's columns, not the data fields: a record buffer is as wide as a stored
    // row, including columns that no persistent field shows.
    dataFieldCount_ = static_cast<int>(columns.size());
}

// --- Record buffers --------------------------------------------------------------------

SClientDataSet::Record SClientDataSet::newRecord() const
{
    Record r;
    r.values.resize(dataFieldCount_);
    r.calc.resize(calcFieldCount_);
    // Nothing is pending for a blank record: its values are all null, and startInsert() calculates
    // it explicitly once the new-record handler has filled in its defaults.
    r.calcDone = true;
    return r;
}

SClientDataSet::Record SClientDataSet::storedRecord(int row) const
{
    Record r;
    r.values = rows_.row(row);
    r.calc = calc_[row].values;
    r.calcDone = calc_[row].done;
    return r;
}

// Takes the record as non-const because a date-time found as text is replaced in place. A slot
// outside the record reads as null, which also covers the empty edit buffer of a dataset without
// rows.
QVariant SClientDataSet::recordValue(Record& r, const Field& field) const
{
    if (field.kind() == FieldKind::Data) {
        if (field.slot_ < 0 || field.slot_ >= r.values.size())
            return QVariant();
        QVariant& v = r.values[field.slot_];
        if (field.dataType() == ColumnType::DateTime && v.typeId() == QMetaType::QString) {
            const QDateTime dt = server::toDateTime(v);
            if (dt.isValid())
                v = QVariant(dt); // converted once, kept in the record
        }
        return v;
    }
    if (field.slot_ >= r.calc.size())
        return QVariant();
    return r.calc[field.slot_];
}

QVariant SClientDataSet::storedValue(int row, const Field& field) const
{
    if (field.kind() == FieldKind::Data) {
        if (field.slot_ < 0)
            return QVariant();
        QVariant v = rows_.value(row, field.slot_);
        // The store has turned the drivers' date-time text into date-times; other
        // spellings are read here.
        if (field.dataType() == ColumnType::DateTime && v.typeId() == QMetaType::QString) {
            const QDateTime dt = server::toDateTime(v);
            if (dt.isValid())
                return QVariant(dt);
        }
        // A text that does not parse as a date-time is returned as it is, not as null.
        return v;
    }
    const QList<QVariant>& calc = calc_[row].values;
    return field.slot_ < calc.size() ? calc[field.slot_] : QVariant();
}

bool SClientDataSet::storedIsNull(int row, const Field& field) const
{
    if (field.kind() == FieldKind::Data)
        return field.slot_ < 0 || rows_.isNull(row, field.slot_);
    const QList<QVariant>& calc = calc_[row].values;
    return field.slot_ >= calc.size() || calc[field.slot_].isNull();
}

// Must choose the same source as fieldValue(). It asks for nullness directly, without converting
// date-time texts on the way.
bool SClientDataSet::fieldIsNull(const Field& field) const
{
    if (state_ == DataSetState::Inactive)
        return true;
    // The calculation comes before the state: while lookups are resolved, state_ still says browse
    // or edit, yet the row being calculated may be another than the one at cursor_. No record
    // means that the target is a stored row.
    if (calculating_ && !calcRecord_)
        return storedIsNull(calcRow_, field);
    const bool browsing = !calculating_ && state_ != DataSetState::Edit && state_ != DataSetState::Insert;
    if (browsing && cursor_ >= 0 && cursor_ < recordCount())
        return storedIsNull(cursor_, field);
    // The record being edited, under calculation, or (an empty dataset) the empty buffer.
    const Record& r = calculating_ ? *calcRecord_ : edit_;
    if (field.kind() == FieldKind::Data)
        return field.slot_ < 0 || field.slot_ >= r.values.size() || r.values[field.slot_].isNull();
    return field.slot_ >= r.calc.size() || r.calc[field.slot_].isNull();
}

QVariant SClientDataSet::fieldValue(const Field& field) const
{
    if (state_ == DataSetState::Inactive)
        return QVariant();
    if (calculating_)
        return calcRecord_ ? recordValue(*calcRecord_, field) : storedValue(calcRow_, field);
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return recordValue(edit_, field);
    if (cursor_ >= 0 && cursor_ < recordCount())
        return storedValue(cursor_, field);
    return recordValue(edit_, field); // an empty dataset reads nulls from the (empty) edit buffer
}

// The list a running calculation writes to. It is valid only while calculateFor() has set the
// target: without a record, calcRow_ must be a row of calc_.
QList<QVariant>& SClientDataSet::calcValues()
{
    if (calcRecord_)
        return calcRecord_->calc;
    return calc_[calcRow_].values;
}

void SClientDataSet::setFieldValue(Field& field, const QVariant& value)
{
    // Two regimes share this method. Outside a calculation the dataset must be in edit or insert
    // state and the field writable. Inside one, only calculated and lookup fields may be assigned,
    // and their read-only flag is ignored since it is the calculation that fills them.
    const bool calculating = calculating_;
    if (!calculating && state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DataError(QStringLiteral("%1: el conjunto de datos no está en edición o inserción (campo %2)")
                            .arg(objectName(), field.fieldName()));
    if (calculating && field.kind() == FieldKind::Data)
        misuse("setFieldValue", QStringLiteral("data field %1 assigned while calculating").arg(field.fieldName()));
    if (field.isReadOnly() && !calculating)
        throw DataError(QStringLiteral("El campo '%1' no se puede modificar").arg(field.displayLabel()));
    // Conversion comes before any change, so a value that does not fit the type or the size leaves
    // the record untouched.
    QVariant converted = nonNullText(field.convert(value));
    QVariant* slot = nullptr;
    // Results of a calculation are stored without handlers or notices. Going on below would start
    // another calculation from within this one.
    if (calculating) {
        QList<QVariant>& calc = calcValues();
        if (calc.size() < calcFieldCount_)
            calc.resize(calcFieldCount_);
        calc[field.slot_] = std::move(converted);
        return;
    }
    Record& r = edit_;
    if (field.kind() == FieldKind::Data) {
        if (field.slot_ < 0)
            misuse("setFieldValue", QStringLiteral("field %1 is not bound to a column").arg(field.fieldName()));
        if (r.values.size() < dataFieldCount_)
            r.values.resize(dataFieldCount_);
        slot = &r.values[field.slot_];
    } else {
        if (r.calc.size() < calcFieldCount_)
            r.calc.resize(calcFieldCount_);
        slot = &r.calc[field.slot_];
    }
    // The validate handler sees the new value; a refusal puts the old one back.
    QVariant old = *slot;
    *slot = converted;
    if (field.onValidate) {
        // With 5 stored and 7 assigned, the handler reads 7. If it throws, the guard puts 5 back,
        // the exception goes on to the caller, and neither the modified flag nor the change
        // handler is reached.
        auto restore = qScopeGuard([&] { *slot = std::move(old); });
        field.onValidate(field);
        restore.dismiss();
    }
    // This flag decides whether checkBrowseMode() posts or cancels, so assigning a calculated
    // field alone does not cause a post.
    if (field.kind() == FieldKind::Data)
        modified_ = true;
    // Runs before the calculation below, so other fields the handler fills in are already counted
    // in the calculated values.
    if (field.onChange)
        field.onChange(field);
    QList<QVariant> calculatedBefore;
    const bool recalculate = field.kind() == FieldKind::Data && autoCalcFields_ && calcFieldCount_ > 0;
    if (recalculate) {
        // A calculation starts from blank values, so the former ones are kept for the comparison
        // further down.
        calculatedBefore = edit_.calc;
        calculate(edit_);
    }
    dataChanged(&field);
    if (recalculate) {
        // A name calculated from the changed code is a changed field too: its controls
        // show the new value at once, not at the next record change.
        for (const auto& f : fields_) {
            if (f->kind() == FieldKind::Data || f->slot_ >= edit_.calc.size())
                continue;
            const QVariant before = f->slot_ < calculatedBefore.size() ? calculatedBefore[f->slot_] : QVariant();
            const QVariant& now = edit_.calc[f->slot_];
            // Nullness is compared apart from the value. When a code goes from 1 to 2 and its
            // looked-up name from "Ana" to "Luis", the name is announced; a calculated field with
            // the same result is not.
            if (before.isNull() != now.isNull() || before != now)
                dataChanged(f.get());
        }
    }
}

// Fills the calculated and lookup values of `record`, or of stored row `row` when it is null. The
// target is marked done before the work starts, so a rowValue() on the same row from within the
// calculation does not start it again.
void SClientDataSet::calculateFor(Record* record, int row)
{
    (record ? record->calcDone : calc_[row].done) = true;
    if (calcFieldCount_ == 0)
        return;
    // These rollbacks restore the former target on every way out, exceptions included, so a
    // calculation started from inside another one returns to the right record.
    const QScopedValueRollback calculating(calculating_, true);
    const QScopedValueRollback targetRecord(calcRecord_, record);
    const QScopedValueRollback targetRow(calcRow_, row);
    // Sizes the list to one entry per calculated field, which makes the slot writes below valid,
    // and blanks it: a lookup without a match, or a field the handler leaves alone, ends as null
    // and not as the previous result.
    calcValues().fill(QVariant(), calcFieldCount_);
    {
        // Lookups come first so that the handler can read them. They are resolved in field order:
        // one that uses another lookup as its key sees it only if that one stands earlier in the
        // list.
        for (const auto& f : fields_) {
            if (f->kind() != FieldKind::Lookup || !f->lookupDataSet())
                continue;
            const QList<Field*> keys = keyFieldList(f->keyFields());
            QVariantList values;
            bool anyNull = false;
            for (Field* k : keys) {
                values << k->value();
                anyNull = anyNull || values.last().isNull();
            }
            // matches() treats null as equal to null, so searching with a null key could find a
            // row that has no key. The result stays null instead.
            if (!anyNull) {
                QVariant found = f->lookupDataSet()->lookup(
                    f->lookupKeyFields(), values.size() == 1 ? values.first() : QVariant(values),
                    f->lookupResultField());
                calcValues()[f->slot_] = std::move(found);
            }
        }
        if (onCalcFields) {
            // Set directly and not through setState(), so the data sources are not told of a state
            // that lasts only for this call.
            const QScopedValueRollback calcState(state_, DataSetState::CalcFields);
            onCalcFields(*this);
        }
    }
}

void SClientDataSet::recalcCurrent()
{
    if (cursor_ >= 0 && cursor_ < recordCount())
        calculateRow(cursor_);
}

QVariant SClientDataSet::rowValue(int row, const Field& field)
{
    if (row < 0 || row >= recordCount())
        return QVariant();
    // The row being edited or inserted is read from the buffer, so a view of several rows shows
    // what is being typed.
    if (isEditing() && row == (state_ == DataSetState::Insert ? insertAt_ : cursor_)) {
        return fieldValue(field);
    }
    // Calculated values are made on demand: open() computes the first row only, the others when
    // they are visited or asked for here.
    if (field.kind() != FieldKind::Data && !calc_[row].done)
        calculateRow(row);
    return storedValue(row, field);
}

// --- Notifications ---------------------------------------------------------------------

void SClientDataSet::attachDataSource(SDataSource* source)
{
    if (!sources_.contains(source))
        sources_.append(source);
}

void SClientDataSet::detachDataSource(SDataSource* source) { sources_.removeAll(source); }

// The new state is in force before a source hears of it, and setting the present state again tells
// nobody. The loop runs over a copy because a source may attach or detach while being notified.
void SClientDataSet::setState(DataSetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    const QList<SDataSource*> sources = sources_;
    for (SDataSource* s : sources)
        s->notifyStateChange();
}

// A null `field` means that the whole record may have changed, as after a move; otherwise only
// that field did.
void SClientDataSet::dataChanged(Field* field)
{
    if (sources_.isEmpty())
        return;
    const QList<SDataSource*> sources = sources_;
    for (SDataSource* s : sources)
        s->notifyDataChange(field);
}

// --- Open and close --------------------------------------------------------------------

void SClientDataSet::open()
{
    if (isActive())
        return;
    // The connection and the provider name are checked before the first event runs, so a wrongly
    // set up dataset fails without side effects.
    SDCOMConnection& c = connection("open");
    if (providerName_.isEmpty())
        misuse("open", QStringLiteral("no provider name"));
    // The statement and the parameters are read after this event, so its handler can still set
    // them.
    run(beforeOpen);
    server::ResultSet result = c.open(providerName_, commandText_, params_.toMap());
    // May throw when a persistent field has no column. It runs before the rows are taken over, so
    // the dataset then stays closed.
    bindFields(result.columns);
    fieldDefs_ = result.columns;
    rows_ = std::move(result.rows);
    calc_.assign(static_cast<size_t>(rows_.size()), Calculated{});
    cursor_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    changeLog_.clear();
    edit_ = Record();
    {
        // Calculated fields of the first row see the dataset browsing; a failure leaves it
        // closed, without the rows it could not show.
        auto closed = qScopeGuard([this] {
            rows_.clear();
            calc_.clear();
        });
        // Only lent for the calculation. If the state stayed at browse, setState() below would see
        // no change and the data sources would not learn of the opening.
        const QScopedValueRollback browsing(state_, DataSetState::Browse);
        recalcCurrent();
        closed.dismiss();
    }
    setState(DataSetState::Browse);
    run(afterOpen);
    dataChanged(nullptr);
    if (!rows_.empty())
        run(afterScroll);
}

void SClientDataSet::close()
{
    if (!isActive())
        return;
    // Closing does not post: a record in edit and the changes waiting in changeLog_ are dropped.
    // Whoever wants them must call post() or applyUpdates() first. Fields, definitions and
    // parameters stay for the next open.
    run(beforeClose);
    rows_.release(); // small datasets reopened again and again keep their room
    calc_.clear();
    if (calc_.capacity() > 1024)
        calc_.shrink_to_fit();
    cursor_ = -1;
    eof_ = bof_ = true;
    edit_ = Record();
    original_ = Record();
    modified_ = false;
    changeLog_.clear();
    setState(DataSetState::Inactive);
    run(afterClose);
    dataChanged(nullptr);
}

void SClientDataSet::refresh()
{
    checkActive("refresh");
    checkBrowseMode();
    // The place is kept by position and not by key: from row index 4 it returns to index 4,
    // whichever record is there now. When the new result is too short it stays on the first row.
    const int at = cursor_;
    close();
    open();
    if (at > 0 && at < recordCount())
        moveTo(at, false, false);
}

// --- Navigation ------------------------------------------------------------------------

int SClientDataSet::recNo() const
{
    // Numbers start at 1, so cursor 4 reads as 5. 0 stands for closed or without stored rows, also
    // while the first record is being inserted.
    if (!isActive() || rows_.empty())
        return 0;
    if (state_ == DataSetState::Insert)
        return insertAt_ + 1;
    return cursor_ + 1;
}

// Called before each move, search, insert or refresh. An edit without changes is cancelled, so an
// untouched new record vanishes unsent. A modified one is posted, and if the post throws, the
// caller's action does not take place.
void SClientDataSet::checkBrowseMode()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        if (modified_)
            post();
        else
            cancel();
    }
}

void SClientDataSet::moveTo(int row, bool bof, bool eof)
{
    const int n = recordCount();
    if (n == 0) {
        bof_ = eof_ = true;
        return;
    }
    row = std::clamp(row, 0, n - 1);
    // Staying on the row updates the flags only: no scroll events, no calculation, no notice.
    if (row == cursor_) {
        bof_ = bof;
        eof_ = eof;
        return;
    }
    run(beforeScroll);
    cursor_ = row;
    // The row's flags are in force before anyone hears of the move.
    bof_ = bof;
    eof_ = eof;
    // The row is calculated before the notice so that the data sources read finished values.
    recalcCurrent();
    dataChanged(nullptr);
    run(afterScroll);
}

void SClientDataSet::first()
{
    checkActive("first");
    checkBrowseMode();
    moveTo(0, true, rows_.empty());
}

void SClientDataSet::last()
{
    checkActive("last");
    checkBrowseMode();
    moveTo(recordCount() - 1, rows_.empty(), true);
}

void SClientDataSet::next()
{
    checkActive("next");
    checkBrowseMode();
    // Stepping onto the last row leaves eof_ false; only a further call sets it. With 3 rows, two
    // calls lead from index 0 to 2 and the third sets eof_ without moving, so a loop that runs
    // until eof_ handles the last row too. prior() mirrors this with bof_.
    if (cursor_ + 1 >= recordCount()) {
        eof_ = true;
        return;
    }
    moveTo(cursor_ + 1, false, false);
}

void SClientDataSet::prior()
{
    checkActive("prior");
    checkBrowseMode();
    if (cursor_ <= 0) {
        bof_ = true;
        return;
    }
    moveTo(cursor_ - 1, false, false);
}

void SClientDataSet::moveBy(int distance)
{
    checkActive("moveBy");
    checkBrowseMode();
    const int target = cursor_ + distance;
    // Unlike next(), this sets eof_ on reaching the last row: with 5 rows, going 2 forward from
    // index 2 arrives at 4 with eof_ true. A target outside the rows is clamped by moveTo().
    moveTo(target, target <= 0, target >= recordCount() - 1 && distance > 0);
}

void SClientDataSet::setRecNo(int recNo)
{
    checkActive("setRecNo");
    checkBrowseMode();
    moveTo(recNo - 1, recNo - 1 <= 0, rows_.empty());
}

// --- Changes ---------------------------------------------------------------------------

void SClientDataSet::insert() { startInsert(false); }

void SClientDataSet::append() { startInsert(true); }

void SClientDataSet::startInsert(bool atEnd)
{
    checkActive(atEnd ? "append" : "insert");
    checkBrowseMode();
    run(beforeInsert);
    run(beforeScroll);
    // Just a position: no row is added before post(), and cursor_ keeps pointing at the old row,
    // which is how cancel() finds its way back. insert() goes before the current row, append()
    // after the last.
    insertAt_ = atEnd || rows_.empty() ? recordCount() : cursor_;
    edit_ = newRecord();
    original_ = Record();
    modified_ = false;
    // The state comes before the new-record handler because setFieldValue() refuses data fields
    // outside edit or insert.
    setState(DataSetState::Insert);
    try {
        run(onNewRecord);
    } catch (...) {
        // A refused new record is no record: the dataset goes back to where it was.
        edit_ = Record();
        modified_ = false;
        setState(DataSetState::Browse);
        dataChanged(nullptr);
        throw;
    }
    if (calcFieldCount_ > 0)
        calculate(edit_);
    run(afterInsert);
    dataChanged(nullptr);
    run(afterScroll);
}

void SClientDataSet::edit()
{
    checkActive("edit");
    if (isEditing())
        return;
    if (rows_.empty()) {
        insert();
        return;
    }
    run(beforeEdit);
    // One copy stays untouched as the measure for what changed; the fields write to the other.
    original_ = storedRecord(cursor_);
    edit_ = original_;
    modified_ = false;
    setState(DataSetState::Edit);
    run(afterEdit);
    dataChanged(nullptr);
}

// Describes one record to the server, with column names in upper case. Changing NAME from "a" to
// "b" in the row with key ID 7 gives key values {ID: 7}, original values {NAME: "a"} and new
// values {NAME: "b"}. Blobs are left out of the original values, and a delete carries no new ones.
RowChange SClientDataSet::changeFor(const Record& record, RowChange::Kind kind, const Record* original) const
{
    RowChange change;
    change.kind = kind;
    for (const auto& f : fields_) {
        if (f->kind() != FieldKind::Data || f->slot_ < 0)
            continue;
        const QVariant v = f->slot_ < record.values.size() ? record.values[f->slot_] : QVariant();
        if (kind != RowChange::Kind::Insert) {
            // The row is found by its former key: if ID goes from 7 to 8, the key value is still 7
            // and 8 travels among the new values.
            const QVariant old = original && f->slot_ < original->values.size() ? original->values[f->slot_] : v;
            if (f->isKey())
                change.keyValues.insert(f->fieldName().toUpper(), old);
            else if (f->dataType() != ColumnType::Blob)
                change.originalValues.insert(f->fieldName().toUpper(), old);
        }
        if (!f->inUpdate() || kind == RowChange::Kind::Delete)
            continue;
        if (kind == RowChange::Kind::Insert) {
            // Nulls of a new record are simply not named in the change.
            if (!v.isNull())
                change.newValues.insert(f->fieldName().toUpper(), v);
        } else {
            const QVariant old = original && f->slot_ < original->values.size() ? original->values[f->slot_] : QVariant();
            // Null is told apart from any value first, so going from null to 0 counts as a change,
            // and from null to null does not.
            if (old.isNull() != v.isNull() || (!v.isNull() && old != v))
                change.newValues.insert(f->fieldName().toUpper(), v);
        }
    }
    // Without key values, nothing in the change would tell which row is meant. An insert needs
    // none.
    if (kind != RowChange::Kind::Insert && change.keyValues.isEmpty())
        throw DataError(QStringLiteral("%1: no hay campos llave para enviar los cambios").arg(objectName()));
    return change;
}

void SClientDataSet::post()
{
    checkActive("post");
    if (!isEditing())
        misuse("post", QStringLiteral("dataset is not in edit or insert state"));
    const bool inserting = state_ == DataSetState::Insert;
    SDCOMConnection* c = autoApply_ ? &connection("post") : nullptr;
    // The post and everything its rules send to the server commit together.
    SDCOMConnection::ActionScope action(c);
    run(beforePost);
    // A handler may have cancelled or posted by itself, and edit_ would then no longer hold the
    // record.
    if (!isEditing())
        misuse("post", QStringLiteral("the before-post event left edit or insert state"));
    // Checked after the before-post event, so its handler can still supply required values. A
    // throw up to the commit below leaves the record in edit or insert, ready to be corrected and
    // posted again.
    for (const auto& f : fields_) {
        if (f->kind() == FieldKind::Data && f->isRequired() && f->isNull())
            throw DataError(QStringLiteral("El campo '%1' debe tener un valor").arg(f->displayLabel()));
    }
    RowChange change = changeFor(edit_, inserting ? RowChange::Kind::Insert : RowChange::Kind::Modify, &original_);
    // Typing the same value again sets modified_ but yields no new values. Such a change is not
    // sent, while the rest of the post, events included, runs as usual.
    if (c && (inserting || !change.newValues.isEmpty())) {
        try {
            c->applyUpdates(providerName_, {change});
        } catch (const std::exception& refusal) {
            // The handler is informed but cannot swallow the error, which goes on to the caller.
            if (onPostError)
                onPostError(*this, refusal);
            throw;
        }
    }
    action.commit();
    // Asked after the commit: while an enclosing action is still open, the change is not yet
    // final, and a later failure must not be reported as written.
    const bool written = c && !c->inAction();
    if (!c)
        changeLog_.push_back(std::move(change));
    Record posted = std::move(edit_);
    edit_ = Record();
    posted.calcDone = false;
    const server::RowValues postedValues = posted.values;
    // rows_ and calc_ change together, as both are indexed by the same row number. The old
    // calculated values stay visible but count as not done.
    if (inserting) {
        insertAt_ = std::clamp(insertAt_, 0, recordCount());
        rows_.insertRow(insertAt_, posted.values);
        calc_.insert(calc_.begin() + insertAt_, Calculated{std::move(posted.calc), false});
        cursor_ = insertAt_;
    } else {
        rows_.setRow(cursor_, posted.values);
        calc_[cursor_] = Calculated{std::move(posted.calc), false};
    }
    modified_ = false;
    eof_ = bof_ = false;
    setState(DataSetState::Browse);
    // Every step runs even if an earlier one fails, so the data sources hear of the new row
    // although its calculation or the after-post handler threw.
    finishCommitted(written, {[&] {
                                  if (inserting && c)
                                      placeAsListed(*c, postedValues);
                                  recalcCurrent();
                              },
                              [this] { run(afterPost); }, [this] { dataChanged(nullptr); }});
}

// Puts a newly inserted row where the server's own order has it, by running the statement again
// and looking for the posted key. If that cannot be done, or the result does not contain the row,
// the local rows stay, with the record where it was inserted.
void SClientDataSet::placeAsListed(SDCOMConnection& connection, const server::RowValues& posted)
{
    QList<Field*> keys;
    QVariantList values;
    for (const auto& f : fields_) {
        if (f->kind() == FieldKind::Data && f->isKey() && f->slot_ >= 0 && f->slot_ < posted.size()) {
            keys << f.get();
            values << posted[f->slot_];
        }
    }
    if (keys.isEmpty())
        return;
    server::ResultSet result = connection.open(providerName_, commandText_, params_.toMap());
    // Field slots are column positions of the last open, so the new rows can be taken over only if
    // the columns are the same and in the same order.
    if (result.columns.size() != fieldDefs_.size())
        return;
    for (int i = 0; i < fieldDefs_.size(); ++i)
        if (result.columns[i].name.compare(fieldDefs_[i].name, Qt::CaseInsensitive) != 0)
            return;
    // matches() reads rows_ and calc_, so the new rows are put in place before the search and the
    // former ones kept for going back.
    server::RowStore kept = std::move(rows_);
    std::vector<Calculated> keptCalc = std::move(calc_);
    rows_ = std::move(result.rows);
    calc_.assign(static_cast<size_t>(rows_.size()), Calculated{});
    for (int row = 0; row < recordCount(); ++row) {
        if (matches(row, keys, values, 0)) {
            cursor_ = row;
            bof_ = row == 0;
            eof_ = false;
            return;
        }
    }
    rows_ = std::move(kept);
    calc_ = std::move(keptCalc);
}

// Runs all steps and reports the first failure; later ones are dropped. If the change is already
// final, the failure becomes a NotRefreshedError with its text as the cause, otherwise it is
// thrown again as it was.
void SClientDataSet::finishCommitted(bool written, std::initializer_list<std::function<void()>> steps)
{
    std::exception_ptr failure;
    for (const auto& step : steps) {
        try {
            step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (!failure)
        return;
    if (!written)
        std::rethrow_exception(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        throw NotRefreshedError(QString::fromUtf8(e.what()));
    }
}

void SClientDataSet::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = state_ == DataSetState::Insert;
    run(beforeCancel);
    edit_ = Record();
    original_ = Record();
    modified_ = false;
    setState(DataSetState::Browse);
    // An insert did not move the cursor, so this is normally the row it started from.
    if (!rows_.empty())
        cursor_ = std::clamp(cursor_, 0, recordCount() - 1);
    recalcCurrent();
    run(afterCancel);
    dataChanged(nullptr);
    if (inserting)
        run(afterScroll);
}

void SClientDataSet::deleteRecord()
{
    checkActive("deleteRecord");
    // Deleting a record that is not stored yet means giving it up. In edit state the changes are
    // dropped and the stored row is then deleted.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataSetState::Edit)
        cancel();
    if (rows_.empty())
        throw DataError(QStringLiteral("%1: no hay registros para eliminar").arg(objectName()));
    SDCOMConnection* c = autoApply_ ? &connection("deleteRecord") : nullptr;
    SDCOMConnection::ActionScope action(c);
    run(beforeDelete);
    run(beforeScroll);
    const Record deleted = storedRecord(cursor_);
    RowChange change = changeFor(deleted, RowChange::Kind::Delete, &deleted);
    // The server goes first: if it refuses, the row is still in the list.
    if (c)
        c->applyUpdates(providerName_, {change});
    action.commit();
    const bool written = c && !c->inAction();
    if (!c)
        changeLog_.push_back(std::move(change));
    rows_.removeRow(cursor_);
    calc_.erase(calc_.begin() + cursor_);
    if (rows_.empty()) {
        cursor_ = -1;
        eof_ = bof_ = true;
    } else {
        // The index stays, so the following row becomes current. Deleting the last of 5 rows,
        // index 4, leads to index 3.
        cursor_ = std::min(cursor_, recordCount() - 1);
    }
    finishCommitted(written, {[this] { recalcCurrent(); }, [this] { run(afterDelete); },
                              [this] { dataChanged(nullptr); }, [this] { run(afterScroll); }});
}

int SClientDataSet::applyUpdates(int maxErrors)
{
    (void)maxErrors; // all changes travel in one transaction: all are written or none
    checkActive("applyUpdates");
    if (isEditing())
        post();
    if (changeLog_.empty())
        return 0;
    SDCOMConnection& c = connection("applyUpdates");
    QList<RowChange> changes(changeLog_.begin(), changeLog_.end());
    c.applyUpdates(providerName_, changes);
    // Emptied only after the server took everything; a throw above keeps the changes for another
    // attempt. Failures are reported by exception, so the result is 0 on each normal return.
    changeLog_.clear();
    return 0;
}

// --- Searching -------------------------------------------------------------------------

QList<Field*> SClientDataSet::keyFieldList(const QString& names) const
{
    QList<Field*> out;
    // "A; B" gives both fields in that order. An unknown name throws, and empty parts are skipped.
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << &fieldByName(n.trimmed());
    return out;
}

// Compares stored values only. Calculated keys must have been computed before, as locate() does,
// or they read as null. An empty key list matches any row.
bool SClientDataSet::matches(int row, const QList<Field*>& keys, const QVariantList& values,
                             LocateOptions options) const
{
    for (int i = 0; i < keys.size(); ++i) {
        const Field& f = *keys[i];
        const QVariant v = f.kind() == FieldKind::Data
                               ? (f.slot_ >= 0 ? rows_.value(row, f.slot_) : QVariant())
                               : (f.slot_ < calc_[row].values.size() ? calc_[row].values[f.slot_] : QVariant());
        const QVariant& want = values[i];
        if (v.isNull() || want.isNull()) {
            if (v.isNull() != want.isNull())
                return false;
            continue;
        }
        switch (f.dataType()) {
        case ColumnType::String:
        case ColumnType::FixedChar:
        case ColumnType::Memo: {
            const Qt::CaseSensitivity cs =
                options & int(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString a = v.toString();
            const QString b = want.toString();
            // With PartialKey the wanted text is a beginning: "Mar" finds "Marta". Otherwise the
            // whole text must be equal.
            if (options & int(LocateOption::PartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
            break;
        }
        case ColumnType::SmallInt:
        case ColumnType::Integer:
        case ColumnType::LargeInt:
        case ColumnType::Float: {
            bool ok = false;
            // Numbers are compared as doubles, so 5, 5.0 and the text "5" all find the same row,
            // while a text that is no number finds none.
            const double w = want.toDouble(&ok);
            if (!ok || v.toDouble() != w)
                return false;
            break;
        }
        default:
            if (v != want)
                return false;
        }
    }
    return true;
}

bool SClientDataSet::locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    checkActive("locate");
    checkBrowseMode();
    const QList<Field*> keys = keyFieldList(keyFields);
    // One key field takes the value as it is, several take a list in the order of the names: "A;B"
    // with (1, 2).
    const QVariantList values = keys.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() != keys.size())
        misuse("locate", QStringLiteral("%1 key fields but %2 values").arg(keys.size()).arg(values.size()));
    bool needsCalc = false;
    for (Field* k : keys)
        needsCalc = needsCalc || k->isCalculated();
    for (int i = 0; i < recordCount(); ++i) {
        if (needsCalc && !calc_[i].done)
            calculateRow(i);
        if (matches(i, keys, values, options)) {
            // The first match wins, and both flags are cleared even on the first or last row.
            // Without a match the cursor stays, though a pending edit has been settled all the
            // same.
            moveTo(i, false, false);
            return true;
        }
    }
    return false;
}

// Reads without moving the cursor, running events or calculating rows, which lets calculateFor()
// use it on other datasets. A closed dataset, a wrong number of values or no match all give null;
// an unknown field name throws.
QVariant SClientDataSet::lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) const
{
    if (!isActive())
        return QVariant();
    const QList<Field*> keys = keyFieldList(keyFields);
    const QVariantList values = keys.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() != keys.size())
        return QVariant();
    const QList<Field*> results = keyFieldList(resultFields);
    for (int row = 0; row < recordCount(); ++row) {
        if (!matches(row, keys, values, 0))
            continue;
        QVariantList out;
        for (Field* f : results) {
            const QList<QVariant>& calc = calc_[row].values;
            if (f->kind() == FieldKind::Data)
                out << (f->slot_ >= 0 ? rows_.value(row, f->slot_) : QVariant());
            else
                out << (f->slot_ < calc.size() ? calc[f->slot_] : QVariant()); // as computed so far
        }
        // One result field gives the bare value, several give a list in the order named.
        return out.size() == 1 ? out.first() : QVariant(out);
    }
    return QVariant();
}

} // namespace vgn::data
