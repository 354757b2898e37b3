#pragma once
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace tarmin {

// A titled group of mutually exclusive choices, addressed by item index (-1 = none chosen).
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString &title, const QStringList &items, int columns = 1, QWidget *parent = nullptr);

    int itemIndex() const;
    // Selects an item without emitting clicked(); -1 clears the choice.
    void setItemIndex(int index);
    int count() const;
    QString itemText(int index) const;
    // Selects an item as a click of the user does, emitting clicked().
    void click(int index);

signals:
    // The user chose an item.
    void clicked(int index);

private:
    QButtonGroup *buttons_;
};

} // namespace tarmin
