/*
 * Builds message boxes and file dialogs in free functions and runs them modally behind the
 * IDialogs object that Dialogs() returns. The built-in implementation adds no looks of its own: it
 * runs a box made by MessageBox, ChoiceBox or FileDialog and turns the outcome into a truth value,
 * an index or a path. The dialogs in use, the start folder and the quit count are unlocked state
 * of the whole process.
 */
#include "Dialogs.h"

#include "toolkit/ShownText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSplitter>
#include <QTreeView>
#include <QMessageBox>
#include <QPushButton>


namespace trevalon {

namespace {

// The property that ties a button to its choice: ChoiceBox writes it and ChoiceMade reads it back.
constexpr char kChoiceIndex[] = "trevalonChoice";
// The widest line of a message, and what a box adds round its text.
constexpr int kMessageWidth = 400;
constexpr int kMessageChrome = 100;

class RealDialogs : public IDialogs {
public:
    bool Question(QWidget* parent, const QString& text, const QString& caption) override
    {
        const auto box = MessageBox(parent, QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        // Closing the box by Escape or its frame counts as Cancel, so it gives false.
        return box->exec() == QMessageBox::Ok;
    }
    void Warning(QWidget* parent, const QString& text, const QString& caption) override
    {
        MessageBox(parent, QMessageBox::Warning, caption, text, QMessageBox::Ok)->exec();
    }
    void Message(QWidget* parent, const QString& text, const QString& caption) override
    {
        MessageBox(parent, QMessageBox::NoIcon, caption, text, QMessageBox::Ok)->exec();
    }
    int Choice(QWidget* parent, const QString& text, const QString& caption, const QStringList& choices) override
    {
        const std::unique_ptr<QMessageBox> box = ChoiceBox(parent, text, caption, choices);
        box->exec();
        return ChoiceMade(*box);
    }
    void Error(QWidget* parent, const QString& text) override
    {
        MessageBox(parent, QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok)->exec();
    }
    QString OpenFile(QWidget* parent, const QString& filter) override { return Run(FileDialog(parent, false, filter, {})); }
    QString SaveFile(QWidget* parent, const QString& filter, const QString& proposed) override
    {
        return Run(FileDialog(parent, true, filter, proposed));
    }

private:
    static QString Run(const std::unique_ptr<QFileDialog>& dialog)
    {
        // value(0) gives the empty text for an empty list, where plain indexing would fail.
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    }
};

RealDialogs realDialogs;
// Not owned: an installed object must live until SetDialogs replaces it.
IDialogs* current = &realDialogs;
int quitRequests = 0;

// The modified time in Japanese form; the file system model gives it in
// the system's locale, whatever the program speaks.
class JapaneseDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Over any other kind of source model the cast gives null and the cells pass through
        // unchanged.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == 3) {
            // lastModified belongs to the source model, so the proxy's index has to be mapped back
            // first.
            const QDateTime modified = files->lastModified(mapToSource(index));
            return QLocale(QLocale::Japanese, QLocale::Japan).toString(modified, QStringLiteral("yyyy/MM/dd H:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

namespace {
QString& StartFolder()
{
    // A local static is built on first use, so even a call during static initialisation finds it
    // ready.
    static QString folder;
    return folder;
}
}  // namespace

void SetFileDialogFolder(const QString& folder) { StartFolder() = folder; }
QString FileDialogFolder() { return StartFolder(); }

std::unique_ptr<QFileDialog> FileDialog(QWidget* parent, bool save, const QString& filter, const QString& proposed)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    // The steps below need Qt's own dialog: a native one uses no proxy model and has no child
    // views to find.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters(filter.split(";;"));
    if (!StartFolder().isEmpty()) dialog->setDirectory(StartFolder());
    // An absolute path here also moves the dialog to that path's folder, so this has to follow the
    // start folder.
    if (!proposed.isEmpty()) dialog->selectFile(proposed);
    dialog->setViewMode(QFileDialog::Detail);
    // The dialog is the proxy's parent and deletes it.
    dialog->setProxyModel(new JapaneseDates(dialog.get()));
    dialog->resize(840, 480);
    // The view is found by the object name Qt gives it; without a match the default widths stay.
    // The columns take 270 + 80 + 150 + 140 = 640 pixels, which fits the 690 given to the list's
    // side of the splitter.
    if (auto* files = dialog->findChild<QTreeView*>("treeView")) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        const int widths[] = {270, 80, 150, 140};  // name, size, type, date
        for (int column = 0; column < 4; ++column) header->resizeSection(column, widths[column]);
    }
    // The side bar wide enough for "コンピュータ" and a user's name.
    if (auto* splitter = dialog->findChild<QSplitter*>("splitter")) splitter->setSizes({150, 690});
    return dialog;
}

std::unique_ptr<QMessageBox> MessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons)
{
    // Made with an empty text, because the real one can be broken into lines only once the label's
    // font is known.
    auto box = std::make_unique<QMessageBox>(icon, caption, QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    const QFontMetrics metrics(label ? label->font() : box->font());
    // Qt wraps a text wider than half the screen (at most 500 pixels, the
    // icon and margins included) anywhere, inside words too.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int half = screen ? screen->availableGeometry().width() / 2 : 800;
    // On a screen 1920 wide, half is 960 and the limit stays 400; at 800 wide, 400 - 100 leaves
    // 300; below 520 the floor of 160 holds.
    const int width = std::max(160, std::min(kMessageWidth, half - kMessageChrome));
    // Invisible characters are written out before the breaking, so the widths measured are those
    // of the text shown.
    box->setText(BreakAtPhrases(VisibleText(text, true), [&](const QString& s) { return metrics.horizontalAdvance(s); },
                                width));
    return box;
}

std::unique_ptr<QMessageBox> ChoiceBox(QWidget* parent, const QString& text, const QString& caption,
                                       const QStringList& choices)
{
    auto box = MessageBox(parent, QMessageBox::Question, caption, text, QMessageBox::NoButton);
    QPushButton* first = nullptr;
    for (int i = 0; i < choices.size(); ++i) {
        // The choices share one role, so neither the role nor the result of exec tells them apart.
        QPushButton* b = box->addButton(choices[i], QMessageBox::AcceptRole);
        b->setProperty(kChoiceIndex, i);  // known by this, whatever the style makes of its text
        if (!first) first = b;
    }
    if (first) box->setDefaultButton(first);
    return box;
}

int ChoiceMade(const QMessageBox& box)
{
    const QAbstractButton* clicked = box.clickedButton();
    const QVariant index = clicked ? clicked->property(kChoiceIndex) : QVariant();
    // No click, or a button without the property, leaves the variant invalid. Validity is tested
    // rather than the number, since 0 is the first choice.
    return index.isValid() ? index.toInt() : -1;
}

IDialogs& Dialogs() { return *current; }
void SetDialogs(IDialogs* dialogs) { current = dialogs ? dialogs : &realDialogs; }

void RequestQuit()
{
    // Counted before the check below, so a request made without an application object still shows
    // in QuitRequests.
    ++quitRequests;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

int QuitRequests() { return quitRequests; }

}  // namespace trevalon
