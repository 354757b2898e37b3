/*
 * Builds a titled box of radio buttons whose ids in one QButtonGroup are the item indexes, so
 * selection, text lookup and clicks all go through that id. The group's idClicked is passed on as
 * clicked; a plain setChecked does not trigger it.
 */
#include "common/ui/radiogroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace tarmin {

RadioGroup::RadioGroup(const QString &title, const QStringList &items, int columns, QWidget *parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this))
{
    auto *grid = new QGridLayout(this);
    const int cols = columns < 1 ? 1 : columns;
    // Rounds up: 7 items in 3 columns give 3 rows, so item 4 lands at row 1, column 1.
    const int rows = int((items.size() + cols - 1) / cols);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        buttons_->addButton(b, i);
        // Items run down the first column, then down the next.
        grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::itemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int index)
{
    // An index without a button, not just -1, falls through to the clearing below.
    if (QAbstractButton *b = buttons_->button(index)) {
        b->setChecked(true);
        return;
    }
    // A group of exclusive buttons cannot uncheck its checked one directly.
    buttons_->setExclusive(false);
    for (QAbstractButton *b : buttons_->buttons())
        b->setChecked(false);
    buttons_->setExclusive(true);
}

int RadioGroup::count() const { return int(buttons_->buttons().size()); }

QString RadioGroup::itemText(int index) const
{
    QAbstractButton *b = buttons_->button(index);
    return b ? b->text() : QString();
}

void RadioGroup::click(int index)
{
    if (QAbstractButton *b = buttons_->button(index))
        b->click();
}

} // namespace tarmin
