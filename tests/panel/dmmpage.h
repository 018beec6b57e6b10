#pragma once
// The multimeter page's radio groups as the operator sees and clicks them.
#include "ui_jxfront.h"

#include <QRadioButton>
#include <QStringList>
#include <QTest>

// The items of a radio group, in order (hidden ones included).
inline QList<QRadioButton *> GroupItems(const QWidget *group)
{
    return group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

// A click on the item's round mark, which is inside the clickable part whatever the text.
inline void ClickItem(QRadioButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// The texts of the range items shown.
inline QStringList RangeTexts(const Ui::TJUXfrontF *ui)
{
    QStringList out;
    for (QRadioButton *b : GroupItems(ui->dmmRangRG))
        if (!b->isHidden())
            out << b->text();
    return out;
}
