/*
 * Turns the session's changes into a recipe file and applies such a file to the loaded record,
 * with dialogs at each decision. The constructor adds two menu items whose handlers run through
 * Guard, and Marked switches them on when a record loads. Saving builds the recipe, settles the
 * ranges and the path, then writes; applying reads and checks the file, runs ApplyRecipe under the
 * progress box, then passes AppliedTexts to the outcome window. Both handlers return at the first
 * cancel, refusal or empty recipe, so later steps rely on the earlier checks.
 */
#include "app/RecipeActions.h"

#include "data/MeasureSet.h"
#include "app/RecipeOutcomeWindow.h"
#include "app/RecipeTexts.h"
#include "recipe/SessionRecipe.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Guard.h"
#include "toolkit/Progress.h"
#include "toolkit/Text.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace trevalon {

namespace {
namespace text = recipe_text;

QString U(const std::string& s) { return QString::fromStdString(s); }
// File names as the system holds them, bytes and back.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The recipe's name in its history entry: "daily" for "daily.toml", as the
// command line names it.
QString RecipeName(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    // Only the last dot counts, and not one at position 0: "a.b.toml" gives "a.b", while ".toml"
    // and a name without a dot (-1) stay whole.
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

}  // namespace

QString ProposedRecipePath(const QString& recordPath, const QString& fileName)
{
    const QString name = RecipeName(fileName) + "." + T(text::kSuffix);
    const QFileInfo record(recordPath);
    if (recordPath.isEmpty() || record.fileName() != fileName) return name;
    return QDir(record.path()).filePath(name);
}

QString RecipeProblemsText(const QString& file, std::span<const TRecipeProblem> problems, size_t limit)
{
    QStringList lines;
    const std::string shown = file.toStdString();
    for (size_t i = 0; i < problems.size() && i < limit; ++i) lines << U(ProblemText(shown, problems[i]));
    // The test keeps the unsigned subtraction from wrapping: 12 problems with a limit of 10 give
    // ten lines, then a count of 2.
    if (problems.size() > limit) lines << T(text::kMoreProblems).arg(problems.size() - limit);
    lines << T(text::kNotApplied);
    return lines.join('\n');
}

TAppliedTexts AppliedTexts(const TRecipe& recipe, const TApplyReport& report, const QString& name)
{
    TAppliedTexts texts;
    texts.heading = report.changed
                        ? T(text::kApplied).arg(name).arg(report.ValuesWritten()).arg(report.RowsRemoved())
                        : T(text::kAppliedNothing).arg(name);
    // The shorter list bounds the loop, so neither rules list is indexed past its end if their
    // lengths differ.
    const size_t rules = std::min(recipe.rules.size(), report.rules.size());
    for (size_t i = 0; i < rules; ++i)
        texts.rules << U(OutcomeText(recipe.rules[i], static_cast<int>(i) + 1, report.rules[i]));
    return texts;
}

TRecipeActions::TRecipeActions(TEditSession& session, QMenu* menu, QWidget* window,
                               std::function<QString()> recordPath, std::function<void()> changed)
    : QObject(menu), session_(session), window_(window), recordPath_(std::move(recordPath)), changed_(std::move(changed))
{
    menu->addSeparator();
    Save = menu->addAction(T(text::kSaveItem));
    Apply = menu->addAction(T(text::kApplyItem));
    // A record may be loaded before the menu is built, and no later mark would then switch the
    // items on.
    for (QAction* item : {Save, Apply}) item->setEnabled(session_.Data().Loaded());
    connect(Save, &QAction::triggered, window, [this] { Guard(window_, [&] { SaveClick(); }); });
    connect(Apply, &QAction::triggered, window, [this] { Guard(window_, [&] { ApplyClick(); }); });
    // Marked uses Save and Apply, so both are set before the session is told of this listener.
    subscription_ = session_.Subscribe(this);
}

TRecipeActions::~TRecipeActions() = default;

void TRecipeActions::Marked(TMark mark)
{
    if (mark != TMark::Loaded) return;
    // The load tells before the data set is flagged loaded.
    for (QAction* item : {Save, Apply}) item->setEnabled(true);
    // What a recipe did to the record before is no news about this one.
    if (outcome_) outcome_->hide();
}

void TRecipeActions::SaveClick()
{
    // SaveClick is public, so it can be called while the menu item is off.
    if (!session_.Data().Loaded()) return;
    const QString caption = T(text::kSaveCaption);
    // Made with the default options first: its count of ranges decides whether the user is asked
    // at all.
    TSessionRecipe made = RecipeFromSession(session_);
    if (made.ranges > 0) {
        const int choice = Dialogs().Choice(window_, T(text::kAskRanges).arg(made.ranges), caption,
                                            {T(text::kWithoutRanges), T(text::kWithRanges), T(text::kCancel)});
        // 0 keeps the recipe as made and 1 makes it again with the ranges; the cancel button's 2,
        // or any other answer, ends the save.
        if (choice != 0 && choice != 1) return;
        if (choice == 1) made = RecipeFromSession(session_, {.ranges = true});
    }
    // Taken after the choice, so it describes the recipe that will be written.
    const QString leftOut = U(LeftOutText(made));
    if (made.recipe.rules.empty()) {
        Dialogs().Message(window_, leftOut.isEmpty() ? T(text::kNoRules) : leftOut + "\n" + T(text::kNoRules), caption);
        return;
    }
    // An empty recordPath_ must not be called (std::function would throw); the proposal is then
    // the name alone.
    const QString proposed =
        ProposedRecipePath(recordPath_ ? recordPath_() : QString(), FromPath(session_.Data().FileName()));
    QString chosen = Dialogs().SaveFile(window_, T(text::kFilter), proposed);
    if (chosen.isEmpty()) return;
    // The dialog asked about the name as chosen; ask again for the name
    // with the suffix added.
    if (QFileInfo(chosen).suffix().isEmpty()) {
        // Any suffix counts as one: "daily" becomes "daily.toml", but "daily.v2" is kept as
        // chosen.
        chosen += "." + T(text::kSuffix);
        if (QFileInfo::exists(chosen) &&
            !Dialogs().Question(window_, T(text::kReplace).arg(chosen), T(text::kReplaceCaption)))
            return;
    }
    // Only RecipeWriteError is worded here; another exception goes on to the Guard around the menu
    // handler.
    try {
        WriteRecipeFile(ToPath(chosen), made.recipe);
    } catch (const RecipeWriteError& e) {
        Dialogs().Warning(window_, QString::fromUtf8(e.what()), caption);
        return;
    }
    // The path is filled in last, so a "%1" inside it is not taken for a place to fill.
    QString said = T(text::kSaved).arg(made.recipe.rules.size()).arg(chosen);
    if (!leftOut.isEmpty()) said += "\n" + leftOut;
    Dialogs().Message(window_, said, caption);
}

void TRecipeActions::ApplyClick()
{
    if (!session_.Data().Loaded()) return;
    const QString caption = T(text::kApplyCaption);
    const QString chosen = Dialogs().OpenFile(window_, T(text::kFilter));
    if (chosen.isEmpty()) return;
    const QString file = QFileInfo(chosen).fileName();
    const TRecipeRead read = ReadRecipeFile(ToPath(chosen));
    if (!read.Ok()) {
        Dialogs().Warning(window_, RecipeProblemsText(file, read.problems), caption);
        return;
    }
    // A readable file can still hold no rules; stopping here keeps ApplyRecipe from running for
    // nothing.
    if (read.recipe.rules.empty()) {
        Dialogs().Message(window_, T(text::kEmpty).arg(file) + "\n" + T(text::kNotApplied), caption);
        return;
    }
    const QString name = RecipeName(chosen);
    TApplyReport report;
    const bool done = RunWithProgress(window_, T(text::kApplying), [&](const ProgressFn& progress) {
        // The answer of progress is handed back to ApplyRecipe, and the counts are widened to the
        // types progress takes.
        report = ApplyRecipe(session_, read.recipe, name.toStdString(), [&](int at, int total) {
            return progress(static_cast<uint64_t>(at), static_cast<uint64_t>(total));
        });
    });
    // Cancelled: the record as it was, as after any cancelled work.
    if (!done || report.cancelled) return;
    if (!report.Ok()) {
        Dialogs().Warning(window_, U(report.refusal) + "\n" + T(text::kNotApplied), caption);
        return;
    }
    if (report.changed && changed_) changed_();
    // Made once and reused, with window_ as the parent that deletes it; Marked hides this same
    // window at the next load.
    if (!outcome_) outcome_ = new TRecipeOutcomeWindow(window_);
    const TAppliedTexts texts = AppliedTexts(read.recipe, report, name);
    outcome_->Show(texts.heading, texts.rules);
}

}  // namespace trevalon
