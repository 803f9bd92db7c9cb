/*
 * Pairs each control's own state with a Qt widget that displays it. State set by the program is
 * written to the fields first and then to the widget; a user's action arrives as a Qt signal,
 * updates the fields and runs OnClick. Each constructor sets the default size before AttachWidget,
 * which applies it, and calls the font and colour hooks afterwards because they do nothing without
 * a widget.
 */
#include "widgets/Choices.h"

#include "widgets/QtWidgets.h"

#include <QCheckBox>
#include <QListWidget>

CheckBox::CheckBox(Component* Owner) : Control(Owner)
{
    width_ = 97;
    height_ = 17;
    auto* box = new QCheckBox();
    box->setFocusPolicy(Qt::StrongFocus);
    // The box draws its own mark when clicked; Click keeps the control's state and runs OnClick.
    QObject::connect(box, &QCheckBox::clicked, box, [this] {
        RunGuarded([this] { Click(); });
    });
    AttachWidget(box);
    FontChanged();
}

void CheckBox::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (auto* box = static_cast<QCheckBox*>(widget_))
        box->setText(QtString(caption));
}

void CheckBox::SetChecked(bool checked)
{
    checked_ = checked;
    // After a user's click the box already shows the new mark, so it is left alone; when the
    // program calls Click, this line moves the mark. setChecked does not emit clicked, so Click is
    // not entered again.
    if (auto* box = static_cast<QCheckBox*>(widget_); box && box->isChecked() != checked)
        box->setChecked(checked);
}

void CheckBox::Click()
{
    if (!enabled_)
        return;
    SetChecked(!checked_);
    Control::Click();
}

void CheckBox::FontChanged()
{
    if (widget_)
        widget_->setFont(QtFont(Font()));
}

ListBox::ListBox(Component* Owner) : Control(Owner)
{
    color_ = clWhite;
    width_ = 121;
    height_ = 97;
    auto* list = new QListWidget();
    list->setFocusPolicy(Qt::StrongFocus);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) {
        // A row equal to itemIndex_ is no change of selection, so OnClick stays silent.
        if (row != itemIndex_)
            RunGuarded([this, row] {
                itemIndex_ = row;
                if (OnClick)
                    OnClick(this);
            });
    });
    AttachWidget(list);
    FontChanged();
    ColorChanged();
}

void ListBox::SetItems(const std::vector<std::string>& items)
{
    items_ = items;
    itemIndex_ = -1;
    if (auto* list = static_cast<QListWidget*>(widget_)) {
        // Clearing and refilling can move Qt's current row; with signals blocked, OnClick does not
        // run for changes the program makes.
        const QSignalBlocker quiet(list);
        list->clear();
        for (const std::string& item : items_)
            list->addItem(QtString(item));
        list->setCurrentRow(-1);
    }
}

void ListBox::SetItemIndex(int index)
{
    // An index outside the list clears the selection: with 3 lines, 3 and -2 both become -1.
    itemIndex_ = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1;
    if (auto* list = static_cast<QListWidget*>(widget_)) {
        const QSignalBlocker quiet(list);
        list->setCurrentRow(itemIndex_);
    }
}

void ListBox::FontChanged()
{
    if (widget_)
        widget_->setFont(QtFont(Font()));
}

void ListBox::ColorChanged()
{
    if (!widget_)
        return;
    QPalette pal = widget_->palette();
    pal.setColor(QPalette::Base, QtColor(Color()));
    pal.setColor(QPalette::Text, QtColor(Font().Color));
    widget_->setPalette(pal);
}
