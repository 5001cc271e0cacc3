// The template screen's lookup buttons (their statements for the current company and the
// picker they open while the target is edited), the approval stages' query by example,
// the merge tags of the notification text and the loading of the signature graph image.
#include "module/library/UGnPplad.h"

#include "data/DataError.h"
#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "module/core/DGnPplad.h"
#include "module/core/FileStreams.h"
#include "module/core/ModuleReferences.h"
#include "module/library/DLLUFORM.h"
#include "suite/core/ApplicationObject.h"
#include "suite/widgets/TDBMemo.h"
#include "suite/widgets/TVPField.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QTextCursor>

namespace vgn::module {

using data::SClientDataSet;

namespace {

constexpr int kPaddedWidth = 61;

// Pads a statement line with blanks to 61 characters, so the 24 characters of "SELECT
// COD_DOCU,NOM_DOCU" gain 37. leftJustified does not truncate by default, so a longer line keeps
// its full length.
QString padded(const char* line) { return QString::fromLatin1(line).leftJustified(kPaddedWidth, QLatin1Char(' ')); }

// The application object's tag is read on each call, so a statement built after the tag changes
// carries the new number. Only the text of a number enters the SQL here, which is why it goes in
// without quotes.
QString company() { return QString::number(suite::ApplicationObject::instance().tag()); }

// Joins employees to contracts on both company and employee code, since the employee code alone
// would also match contracts of other companies. Only contracts with IND_ACTI 'A' count: an
// employee without one is left out, and one with two of them would be listed twice.
QStringList employeeLines()
{
    return {padded("SELECT a.COD_EMPL,a.APE_EMPL,a.NOM_EMPL,b.NRO_CONT"),
            padded("FROM   BI_EMPLE a, NM_CONTR b"),
            QStringLiteral("WHERE  a.COD_EMPR = ") + company(),
            padded("  AND  a.COD_EMPR = b.COD_EMPR"),
            padded("  AND  a.COD_EMPL = b.COD_EMPL"),
            QStringLiteral("  AND  b.IND_ACTI = 'A'")};
}

QString pictureFilter()
{
    QStringList patterns;
    // The filter follows the image formats Qt can read at run time; with just png and jpg it would
    // be "Imágenes (*.png *.jpg)".
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Imágenes (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

// Shared path of the lookup buttons: the statement and connection are stored on the button on
// every click, but the picker opens only when the caller reports its dataset as being edited.
void TFrmGnPplad::pedirCaptura(suite::TVPField& button, const QStringList& lines, bool editing)
{
    // Without the clear, each click would append another copy of the statement to the previous
    // one.
    button.SentenciaSQL.clear();
    button.SentenciaSQL << lines;
    button.Servidor = suite::TfrmFormaMaestro::DCOMCnction;
    if (!editing)
        return;
    // Tested after the editing check, so a missing picker raises an error only when it is really
    // needed.
    if (!Captura)
        throw data::DataError(QStringLiteral("El selector de registros no está disponible"));
    Captura->AbrirCapturaCampo(button);
}

void TFrmGnPplad::VPFieldCOD_DOCUClick(suite::TVPField& sender)
{
    // The null test comes first in the condition, so without a data module the click counts as not
    // editing and just sets the statement.
    pedirCaptura(sender,
                 {padded("SELECT COD_DOCU,NOM_DOCU"), padded("FROM   BI_DOCUM"),
                  QStringLiteral("WHERE  COD_EMPR = ") + company()},
                 DtmGnPplad && DtmGnPplad->QryGnPplad->isEditing());
}

void TFrmGnPplad::VPFieldRMT_TIPOClick(suite::TVPField& sender)
{
    pedirCaptura(sender,
                 {padded("SELECT COD_TIPO,NOM_TIPO"), padded("FROM   GN_DETID"),
                  QStringLiteral("WHERE  COD_EMPR = ") + company()},
                 DtmGnPplad && DtmGnPplad->QryGnPplad->isEditing());
}

void TFrmGnPplad::VPFieldCOD_GENEClick(suite::TVPField& sender)
{
    pedirCaptura(sender, employeeLines(), DtmGnPplad && DtmGnPplad->QryGnPplad->isEditing());
}

void TFrmGnPplad::VPFieldCOD_RTFAClick(suite::TVPField& sender)
{
    // Same employee statement as COD_GENE, but the picker depends on the stages dataset being
    // edited, not the template.
    pedirCaptura(sender, employeeLines(), DtmGnPplad && DtmGnPplad->SClntGnDfadc->isEditing());
}

void TFrmGnPplad::DBGridEtapasEditButtonClick() { VPFieldCOD_RTFA->Click(); }

void TFrmGnPplad::VMDBQbeEtapasClick(bool& abort)
{
    // The flag is only ever raised; when there are stages to query it keeps the value the caller
    // passed in.
    if (!DtmGnPplad || DtmGnPplad->SClntGnDfadc->isEmpty())
        abort = true;
}

void TFrmGnPplad::VMDBQbeEtapasSetupParametros()
{
    SClientDataSet* etapas = DtmGnPplad->SClntGnDfadc;
    // Closed before its parameters change and not reopened here; the stages are then keyed by the
    // current company and the template row in view.
    etapas->close();
    etapas->paramByName(QStringLiteral("COD_EMPR"))
        .setAsSmallInt(static_cast<qint16>(suite::ApplicationObject::instance().tag()));
    etapas->paramByName(QStringLiteral("COD_PPLA"))
        .setAsInteger(DtmGnPplad->QryGnPplad->fieldByName(QStringLiteral("COD_PPLA")).asInteger());
}

// --- Merge tags ----------------------------------------------------------------------------------

void TFrmGnPplad::CbxTagsClick()
{
    const int index = CbxTags->currentIndex();
    if (index < 0 || !DtmGnPplad || !DtmGnPplad->QryGnPplad->isEditing())
        return;
    const QString item = CbxTags->itemText(index);
    // Entries that begin with a dash insert nothing.
    if (item.startsWith(QLatin1Char('-')))
        return;
    QString text = DBMemoTXT_NOTI->toPlainText();
    // Only the first 11 characters of the entry go into the text, after a blank. With the caret at
    // 5 and a 20-character entry, 12 characters are inserted and the caret ends at 17.
    const QString insertion = QLatin1Char(' ') + item.left(11);
    const int caret = std::clamp(DBMemoTXT_NOTI->textCursor().position(), 0, static_cast<int>(text.size()));
    text.insert(caret, insertion);
    // The memo hands the new text to TXT_NOTI as any typed change.
    DBMemoTXT_NOTI->setPlainText(text);
    // setPlainText moves the caret back to the start, so it is put after the inserted tag.
    // textCursor returns a copy, hence the setTextCursor call that follows.
    QTextCursor cursor = DBMemoTXT_NOTI->textCursor();
    cursor.setPosition(caret + static_cast<int>(insertion.size()));
    DBMemoTXT_NOTI->setTextCursor(cursor);
}

// --- Graph image ---------------------------------------------------------------------------------

void TFrmGnPplad::SpdBttnLoadGrafoClick()
{
    if (!DtmGnPplad)
        return;
    SClientDataSet* plantilla = DtmGnPplad->QryGnPplad;
    // The graph row is keyed by a saved template: while one is being inserted, the graph
    // dataset still holds the rows of the template shown before.
    if (!plantilla->isActive() || plantilla->isEmpty() || plantilla->state() == data::DataSetState::Insert)
        throw data::DataError(QStringLiteral("Grabe la plantilla antes de cargar la imagen del grafo."));

    const QString file = suite::ApplicationObject::instance().dialogs().openFileName(
        QStringLiteral("Cargar Grafo/Firma"), pictureFilter());
    if (file.isEmpty())
        return;

    const QByteArray bytes = FileToByteArray(file);
    // The decoded image serves only as a check and is dropped; what gets stored are the file's own
    // bytes, in their original format.
    if (QImage::fromData(bytes).isNull())
        throw data::DataError(QStringLiteral("El archivo %1 no contiene una imagen válida.").arg(file));
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    CopyToStream(bytes, stream);
    // readAll starts at the current position, so the buffer is rewound for the read further down.
    stream.seek(0);

    // Only the current template's row is ever touched: the dataset is reopened on its key
    // when it is closed or was opened for another template.
    SClientDataSet* grafo = DtmGnPplad->SClntDtStGnGrpla;
    const int empresa = suite::ApplicationObject::instance().tag();
    const int codPpla = plantilla->fieldByName(QStringLiteral("COD_PPLA")).asInteger();
    const data::Param& pEmpr = grafo->paramByName(QStringLiteral("P_COD_EMPR"));
    const data::Param& pPpla = grafo->paramByName(QStringLiteral("P_COD_PPLA"));
    // A null parameter counts as a different key. If the dataset is open for template 7 and the
    // screen shows 9, the keys differ and it is reopened for 9.
    const bool sameKey = !pEmpr.isNull() && !pPpla.isNull() && pEmpr.value().toInt() == empresa &&
                         pPpla.value().toInt() == codPpla;
    if (!grafo->isActive() || !sameKey) {
        // A pending edit belongs to the previous key, so it is discarded before the dataset
        // closes.
        if (grafo->isEditing())
            grafo->cancel();
        grafo->close();
        grafo->paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(empresa);
        grafo->paramByName(QStringLiteral("P_COD_PPLA")).setAsInteger(codPpla);
        grafo->open();
    }
    // An edit already under way on the same key is continued. Otherwise an existing row is
    // overwritten, and one is inserted only when the template has none.
    if (!grafo->isEditing()) {
        if (grafo->isEmpty())
            grafo->insert();
        else
            grafo->edit();
    }
    grafo->fieldByName(QStringLiteral("GRA_DGST")).setAsBytes(stream.readAll());
    grafo->post();
    grafo->applyUpdates(-1);
}

} // namespace vgn::module
