// The code combo box: two parallel lists, the codes and the items shown; the selected
// index picks both. Used for the company list and the picker's column selector.
#pragma once

#include <QComboBox>
#include <QStringList>

namespace vgn::suite {

class TVmCmbCodigo : public QComboBox
{
    Q_OBJECT
public:
    explicit TVmCmbCodigo(QWidget* parent = nullptr, const QString& name = QString());

    QStringList codigos() const { return codigos_; }
    QStringList items() const { return items_; }
    // Replaces both lists; the shorter one decides how many entries there are. No entry
    // is selected afterwards.
    void setLists(const QStringList& codigos, const QStringList& items);
    void addEntry(const QString& codigo, const QString& item);
    void clearLists();

    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int index) { setCurrentIndex(index); }
    // The code of the selected entry; empty when none.
    QString codigo() const;
    // Selects the entry with this code; false (selection unchanged) when none has it.
    bool selectCodigo(const QString& codigo);

private:
    QStringList codigos_;
    QStringList items_;
};

} // namespace vgn::suite
