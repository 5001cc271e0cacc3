// The lookup button: a small button whose properties describe a picker query (server,
// statement lines, titles) and where its columns go (variables, destinations, values,
// lookup field); the screen's click handler hands it to the picker. Click() runs the
// click as a press of the button does.
#pragma once

#include <QStringList>
#include <QToolButton>
#include <functional>

namespace vgn::data {
class SClientDataSet;
class SDCOMConnection;
} // namespace vgn::data

namespace vgn::suite {

class TVPField : public QToolButton
{
    Q_OBJECT
public:
    explicit TVPField(QWidget* parent = nullptr, const QString& name = QString());

    data::SDCOMConnection* Servidor = nullptr;
    data::SClientDataSet* DataSet = nullptr; // where the chosen values are written; may be null
    QStringList SentenciaSQL;
    QStringList Variables; // query columns to copy
    QStringList Destino;   // the fields of DataSet that receive them, line by line
    QStringList Valores;   // the copied values after a pick
    QString Titulo;
    QStringList Titulos;   // column titles, one per query column, or none
    QString LookUpField;
    QString ValorLookUp;
    int Tag = 0;           // 0: the picker runs the query at once; otherwise criteria first

    // The click handler (one, replaceable).
    std::function<void(TVPField& sender)> onClick;
    // The invocable click: runs onClick; errors go to the dialog door.
    void Click();
};

} // namespace vgn::suite
