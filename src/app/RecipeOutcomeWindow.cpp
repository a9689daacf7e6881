/*
 * Shows the result of an applied recipe in a window of its own. The constructor lays out the
 * widgets once; Show replaces their texts and brings the window up. The close button only hides
 * it, so the same object serves the next recipe.
 */
#include "app/RecipeOutcomeWindow.h"

#include "app/RecipeTexts.h"
#include "toolkit/Fonts.h"
#include "toolkit/Placement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace trevalon {

// Qt::Window makes it a top-level window although it has a parent; the owner still deletes it.
TRecipeOutcomeWindow::TRecipeOutcomeWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setWindowTitle(QString::fromUtf8(recipe_text::kApplyCaption));
    StyleWindow(this, WindowFont());
    Heading = new QLabel(this);
    Heading->setTextFormat(Qt::PlainText);  // a recipe's name is never markup
    Heading->setWordWrap(true);
    Listing = new QListWidget(this);
    Listing->setUniformItemSizes(true);  // a long recipe lists at once
    CloseButton = new QPushButton(QString::fromUtf8(recipe_text::kClose), this);
    CloseButton->setFixedSize(75, 25);
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(Heading);
    layout->addWidget(Listing, 1);
    layout->addLayout(buttons);
    resize(620, 260);
}

void TRecipeOutcomeWindow::Show(const QString& heading, const QStringList& rules)
{
    Heading->setText(heading);
    // addItems appends, so without this the lines of the recipe before would stay above the new
    // ones.
    Listing->clear();
    Listing->addItems(rules);
    ShowClear(this, parentWidget());
    // Return and the space bar close it; the listing shows no focus frame.
    CloseButton->setFocus();
}

// Read back from the list itself, so it gives what is listed, not what Show was passed.
QStringList TRecipeOutcomeWindow::Lines() const
{
    QStringList lines;
    for (int i = 0; i < Listing->count(); ++i) lines << Listing->item(i)->text();
    return lines;
}

}  // namespace trevalon
