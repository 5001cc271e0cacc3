// The record picker TCaptura: a modal dialog that runs a caller's query, lets the person
// find a row (incremental search, search by value, query by example) and on acceptance
// copies the chosen row's columns into the caller's fields and returns their values.
// One instance serves every call; each call resets its state.
#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vgn::data {
class Field;
class SClientDataSet;
class SDataSource;
class SDCOMConnection;
} // namespace vgn::data

namespace vgn::suite {
class TVMDBQbeButton;
class TVNavegador;
class TVPField;
class TVelmorDBgrid;
class TVmCmbCodigo;
} // namespace vgn::suite

namespace vgn::module {

class TCaptura : public QDialog
{
    Q_OBJECT
public:
    explicit TCaptura(QWidget* AOwner = nullptr);
    ~TCaptura() override;

    // Runs `SentenciaSQL` (lines joined, each followed by a line break) on `Servidor`,
    // shows the dialog modally and, when a row is accepted, writes column Variables[i] of
    // it into field Destino[i] of `DataSet` (while that is being edited or inserted) and
    // returns the values in `Valores`. True when the person accepted a row. Server and
    // field errors propagate; configuration errors are shown and stop the copying.
    bool AbrirCaptura(data::SDCOMConnection* Servidor, data::SClientDataSet* DataSet, const QStringList& SentenciaSQL,
                      const QStringList& Variables, const QStringList& Destino, QStringList& Valores,
                      const QStringList& Titulos, const QString& Titulo);
    // The same with a lookup button's properties; the button's Tag 0 runs the query at once,
    // any other lets the person give criteria first. A direct AbrirCaptura keeps the last
    // call's Tag choice and has no button to write the lookup text into.
    bool AbrirCapturaCampo(suite::TVPField& field);

    // The short date format in force for the process (Qt pattern), set to "dd/MM/yyyy" by
    // the first call that finds it empty.
    static QString shortDateFormat();
    static void setShortDateFormat(const QString& format);

    // Shows the dialog modally after FormShow and returns its result; tests replace it to
    // work the dialog through its controls without an event loop.
    std::function<int(TCaptura& dialog)> execDialog;

    // --- Components -----------------------------------------------------------------------
    data::SClientDataSet* CdsTmp = nullptr;
    data::SDataSource* Datos1 = nullptr;
    suite::TVelmorDBgrid* DBGrid1 = nullptr;
    suite::TVNavegador* VNavegador1 = nullptr;
    suite::TVmCmbCodigo* CmbCampos = nullptr;
    QLineEdit* edtBusqueda = nullptr;
    QLineEdit* edtValor = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtn2 = nullptr;
    suite::TVMDBQbeButton* VMDBQbe1 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QLabel* LblVersion = nullptr;

    // --- State of the current call ----------------------------------------------------------
    QStringList FVariables;
    QStringList FDestino;
    QStringList FValores;
    data::SClientDataSet* FDataSet = nullptr;
    bool FBoAbrir = true;
    bool AceptadoConDobleClic = false;
    QString UltimoTextoBusqueda;

    // --- Event rules --------------------------------------------------------------------------
    void FormShow();
    void CdsTmpAfterOpen();
    void Datos1DataChange();
    // Copies the current row's columns (configuration messages stop the copying); field
    // errors propagate with the destination's tag restored.
    void BitBtnAceptarClick();
    void DBGrid1DblClick();
    void CmbCamposClick();
    void edtBusquedaKeyPress();
    void edtBusquedaChange();
    void SpeedButton1Click();

    // "Versión YY.0 YYYY" for `date`.
    static QString versionCaption(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showConfigMessage(const QString& text);
    void applyLookupText();
    data::Field* queryColumn(const QString& upperName) const;

    QStringList titulos_; // the call's column titles, while the dialog is open
    bool searching_ = false;
    bool viaButton_ = false; // AbrirCaptura runs for AbrirCapturaCampo
    QPointer<suite::TVPField> lookupButton_;
};

} // namespace vgn::module
