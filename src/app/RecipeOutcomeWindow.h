#pragma once
// The window "修正手順の適用": what a recipe just did to the record, its
// values written and rows removed in all, then a line per rule. Not
// modal: it stays beside the record while the user looks at the graph.

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace trevalon {

class TRecipeOutcomeWindow : public QWidget {
    Q_OBJECT
public:
    explicit TRecipeOutcomeWindow(QWidget* owner);

    QLabel* Heading;           // the recipe and what it changed in all
    QListWidget* Listing;      // a line per rule, in order
    QPushButton* CloseButton;  // "閉じる"

    // Shows these texts, clear of the other windows, beside the owner.
    void Show(const QString& heading, const QStringList& rules);
    // The lines listed, for tests.
    QStringList Lines() const;
};

}  // namespace trevalon
