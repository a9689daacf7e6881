#pragma once
// The recipe's items of a window's menu "編集": "修正手順を保存..." writes
// the session's rule changes as a recipe file (range changes only when
// the user asks: their data numbers belong to this record), and
// "修正手順を適用..." applies a recipe file to the record as one history
// entry, with the progress box, and shows what each rule did in the window
// "修正手順の適用". Both are off until a record is loaded.

#include "editor/EditSession.h"
#include "recipe/Apply.h"
#include "recipe/RecipeFile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace trevalon {

class TRecipeOutcomeWindow;

class TRecipeActions : public QObject, private IEditListener {
public:
    // Adds the items at the end of menu; their handlers run inside the
    // toolkit's guard of window, which parents their boxes. recordPath:
    // where the record was read from (empty when not known: the save
    // dialog is offered its name alone). changed runs after a recipe
    // changed the record (the graph shows it).
    TRecipeActions(TEditSession& session, QMenu* menu, QWidget* window, std::function<QString()> recordPath,
                   std::function<void()> changed);
    ~TRecipeActions() override;

    QAction* Save;
    QAction* Apply;
    // What the last recipe applied did; made at the first.
    TRecipeOutcomeWindow* OutcomeWindow() const { return outcome_; }

    void SaveClick();
    void ApplyClick();

private:
    void Marked(TMark mark) override;

    TEditSession& session_;
    QWidget* window_;
    std::function<QString()> recordPath_;
    std::function<void()> changed_;
    TRecipeOutcomeWindow* outcome_ = nullptr;
    TSubscription subscription_;
};

// The save dialog's proposal for a record's recipe: its folder and name,
// ".toml" for its suffix ("/d/faulty.csv" → "/d/faulty.toml"); the name
// alone when recordPath is not the record named fileName.
QString ProposedRecipePath(const QString& recordPath, const QString& fileName);

// The problems of a recipe file, one a line as the command line words
// them, at most limit of them and then how many more there are.
QString RecipeProblemsText(const QString& file, std::span<const TRecipeProblem> problems, size_t limit = 10);

// What a recipe named name did: the values written and rows removed in
// all, and a line per rule (OutcomeText).
struct TAppliedTexts {
    QString heading;
    QStringList rules;
};
TAppliedTexts AppliedTexts(const TRecipe& recipe, const TApplyReport& report, const QString& name);

}  // namespace trevalon
