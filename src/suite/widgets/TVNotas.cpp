// The notes button. Notes are read anew at each use, so two desktops see each other's.
#include "suite/widgets/TVNotas.h"

#include "data/DataError.h"
#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/UserAction.h"
#include "suite/core/Ugnnorma.h"

#include <QDialog>
#include <QScopeGuard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace vgn::suite {

// Shows, adds and deletes the notes attached to the current record of another dataset. Each
// operation goes through openNotes, which reopens the single cdsNotas_ dataset for the company,
// form and record key of that moment. Changes are made inside an ActionScope that is committed as
// the last step. A click runs the showNotes hook if one is set, otherwise the built-in dialog,
// with errors handled by runUserAction.
TVNotas::TVNotas(QWidget* parent, const QString& name)
    : QToolButton(parent), cdsNotas_(new data::SClientDataSet(this, QStringLiteral("CdsNotas")))
{
    setObjectName(name);
    setText(QStringLiteral("Notas"));
    setToolTip(QStringLiteral("Notas del registro"));
    cdsNotas_->setProviderName(QStringLiteral("DtsPGnNotas"));
    // openNotes sets these three parameters by name before every open, so the names must match
    // there.
    cdsNotas_->params().add(QStringLiteral("PSM_COD_EMPR"), data::ParamType::SmallInt);
    cdsNotas_->params().add(QStringLiteral("P_NOM_FORM"), data::ParamType::String);
    cdsNotas_->params().add(QStringLiteral("P_LLA_REGI"), data::ParamType::String);
    connect(this, &QToolButton::clicked, this, [this] {
        runUserAction([this] {
            if (showNotes)
                showNotes(*this);
            else
                defaultShow();
        });
    });
}

TVNotas::~TVNotas() = default;

// Builds the text that ties notes to a record; an empty result means there is no record to attach
// them to. Notes are stored under this text, so a change in how it is formed would separate
// existing notes from their records.
QString TVNotas::recordKey() const
{
    if (!dataSet_ || !dataSet_->isActive() || dataSet_->isEmpty())
        return QString();
    // A named field gives the key alone; if the dataset lacks it, the key is empty.
    if (!field_.isEmpty()) {
        const data::Field* f = dataSet_->findField(field_);
        return f ? f->asString().trimmed() : QString();
    }
    // Otherwise the key fields are joined in the dataset's field order: "1" and "A7 " give "1;A7".
    QStringList parts;
    for (int i = 0; i < dataSet_->fieldCount(); ++i)
        if (dataSet_->field(i).isKey())
            parts << dataSet_->field(i).asString().trimmed();
    return parts.join(QLatin1Char(';'));
}

// Returns the shared member, not a new dataset, so a later call reopens the one an earlier caller
// still refers to. Both checks throw before that dataset is touched.
data::SClientDataSet& TVNotas::openNotes()
{
    const QString key = recordKey();
    if (key.isEmpty())
        throw data::DataError(QStringLiteral("No hay un registro para sus notas"));
    if (!dataSet_->remoteServer())
        throw data::DataError(QStringLiteral("TVNotas: %1 has no connection").arg(objectName()));
    // Closed first so that the open below reads with the new connection and parameters instead of
    // keeping the previous record's notes.
    cdsNotas_->close();
    cdsNotas_->setRemoteServer(dataSet_->remoteServer());
    cdsNotas_->paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(ApplicationObject::instance().tag());
    cdsNotas_->paramByName(QStringLiteral("P_NOM_FORM")).setAsString(formName_);
    cdsNotas_->paramByName(QStringLiteral("P_LLA_REGI")).setAsString(key);
    cdsNotas_->open();
    return *cdsNotas_;
}

QList<Note> TVNotas::notes()
{
    data::SClientDataSet& ds = openNotes();
    QList<Note> result;
    for (ds.first(); !ds.eof(); ds.next()) {
        result << Note{ds.fieldByName(QStringLiteral("SEC_NOTA")).asInteger(),
                       ds.fieldByName(QStringLiteral("TXT_NOTA")).asString(),
                       ds.fieldByName(QStringLiteral("ACT_USUA")).asString().trimmed()};
    }
    return result;
}

void TVNotas::addNote(const QString& texto)
{
    data::SClientDataSet& ds = openNotes();
    // One above the highest number in use: notes 1, 2 and 5 give 6, and no notes give 1. Gaps left
    // by deleted notes are not filled.
    int next = 1;
    for (ds.first(); !ds.eof(); ds.next())
        next = std::max(next, ds.fieldByName(QStringLiteral("SEC_NOTA")).asInteger() + 1);
    data::SDCOMConnection* cnx = dataSet_->remoteServer();
    data::SDCOMConnection::ActionScope action(cnx);
    // The time comes from a call over the connection, not from the desktop's clock. It is fetched
    // before the append, so a failed call leaves no insert to undo.
    const QDateTime now = cnx->call(QStringLiteral("BuscarFechaServidor")).toDateTime();
    ds.append();
    // A note that cannot be stored is no note: the dataset leaves the insert.
    auto dropInsert = qScopeGuard([&ds] {
        // Runs when a field assignment or the post throws. The guard is declared after the action
        // scope, so it is destroyed first and the insert is cancelled before that scope ends.
        if (ds.isEditing())
            ds.cancel();
    });
    {
        // The user code is cut to its first 8 characters.
        ds.fieldByName(QStringLiteral("ACT_USUA")).setAsString(gStCodiUsua.left(8));
        ds.fieldByName(QStringLiteral("ACT_HORA")).setAsDateTime(now);
        ds.fieldByName(QStringLiteral("ACT_ESTA")).setAsString(QStringLiteral("A"));
        ds.fieldByName(QStringLiteral("COD_EMPR")).setAsInteger(ApplicationObject::instance().tag());
        ds.fieldByName(QStringLiteral("NOM_FORM")).setAsString(formName_);
        ds.fieldByName(QStringLiteral("LLA_REGI")).setAsString(recordKey());
        ds.fieldByName(QStringLiteral("SEC_NOTA")).setAsInteger(next);
        ds.fieldByName(QStringLiteral("TXT_NOTA")).setAsString(texto);
        ds.post();
    }
    // From here the note is posted, so a failing commit must not run the guard.
    dropInsert.dismiss();
    action.commit();
}

// Returns false, without opening an action, when the record has no note with that number.
bool TVNotas::deleteNote(int secuencia)
{
    data::SClientDataSet& ds = openNotes();
    if (!ds.locate(QStringLiteral("SEC_NOTA"), secuencia))
        return false;
    data::SDCOMConnection::ActionScope action(dataSet_->remoteServer());
    ds.deleteRecord();
    action.commit();
    return true;
}

void TVNotas::defaultShow()
{
    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("FrmNotas"));
    dialog.setWindowTitle(QStringLiteral("Notas - ") + formTitle_);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Registro: ") + recordKey(), &dialog));
    auto* list = new QListWidget(&dialog);
    layout->addWidget(list);
    auto* edit = new QPlainTextEdit(&dialog);
    edit->setMaximumHeight(80);
    layout->addWidget(edit);
    auto* add = new QPushButton(QStringLiteral("Agregar nota"), &dialog);
    layout->addWidget(add);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    layout->addWidget(box);
    // Reads the notes again through openNotes, so the list also picks up notes stored by others
    // since the last read.
    const auto reload = [this, list] {
        list->clear();
        // The two-argument arg() fills both places in one pass, so a "%3" inside the user's name
        // is not replaced by the text. Note 3 by ANA reads "3. [ANA] Llamar".
        for (const Note& n : notes())
            list->addItem(QStringLiteral("%1. [%2] %3").arg(n.secuencia).arg(n.usuario, n.texto));
    };
    QObject::connect(add, &QPushButton::clicked, &dialog, [this, edit, reload] {
        runUserAction([&] {
            // Trimming serves only this test; the note is stored as typed.
            if (edit->toPlainText().trimmed().isEmpty())
                return;
            // If this throws, the lines below are skipped and the typed text stays in the edit for
            // another try.
            addNote(edit->toPlainText());
            edit->clear();
            reload();
        });
    });
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Loaded before exec(), so when there is no record the error leaves this method and the dialog
    // does not open.
    reload();
    dialog.resize(480, 360);
    dialog.exec();
}

} // namespace vgn::suite
