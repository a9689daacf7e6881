// The data table window: paging of the graph, the jump to a data number,
// the current cell and the clicks that pick.
#include "UDatalist.h"

#include "data/MeasureSet.h"
#include "editor/DataTableModel.h"
#include "editor/UDatalistTexts.h"
#include "toolkit/Controls.h"
#include "toolkit/Platform.h"

#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <algorithm>

namespace trevalon {

namespace {
namespace text = datalist_text;
}  // namespace

int TDataList::CurrentChannel() const
{
    const QModelIndex at = StringGrid1->currentIndex();
    return at.isValid() ? at.column() + 1 : 0;
}

int TDataList::CurrentData() const
{
    const QModelIndex at = StringGrid1->currentIndex();
    return at.isValid() ? at.row() + 1 : 0;
}

// --- Paging and redisplay ----------------------------------------------------

void TDataList::Button1Click() { emit redisplayAsked(); }

void TDataList::Button6Click() { emit previousAsked(); }

void TDataList::Button7Click() { emit nextAsked(); }

void TDataList::Button8Click() { emit identicalAsked(); }

void TDataList::SpikesClick() { emit spikesAsked(); }

void TDataList::CheckClick() { emit checkAsked(); }

void TDataList::Button4Click() { hide(); }

void TDataList::Label5Click() { Label5->SetText(""); }

void TDataList::Edit3Change()
{
    if (Edit3->text().isEmpty()) return;
    const int n = BoxInteger(Edit3);
    if (n >= 1 && n <= data_.DataCount()) MoveToData(n);
}

void TDataList::MoveToData(int k)
{
    if (k < 1 || k > data_.DataCount() || CurrentData() == k) return;
    PlaceCurrent(k, std::max(CurrentChannel(), 1));
    StringGrid1Click();
}

void TDataList::PlaceCurrent(int k, int channel, bool jump)
{
    const QModelIndex target = model_->index(k - 1, channel - 1);
    const bool wasMoving = moving_;
    moving_ = true;
    StringGrid1->setCurrentIndex(target);
    moving_ = wasMoving;
    if (!jump) {
        StringGrid1->scrollTo(target);
        return;
    }
    // A jump shows the row whole with a row above and below it; one already
    // in sight so stays where it is.
    const QRect row = StringGrid1->visualRect(target);
    const QRect around = row.adjusted(0, -row.height(), 0, row.height());
    const QRect sight = StringGrid1->viewport()->rect();
    if (row.isEmpty() || around.top() < sight.top() || around.bottom() > sight.bottom())
        StringGrid1->scrollTo(target, QAbstractItemView::PositionAtCenter);
    else
        StringGrid1->scrollTo(target);  // the column, when off to the side
}

void TDataList::PopupAt(const QPoint& at)
{
    const QModelIndex clicked = StringGrid1->indexAt(at);
    // The row clicked becomes the current one, so the question names it;
    // that is no click for picking.
    if (clicked.isValid()) PlaceCurrent(clicked.row() + 1, clicked.column() + 1, false);
    PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at));
}

void TDataList::StringGrid1Click()
{
    const int k = CurrentData();
    if (k < 1) return;
    State.lastClickedColumn = CurrentChannel();
    const bool interpolation = State.interpolationPicking;
    if (!interpolation && !State.additionPicking) {
        // Selection for deletion.
        SetBoxInteger(Edit1, k);
        SetBoxInteger(Edit2, k);
        return;
    }
    // Both pickings share the stage and the boxes; the interpolation's
    // prompts win when both are on.
    if (State.pickStage == 0) {
        SetBoxInteger(Edit1, k);
        State.pickStage = 1;
        Label8->SetText(T(interpolation ? text::kPickAfter : text::kPickLast));
    } else {
        SetBoxInteger(Edit2, k);
        State.pickStage = 0;
        Label8->SetText(T(interpolation ? text::kPressInterpolate : text::kPressAdd));
    }
}

void TDataList::MoveToCell(int k, int channel)
{
    if (k < 1 || k > data_.DataCount() || channel < 1 || channel > data_.ChannelCount()) return;
    if (CurrentData() == k && CurrentChannel() == channel) return;
    PlaceCurrent(k, channel);
    StringGrid1Click();
}

}  // namespace trevalon
