#pragma once
// The record check window's listing: one row per channel of the record,
// its findings as they come in, a check box per channel. Rows that need
// attention stand out by a colour and by the mark "要確認".

#include "examine/RecordCheck.h"

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <vector>

namespace trevalon {

class TMeasureSet;

class TCheckModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Channel,  // the number, with the channel's check box
        Mark,
        Name,
        Unit,
        Numbers,
        Minimum,
        Maximum,
        Mean,
        Deviation,
        Spikes,
        Identical,
        Gaps,
        Longest,
        NonNumbers,
        ColumnCount
    };
    enum class State { NotChecked, Waiting, Checked };

    explicit TCheckModel(QObject* parent);

    // One row per channel of data, none checked yet.
    void Reset(const TMeasureSet& data);
    int Size() const { return static_cast<int>(rows_.size()); }
    State StateOf(int channel) const;
    // The findings of a channel checked; nullptr for another.
    const TChannelCheck* Findings(int channel) const;
    // The channels to be checked (again): their findings go.
    void SetWaiting(const std::vector<int>& channels);
    // The channels waiting no longer are (the check was cancelled).
    void StopWaiting();
    std::vector<int> Waiting() const;
    // A channel's findings: its check box is set when something can be
    // repaired, cleared otherwise.
    void Take(std::shared_ptr<const TChannelCheck> check);
    int CheckedCount() const;
    int AttentionCount() const;
    // The channel check boxes.
    bool Chosen(int channel) const;
    void SetChosen(int channel, bool on);
    void ChooseAll(bool on);
    // The findings of the channels checked and chosen.
    std::vector<const TChannelCheck*> ChosenFindings() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    struct Row {
        int channel = 0;
        QString name, unit;
        State state = State::NotChecked;
        std::shared_ptr<const TChannelCheck> check;
        bool chosen = false;
    };
    QString Text(const Row& row, int column) const;
    // The findings in this cell call for a look.
    static bool Finding(const TChannelCheck& check, int column);
    void RowChanged(int row);
    Row* RowOf(int channel);
    const Row* RowOf(int channel) const;

    std::vector<Row> rows_;  // channel c at c − 1
};

// n with its thousands set apart by commas: "1,234".
QString Grouped(long long n);

}  // namespace trevalon
