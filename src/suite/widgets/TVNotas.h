// The notes button: notes attached to the current record of a dataset, per company and
// form, stored through the notes provider (GN_NOTAS). The record is named by the text of
// its key field (or of its key fields joined by ";" when no field is set).
#pragma once

#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>

#include "data/SClientDataSet.h"

namespace vgn::suite {

struct Note
{
    int secuencia = 0;
    QString texto;
    QString usuario;
};

class TVNotas : public QToolButton
{
    Q_OBJECT
public:
    explicit TVNotas(QWidget* parent = nullptr, const QString& name = QString());
    ~TVNotas() override;

    data::SClientDataSet* dataSet() const { return dataSet_; }
    void setDataSet(data::SClientDataSet* dataSet) { dataSet_ = dataSet; }
    QString field() const { return field_; }
    void setField(const QString& name) { field_ = name; }
    QString formTitle() const { return formTitle_; }
    void setFormTitle(const QString& title) { formTitle_ = title; }
    QString formName() const { return formName_; }
    void setFormName(const QString& name) { formName_ = name; }

    // The current record's key text; empty without a dataset or a current record.
    QString recordKey() const;
    // The notes of the current record, in sequence. Throws DataError without a record or
    // a connection; server errors propagate.
    QList<Note> notes();
    // Stores a new note for the current record (next sequence, audit stamps) in one action.
    void addNote(const QString& texto);
    // Deletes the note with this sequence; false when there is none.
    bool deleteNote(int secuencia);

    // Shows the notes window modally; tests replace it.
    std::function<void(TVNotas& sender)> showNotes;

private:
    data::SClientDataSet& openNotes();
    void defaultShow();

    QPointer<data::SClientDataSet> dataSet_;
    QString field_;
    QString formTitle_;
    QString formName_;
    data::SClientDataSet* cdsNotas_;
};

} // namespace vgn::suite
