// The rows of a result held compactly: every row is one buffer of typed cells (64-bit
// numbers, UTF-16 text, bytes, date-times as day and milliseconds), not a QVariant per
// cell. Values are brought to their column's type once, as they arrive from the driver,
// and become QVariants only when someone reads them.
#pragma once

#include "server/ColumnType.h"

#include <QByteArrayView>
#include <QList>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace vgn::server {

using RowValues = QList<QVariant>;

class RowStore
{
public:
    RowStore() = default;
    // `guessed` marks columns whose type the first non-null value decides (a computed
    // column the schema does not know); empty: none.
    explicit RowStore(std::vector<ColumnType> types, std::vector<bool> guessed = {});
    RowStore(RowStore&&) noexcept = default;
    RowStore& operator=(RowStore&&) noexcept = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    int columnCount() const { return static_cast<int>(types_.size()); }
    // The column's type, decided by the first value where it was guessed.
    ColumnType columnType(int column) const { return types_[static_cast<size_t>(column)]; }

    qsizetype size() const { return static_cast<qsizetype>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    void reserve(qsizetype rows) { rows_.reserve(static_cast<size_t>(rows)); }
    void clear();
    // Gives back the room of a large result (a small one keeps its room for the next).
    void release();

    // --- Filling from a driver, one row at a time, cells in column order. Each value is
    // brought to its column's type, as a driver value always is.
    void beginRow();
    void addNull();
    void addInteger(qint64 value); // as a 64-bit integer
    void addInt32(int value);      // as a 32-bit integer
    void addDouble(double value);
    void addText(QStringView text);
    void addAscii(const char* text, qsizetype length); // only characters below 0x80
    qsizetype addUtf8(const char* text, qsizetype length); // returns the UTF-16 length
    void addBytes(QByteArrayView bytes);
    // A date-time of local time given by its parts (the drivers' text without a zone).
    void addLocalDateTime(int year, int month, int day, int msecsOfDay);
    void addValue(QVariant value);
    void endRow(); // columns not given are null
    // A whole row of driver values (the QSqlQuery paths).
    void appendDriverRow(RowValues&& values);

    // --- Reading
    QVariant value(qsizetype row, int column) const;
    bool isNull(qsizetype row, int column) const;
    RowValues row(qsizetype row) const;
    RowValues front() const { return row(0); }
    RowValues operator[](qsizetype index) const { return row(index); }

    // --- Rows written back as they are (a posted edit): every value keeps its exact type.
    void insertRow(qsizetype at, const RowValues& values);
    void setRow(qsizetype at, const RowValues& values);
    void removeRow(qsizetype at);

    class const_iterator
    {
    public:
        const_iterator(const RowStore* store, qsizetype at) : store_(store), at_(at) {}
        RowValues operator*() const { return store_->row(at_); }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        const RowStore* store_;
        qsizetype at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    enum class Tag : std::uint8_t;

private:
    struct FreeBuffer
    {
        void operator()(unsigned char* p) const;
    };
    using Buffer = std::unique_ptr<unsigned char[], FreeBuffer>;

    ColumnType currentType();
    void settleGuess(int metaTypeId);
    void put(Tag tag, const void* data, size_t bytes);
    void putInt64(Tag tag, qint64 v);
    void encodeExact(const QVariant& v);
    Buffer finishRow();
    Buffer encodeRow(const RowValues& values);

    std::vector<ColumnType> types_;
    std::vector<bool> guessed_;
    bool anyGuessed_ = false;
    std::vector<Buffer> rows_;
    // Values of rare types kept whole (typed nulls, time zones, dates alone...); cells
    // refer to them by position.
    std::vector<QVariant> others_;
    // The row being built: its tags, the end of every cell and the cells' bytes.
    std::vector<std::uint8_t> tags_;
    std::vector<std::uint32_t> ends_;
    std::vector<unsigned char> payload_;
};

} // namespace vgn::server
