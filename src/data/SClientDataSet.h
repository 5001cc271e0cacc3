// A client dataset bound by provider name to the application server: it fetches the
// provider's rows for its statement and parameters, keeps them with a current row and
// one record buffer for editing, and sends posted and deleted rows to the provider in
// the transaction of the action. Events are single handlers that can be replaced.
#pragma once

#include "data/DataSetState.h"
#include "data/Field.h"
#include "data/Param.h"
#include "server/ResultSet.h"
#include "server/RowChange.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vgn::data {

class SDCOMConnection;
class SDataSource;

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = int;

class SClientDataSet : public QObject
{
    Q_OBJECT
public:
    explicit SClientDataSet(QObject* parent = nullptr, const QString& name = QString());
    ~SClientDataSet() override;

    using Event = std::function<void(SClientDataSet&)>;

    // --- Binding -------------------------------------------------------------------
    QString providerName() const { return providerName_; }
    void setProviderName(const QString& name) { providerName_ = name; }
    SDCOMConnection* remoteServer() const { return remoteServer_; }
    void setRemoteServer(SDCOMConnection* connection) { remoteServer_ = connection; }

    // The statement; empty means the provider's own. Setting it re-reads the parameter names.
    QString commandText() const { return commandText_; }
    void setCommandText(const QString& text);
    // The statement as lines (each followed by a line break in the text).
    QStringList sql() const { return sqlLines_; }
    void setSql(const QStringList& lines);
    void clearSql() { setSql({}); }
    void addSqlLine(const QString& line);

    ParamList& params() { return params_; }
    Param& paramByName(const QString& name) { return params_.paramByName(name); }

    int company() const { return company_; }
    void setCompany(int company) { company_ = company; }
    bool auditFields() const { return auditFields_; }
    void setAuditFields(bool on) { auditFields_ = on; }
    // Posted and deleted rows go to the provider at once (default). Off: they wait for
    // applyUpdates.
    bool autoApply() const { return autoApply_; }
    void setAutoApply(bool on) { autoApply_ = on; }
    bool autoCalcFields() const { return autoCalcFields_; }
    void setAutoCalcFields(bool on) { autoCalcFields_ = on; }

    // --- Fields --------------------------------------------------------------------
    // Declares a persistent field; fields keep the order of declaration.
    Field& addField(const QString& name, ColumnType type, int size = 0, FieldKind kind = FieldKind::Data);
    Field& addCalculatedField(const QString& name, ColumnType type, int size = 0)
    {
        return addField(name, type, size, FieldKind::Calculated);
    }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) const { return *fields_.at(index); }
    Field* findField(const QString& name) const;
    Field& fieldByName(const QString& name) const; // throws DataError when missing
    QStringList fieldNames() const;
    // Drops every field (declared or not); the next open takes the statement's columns.
    void clearFields();
    // The columns of the last open, also after close.
    const QList<server::ColumnInfo>& fieldDefs() const { return fieldDefs_; }
    void clearFieldDefs() { fieldDefs_.clear(); }
    // Declares a persistent data field for every column of fieldDefs().
    void createFieldsFromDefs();

    // --- State and navigation ------------------------------------------------------
    DataSetState state() const { return state_; }
    bool isActive() const { return state_ != DataSetState::Inactive; }
    bool isEditing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    bool isEmpty() const { return rows_.empty(); }
    bool isModified() const { return modified_; }
    int recordCount() const { return static_cast<int>(rows_.size()); }
    int recNo() const; // 1-based; 0 when empty or inactive
    void setRecNo(int recNo);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    void open();
    void close();
    void setActive(bool active) { active ? open() : close(); }
    void refresh(); // reopens, keeping the current row number where it can

    void first();
    void next();
    void prior();
    void last();
    void moveBy(int distance);

    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Sends waiting changes (autoApply off); `maxErrors` -1 means no limit. Returns the
    // number of errors (0: all sent). Throws on a refused change.
    int applyUpdates(int maxErrors = -1);
    int changeCount() const { return static_cast<int>(changeLog_.size()); }

    // Moves to the first row whose fields ("A;B") match; false (and no move) when none.
    bool locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options = 0);
    // The result fields of the first matching row, without moving the current row.
    QVariant lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) const;

    // --- Grids -----------------------------------------------------------------------
    // The value of a field in any row, reading the row into the record buffer (calculated
    // fields computed once) if that has not happened yet.
    QVariant rowValue(int row, const Field& field);

    // --- Events ----------------------------------------------------------------------
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    Event beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event beforeScroll, afterScroll;
    Event onCalcFields;
    // Runs when the server refuses a posted row, with the refusal; it may throw an error of
    // its own in its place (a clearer text). When it returns, the refusal goes on unchanged.
    std::function<void(SClientDataSet&, const std::exception&)> onPostError;

    // --- Used by fields and data sources ---------------------------------------------
    QVariant fieldValue(const Field& field) const;
    bool fieldIsNull(const Field& field) const;
    void setFieldValue(Field& field, const QVariant& value);
    void attachDataSource(SDataSource* source);
    void detachDataSource(SDataSource* source);

private:
    // A row being edited or inserted, and the row as it was: values one by one.
    struct Record
    {
        server::RowValues values;
        QList<QVariant> calc;
        bool calcDone = false;
    };
    // The calculated and lookup values of a stored row, computed once.
    struct Calculated
    {
        QList<QVariant> values;
        bool done = false;
    };

    QString describe(const char* method) const;
    [[noreturn]] void misuse(const char* method, const QString& what) const;
    SDCOMConnection& connection(const char* method) const;
    void checkActive(const char* method) const;
    void checkBrowseMode();
    void startInsert(bool atEnd);
    void setState(DataSetState state);
    void bindFields(const QList<server::ColumnInfo>& columns);
    Record newRecord() const;
    Record storedRecord(int row) const;
    QVariant recordValue(Record& record, const Field& field) const;
    QVariant storedValue(int row, const Field& field) const;
    bool storedIsNull(int row, const Field& field) const;
    QList<QVariant>& calcValues();
    // Computes the calculated and lookup fields of a record, or of a stored row.
    void calculate(Record& record) { calculateFor(&record, -1); }
    void calculateRow(int row) { calculateFor(nullptr, row); }
    void calculateFor(Record* record, int row);
    void recalcCurrent();
    // After an insert was written: the list read again from the provider, in its order, with
    // the posted row (found by its key) current. Keeps the list as it is when the row is not
    // among those read (a filter, another company) or the fields have no key.
    void placeAsListed(SDCOMConnection& connection, const server::RowValues& posted);
    // Runs the steps that follow a committed change, every one of them even when an earlier
    // one fails; the first failure is then thrown, as NotRefreshedError when `written`.
    void finishCommitted(bool written, std::initializer_list<std::function<void()>> steps);
    void moveTo(int row, bool bof, bool eof);
    void dataChanged(Field* field);
    void run(const Event& event) { if (event) event(*this); }
    server::RowChange changeFor(const Record& record, server::RowChange::Kind kind, const Record* original) const;
    bool matches(int row, const QList<Field*>& keys, const QVariantList& values, LocateOptions options) const;
    QList<Field*> keyFieldList(const QString& names) const;

    QString providerName_;
    SDCOMConnection* remoteServer_ = nullptr;
    QString commandText_;
    QStringList sqlLines_;
    ParamList params_;
    int company_ = 0;
    bool auditFields_ = false;
    bool autoApply_ = true;
    bool autoCalcFields_ = true;

    std::vector<std::unique_ptr<Field>> fields_;
    QList<server::ColumnInfo> fieldDefs_;
    int dataFieldCount_ = 0; // columns in a record's values
    int calcFieldCount_ = 0;
    bool hasDynamicFields_ = false;

    DataSetState state_ = DataSetState::Inactive;
    server::RowStore rows_;
    std::vector<Calculated> calc_; // by row, beside rows_
    int cursor_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    mutable Record edit_;     // the record being edited or inserted
    Record original_;         // the row as it was before the edit
    int insertAt_ = -1;
    bool modified_ = false;
    // What is under calculation (state CalcFields): a record, or else a stored row.
    bool calculating_ = false;
    Record* calcRecord_ = nullptr;
    int calcRow_ = -1;
    std::vector<server::RowChange> changeLog_;
    QList<SDataSource*> sources_;
};

} // namespace vgn::data
