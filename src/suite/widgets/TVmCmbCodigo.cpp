// The code combo box.
#include "suite/widgets/TVmCmbCodigo.h"

#include <QSignalBlocker>

namespace vgn::suite {

TVmCmbCodigo::TVmCmbCodigo(QWidget* parent, const QString& name) : QComboBox(parent)
{
    setObjectName(name);
    setEditable(false);
}

void TVmCmbCodigo::setLists(const QStringList& codigos, const QStringList& items)
{
    // Clearing and refilling changes the current index several times; listeners are not told about
    // these steps or about the final -1.
    const QSignalBlocker block(this);
    const qsizetype n = std::min(codigos.size(), items.size());
    codigos_ = codigos.mid(0, n);
    items_ = items.mid(0, n);
    QComboBox::clear();
    QComboBox::addItems(items_);
    // Adding items to an empty combo box selects the first one, so the selection is removed
    // explicitly.
    setCurrentIndex(-1);
}

void TVmCmbCodigo::addEntry(const QString& codigo, const QString& item)
{
    // The lists grow before the box does, because a first item becomes current at once and a
    // listener may call codigo().
    codigos_.append(codigo);
    items_.append(item);
    QComboBox::addItem(item);
}

void TVmCmbCodigo::clearLists() { setLists({}, {}); }

QString TVmCmbCodigo::codigo() const
{
    const int i = currentIndex();
    return i >= 0 && i < codigos_.size() ? codigos_.at(i) : QString();
}

bool TVmCmbCodigo::selectCodigo(const QString& codigo)
{
    const int i = static_cast<int>(codigos_.indexOf(codigo));
    if (i < 0)
        return false;
    setCurrentIndex(i);
    return true;
}

} // namespace vgn::suite
