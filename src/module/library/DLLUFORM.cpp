// The record picker. The query runs through the application server's scratch provider
// DtsPTemporal; its columns are known before the dialog shows because the call opens it
// once with a condition that is never true. People's messages go through the dialog door.
#include "module/library/DLLUFORM.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/UserAction.h"
#include "suite/widgets/TVMDBQbeButton.h"
#include "suite/widgets/TVNavegador.h"
#include "suite/widgets/TVPField.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "suite/widgets/TVmCmbCodigo.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace vgn::module {

using data::Field;
using data::SClientDataSet;

namespace {
// The string lives inside the function, so it is built on first use, and the reference lets the
// getter and the setter work on the same process-wide value. It starts empty until
// setShortDateFormat or the first AbrirCaptura fills it.
QString& processDateFormat()
{
    static QString format;
    return format;
}

const QColor kInfoBackground(255, 255, 225);
} // namespace

QString TCaptura::shortDateFormat() { return processDateFormat(); }

void TCaptura::setShortDateFormat(const QString& format) { processDateFormat() = format; }

// The year modulo 100 is padded to two digits, so a date in 2007 gives "Versión 07.0 2007".
// FormShow passes today's date, so the label follows the clock and not a build number.
QString TCaptura::versionCaption(const QDate& date)
{
    return QStringLiteral("Versión %1.0 %2")
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

// Builds the controls and wires them once; what depends on a query is set per call in AbrirCaptura
// and FormShow. Datos1DataChange uses BitBtnAceptar, which is made near the end, so CdsTmp must
// not be opened from in here.
TCaptura::TCaptura(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("Captura"));
    // With CustomizeWindowHint only the title is asked for, not a close button. The dialog ends
    // through its accept and cancel buttons, a double click on a row, or Escape, which QDialog
    // treats as reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A placeholder: AbrirCaptura sets the caller's title before the dialog is shown.
    setWindowTitle(QStringLiteral(";"));
    resize(721, 409);

    CdsTmp = new SClientDataSet(this, QStringLiteral("CdsTmp"));
    CdsTmp->setProviderName(QStringLiteral("DtsPTemporal"));
    CdsTmp->setCompany(0);
    // Runs on each open of CdsTmp, so labels and column widths are applied both for the empty
    // first opening and again when the real rows arrive.
    CdsTmp->afterOpen = [this](SClientDataSet&) { CdsTmpAfterOpen(); };
    Datos1 = new data::SDataSource(this);
    Datos1->setObjectName(QStringLiteral("Datos1"));
    Datos1->setDataSet(CdsTmp);
    Datos1->onDataChange = [this](data::SDataSource&, Field*) { Datos1DataChange(); };
    Datos1->onStateChange = [this](data::SDataSource&) { Datos1DataChange(); };

    auto* layout = new QVBoxLayout(this);
    auto* search = new QGridLayout;
    CmbCampos = new suite::TVmCmbCodigo(this, QStringLiteral("CmbCampos"));
    CmbCampos->setMaxVisibleItems(15);
    CmbCampos->setMinimumWidth(180);
    edtBusqueda = new QLineEdit(this);
    edtBusqueda->setObjectName(QStringLiteral("edtBusqueda"));
    edtValor = new QLineEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Buscar"));
    SpeedButton1->setToolTip(QStringLiteral("Buscar por valor"));
    auto* lblCampo = new QLabel(QStringLiteral("Campo"), this);
    lblCampo->setBuddy(CmbCampos);
    auto* lblBusqueda = new QLabel(QStringLiteral("Busqueda Incremental"), this);
    lblBusqueda->setBuddy(edtBusqueda);
    auto* lblValor = new QLabel(QStringLiteral("Busqueda por Valor"), this);
    lblValor->setBuddy(edtValor);
    search->addWidget(lblCampo, 0, 0);
    search->addWidget(lblBusqueda, 0, 1);
    search->addWidget(lblValor, 0, 2);
    search->addWidget(CmbCampos, 1, 0);
    search->addWidget(edtBusqueda, 1, 1);
    search->addWidget(edtValor, 1, 2);
    search->addWidget(SpeedButton1, 1, 3);
    search->setColumnStretch(1, 1);
    search->setColumnStretch(2, 1);
    layout->addLayout(search);

    DBGrid1 = new suite::TVelmorDBgrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(Datos1);
    DBGrid1->setGridReadOnly(true);
    DBGrid1->setRowColors(QColor(Qt::white), kInfoBackground);
    layout->addWidget(DBGrid1, 1);

    auto* bottom = new QHBoxLayout;
    VNavegador1 = new suite::TVNavegador(this, QStringLiteral("VNavegador1"));
    VNavegador1->setDataSource(Datos1);
    // Only the four moves are offered, since rows are picked here and not edited.
    VNavegador1->setVisibleButtons({suite::NavigateBtn::First, suite::NavigateBtn::Prior, suite::NavigateBtn::Next,
                                    suite::NavigateBtn::Last});
    bottom->addWidget(VNavegador1);
    VMDBQbe1 = new suite::TVMDBQbeButton(this, QStringLiteral("VMDBQbe1"));
    VMDBQbe1->setText(QStringLiteral("Query     "));
    VMDBQbe1->setToolTip(QStringLiteral("Query By Example"));
    VMDBQbe1->core().setPermiteFiltro(false);
    VMDBQbe1->core().setRefrescar(true);
    VMDBQbe1->core().setSQLUpperCase(true);
    bottom->addWidget(VMDBQbe1);
    LblVersion = new QLabel(this);
    LblVersion->setObjectName(QStringLiteral("LblVersion"));
    bottom->addWidget(LblVersion);
    bottom->addStretch();
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("Ayuda"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    bottom->addWidget(BitBtnAceptar);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn3);
    layout->addLayout(bottom);

    setTabOrder(CmbCampos, edtBusqueda);
    setTabOrder(edtBusqueda, edtValor);
    setTabOrder(edtValor, SpeedButton1);
    setTabOrder(SpeedButton1, DBGrid1);
    setTabOrder(DBGrid1, BitBtnAceptar);
    setTabOrder(BitBtnAceptar, BitBtn2);

    // The filter sees a key before the line edit handles it. That is what lets edtBusquedaKeyPress
    // keep the text as it was before the key.
    edtBusqueda->installEventFilter(this);
    // textChanged also fires when code sets the text. SpeedButton1Click relies on this to start a
    // search, and searching_ guards against the same effect inside edtBusquedaChange.
    connect(edtBusqueda, &QLineEdit::textChanged, this, [this] { edtBusquedaChange(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    // activated comes from the person's choice and not from index changes made by code, so filling
    // the list in FormShow does not pass through CmbCamposClick.
    connect(CmbCampos, &QComboBox::activated, this, [this] { CmbCamposClick(); });
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        // The dialog closes as accepted whatever the copying found.
        const auto close = qScopeGuard([this] { accept(); });
        // The copy runs first and the guard accepts on leaving the scope, so FValores is ready
        // when AbrirCaptura goes on after the modal loop.
        suite::runUserAction([this] { BitBtnAceptarClick(); });
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The help button says how the dialog is used rather than doing nothing.
    connect(BitBtn3, &QPushButton::clicked, this, [] {
        suite::ShownMessage m;
        m.caption = suite::ApplicationObject::instance().title();
        m.text = QStringLiteral("Elija el campo y escriba en \"Busqueda Incremental\" para ir a la primera fila que "
                                "empieza con ese texto, o escriba un valor completo en \"Busqueda por Valor\" y "
                                "pulse Buscar. \"Query\" consulta por criterios. \"Aceptar\" o un doble clic "
                                "toma la fila elegida.");
        m.icon = suite::MessageIcon::Information;
        suite::ApplicationObject::instance().dialogs().message(m);
    });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
}

TCaptura::~TCaptura() = default;

bool TCaptura::AbrirCapturaCampo(suite::TVPField& field)
{
    FBoAbrir = field.Tag == 0;
    lookupButton_ = &field;
    // Tells AbrirCaptura to keep lookupButton_. The flag falls back on every exit, exceptions
    // included, so a later direct call drops the button.
    const QScopedValueRollback viaButton(viaButton_, true);
    return AbrirCaptura(field.Servidor, field.DataSet, field.SentenciaSQL, field.Variables, field.Destino,
                        field.Valores, field.Titulos, field.Titulo);
}

// Prepares the statement, opens it without rows to learn the columns, lets FormShow run the real
// query and fill the selector, then waits for the dialog. An error before the end leaves the
// caller's Valores as it was.
bool TCaptura::AbrirCaptura(data::SDCOMConnection* Servidor, SClientDataSet* DataSet, const QStringList& SentenciaSQL,
                            const QStringList& Variables, const QStringList& Destino, QStringList& Valores,
                            const QStringList& Titulos, const QString& Titulo)
{
    // A direct call has no lookup button: the last call's button is never written.
    if (!viaButton_)
        lookupButton_ = nullptr;
    bool result = false;
    AceptadoConDobleClic = false;
    FVariables = Variables;
    // Emptied so that a cancelled call cannot hand back the values of an earlier one.
    FValores.clear();
    FDestino = Destino;
    FDataSet = DataSet;
    setWindowTitle(Titulo);

    // Closed on every path, also when the server refuses the statement.
    const auto closeQuery = qScopeGuard([this] {
        // FValores holds its own texts, so the accepted values outlive the closing of the query.
        CdsTmp->close();
        titulos_.clear();
    });
    // The instance is reused, so the old query's fields have to go before another statement brings
    // different columns.
    CdsTmp->close();
    CdsTmp->clearFields();
    CdsTmp->setRemoteServer(Servidor);
    CdsTmp->setCommandText(QString());
    QString text;
    // {"SELECT A", "FROM T"} becomes "SELECT A\nFROM T\n"; the break keeps the last word of one
    // line apart from the first word of the next.
    for (const QString& line : SentenciaSQL)
        text += line + QLatin1Char('\n');
    CdsTmp->setCommandText(text);

    VMDBQbe1->SetDataset(CdsTmp);
    // Must be set before the Kquery call below, because CdsTmpAfterOpen reads the titles while the
    // dataset opens.
    titulos_ = Titulos;

    // Tag 1 means the statement already has a WHERE, in either case of letters, so a further
    // condition is joined with AND. "select * from T where A=1" gets " AND 1=0", while "select *
    // from T" gets " WHERE 1=0".
    int tag = 0;
    for (const QString& line : SentenciaSQL) {
        if (line.toUpper().contains(QLatin1String("WHERE"))) {
            tag = 1;
            break;
        }
    }
    suite::TVMDBQbe& qbe = VMDBQbe1->core();
    qbe.setTag(tag);
    if (shortDateFormat().trimmed().isEmpty())
        setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    qbe.setFormatoFecha(shortDateFormat());
    qbe.setRefrescar(true);
    qbe.Inicializar(false);
    qbe.Kquery(tag == 1 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));

    DBGrid1->setEnabled(true);
    // Called directly and not from a show event, so it also runs when execDialog stands in for
    // exec.
    FormShow();
    const int code = execDialog ? execDialog(*this) : exec();
    // A double click closes the dialog through reject(), so the code alone would read as
    // cancelled; the flag turns it into an acceptance.
    result = code == QDialog::Accepted || AceptadoConDobleClic;

    // When nothing was copied, as after a cancel, the caller's list keeps its former content.
    if (!FValores.isEmpty())
        Valores = FValores;
    return result;
}

// The query or the criteria step comes first, because the selector below is filled from the fields
// of CdsTmp.
void TCaptura::FormShow()
{
    VMDBQbe1->setAutoRaise(false);
    LblVersion->setText(versionCaption(QDate::currentDate()));
    // An empty extra condition runs the caller's statement as it stands; the other branch presses
    // the query button so that criteria can be given first.
    if (FBoAbrir)
        VMDBQbe1->Kquery(QString());
    else
        VMDBQbe1->clickButton();

    // Titles that are not one per column were refused with a message: the selector then
    // shows field names, as the grid does.
    CmbCampos->clearLists();
    const bool titled = titulos_.size() == CdsTmp->fieldCount();
    for (int i = 0; i < CdsTmp->fieldCount(); ++i) {
        const QString name = CdsTmp->field(i).fieldName();
        // The code of an entry is the field name even when a title is shown. edtBusquedaChange
        // looks the column up by that code, so it must not become the title.
        CmbCampos->addEntry(name, titled ? titulos_.at(i) : name);
    }
    if (CmbCampos->count() > 0)
        CmbCampos->setItemIndex(0);
    // Clearing a filled box fires edtBusquedaChange, which returns at once on empty text.
    edtBusqueda->clear();
    edtValor->clear();
}

void TCaptura::showConfigMessage(const QString& text)
{
    suite::ShownMessage m;
    m.caption = suite::ApplicationObject::instance().title();
    m.text = text;
    m.icon = suite::MessageIcon::None;
    m.buttons = suite::MessageButtons::Ok;
    suite::ApplicationObject::instance().dialogs().message(m);
}

// Without titles the fields keep their own labels. With titles the count must match the columns:
// two titles for three columns label none of them and show the message.
void TCaptura::CdsTmpAfterOpen()
{
    const int columns = CdsTmp->fieldCount();
    if (!titulos_.isEmpty() && titulos_.size() != columns) {
        showConfigMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    } else if (!titulos_.isEmpty()) {
        for (int i = 0; i < columns; ++i)
            CdsTmp->field(i).setDisplayLabel(titulos_.at(i));
    }
    // The grid lays its columns out again for the new fields and titles.
    DBGrid1->applyColumns();
    // One pixel wider and back again: the size ends unchanged, but the grid is made to go through
    // its resize handling.
    DBGrid1->resize(DBGrid1->width() + 1, DBGrid1->height());
    DBGrid1->resize(DBGrid1->width() - 1, DBGrid1->height());
    DBGrid1->resizeColumnsToContents();
}

void TCaptura::Datos1DataChange()
{
    // BitBtnAceptarClick reads the current row without testing that there is one, so the button is
    // enabled only while the query is open and has rows.
    BitBtnAceptar->setEnabled(CdsTmp->isActive() && !CdsTmp->isEmpty());
}

// The caller passes the name already trimmed and in upper case, as only the field's side is
// normalised here. The first match wins, and null means no such column.
Field* TCaptura::queryColumn(const QString& upperName) const
{
    for (int i = 0; i < CdsTmp->fieldCount(); ++i) {
        Field& f = CdsTmp->field(i);
        if (f.fieldName().trimmed().toUpper() == upperName)
            return &f;
    }
    return nullptr;
}

void TCaptura::applyLookupText()
{
    // lookupButton_ is a QPointer, so it reads as null after a direct call and also if the button
    // was destroyed meanwhile.
    suite::TVPField* button = lookupButton_;
    if (!button)
        return;
    const QString name = button->LookUpField.trimmed();
    if (name.isEmpty()) {
        button->ValorLookUp = QString();
        return;
    }
    if (const Field* f = CdsTmp->findField(name)) {
        button->ValorLookUp = f->asString();
        return;
    }
    // A missing column is reported and ValorLookUp keeps its old text; the copying in
    // BitBtnAceptarClick still goes on.
    suite::ShownMessage m;
    m.caption = suite::ApplicationObject::instance().title();
    m.text = QStringLiteral(" Error de parametrización de componente [%1] campo LookUpField [%2] no encontrado en query "
                            "de consulta ")
                 .arg(button->objectName(), button->LookUpField);
    m.icon = suite::MessageIcon::Error;
    m.buttons = suite::MessageButtons::Ok;
    suite::ApplicationObject::instance().dialogs().message(m);
}

// Works line by line: Variables {" cod ", "nombre"} with Destino {"id", "name"} copies COD into
// ID, then NOMBRE into NAME. A line that stops the loop does not undo the lines before it.
void TCaptura::BitBtnAceptarClick()
{
    for (int i = 0; i < FVariables.size(); ++i) {
        const QString v = FVariables.at(i).trimmed().toUpper();
        if (v.isEmpty()) {
            showConfigMessage(QStringLiteral("[Error en VARIABLES][Linea (%1) vacia ]").arg(i + 1));
            return;
        }
        FVariables[i] = v;
        const Field* source = nullptr;
        if (FDataSet) {
            source = queryColumn(v);
            if (!source) {
                showConfigMessage(QStringLiteral("[Error en VARIABLES][no existe variable <%1> en Query ]").arg(v));
                return;
            }
        } else {
            source = &CdsTmp->fieldByName(v); // the dataset's own error for a missing column
        }
        // Added before Destino is looked at, so the value is returned even when this line's
        // destination turns out to be blank.
        FValores << source->asString();
        if (!FDataSet)
            continue;
        // A Destino shorter than Variables fails as reading past a list's end does.
        if (i >= FDestino.size())
            throw std::out_of_range(
                QStringLiteral("[Error en DESTINO] Linea (%1) fuera de la lista").arg(i + 1).toStdString());
        const QString d = FDestino.at(i).trimmed().toUpper();
        FDestino[i] = d;
        if (d.isEmpty()) {
            showConfigMessage(QStringLiteral("[Error en DESTINO][Linea (%1) vacia ]").arg(i + 1));
            return;
        }
        // Outside edit or insert, the values are still collected, but neither the field nor the
        // button's lookup text is written.
        if (!FDataSet->isEditing())
            continue;
        applyLookupText();
        Field& target = FDataSet->fieldByName(d);
        const int tag = target.tag();
        // Handlers of the target can tell a picker's write by a tag of 1000 or more.
        const auto restore = qScopeGuard([&target, tag] { target.setTag(tag); });
        // A field with tag 5 carries 1005 during the write and gets 5 back even if setAsString
        // throws, because the guard is already in place.
        target.setTag(tag + 1000);
        target.setAsString(source->asString());
    }
}

void TCaptura::DBGrid1DblClick()
{
    // A double click does not go through the accept button, so its enabled state protects nothing
    // here and the same test is repeated.
    if (!CdsTmp->isActive() || CdsTmp->isEmpty())
        return;
    const auto close = qScopeGuard([this] {
        reject();
        AceptadoConDobleClic = true;
    });
    suite::runUserAction([this] { BitBtnAceptarClick(); });
}

void TCaptura::CmbCamposClick()
{
    // Both texts were meant for the previously chosen column.
    edtBusqueda->clear();
    edtValor->clear();
}

bool TCaptura::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: the event goes on to the base class, so the key still reaches the edit box.
    if (watched == edtBusqueda && event->type() == QEvent::KeyPress)
        edtBusquedaKeyPress();
    return QDialog::eventFilter(watched, event);
}

void TCaptura::edtBusquedaKeyPress() { UltimoTextoBusqueda = edtBusqueda->text(); }

void TCaptura::edtBusquedaChange()
{
    const QString text = edtBusqueda->text();
    // searching_ stops the nested call that arises when the handler below puts the old text back,
    // which changes the text again.
    if (text.isEmpty() || searching_ || !CdsTmp->isActive())
        return;
    const QScopedValueRollback guard(searching_, true);
    const Field* column = CdsTmp->findField(CmbCampos->codigo());
    if (!column)
        return;
    QVariant value;
    try {
        // On a numeric column, typing x after 12 gives "12x", which does not convert, so the box
        // returns to "12".
        value = column->convert(text);
    } catch (const std::exception&) {
        // Not a value of the column's type: the key is taken back without a word.
        edtBusqueda->setText(UltimoTextoBusqueda);
        // Also drops a value that came from edtValor through the search button and was refused.
        edtValor->clear();
        return;
    }
    suite::runUserAction([&] {
        // Partial and case-insensitive matching is what makes the search incremental: "gar" can
        // already reach a row with "Garcia".
        CdsTmp->locate(column->fieldName(), value,
                       int(data::LocateOption::CaseInsensitive) | int(data::LocateOption::PartialKey));
    });
}

void TCaptura::SpeedButton1Click()
{
    // No key press precedes this change, so the text to fall back on is saved here; otherwise a
    // refused value would restore an older one.
    UltimoTextoBusqueda = edtBusqueda->text();
    // The search itself happens in edtBusquedaChange, which this change of text triggers, so both
    // search boxes share one path.
    edtBusqueda->setText(edtValor->text());
}

} // namespace vgn::module
