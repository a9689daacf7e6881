// The data table window's corrections: typed values, saving, row
// deletion, range picking, interpolation, constant addition, "戻す" and the
// history.
#include "UDatalist.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "data/ShiftJis.h"
#include "editor/Corrections.h"
#include "editor/HistoryWindow.h"
#include "editor/RecordBeside.h"
#include "editor/Saving.h"
#include "editor/UDatalistTexts.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Placement.h"
#include "toolkit/Platform.h"
#include "toolkit/RecordOption.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace trevalon {

namespace {
namespace text = datalist_text;
}  // namespace

// --- Corrections' common step and typed values ---------------------------------

void TDataList::MarkModified() { session_.MarkModified(); }

// Returns true only once the session has taken the value. Both checks come before session_.Type,
// so text that is turned down leaves the record as it was and the caller only has to act on false.
bool TDataList::CellTyped(int channel, int data, const QString& typed)
{
    // In the record's own encoding.
    std::string bytes;
    try {
        bytes = Utf8ToRecordText(data_.Encoding(), typed.toStdString());
    } catch (const EncodingError& e) {
        Dialogs().Warning(this, QString::fromUtf8(e.what()), T(text::kCellCaption));
        return false;
    }
    // An empty string means there is no problem. The check runs on the converted bytes because
    // those, not the typed QString, are what the session stores.
    if (const std::string problem = CellTextProblem(bytes); !problem.empty()) {
        Dialogs().Warning(this, QString::fromStdString(problem), T(text::kCellCaption));
        return false;
    }
    // Leaving or loading asks first; the status text and the exit button
    // belong to the corrections.
    session_.Type(channel, data, bytes);
    return true;
}

// --- Saving ------------------------------------------------------------------

void TDataList::SaveKey()
{
    // The shortcut obeys the button's state, so Ctrl+S does nothing while "保存" is disabled.
    if (Button2->isEnabled()) Button2Click();
}

// Cancelling the file dialog, or answering no to the second question, returns before anything is
// written. saved_ changes only after SaveRecord has returned without throwing, so a failed save
// keeps the facts of the previous one.
void TDataList::Button2Click()
{
    const QString proposed = QFile::decodeName(QByteArray::fromStdString(data_.FileName()));
    const QString chosen = Dialogs().SaveFile(this, T(text::kFilter), proposed);
    if (chosen.isEmpty()) return;
    const TSaveTarget target = SaveTargetOf(QFile::encodeName(chosen).toStdString());
    // The dialog asked about the name as chosen; ask again for the name
    // with ".csv" appended.
    const QString file = QFile::decodeName(QByteArray::fromStdString(target.file));
    if (target.replacesOther && !Dialogs().Question(this, T(text::kReplace).arg(file), T(text::kReplaceCaption)))
        return;
    TRecordBeside beside;
    const TMeasureSet::LoadedFrom& from = data_.LoadedFile();
    beside.original = {from.path, from.size, {}, from.modifiedNs};
    beside.moment = SaveMomentNow();
    TSaved saved;
    try {
        // A null pointer tells SaveRecord to write the data file alone. withRecord is read at this
        // point, so a change of the option counts from the next save.
        saved = SaveRecord(session_, target.path, withRecord ? &beside : nullptr);
    } catch (const RecordError& e) {
        Dialogs().Warning(this, QString::fromUtf8(e.what()), T(text::kSaveErrorCaption));
        return;
    }
    // Set before the correction record's own trouble is looked at: the data file has been written
    // by then, so SavedFile() must know it even when the record beside it failed.
    saved_ = {saved.file, saved.identity.size, saved.sha256, saved.identity.modifiedNs};
    const auto shown = [](const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); };
    if (!saved.recordTrouble.empty()) {
        // Both texts go in with a single arg call. With chained calls, a "%2" inside the path
        // would be taken for a placeholder and filled with the second text.
        Dialogs().Warning(this, T(text::kSavedNoRecord).arg(shown(saved.file), QString::fromUtf8(saved.recordTrouble.c_str())),
                          T(text::kSaveErrorCaption));
        return;
    }
    const QString done = saved.record.empty() ? T(text::kSavedDone).arg(shown(saved.file))
                                              : T(text::kSavedWithRecord).arg(shown(saved.file), shown(saved.record));
    Dialogs().Message(this, done, T(text::kSave));
}

const TFileFacts* TDataList::SavedFile() const
{
    // The pointer leads into this window's own member: it must not outlive the window, and a later
    // save changes what it shows. One correction after the save is enough to make the result null.
    return !saved_.path.empty() && !session_.Modified() ? &saved_ : nullptr;
}

// --- Row deletion -------------------------------------------------------------

void TDataList::Button3Click()
{
    const int f = BoxInteger(Edit1);
    const int l = BoxInteger(Edit2);
    // Refused before the question: a reversed range, or one reaching
    // outside the data, would move rows that were not named.
    if (!DeletionRangeValid(data_, f, l)) {
        // The returned bool is ignored because no picking check box belongs to a deletion. Going
        // through Refused keeps the wording the same as for a refusal thrown by the session.
        Refused(CorrectionRefused(Refusal::DeletionRange), 0);
        return;
    }
    // Both ends are deleted, so rows 5 to 8 make 8 - 5 + 1 = 4 and a single row makes 1.
    const int n = l - f + 1;
    const QString question =
        f == l ? T(text::kDeleteOneRow).arg(f).arg(n) : T(text::kDeleteRowRange).arg(f).arg(l).arg(n);
    if (!Dialogs().Question(this, question, T(text::kDeleteRowsCaption))) return;
    session_.DeleteRows(f, l);
}

void TDataList::N1Click()
{
    // The row is read once, so the number named in the question is the one deleted, even if the
    // current cell moves while the dialog is open.
    const int k = CurrentData();
    if (k < 1) return;
    if (!Dialogs().Question(this, T(text::kDeleteClicked).arg(k), T(text::kDeleteRowCaption))) return;
    session_.DeleteRows(k, k);
}

// --- Range picking ------------------------------------------------------------

void TDataList::CheckBox1Click()
{
    SwitchPicking(State.interpolationPicking, CheckBox1->isChecked(), Button5, text::kPickBefore);
}

void TDataList::CheckBox2Click()
{
    SwitchPicking(State.additionPicking, CheckBox2->isChecked(), Button9, text::kPickFirst);
}

void TDataList::SwitchPicking(bool& picking, bool on, QPushButton* button, const char* prompt)
{
    // picking refers to one of the two flags in State, so this line is what switches the mode that
    // Button5Click or Button9Click reads later.
    picking = on;
    if (on) {
        // Both kinds of picking share this one stage, so each start must reset it, or a
        // half-finished range would carry over into the new one.
        State.pickStage = 0;
        button->setEnabled(true);
    }
    Label8->SetText(on ? T(prompt) : QString());
}

// --- Interpolation, constant addition, undo ----------------------------------

bool TDataList::ChannelPicked()
{
    if (ChannelUsable(data_, session_.EditChannel())) return true;
    Dialogs().Warning(this, T(text::kNoChannel), T(text::kChannelErrorCaption));
    return false;
}

// The result steers the range handlers: on true they uncheck their box and the picking ends, on
// false the picking stays on and the user can try again with the same range.
bool TDataList::Refused(const CorrectionRefused& refusal, int k)
{
    const int n = data_.DataCount();
    const QString row = T(text::kRowErrorCaption);
    switch (refusal.reason()) {
    case Refusal::NoChannel: Dialogs().Warning(this, T(text::kNoChannel), T(text::kChannelErrorCaption)); return false;
    case Refusal::NoPoint: Dialogs().Warning(this, T(text::kNoPoint), T(text::kChannelErrorCaption)); return false;
    case Refusal::DeletionRange: Dialogs().Warning(this, T(text::kDeletionRange).arg(n), row); return true;
    case Refusal::InterpolationRange: Dialogs().Warning(this, T(text::kInterpolationRange), row); return true;
    case Refusal::AdditionRange: Dialogs().Warning(this, T(text::kAdditionRange), row); return true;
    case Refusal::OutsideData: Dialogs().Warning(this, T(text::kOutsideData).arg(n), row); return true;
    case Refusal::MissingNeighbour:
        // The limit shown is n - 1 because the last row has no row after it: with 100 rows the
        // message names 99.
        if (k > 0)
            Dialogs().Warning(this, T(text::kPointNeighbours).arg(k).arg(n - 1), row);
        else
            Dialogs().Warning(this, T(text::kAutomaticNeighbours).arg(n - 1), row);
        return true;
    // Here the number is at fault and not the range, hence false: the picked rows stay usable with
    // another value.
    case Refusal::BeyondSingle:
        Dialogs().Warning(this, T(text::kBeyondSingle), T(text::kNumberErrorCaption));
        return false;
    }
    return false;
}

// Works on the picked point, or on the rows in Edit1 and Edit2 while range picking is on. Every
// refusal returns false before changesMade, so the graph is redrawn only for a real change.
bool TDataList::Button5Click()
{
    if (!ChannelPicked()) return false;
    const int channel = session_.EditChannel();
    if (!State.interpolationPicking) {
        const int k = session_.PickedData();
        try {
            session_.InterpolatePoint(channel, k);
        } catch (const CorrectionRefused& e) {
            Refused(e, k);
            return false;
        }
        // The same pick cannot be interpolated twice in a row; Button10Click enables the button
        // again after a revert.
        Button5->setEnabled(false);
        emit pointInterpolated();
    } else {
        const int before = BoxInteger(Edit1);
        const int after = BoxInteger(Edit2);
        try {
            session_.InterpolateRows(channel, before, after);
        } catch (const CorrectionRefused& e) {
            // A range that cannot be used ends the picking.
            if (Refused(e, 0)) CheckBox1->setChecked(false);
            return false;
        }
        CheckBox1->setChecked(false);
    }
    emit changesMade();
    return true;
}

void TDataList::Button9Click()
{
    if (!State.additionPicking) {
        // Nothing to add, but the step runs as after an addition.
        session_.MarkModified();
        Button1Click();
        return;
    }
    if (!ChannelPicked()) return;
    const int channel = session_.EditChannel();
    const int first = BoxInteger(Edit1);
    const int last = BoxInteger(Edit2);
    const bool automatic = CheckBox3->isChecked();
    float constant = 0;
    const QString typed = Edit4->text();
    const std::string constantText = ToSjisLenient(typed);
    try {
        // The session returns the constant it used. With CheckBox3 on, that value is written back
        // to Edit4 below, so the box shows what was added.
        constant = session_.AddConstant(channel, first, last, constantText, automatic);
    } catch (const CorrectionRefused& e) {
        if (Refused(e, 0)) CheckBox2->setChecked(false);
        return;
    } catch (const ConversionError& e) {
        // The constant is named as typed: its Shift-JIS form shows "?" for
        // what Shift-JIS cannot hold.
        if (e.text() == constantText) throw ConversionError(e.kind(), constantText, typed.toStdString());
        // Errors about any other text pass on unchanged. Either throw leaves the handler before
        // the box is unchecked, so the picking stays on.
        throw;
    }
    if (automatic) Edit4->setText(QString::fromStdString(FourDecimals(constant)));
    CheckBox2->setChecked(false);
    emit changesMade();
}

void TDataList::StringGrid1DblClick()
{
    const int k = CurrentData();
    if (k < 1) return;
    // Recorded before the checks, so the column counts as clicked even when nothing is
    // interpolated.
    State.lastClickedColumn = CurrentChannel();
    // A missing channel brings a warning, while a double-click in a column other than the picked
    // channel is ignored silently.
    if (!ChannelPicked() || CurrentChannel() != session_.EditChannel()) return;
    try {
        session_.InterpolatePoint(session_.EditChannel(), k);
    } catch (const CorrectionRefused& e) {
        Refused(e, k);
        return;
    }
    emit changesMade();
}

void TDataList::Button10Click()
{
    if (!ChannelPicked()) return;
    session_.Revert(session_.EditChannel());
    Button10->setEnabled(false);
    // The picked sample may be interpolated again; with no pick left (it
    // was deleted, or another record loaded) only a range can be.
    Button5->setEnabled(session_.PickedData() != 0 || State.interpolationPicking);
    // Redisplayed whether or not anything was written back.
    Button1Click();
}

// --- The history --------------------------------------------------------------

void TDataList::UndoClick()
{
    // Returning here also holds back changesMade, which would otherwise announce a change that did
    // not happen.
    if (!session_.CanUndo()) return;
    session_.Undo();
    emit changesMade();
}

void TDataList::RedoClick()
{
    if (!session_.CanRedo()) return;
    session_.Redo();
    emit changesMade();
}

void TDataList::HistoryClick()
{
    ShowClear(historyWindow_, this);
}

}  // namespace trevalon
